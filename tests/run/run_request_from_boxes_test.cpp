// The request a run's boxes make, and the fault of the first box that holds no number.
#include "run/run_request_from_boxes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace sorrelby;

namespace {

// Puts texts typed into a run's boxes through requestFromBoxes and checks which of two results
// comes back: a RunRequest, or a BoxFault naming one box and quoting its text. The first test
// walks a table in which each row holds its input, built by boxes(), and the expected outcome; a
// set faultBox selects the fault checks, a null one the request checks. The second test checks the
// members that are passed on as text and the list members that stay unfilled.
struct BoxCase {
    const char* name;
    RunBoxes boxes;
    // A request: its distance and, in single-field mode, the field; or the box at fault.
    int miles = 0;
    // The expected name is both texts joined by a comma and a space, as typed, while the numbers
    // are the parsed values: "1e1" and "-99.5" give the name "1e1, -99.5" and latitude 10.
    std::optional<TypedField> field;
    const char* faultBox = nullptr;
    std::string message;
};

// The folders are fixed because no row of the table depends on them. Only the rows about the
// decimal comma pass a mark; the others get a point.
RunBoxes boxes(
    const char* distance, const char* latitude, const char* longitude, bool list, const char* mark = ".")
{
    return { distance, "w", "r", "o", latitude, longitude, list, mark };
}

} // namespace

TEST(RequestFromBoxes, NumbersOrTheBoxAtFault)
{
    // Rows with several bad boxes pin the order of judging: "x", "y", "z" must blame the distance,
    // and "4O" (a letter O) with "west" the latitude. In the first row "north" and "west" bring no
    // fault, since list mode does not read the place as numbers.
    const BoxCase cases[] = {
        { "list mode", boxes("50", "north", "west", true), 50, std::nullopt, nullptr, {} },
        { "a sign before the distance", boxes("+12", "", "", true), 12, std::nullopt, nullptr, {} },
        { "a distance below 0 is a number", boxes("-7", "", "", true), -7, std::nullopt, nullptr, {} },
        { "one field, its name as typed", boxes("50", "40", "-100", false), 50,
            TypedField { "40, -100", 40, -100 }, nullptr, {} },
        { "one field with an exponent", boxes("50", "1e1", "-99.5", false), 50,
            TypedField { "1e1, -99.5", 10, -99.5 }, nullptr, {} },
        { "the regional comma", boxes("50", "40,25", "-100", false, ","), 50,
            TypedField { "40,25, -100", 40.25, -100 }, nullptr, {} },
        { "no mark at all with a comma", boxes("50", "40", "-100", false, ","), 50,
            TypedField { "40, -100", 40, -100 }, nullptr, {} },
        { "a distance that is no number", boxes("fifty", "40", "-100", false), 0, std::nullopt, "distance",
            "\"fifty\" is not a valid whole number" },
        { "a distance with decimals", boxes("50.5", "", "", true), 0, std::nullopt, "distance",
            "\"50.5\" is not a valid whole number" },
        { "an empty distance", boxes("", "", "", true), 0, std::nullopt, "distance",
            "\"\" is not a valid whole number" },
        { "a distance beyond 32 bits", boxes("99999999999", "", "", true), 0, std::nullopt, "distance",
            "\"99999999999\" is not a valid whole number" },
        { "a space before the distance", boxes(" 50", "", "", true), 0, std::nullopt, "distance",
            "\" 50\" is not a valid whole number" },
        { "the distance is judged before the place", boxes("x", "y", "z", false), 0, std::nullopt, "distance",
            "\"x\" is not a valid whole number" },
        { "the latitude before the longitude", boxes("50", "4O", "west", false), 0, std::nullopt, "latitude",
            "\"4O\" is not a valid decimal number" },
        { "a longitude that is no number", boxes("50", "40", "west", false), 0, std::nullopt, "longitude",
            "\"west\" is not a valid decimal number" },
        { "an empty latitude", boxes("50", "", "-100", false), 0, std::nullopt, "latitude",
            "\"\" is not a valid decimal number" },
        { "a comma where the mark is a point", boxes("50", "40,25", "-100", false), 0, std::nullopt,
            "latitude", "\"40,25\" is not a valid decimal number" },
        { "a point where the mark is a comma", boxes("50", "40.05", "-100", false, ","), 0, std::nullopt,
            "latitude", "\"40.05\" is not a valid decimal number" },
        { "too large for a double", boxes("50", "1e999", "-100", false), 0, std::nullopt, "latitude",
            "\"1e999\" is not a valid decimal number" },
        { "not a number", boxes("50", "40", "nan", false), 0, std::nullopt, "longitude",
            "\"nan\" is not a valid decimal number" },
        { "infinity", boxes("50", "inf", "-100", false), 0, std::nullopt, "latitude",
            "\"inf\" is not a valid decimal number" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto judged = requestFromBoxes(c.boxes);
        // In a fault row miles and field are placeholders and are not compared.
        if (c.faultBox) {
            const auto* fault = std::get_if<BoxFault>(&judged);
            // get_if gives null when the variant holds the other type, so this must stop the test
            // before fault is dereferenced. It ends the whole test, so later rows do not run.
            ASSERT_NE(fault, nullptr);
            // Made a std::string so that the characters are compared, not the addresses of two
            // literals.
            EXPECT_EQ(std::string(fault->box), c.faultBox);
            EXPECT_EQ(fault->message, c.message);
            continue;
        }
        const auto* request = std::get_if<RunRequest>(&judged);
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->maxDistance, c.miles);
        // Must be an ASSERT: the lines below dereference typedField whenever the row expects a
        // field.
        ASSERT_EQ(request->typedField.has_value(), c.field.has_value());
        if (c.field) {
            EXPECT_EQ(request->typedField->name, c.field->name);
            // Exact comparison holds because the table's values, such as 40.25 and -99.5, have
            // exact binary forms.
            EXPECT_EQ(request->typedField->latitude, c.field->latitude);
            EXPECT_EQ(request->typedField->longitude, c.field->longitude);
        }
    }
}

TEST(RequestFromBoxes, TheFoldersAndTheMarkGoAsTyped)
{
    // One folder ends in a slash, one in nothing and one in a backslash, so adding, dropping or
    // converting a separator would show.
    const auto judged = requestFromBoxes({ "50", "/w/", "r", "o\\", "40", "-100", false, "," });
    // std::get throws if a fault came back, which fails the test. The reference points into
    // judged, so judged must be a named variable that outlives it.
    const auto& request = std::get<RunRequest>(judged);
    EXPECT_EQ(request.weatherFolder, "/w/");
    EXPECT_EQ(request.rainfallFolder, "r");
    EXPECT_EQ(request.outputFolder, "o\\");
    EXPECT_EQ(request.decimalMark, ",");
    // The options and the list are the front end's to fill.
    EXPECT_EQ(request.list.count, 0);
    EXPECT_EQ(request.list.source, nullptr);
}
