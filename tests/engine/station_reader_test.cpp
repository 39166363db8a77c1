// The station reader: tokens, line ends, bad tokens named with file and line.
#include "core/errors.h"
#include "engine/stations/station_reader.h"
#include "tests/engine/station_fixtures.h"
#include "tests/support/expect_throw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <random>

using namespace sorrelby;

TEST(StationReader, TokensLineEndsAndTheEndOfTheFile)
{
    TempDir dir;
    // A bare CR separates, LF ends lines, extra values are left for the next read, Ctrl-Z ends all.
    auto path = dir.write("A.TXT",
        "1\r2 5. .5\n\n  -3e2\t7\r\nlast line\r\n9\x1a"
        "8 8 8\r\n");
    StationReader reader(path);
    EXPECT_EQ(reader.readWhole(), 1);
    EXPECT_EQ(reader.readWhole(), 2);
    EXPECT_EQ(reader.readReal(), 5.0);
    EXPECT_EQ(reader.readReal(), 0.5);
    EXPECT_EQ(reader.readReal(), -300.0);
    reader.skipLine();
    EXPECT_EQ(reader.readLine(), "last line");
    EXPECT_EQ(reader.readWhole(), 9);
    EXPECT_TRUE(reader.seekEof());
    EXPECT_EQ(reader.readWhole(), 0); // asked for after the end
    EXPECT_EQ(reader.readReal(), 0.0);
    std::string rest;
    EXPECT_FALSE(reader.readLineInto(rest));
}

TEST(StationReader, InvalidTokensNameTheFileAndLine)
{
    TempDir dir;
    auto path = dir.write("B.TXT", "x\r\ny\r\n5 1 2012 12.5\r\n");
    StationReader reader(path);
    reader.skipLine();
    reader.skipLine();
    reader.readWhole();
    reader.readWhole();
    reader.readWhole();
    EXPECT_THROW_MSG(reader.readWhole(), InvalidNumberError,
        "cannot read \"" + path + "\": \"12.5\" on line 3 is not a whole number");
    EXPECT_THROW_MSG(StationReader(dir.file("MISSING.TXT")), StationFileError,
        "cannot open \"" + dir.file("MISSING.TXT") + "\": No such file or directory");
}

TEST(StationReader, LineReadsMatchTokenReads)
{
    // Whole-line reads take a fast path; it must give exactly what the token-by-token reads give,
    // also for lines that continue on the next one, unusual tokens and lines across the buffer.
    std::string text = "5 1 2012 1 1 2 3 4 5 6 7 8 extra values\r\n"
                       "5 2 2012 2 1e1 -0.0 +3 4. .5 6 7\r\n8\r\n"
                       "5\r3 2012 3 1.234567890123456 2 3 4 5 6 7 8\n\n\n";

    for (int i = 0; i < 3000; ++i)
        text += "12 31 1999 365 -12.5 3.25 100 2.0 15.125 20.46 0.25 5.16\r\n";
    TempDir dir;
    auto path = dir.write("L.TXT", text);
    StationReader lines(path);
    StationReader tokens(path);
    for (int line = 0; line < 3003; ++line) {
        SCOPED_TRACE(line);
        int wholes[4];
        double reals[8];
        lines.readNumberLine(wholes, 4, reals, 8);
        for (int w : wholes)
            ASSERT_EQ(w, tokens.readWhole());
        for (double r : reals) {
            double expected = tokens.readReal();
            ASSERT_EQ(r, expected);
            ASSERT_EQ(std::signbit(r), std::signbit(expected));
        }
        tokens.skipLine();
        ASSERT_EQ(lines.tell().offset, tokens.tell().offset);
        ASSERT_EQ(lines.line(), tokens.line());
    }
    EXPECT_TRUE(lines.seekEof());

    // A Ctrl-Z in the rest of a line ends the file there, as it does for the token reads.
    StationReader endedLines(dir.write("Z.TXT", "1 2 2012 4 1 2 3 4 5 6 7 8 \x1a 9 9\r\n7 7 7\r\n"));
    int wholes[4];
    double reals[8];
    endedLines.readNumberLine(wholes, 4, reals, 8);
    EXPECT_EQ(reals[7], 8.0);
    EXPECT_TRUE(endedLines.seekEof());
    // A day line that the end of the file (or a Ctrl-Z) cuts off is no day line.
    for (const char* cut : { "1 2 2012 4 1 2 3\x1a 4 5 6 7 8\r\n7 7 7\r\n", "1 2 2012 4 1 2 3\r\n",
             "1 2 2012 4 1 2 3", "1 2 2012 4 1 2\r\n3 4\r\n\r\n" }) {
        SCOPED_TRACE(testing::PrintToString(cut));
        auto cutPath = dir.write("M.TXT", std::string("x\r\n") + cut);
        StationReader midToken(cutPath);
        midToken.skipLine();
        int someWholes[4];
        double someReals[8];
        EXPECT_THROW_MSG(midToken.readNumberLine(someWholes, 4, someReals, 8), InvalidNumberError,
            "cannot read \"" + cutPath
                + "\": the day line on line 2 ends with the file before it holds all its numbers");
    }

    StationReader bad(dir.write("B.TXT", "5 1 2012 1 1 2 n/a 4 5 6 7 8\r\n"));
    EXPECT_THROW_MSG(bad.readNumberLine(wholes, 4, reals, 8), InvalidNumberError,
        "cannot read \"" + dir.file("B.TXT") + "\": \"n/a\" on line 1 is not a number");
}

TEST(StationReader, RandomLinesReadAlikeWholeOrByToken)
{
    // Random lines mixing the token forms and spacings the whole-line read treats apart: short
    // and long tokens, signs, dots at either end, exponents, wide padding past 128 bytes, lines
    // with too few or too many numbers, bytes above 127 in the skipped rest.
    const char* wholeForms[] = { "0", "7", "-3", "+12", "2012", "99999999", "-99999999", "123456789",
        "2147483647", "-2147483648", "0000000012" };
    const char* realForms[] = { "0", "-0.0", "1.", ".5", "-.25", "+3.5", "14.44", "1234567.", "12345678",
        "1.2345678", "-9999999", "0.000001", "123456789.5", "1.234567890123456", "1e3", "2.5E-2",
        "12345678901234567", "4095", "4.096", "0.409" };
    const char* gaps[] = { " ", "  ", "\t", " \t ", "   ", "\r", "        " };
    std::mt19937 random(20261215);
    auto pick = [&](auto& table) { return table[random() % std::size(table)]; };
    std::string text;
    int numbersPerLine[] = { 12, 12, 12, 12, 11, 13, 14 };
    for (int line = 0; line < 20000; ++line) {
        int count = pick(numbersPerLine);
        for (int k = 0; k < count; ++k) {
            text += k == 0 && random() % 2 ? "" : pick(gaps);
            text += k < 4 ? pick(wholeForms) : pick(realForms);
            if (random() % 50 == 0)
                text += std::string(40, ' ');
        }
        if (count >= 12 && random() % 20 == 0)
            text += " rest \xE9\xFF";
        text += random() % 3 ? "\r\n" : "\n";
    }
    TempDir dir;
    auto path = dir.write("R.TXT", text);
    StationReader lines(path);
    StationReader tokens(path);
    while (!lines.seekEof()) {
        int wholes[4];
        double reals[8];
        lines.readNumberLine(wholes, 4, reals, 8);
        for (int w : wholes)
            ASSERT_EQ(w, tokens.readWhole()) << "line " << tokens.line();
        for (double r : reals) {
            double expected = tokens.readReal();
            ASSERT_EQ(r, expected) << "line " << tokens.line();
            ASSERT_EQ(std::signbit(r), std::signbit(expected));
        }
        tokens.skipLine();
        ASSERT_EQ(lines.tell().offset, tokens.tell().offset);
        ASSERT_EQ(lines.line(), tokens.line());
    }
}
