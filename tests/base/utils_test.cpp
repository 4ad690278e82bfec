/*
 * Pins the results of small helpers with tables of inputs and exact outputs: number parsing,
 * powers of two, language codes, clock readings, MD5 and hex text. Two tests change state that
 * outlives them, the C locale and the clock source, and put it back at their end. The wall clock
 * is tested by bracketing the calls between two direct readings, the replaced clock by exact
 * values.
 */
#include "gx/base/utils.h"

#include "gx/base/data.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale>
#include <memory>
#include <string>
#include <vector>

namespace gx {
namespace {

TEST(Utils, AtofKeepsSevenDecimalsAndAtMost255Characters)
{
    const std::string ones300(300, '1');
    // The first 255 characters are a 1 and 254 zeros, which is why the table expects 1e254 and not
    // 1e299.
    const std::string oneThen299Zeros = "1" + std::string(299, '0');
    // The seven decimals count from the point, not from the start: 200 zeros and "7.1234567" are
    // kept, the last two digits are not.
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison is exact, so the result must be the double nearest to the shortened text,
        // with no rounding error of its own.
        EXPECT_EQ(utils::atof(c.text), c.expected);
    }
}

TEST(Utils, AtofReadsAPointUnderACommaLocale)
{
    bool installed = false;
    // Locale names differ between machines, so several spellings are tried, and the decimal point
    // is checked because an accepted name alone does not prove a comma.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8", "nl_NL.UTF-8",
                             "es_ES.UTF-8", "it_IT.UTF-8", "pt_BR.UTF-8"}) {
        if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',') {
            installed = true;
            break;
        }
    }
    // The loop may have left a locale without a comma in force, since setlocale takes effect
    // before the check.
    if (!installed)
        std::setlocale(LC_ALL, "C");
    GX_REQUIRE_LOCALE(installed);

    struct Case
    {
        const char* text;
        double expected;
    };
    // A comma ends the number whatever the locale says: "2,5" gives 2 and "1.5,5" gives 1.5.
    const Case cases[] = {
        {"2.5", 2.5}, {"3.123456789", 3.1234567}, {"-0.25e2", -25.0}, {"2,5", 2.0}, {"1.5,5", 1.5}, {"7", 7.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(utils::atof(c.text), c.expected);
    }
    // The C locale belongs to the whole process, so later tests would otherwise parse and print
    // under the comma.
    std::setlocale(LC_ALL, "C");
}

TEST(Utils, NextPOTRoundsUpAndRefusesWhatCannotFit)
{
    const struct
    {
        int x;
        int expected;
    } cases[] = {
        {1, 1},
        {2, 2},
        {3, 4},
        {17, 32},
        {1024, 1024},
        {1025, 2048},
        {(1 << 29) + 1, 1 << 30},
        {1 << 30, 1 << 30},
        {0, 0},
        {-1, 0},
        {INT_MIN, 0},
        // No power of two above 2^30 fits the result.
        {(1 << 30) + 1, 0},
        {INT_MAX, 0},
    };
    // A result of 0 stands for no answer. The largest result is 2^30, so 2^29 + 1 still rounds up
    // to it while 2^30 + 1 is refused.
    for (const auto& c : cases)
        EXPECT_EQ(gxNextPOT(c.x), c.expected) << c.x;
}

TEST(Utils, EngineVersionIsTheReleaseText)
{
    EXPECT_STREQ(getEngineVersion(), "gx-3.17");
}

TEST(Utils, LanguageComesFromTheFirstTwoCharacters)
{
    const struct
    {
        const char* code;
        int expected;
    } cases[] = {
        {"zh", 1},  {"zh-Hans", 1}, {"fr", 2},  {"it", 3},  {"de", 4},  {"es", 5},  {"nl", 6},
        {"ru", 7},  {"ko", 8},      {"ja", 9},  {"hu", 10}, {"pt", 11}, {"pt-BR", 11}, {"ar", 12},
        {"nb", 13}, {"pl", 14},     {"tr", 15}, {"uk", 16}, {"ro", 17}, {"bg", 18}, {"be", 19},
        // Norwegian is known only as "nb".
        {"no", 0},  {"en", 0},      {"en-GB", 0}, {"ZH", 0}, {"z", 0},  {"", 0},    {nullptr, 0},
    };
    // Comparing as int pins the numbers of the enumerators as well as the mapping; unknown,
    // upper-case, too short and null codes give 0.
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<int>(utils::getLanguageTypeByISO2(c.code)), c.expected) << (c.code ? c.code : "null");
}

TEST(Utils, TimeFunctionsReadTheSameWallClock)
{
    const auto wallMilliseconds = [] {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    };
    // The order of these four readings matters, as the inequalities below rely on each being taken
    // no earlier than the one before.
    const int64_t before = wallMilliseconds();
    const int64_t inMilliseconds = utils::getTimeInMilliseconds();
    const double inSeconds = utils::gettime();
    const int64_t after = wallMilliseconds();

    EXPECT_LE(before, inMilliseconds);
    EXPECT_LE(inMilliseconds, after);
    EXPECT_LE(static_cast<double>(inMilliseconds) / 1000.0, inSeconds);
    // `after` has lost its fraction of a millisecond, so the seconds reading may lie above it; one
    // more millisecond covers that.
    EXPECT_LE(inSeconds, static_cast<double>(after + 1) / 1000.0);
}

TEST(Utils, ASetClockSourceReplacesTheWallClockUntilCleared)
{
    double now = 1700000000.25;
    // The source captures `now` by reference, so changing the variable moves the clock.
    utils::setClockSource([&now] { return now; });
    EXPECT_DOUBLE_EQ(utils::gettime(), 1700000000.25);
    EXPECT_EQ(utils::getTimeInMilliseconds(), 1700000000250);
    now += 1.0 / 60.0;
    // A sixtieth of a second takes 250 ms to about 266.67, so 267 shows rounding to the nearest
    // millisecond where truncation would give 266.
    EXPECT_EQ(utils::getTimeInMilliseconds(), 1700000000267);

    // The source refers to a local variable, so it has to be removed before this test returns.
    utils::setClockSource(nullptr);
    const double wall = utils::gettime();
    EXPECT_GT(wall, 1.0e9);
    EXPECT_NE(wall, now);
}

TEST(Utils, HashesBytesAsLowerCaseMd5Hex)
{
    struct Case {
        std::string bytes;
        std::string hex;
    };
    // The test suite of the MD5 definition.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(utils::getMD5Hex(c.bytes.data(), c.bytes.size()), c.hex);
        Data data;
        data.copy(reinterpret_cast<const unsigned char*>(c.bytes.data()), int64_t(c.bytes.size()));
        // The two functions part ways when there are no bytes: only getMD5Hex is expected to give
        // the digest of empty input.
        EXPECT_EQ(utils::getDataMD5Hash(data), c.bytes.empty() ? "" : c.hex);
    }
}

TEST(Utils, WritesEachByteAsTwoHexDigits)
{
    const unsigned char bytes[] = {0x00, 0xAB, 0x10};
    // The caller owns the returned array and frees it with delete[], which this pointer type does.
    const std::unique_ptr<char[]> hex(utils::bytesToHex(bytes, 3));
    EXPECT_STREQ(hex.get(), "00ab10");
    // A length of zero still yields a terminated array, not null.
    const std::unique_ptr<char[]> none(utils::bytesToHex(bytes, 0));
    EXPECT_STREQ(none.get(), "");
}

} // namespace
} // namespace gx
