// The error texts: a long token quoted short.
#include "core/errors.h"

#include <gtest/gtest.h>

#include <string>

using namespace sorrelby;

// Feeds tokens of several lengths to quoteToken and compares the quoted text whole. Up to forty
// bytes of a token are shown, and the dots that mark a cut stand inside the quotes.
TEST(Errors, QuoteTokenShowsALongTokenShortWithDots)
{
    const std::string forty(40, 'x');
    struct Case {
        const char* name;
        std::string token;
        std::string shown;
    };
    // In the UTF-8 case byte 40 is the first half of a two-byte character, so the cut falls back
    // to 39. The "b" is a separate literal because \xA9b would be read as one escape.
    const Case cases[] = {
        { "short", "x.xx", "\"x.xx\"" },
        { "exactly the length shown", forty, "\"" + forty + "\"" },
        { "one byte more", forty + "y", "\"" + forty + "...\"" },
        { "two megabytes", std::string(2 << 20, '7'), "\"" + std::string(40, '7') + "...\"" },
        { "not cut inside a UTF-8 character", std::string(39, 'a') + "\xC3\xA9" + "b",
            "\"" + std::string(39, 'a') + "...\"" },
        { "control characters shown", std::string("1\x1b[2J"), "\"1\\x1b[2J\"" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quoteToken(c.token), c.shown);
    }
}
