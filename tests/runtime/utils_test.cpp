/*
 * Checks utils::atof against a table of texts and the exact doubles expected for them. The first
 * test covers how input is shortened before it is parsed, and the second repeats part of that
 * under a locale whose decimal point is a comma. The second changes the locale of the whole
 * process and sets it to "C" before it ends.
 */
#include "gx/runtime/utils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale>
#include <string>

namespace gx {
namespace {

TEST(Utils, AtofKeepsSevenDecimalsAndAtMost255Characters)
{
    const std::string ones300(300, '1');
    const std::string oneThen299Zeros = "1" + std::string(299, '0');
    // 200 zeros, the 7, the point and seven decimals make 209 characters, so here the cut after
    // the decimals applies and the 255-character limit does not.
    const std::string longIntegerPart = std::string(200, '0') + "7.123456789";
    struct Case
    {
        const char* name;
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"null", nullptr, 0.0},
        {"empty", "", 0.0},
        {"no digits", "abc", 0.0},
        {"plain", "2.5", 2.5},
        {"seven decimals kept", "3.1234567", 3.1234567},
        {"digits after the seventh dropped", "3.123456789", 3.1234567},
        {"e", "2.718281828", 2.7182818},
        {"negative with spaces", "  -0.123456789", -0.1234567},
        {"trailing text", "12.5abc", 12.5},
        {"leading point", ".5", 0.5},
        {"exponent without point", "1.5e3", 1500.0},
        // The cut counts characters, so an exponent beyond the seventh is lost too.
        {"exponent past the cut", "1.23456789e3", 1.2345678},
        {"integer", "42", 42.0},
        {"long integer part", longIntegerPart.c_str(), 7.1234567},
        {"300 ones", ones300.c_str(), std::strtod(std::string(255, '1').c_str(), nullptr)},
        {"300 digits", oneThen299Zeros.c_str(), 1e254},
        {"too large", "1e400", std::numeric_limits<double>::infinity()},
    };
    // The comparison is exact, so the shortened text must give the same double as the literal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utils::atof(c.text), c.expected);
    }
}

TEST(Utils, AtofReadsAPointUnderACommaLocale)
{
    bool installed = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8", "nl_NL.UTF-8",
                             "es_ES.UTF-8", "it_IT.UTF-8", "pt_BR.UTF-8"}) {
        // A locale can install and still use a point, so the separator itself is checked.
        if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',') {
            installed = true;
            break;
        }
    }
    if (!installed) {
        // One of the names tried may have been installed with another separator, so the locale is
        // reset before skipping as well.
        std::setlocale(LC_ALL, "C");
        GTEST_SKIP() << "no locale with a comma decimal point is installed";
    }

    struct Case
    {
        const char* text;
        double expected;
    };
    // Parsing by the locale would stop "2.5" at the point and read "2,5" as 2.5. Both expectations
    // here say the opposite.
    const Case cases[] = {
        {"2.5", 2.5}, {"3.123456789", 3.1234567}, {"-0.25e2", -25.0}, {"2,5", 2.0}, {"1.5,5", 1.5}, {"7", 7.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(utils::atof(c.text), c.expected);
    }
    std::setlocale(LC_ALL, "C");
}

} // namespace
} // namespace gx
