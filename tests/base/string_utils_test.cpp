/*
 * Checks the string helpers largely through tables: a row holds an input with its expected
 * outcome, and a loop walks the rows, usually under SCOPED_TRACE so that a failure names its row.
 * Output arguments often start as "untouched", which tells a refused conversion apart from one
 * that cleared or half filled its target. Conversions are tried on whole strings, on pointer steps
 * with bounded targets, and through the character-indexed StringUTF8 class. The StringUTF8 tests
 * take their expected lengths from getCharacterCountInUTF8String, so when the validity table and
 * those tests fail together, look at the counting first.
 */
#include "gx/base/string_utils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace gx {
namespace {

using namespace StringUtils;

// The text as one char32_t string, for readable expectations.
std::u32string codePoints(std::initializer_list<char32_t> list)
{
    return std::u32string(list);
}

// The explicit length keeps embedded NULs: bytes("a\0b", 3) holds three bytes, while a string
// built from the pointer alone would stop after "a".
std::string bytes(const char* text, std::size_t length)
{
    return std::string(text, length);
}

TEST(StringUtils, GetTabsRepeatsTabsForPositiveDepths)
{
    // A negative depth counts as zero; turned into an unsigned repeat count it would be huge.
    EXPECT_EQ("", getTabs(-1));
    EXPECT_EQ("", getTabs(0));
    EXPECT_EQ("\t\t\t", getTabs(3));
}

TEST(StringUtils, FormatKeepsEveryCharacterAroundTheFirstBuffer)
{
    // Several arguments, so a second formatting pass that reused a spent argument list would show.
    for (const std::size_t length : {0u, 1u, 2u, 3u, 511u, 512u, 513u, 767u, 2000u, 100000u}) {
        SCOPED_TRACE(length);
        // The tail "|7z" takes three characters, so totals of 0, 1 and 2 have no room for it and
        // go through a single %s.
        if (length < 3) {
            const std::string filler(length, 'y');
            EXPECT_EQ(filler, format("%s", filler.c_str()));
            continue;
        }
        // The head is sized so that the whole result has the listed length: for 512 it is 509 x's
        // plus the three of "|7z". The neighbours 511 and 513 catch an off-by-one over the
        // terminating NUL, and a lost tail shows up as a missing "|7z".
        const std::string head(length - 3, 'x');
        EXPECT_EQ(head + "|7z", format("%s|%d%c", head.c_str(), 7, 'z'));
    }
}

TEST(StringUtils, FormatGivesUpOnAnEncodingError)
{
    const wchar_t ideograph[] = {0x4E2D, 0};
    // Whether %ls fails depends on the C locale: snprintf returns a negative value when it cannot
    // convert the wide character. Where it can, there is no error to provoke and the test has
    // nothing to check.
    if (std::snprintf(nullptr, 0, "%ls", ideograph) >= 0)
        GTEST_SKIP() << "the locale can print U+4E2D";

    // What comes back is at most the text printed before the error: never garbage, never a hang.
    const std::string head(2000, 'x');
    // The error strikes once after two characters and once after 2000, so both a short and a long
    // output are under way when it happens.
    for (const std::string& before : {std::string("ab"), head}) {
        const std::string text = format("%s%lsc", before.c_str(), ideograph);
        // Together the two checks accept any prefix of the text before the ideograph, the empty
        // string included. The "c" that follows %ls in the format must not appear.
        EXPECT_LE(text.size(), before.size());
        EXPECT_EQ(before.substr(0, text.size()), text);
    }

    // A null format gives an empty string.
    const char* none = nullptr;
    EXPECT_EQ("", format(none));
}

struct Utf8Case
{
    const char* name;
    std::string utf8;
    bool wellFormed;
    std::u32string utf32;  // when well formed
    // Counted up to the first NUL, so it can be smaller than utf32.size(): the "embedded NUL" row
    // has three code points but a count of 1. Ill-formed rows expect 0, not the count of their
    // valid prefix.
    int64_t characterCount;
};

TEST(StringUtils, ValidatesUtf8ByTheWellFormedTable)
{
    // Limits are tested from both sides: ED 9F BF (U+D7FF) passes and ED A0 80 fails, F4 8F BF BF
    // (U+10FFFF) passes and F4 90 80 80 fails. An overlong row spells a value that fits a shorter
    // form: E0 9F BF would decode to 0x7FF, which DF BF already encodes in two bytes.
    const std::vector<Utf8Case> cases = {
        {"empty", "", true, U"", 0},
        {"ascii", "abc", true, U"abc", 3},
        {"one to four bytes", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", true, codePoints({'a', 0xE9, 0x4E2D, 0x1F600}), 4},
        {"edges of each length", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", true,
         codePoints({0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF}), 7},
        {"last before surrogates", "\xED\x9F\xBF", true, codePoints({0xD7FF}), 1},
        {"first after surrogates", "\xEE\x80\x80", true, codePoints({0xE000}), 1},
        {"embedded NUL", bytes("a\0b", 3), true, codePoints({'a', 0, 'b'}), 1},
        {"overlong NUL", "\xC0\x80", false, U"", 0},
        {"overlong two bytes", "\xC1\xBF", false, U"", 0},
        {"overlong three bytes", "\xE0\x9F\xBF", false, U"", 0},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", false, U"", 0},
        {"surrogate D800", "\xED\xA0\x80", false, U"", 0},
        {"surrogate DFFF", "\xED\xBF\xBF", false, U"", 0},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, U"", 0},
        {"lead F5", "\xF5\x80\x80\x80", false, U"", 0},
        {"five-byte form", "\xF8\x88\x80\x80\x80", false, U"", 0},
        {"six-byte form", "\xFC\x84\x80\x80\x80\x80", false, U"", 0},
        {"FE and FF", "\xFE\xFF", false, U"", 0},
        {"lone continuation", "abc\x80", false, U"", 0},
        {"continuation replaced by ASCII", "\xC3\x41", false, U"", 0},
        {"three-byte sequence cut at the end", "a\xE4\xB8", false, U"", 0},
        {"two-byte sequence cut at the end", "ab\xC3", false, U"", 0},
        {"NUL inside a sequence", bytes("\xE4\0\xAD", 3), false, U"", 0},
    };
    for (const Utf8Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::u32string out = U"untouched";
        EXPECT_EQ(row.wellFormed, UTF8ToUTF32(row.utf8, out));
        // Success replaces the old content instead of appending to it, so the "empty" row must end
        // up empty; failure leaves the old content as it was.
        EXPECT_EQ(row.wellFormed ? row.utf32 : U"untouched", out);
        EXPECT_EQ(row.characterCount, getCharacterCountInUTF8String(row.utf8));
        // This overload gets no length and can only stop at a NUL. For "NUL inside a sequence" it
        // therefore sees a lone E4, a cut sequence, and still has to agree on 0.
        EXPECT_EQ(row.characterCount,
                  getUTF8StringLength(reinterpret_cast<const unsigned char*>(row.utf8.c_str())));
        // Only a successful conversion left code points in out; after a failure it still holds the
        // marker text.
        if (row.wellFormed) {
            std::string back = "untouched";
            EXPECT_TRUE(UTF32ToUTF8(out, back));
            EXPECT_EQ(row.utf8, back);
        }
    }
    EXPECT_EQ(0, getUTF8StringLength(nullptr));
}

TEST(StringUtils, UTF32ToUTF8RejectsSurrogatesAndValuesAboveTheMaximum)
{
    // The mixed row shows that the refusal covers the whole string: the "a" before 0xDC00 is
    // valid, yet it must not reach the output.
    const std::vector<std::u32string> cases = {
        codePoints({0xD800}), codePoints({0xDFFF}),     codePoints({0x110000}),
        codePoints({'a', 0xDC00, 'b'}), codePoints({0xFFFFFFFF}),
    };
    for (const std::u32string& row : cases) {
        // Traces the last code point only, so the mixed row appears as 98, the value of 'b'.
        SCOPED_TRACE(static_cast<uint32_t>(row.back()));
        std::string out = "untouched";
        EXPECT_FALSE(UTF32ToUTF8(row, out));
        EXPECT_EQ("untouched", out);
    }
    // Empty input is a success, so unlike a refused one it does clear the old text.
    std::string cleared = "old";
    EXPECT_TRUE(UTF32ToUTF8(U"", cleared));
    EXPECT_EQ("", cleared);
}

TEST(StringUtils, ChecksOneSequenceAndItsLeadByte)
{
    struct LegalCase
    {
        const char* sequence;
        // The claimed length, which must equal the one the lead byte calls for. "A\x80" with 2 and
        // C3 A9 80 with 3 both fail although they begin with a legal sequence; 0 and -1 fail
        // whatever the bytes are.
        int32_t length;
        bool legal;
    };
    const LegalCase legal[] = {
        {"A", 1, true},
        {"\x80", 1, false},
        {"\xC1", 1, false},
        {"\xC2\x80", 2, true},
        {"A\x80", 2, false},
        {"\xC3\xA9\x80", 3, false},
        {"\xE0\xA0\x80", 3, true},
        {"\xE0\x9F\xBF", 3, false},
        {"\xED\x9F\xBF", 3, true},
        {"\xED\xA0\x80", 3, false},
        {"\xE4\xB8\x41", 3, false},
        {"\xF0\x90\x80\x80", 4, true},
        {"\xF0\x8F\xBF\xBF", 4, false},
        {"\xF4\x8F\xBF\xBF", 4, true},
        {"\xF4\x90\x80\x80", 4, false},
        {"\xF8\x88\x80\x80\x80", 5, false},
        {"A", 0, false},
        {"A", -1, false},
    };
    for (const LegalCase& row : legal) {
        SCOPED_TRACE(testing::PrintToString(std::string(row.sequence)));
        EXPECT_EQ(row.legal, isLegalUTF8(reinterpret_cast<const unsigned char*>(row.sequence), row.length));
    }
    EXPECT_FALSE(isLegalUTF8(nullptr, 1));

    // The length follows from the lead byte's range and says nothing about validity: the
    // continuation bytes 0x80 and 0xBF give 1, and 0xC0 and 0xFF give 2 and 6 although well-formed
    // UTF-8 never contains them. Callers still need isLegalUTF8.
    const std::pair<unsigned char, int32_t> leads[] = {
        {0x00, 1}, {0x7F, 1}, {0x80, 1}, {0xBF, 1}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3},
        {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 5}, {0xFB, 5}, {0xFC, 6}, {0xFF, 6},
    };
    // The cast to int makes the stream print the byte as a hex number instead of a character.
    for (const auto& [lead, length] : leads)
        EXPECT_EQ(length, getNumBytesForUTF8(lead)) << "lead 0x" << std::hex << int(lead);
}

TEST(StringUtils, RoundTripsBetweenUtf8AndUtf32)
{
    // The row with NULs at both ends fails if either direction treats its input as a C string.
    const std::vector<std::pair<std::u32string, std::string>> cases = {
        {codePoints({'A'}), "A"},
        {codePoints({0xE9}), "\xC3\xA9"},
        {codePoints({0x4E2D}), "\xE4\xB8\xAD"},
        {codePoints({0x1F600}), "\xF0\x9F\x98\x80"},
        {codePoints({0x10FFFF}), "\xF4\x8F\xBF\xBF"},
        {codePoints({0, 'x', 0}), bytes("\0x\0", 3)},
        {codePoints({'h', 0xE9, 0x4E2D, 0x1F004, ' ', 0x3000}), "h\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x80\x84 \xE3\x80\x80"},
    };
    for (const auto& [utf32, utf8] : cases) {
        SCOPED_TRACE(testing::PrintToString(utf8));
        std::string encoded;
        // Decoding works on the encoder's output, so a failure here ends the test, skipping the
        // remaining rows too.
        ASSERT_TRUE(UTF32ToUTF8(utf32, encoded));
        EXPECT_EQ(utf8, encoded);
        std::u32string decoded;
        ASSERT_TRUE(UTF8ToUTF32(encoded, decoded));
        EXPECT_EQ(utf32, decoded);
    }
}

TEST(StringUtils, UTF16ConversionPairsSurrogatesAndRefusesLoneOnes)
{
    struct Utf16Case
    {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    };
    // U+1F600 does not fit one unit: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits (0x3D) give
    // 0xD83D and lower ten bits (0x200) give 0xDE00.
    const std::vector<Utf16Case> cases = {
        {"empty", "", u""},
        {"ascii", "abc", u"abc"},
        {"two-byte and CJK", "\xC3\xA9\xE4\xB8\xAD", u"\u00E9\u4E2D"},
        {"emoji is a pair", "a\xF0\x9F\x98\x80", std::u16string{u'a', 0xD83D, 0xDE00}},
    };
    for (const Utf16Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::u16string units = u"untouched";
        ASSERT_TRUE(UTF8ToUTF16(row.utf8, units));
        EXPECT_EQ(row.utf16, units);
        std::string back = "untouched";
        ASSERT_TRUE(UTF16ToUTF8(units, back));
        EXPECT_EQ(row.utf8, back);
    }

    std::u16string units = u"untouched";
    EXPECT_FALSE(UTF8ToUTF16("\xC3", units));
    EXPECT_EQ(u"untouched", units);
    // Three ways to be unpaired: a high surrogate at the end of the text, a low one with no high
    // before it, and a high one followed by an ordinary unit.
    for (const std::u16string& lone : {std::u16string{0xD83D}, std::u16string{u'a', 0xDE00},
                                       std::u16string{0xD83D, u'b'}}) {
        std::string out = "untouched";
        EXPECT_FALSE(UTF16ToUTF8(lone, out));
        EXPECT_EQ("untouched", out);
    }
}

TEST(StringUtils, UTF16CutLengthNeverSplitsAPair)
{
    const std::u16string text{u'a', u'b', 0xD83D, 0xDE00, u'c'};
    // Indexed by max. A limit of 3 would cut between 0xD83D and 0xDE00, so it falls back to 2; 4
    // takes the whole pair; 6 is beyond the text and gives its length, 5.
    const std::size_t expected[] = {0, 1, 2, 2, 4, 5, 5};
    for (std::size_t max = 0; max < 7; ++max) {
        SCOPED_TRACE(max);
        EXPECT_EQ(expected[max], UTF16CutLength(text, max));
    }
}

TEST(StringUtils, ConversionStepsStopAtTheFirstUnconvertedSequence)
{
    struct StepCase
    {
        const char* name;
        std::string utf8;
        std::size_t targetUnits;
        ConversionResult result;
        // Counts whole converted sequences only. In "source cut" it is 1, the "a", so the source
        // pointer is left on E4, where conversion could resume once the missing byte arrives.
        std::size_t bytesConsumed;
        std::u32string written;
    };
    const std::vector<StepCase> cases = {
        {"all fits", "a\xC3\xA9", 2, ConversionResult::kOk, 3, codePoints({'a', 0xE9})},
        {"target full", "a\xC3\xA9", 1, ConversionResult::kTargetExhausted, 1, U"a"},
        {"source cut", "a\xE4\xB8", 4, ConversionResult::kSourceExhausted, 1, U"a"},
        {"ill-formed", "ab\xED\xA0\x80", 4, ConversionResult::kSourceIllegal, 2, U"ab"},
    };
    for (const StepCase& row : cases) {
        SCOPED_TRACE(row.name);
        std::u32string target(row.targetUnits, U'\0');
        const auto* begin = reinterpret_cast<const unsigned char*>(row.utf8.data());
        const unsigned char* source = begin;
        char32_t* out = &target[0];
        // The call moves both source and out, so their distances from the start give the bytes
        // consumed and the units written. Units past out are not compared.
        EXPECT_EQ(row.result, convertUTF8ToUTF32(&source, begin + row.utf8.size(), &out, out + target.size(),
                                                 ConversionFlags::kStrict));
        EXPECT_EQ(row.bytesConsumed, static_cast<std::size_t>(source - begin));
        EXPECT_EQ(row.written, target.substr(0, static_cast<std::size_t>(out - target.data())));
    }

    // The other direction: a three-byte character that does not fit stays unconverted; lenient mode never
    // writes an encoded surrogate.
    const std::u32string text = codePoints({'a', 0x4E2D});
    // Three bytes in total: "a" takes one, and the two left are too few for U+4E2D, which needs
    // three.
    unsigned char small[3] = {};
    const char32_t* source = text.data();
    unsigned char* out = small;
    EXPECT_EQ(ConversionResult::kTargetExhausted,
              convertUTF32ToUTF8(&source, text.data() + text.size(), &out, small + 3, ConversionFlags::kStrict));
    EXPECT_EQ(text.data() + 1, source);
    EXPECT_EQ(small + 1, out);

    const std::u32string surrogate = codePoints({0xD800});
    unsigned char wide[4] = {};
    source = surrogate.data();
    out = wide;
    // The end argument source + 1 is computed before the call moves source. The surrogate is
    // replaced by U+FFFD, encoded as EF BF BD, and the result is still kOk.
    EXPECT_EQ(ConversionResult::kOk, convertUTF32ToUTF8(&source, source + 1, &out, wide + 4, ConversionFlags::kLenient));
    EXPECT_EQ("\xEF\xBF\xBD", std::string(reinterpret_cast<char*>(wide), static_cast<std::size_t>(out - wide)));
}

TEST(StringUtils, ClassifiesCharactersForLineBreaking)
{
    struct ClassCase
    {
        char32_t ch;
        bool space;
        bool cjk;
        bool nonBreaking;
    };
    // The three classes overlap, so no column follows from another: U+3000 is both space and CJK,
    // U+00A0 is a space that does not break, and U+2060 does not break but is no space. Many rows
    // come in pairs across a range limit, such as 0x9FBF and 0x9FC0, or 0x1F003 and 0x1F004.
    const ClassCase cases[] = {
        {0x0008, false, false, false}, {0x0009, true, false, false},  {0x000D, true, false, false},
        {0x000E, false, false, false}, {0x0020, true, false, false},  {'A', false, false, false},
        {0x0085, true, false, false},  {0x00A0, true, false, true},   {0x1680, true, false, false},
        {0x2000, true, false, false},  {0x2007, true, false, true},   {0x200A, true, false, false},
        {0x200B, false, false, false}, {0x2028, true, false, false},  {0x2029, true, false, false},
        {0x202F, true, false, true},   {0x205F, true, false, false},  {0x2060, false, false, true},
        {0x3000, true, true, false},   {0x2E7F, false, false, false}, {0x2E80, false, true, false},
        {0x2FDF, false, true, false},  {0x2FE0, false, false, false}, {0x2FEF, false, false, false},
        {0x2FF0, false, true, false},  {0x30FF, false, true, false},  {0x31BF, false, true, false},
        {0x4DFF, false, true, false},  {0x4E00, false, true, false},  {0x9FBF, false, true, false},
        {0x9FC0, false, false, false}, {0xABFF, false, false, false}, {0xAC00, false, true, false},
        {0xD7AF, false, true, false},  {0xD7B0, false, false, false}, {0xF8FF, false, false, false},
        {0xF900, false, true, false},  {0xFAFF, false, true, false},  {0xFB00, false, false, false},
        {0xFE2F, false, false, false}, {0xFE30, false, true, false},  {0xFE4F, false, true, false},
        {0xFE50, false, false, false}, {0x1F003, false, false, false}, {0x1F004, false, true, false},
        {0x1F682, false, true, false}, {0x1F683, false, false, false}, {0x110000, false, false, false},
    };
    for (const ClassCase& row : cases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<uint32_t>(row.ch));
        EXPECT_EQ(row.space, isUnicodeSpace(row.ch));
        EXPECT_EQ(row.cjk, isCJKUnicode(row.ch));
        EXPECT_EQ(row.nonBreaking, isUnicodeNonBreaking(row.ch));
    }
}

// "a", "é" (two bytes) and U+4E2D (three bytes).
const std::string kMixed = "a\xC3\xA9\xE4\xB8\xAD";

TEST(StringUtils, StringUTF8SplitsValidTextOnly)
{
    // The second string is what the object keeps. Ill-formed input is dropped whole, so "abc\x80"
    // leaves nothing rather than "abc", while valid text is kept up to its first NUL.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {kMixed, kMixed},
        {kMixed + "\xF0\x9F\x98\x80", kMixed + "\xF0\x9F\x98\x80"},
        {bytes("ab\0cd", 5), "ab"},
        {"abc\x80", ""},
        {"\xC0\x80", ""},
        {"ab\xE4\xB8", ""},
    };
    for (const auto& [input, kept] : cases) {
        SCOPED_TRACE(testing::PrintToString(input));
        // Starting from other text shows that replacing it with ill-formed input empties the
        // object instead of keeping "previous".
        StringUTF8 text("previous");
        text.replace(input);
        EXPECT_EQ(kept, text.getAsCharSequence());
        EXPECT_EQ(static_cast<std::size_t>(getCharacterCountInUTF8String(kept)), text.length());
        // The constructor has to apply the same rules as replace().
        EXPECT_EQ(kept, StringUTF8(input).getAsCharSequence());
    }
    EXPECT_EQ(0u, StringUTF8().length());
}

TEST(StringUtils, StringUTF8SlicesByCharacter)
{
    const StringUTF8 text(kMixed);
    ASSERT_EQ(3u, text.length());
    // Guards against overflow: 2 + kHuge wraps around to 1, so an end computed by plain addition
    // would lie before the start. The expected slice is the rest of the text.
    constexpr std::size_t kHuge = std::numeric_limits<std::size_t>::max();
    // Positions and counts are in characters, not bytes. A count that is too large is clipped, and
    // a position at or past the length gives an empty string.
    const struct
    {
        std::size_t position;
        std::size_t count;
        std::string expected;
    } cases[] = {
        {0, 3, kMixed},         {0, 0, ""},         {1, 1, "\xC3\xA9"}, {1, 100, "\xC3\xA9\xE4\xB8\xAD"},
        {2, kHuge, "\xE4\xB8\xAD"}, {3, 1, ""},     {kHuge, 1, ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << row.position << ", " << row.count);
        EXPECT_EQ(row.expected, text.getAsCharSequence(row.position, row.count));
    }
}

TEST(StringUtils, StringUTF8EditsByCharacter)
{
    enum class Op
    {
        kDelete,
        kInsert
    };
    const struct
    {
        Op op;
        std::size_t position;
        std::string inserted;
        // Reports whether the position was acceptable, not whether the text changed: inserting ""
        // or the ill-formed "\xC3" at 0 returns true and alters nothing. Inserting at the length
        // appends, while deleting there is refused.
        bool returned;
        // The steps share one object, so this is the text after this step and those before it;
        // adding or moving a step changes the expectations that follow.
        std::string after;
    } steps[] = {
        {Op::kDelete, 1, "", true, "a\xE4\xB8\xAD"},
        {Op::kDelete, 2, "", false, "a\xE4\xB8\xAD"},
        {Op::kInsert, 2, "\xC3\xA9", true, "a\xE4\xB8\xAD\xC3\xA9"},
        {Op::kInsert, 4, "x", false, "a\xE4\xB8\xAD\xC3\xA9"},
        {Op::kInsert, 0, "\xC3", true, "a\xE4\xB8\xAD\xC3\xA9"},
        {Op::kInsert, 1, "x\xC3\xA9", true, "ax\xC3\xA9\xE4\xB8\xAD\xC3\xA9"},
        {Op::kDelete, 0, "", true, "x\xC3\xA9\xE4\xB8\xAD\xC3\xA9"},
        {Op::kInsert, 0, "", true, "x\xC3\xA9\xE4\xB8\xAD\xC3\xA9"},
        {Op::kDelete, std::numeric_limits<std::size_t>::max(), "", false, "x\xC3\xA9\xE4\xB8\xAD\xC3\xA9"},
    };
    StringUTF8 text(kMixed);
    // Copied before the first edit, so that the check after the loop can show that edits to text
    // do not reach it.
    const StringUTF8 original = text;
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::PrintToString(step.after));
        const bool returned =
            step.op == Op::kDelete ? text.deleteChar(step.position) : text.insert(step.position, step.inserted);
        EXPECT_EQ(step.returned, returned);
        EXPECT_EQ(step.after, text.getAsCharSequence());
        EXPECT_EQ(static_cast<std::size_t>(getCharacterCountInUTF8String(step.after)), text.length());
    }
    EXPECT_EQ(kMixed, original.getAsCharSequence()) << "a copy owns its characters";
}

} // namespace
} // namespace gx
