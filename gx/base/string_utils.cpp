/*
 * Formats text, classifies characters for line breaking and converts between UTF-8, UTF-16 and
 * UTF-32. The two pointer-based converters do the decoding and encoding; the string versions run
 * them in strict mode on a worst-case buffer and touch the caller's output only on success, and
 * UTF-16 passes through UTF-32 both ways. Validity of UTF-8 is decided by isLegalUTF8 for
 * conversion, counting and StringUTF8 alike. Conversions go by the string's size and carry NULs
 * through, whereas counting and StringUTF8 stop at the first NUL.
 */
#include "gx/base/string_utils.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

namespace gx {

std::string getTabs(int depth)
{
    // The sign is tested before the cast, since a negative depth would become an enormous size.
    return depth > 0 ? std::string(static_cast<std::size_t>(depth), '\t') : std::string();
}

namespace StringUtils {
namespace {

// First buffer of format: 512 characters plus the terminator.
constexpr std::size_t kFormatFirstLength = 512;

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kSurrogateLast = 0xDFFF;

bool isSurrogate(char32_t ch)
{
    return ch >= kSurrogateFirst && ch <= kSurrogateLast;
}

// Prints into the whole of `text` (its terminator slot included) from a fresh copy of the arguments.
int printInto(std::string& text, const char* formatText, va_list args)
{
    va_list copy;
    // vsnprintf uses up the list it is given, and formatList may print the same arguments twice,
    // so each attempt works on its own copy.
    va_copy(copy, args);
    const int written = std::vsnprintf(&text[0], text.size() + 1, formatText, copy);
    va_end(copy);
    return written;
}

std::string formatList(const char* formatText, va_list args)
{
    std::string text(kFormatFirstLength, '\0');
    int written = printInto(text, formatText, args);
    if (written < 0) {
        // An encoding error, which a larger buffer does not cure: one retry, then keep whatever was printed
        // before the error (the buffer was zero-filled, so the text ends at the first NUL).
        text.assign(kFormatFirstLength * 3 / 2, '\0');
        written = printInto(text, formatText, args);
        if (written < 0) {
            text.resize(std::strlen(text.c_str()));
            return text;
        }
    }
    const auto length = static_cast<std::size_t>(written);
    // vsnprintf returns the length the whole text needs even when it had to cut it. A result of
    // 512 characters therefore fits the first buffer exactly, while 513 leads to a second pass
    // with a buffer of exactly 513.
    if (length > text.size()) {
        text.assign(length, '\0');
        const int again = printInto(text, formatText, args);
        // The same arguments print the same length; should they not, keep only what was printed.
        if (again >= 0 && static_cast<std::size_t>(again) < length)
            text.resize(static_cast<std::size_t>(again));
        return text;
    }
    text.resize(length);
    return text;
}

// Splits a text into character records, as StringUTF8::replace defines it.
std::vector<StringUTF8::CharBytes> splitCharacters(const std::string& text)
{
    std::vector<StringUTF8::CharBytes> chars;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
    // A count of 0 stands for ill-formed text as well as for none, so one bad byte before the
    // first NUL yields no characters at all, not the valid part in front of it.
    if (text.empty() || getUTF8StringLength(bytes) == 0)
        return chars;
    // Validated above, so every sequence is whole and ends before the first NUL.
    while (*bytes) {
        const auto count = static_cast<std::size_t>(getNumBytesForUTF8(*bytes));
        chars.push_back({std::string(reinterpret_cast<const char*>(bytes), count)});
        bytes += count;
    }
    return chars;
}

} // namespace

// ---- Formatting

std::string format(const char* formatText, ...)
{
    if (!formatText)
        return std::string();
    va_list args;
    va_start(args, formatText);
    std::string text = formatList(formatText, args);
    va_end(args);
    return text;
}

// ---- Character classes

bool isUnicodeSpace(char32_t ch)
{
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 || ch == 0x1680 ||
           (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F ||
           ch == 0x3000;
}

bool isCJKUnicode(char32_t ch)
{
    return (ch >= 0x4E00 && ch <= 0x9FBF) || (ch >= 0x2E80 && ch <= 0x2FDF) || (ch >= 0x2FF0 && ch <= 0x30FF) ||
           (ch >= 0x3100 && ch <= 0x31BF) || (ch >= 0xAC00 && ch <= 0xD7AF) || (ch >= 0xF900 && ch <= 0xFAFF) ||
           (ch >= 0xFE30 && ch <= 0xFE4F) || (ch >= 0x31C0 && ch <= 0x4DFF) || (ch >= 0x1F004 && ch <= 0x1F682);
}

bool isUnicodeNonBreaking(char32_t ch)
{
    return ch == 0x00A0 || ch == 0x202F || ch == 0x2007 || ch == 0x2060;
}

bool isWordBreak(char32_t ch)
{
    // The non-breaking test has to win: U+00A0, U+2007 and U+202F are also in isUnicodeSpace and
    // would otherwise permit a break.
    return !isUnicodeNonBreaking(ch) && (isUnicodeSpace(ch) || isCJKUnicode(ch) || ch == 0x200B);
}

bool isZeroWidthFormat(char32_t ch)
{
    // U+2028 and U+2029 lie between the first two ranges and stay out, as they count as spaces.
    // U+200B is the one character here that isWordBreak accepts too.
    return (ch >= 0x200B && ch <= 0x200F) || (ch >= 0x202A && ch <= 0x202E) || (ch >= 0x2060 && ch <= 0x2064) ||
           (ch >= 0x2066 && ch <= 0x206F) || ch == 0xFEFF;
}

// ---- Validation and counting

int32_t getNumBytesForUTF8(unsigned char first)
{
    // Only the high bits of the lead byte are read, so the result is no proof of validity: 0xC0
    // gives 2 and 0xFF gives 6, yet isLegalUTF8 rejects both.
    if (first < 0xC0)
        return 1;
    if (first < 0xE0)
        return 2;
    if (first < 0xF0)
        return 3;
    if (first < 0xF8)
        return 4;
    if (first < 0xFC)
        return 5;
    return 6;
}

// The caller must make sure that `length` bytes can be read; both the counter and the converter
// check this before calling.
bool isLegalUTF8(const unsigned char* source, int32_t length)
{
    if (!source || length < 1 || length > 4)
        return false;
    const unsigned char lead = source[0];
    // A lead byte that announces another length does not start a sequence of this one.
    if (getNumBytesForUTF8(lead) != length)
        return false;
    // 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could only encode values that fit one
    // byte, and anything above 0xF4 would exceed U+10FFFF.
    if ((lead >= 0x80 && lead <= 0xC1) || lead > 0xF4)
        return false;
    for (int32_t i = 1; i < length; ++i) {
        if (source[i] < 0x80 || source[i] > 0xBF)
            return false;
    }
    if (length > 1) {
        const unsigned char second = source[1];
        // Overlong forms, encoded surrogates and values above U+10FFFF show in the second byte.
        switch (lead) {
        // For example, E0 9F BF would spell U+07FF, which fits two bytes, ED A0 80 would be the
        // surrogate U+D800, and F4 90 80 80 would be U+110000.
        case 0xE0:
            return second >= 0xA0;
        case 0xED:
            return second <= 0x9F;
        case 0xF0:
            return second >= 0x90;
        case 0xF4:
            return second <= 0x8F;
        default:
            break;
        }
    }
    return true;
}

int32_t getUTF8StringLength(const unsigned char* utf8)
{
    if (!utf8)
        return 0;
    int64_t count = 0;
    const unsigned char* cursor = utf8;
    while (*cursor) {
        const int32_t length = getNumBytesForUTF8(*cursor);
        if (length > 4)
            return 0;
        // A NUL inside the sequence is the end of the text: the sequence is cut off.
        for (int32_t i = 1; i < length; ++i) {
            // This has to come before isLegalUTF8, which could otherwise read beyond the
            // terminator of a text that ends inside a sequence.
            if (cursor[i] == 0)
                return 0;
        }
        if (!isLegalUTF8(cursor, length))
            return 0;
        cursor += length;
        ++count;
    }
    // The count is kept in 64 bits so that a huge text saturates here instead of overflowing.
    return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

int64_t getCharacterCountInUTF8String(const std::string& utf8)
{
    return getUTF8StringLength(reinterpret_cast<const unsigned char*>(utf8.c_str()));
}

// ---- Conversion

ConversionResult convertUTF8ToUTF32(const unsigned char** sourceStart, const unsigned char* sourceEnd,
                                    char32_t** targetStart, char32_t* targetEnd, ConversionFlags flags)
{
    if (!sourceStart || !targetStart || !*sourceStart)
        return ConversionResult::kSourceIllegal;
    ConversionResult result = ConversionResult::kOk;
    const unsigned char* source = *sourceStart;
    char32_t* target = *targetStart;
    while (source < sourceEnd) {
        const int32_t length = getNumBytesForUTF8(*source);
        // The cursor stays on the first byte of the incomplete sequence, so a caller reading in
        // blocks can go on from there once more bytes arrive. With E2 82 at the end, 3 bytes are
        // announced but 2 remain.
        if (length > sourceEnd - source) {
            result = ConversionResult::kSourceExhausted;
            break;
        }
        if (!isLegalUTF8(source, length)) {
            result = ConversionResult::kSourceIllegal;
            break;
        }
        char32_t ch = 0;
        switch (length) {
        case 1:
            ch = source[0];
            break;
        case 2:
            // The lead byte gives the high bits and each continuation byte adds six: C3 A9 becomes
            // (0x03 << 6) | 0x29 = U+00E9.
            ch = (char32_t(source[0] & 0x1F) << 6) | (source[1] & 0x3F);
            break;
        case 3:
            ch = (char32_t(source[0] & 0x0F) << 12) | (char32_t(source[1] & 0x3F) << 6) | (source[2] & 0x3F);
            break;
        default:
            ch = (char32_t(source[0] & 0x07) << 18) | (char32_t(source[1] & 0x3F) << 12) |
                 (char32_t(source[2] & 0x3F) << 6) | (source[3] & 0x3F);
            break;
        }
        // Room is checked before the source advances, so the character that did not fit is still
        // unread when the call returns.
        if (target >= targetEnd) {
            result = ConversionResult::kTargetExhausted;
            break;
        }
        if (isSurrogate(ch)) {
            if (flags == ConversionFlags::kStrict) {
                result = ConversionResult::kSourceIllegal;
                break;
            }
            *target++ = kReplacementCharacter;
        } else if (ch > kMaxCodePoint) {
            result = ConversionResult::kSourceIllegal;
            *target++ = kReplacementCharacter;
        } else {
            *target++ = ch;
        }
        source += length;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult convertUTF32ToUTF8(const char32_t** sourceStart, const char32_t* sourceEnd,
                                    unsigned char** targetStart, unsigned char* targetEnd, ConversionFlags flags)
{
    if (!sourceStart || !targetStart || !*sourceStart)
        return ConversionResult::kSourceIllegal;
    ConversionResult result = ConversionResult::kOk;
    const char32_t* source = *sourceStart;
    unsigned char* target = *targetStart;
    while (source < sourceEnd) {
        char32_t ch = *source;
        if (isSurrogate(ch)) {
            // In strict mode the source cursor is left on the surrogate, which tells the caller
            // where the run stopped.
            if (flags == ConversionFlags::kStrict) {
                result = ConversionResult::kSourceIllegal;
                break;
            }
            // Lenient mode never writes an encoded surrogate: that would be ill-formed UTF-8.
            ch = kReplacementCharacter;
        }
        std::ptrdiff_t length = 0;
        if (ch < 0x80) {
            length = 1;
        } else if (ch < 0x800) {
            length = 2;
        } else if (ch < 0x10000) {
            length = 3;
        } else if (ch <= kMaxCodePoint) {
            length = 4;
        } else {
            // Unlike a strict surrogate, a value above U+10FFFF does not end the run: U+FFFD is
            // written in its place, three bytes long, and the scan goes on. The result can no
            // longer become kOk, so UTF32ToUTF8 still fails on such input.
            ch = kReplacementCharacter;
            length = 3;
            result = ConversionResult::kSourceIllegal;
        }
        // The whole sequence must fit before its first byte is written, so the target never ends
        // in half a character.
        if (targetEnd - target < length) {
            result = ConversionResult::kTargetExhausted;
            break;
        }
        // The lead byte carries the length mark and the top bits, and each later byte carries six
        // bits under 0x80: U+20AC is written as E2 82 AC.
        switch (length) {
        case 1:
            *target++ = static_cast<unsigned char>(ch);
            break;
        case 2:
            *target++ = static_cast<unsigned char>(0xC0 | (ch >> 6));
            *target++ = static_cast<unsigned char>(0x80 | (ch & 0x3F));
            break;
        case 3:
            *target++ = static_cast<unsigned char>(0xE0 | (ch >> 12));
            *target++ = static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F));
            *target++ = static_cast<unsigned char>(0x80 | (ch & 0x3F));
            break;
        default:
            *target++ = static_cast<unsigned char>(0xF0 | (ch >> 18));
            *target++ = static_cast<unsigned char>(0x80 | ((ch >> 12) & 0x3F));
            *target++ = static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F));
            *target++ = static_cast<unsigned char>(0x80 | (ch & 0x3F));
            break;
        }
        ++source;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

bool UTF8ToUTF32(const std::string& utf8, std::u32string& outUtf32)
{
    if (utf8.empty()) {
        outUtf32.clear();
        return true;
    }
    // Never more code points than bytes.
    std::u32string working(utf8.size(), U'\0');
    const auto* source = reinterpret_cast<const unsigned char*>(utf8.data());
    char32_t* target = &working[0];
    if (convertUTF8ToUTF32(&source, source + utf8.size(), &target, target + working.size(),
                           ConversionFlags::kStrict) != ConversionResult::kOk)
        return false;
    // The buffer had one slot per byte, so it shrinks to what was written: the three bytes E2 82
    // AC leave one code point.
    working.resize(static_cast<std::size_t>(target - working.data()));
    outUtf32 = std::move(working);
    return true;
}

bool UTF32ToUTF8(const std::u32string& utf32, std::string& outUtf8)
{
    if (utf32.empty()) {
        outUtf8.clear();
        return true;
    }
    // Never more than four bytes per code point.
    std::string working(utf32.size() * 4, '\0');
    const char32_t* source = utf32.data();
    auto* begin = reinterpret_cast<unsigned char*>(&working[0]);
    unsigned char* target = begin;
    if (convertUTF32ToUTF8(&source, source + utf32.size(), &target, begin + working.size(),
                           ConversionFlags::kStrict) != ConversionResult::kOk)
        return false;
    // The pointer difference is the byte count actually used; for pure ASCII that is a quarter of
    // the buffer.
    working.resize(static_cast<std::size_t>(target - begin));
    outUtf8 = std::move(working);
    return true;
}

bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16)
{
    std::u32string characters;
    if (!UTF8ToUTF32(utf8, characters))
        return false;
    std::u16string working;
    working.reserve(characters.size());
    for (char32_t ch : characters) {
        if (ch > 0xFFFF) {
            // Taking off 0x10000 leaves 20 bits, ten for each half of the pair. U+1F600 leaves
            // 0xF600, whose upper bits 0x3D give D83D and whose lower bits 0x200 give DE00.
            ch -= 0x10000;
            working.push_back(static_cast<char16_t>(0xD800 + (ch >> 10)));
            working.push_back(static_cast<char16_t>(0xDC00 + (ch & 0x3FF)));
        } else {
            // The strict decoding above lets no surrogate through, so a single unit can never be
            // taken for half of a pair.
            working.push_back(static_cast<char16_t>(ch));
        }
    }
    outUtf16 = std::move(working);
    return true;
}

bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8)
{
    std::u32string characters;
    characters.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char32_t unit = utf16[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A high surrogate needs a low one right behind it; the bounds test comes first so
            // that a high surrogate in last place fails without reading past the text.
            if (i + 1 >= utf16.size() || utf16[i + 1] < 0xDC00 || utf16[i + 1] > 0xDFFF)
                return false;
            // This undoes the split in UTF8ToUTF16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600.
            characters.push_back(0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            // The low surrogate is consumed here; left in place, it would be rejected as a lone
            // one on the next turn.
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        } else {
            characters.push_back(unit);
        }
    }
    // Pairs reach at most U+10FFFF and lone surrogates have been turned away, so every value
    // collected is one the strict encoder accepts.
    return UTF32ToUTF8(characters, outUtf8);
}

// For the letter a followed by one pair, a limit of 2 gives 1 and a limit of 3 gives the whole
// text. The result can be 0 for a limit of 1 when the text starts with a pair, so a loop that cuts
// pieces must allow for no progress.
std::size_t UTF16CutLength(const std::u16string& utf16, std::size_t maxUnits)
{
    if (maxUnits >= utf16.size())
        return utf16.size();
    // A high surrogate as the last kept unit would leave its pair half cut.
    if (maxUnits > 0 && utf16[maxUnits - 1] >= 0xD800 && utf16[maxUnits - 1] <= 0xDBFF)
        return maxUnits - 1;
    return maxUnits;
}

// ---- StringUTF8

StringUTF8::StringUTF8(const std::string& text)
{
    replace(text);
}

void StringUTF8::replace(const std::string& text)
{
    m_chars = splitCharacters(text);
}

std::string StringUTF8::getAsCharSequence() const
{
    return getAsCharSequence(0, m_chars.size());
}

std::string StringUTF8::getAsCharSequence(std::size_t position, std::size_t count) const
{
    std::string text;
    if (position >= m_chars.size())
        return text;
    // The count is limited to what remains before it is added, so a very large count meaning "to
    // the end" cannot wrap around.
    const std::size_t end = position + std::min(count, m_chars.size() - position);
    for (std::size_t i = position; i < end; ++i)
        text += m_chars[i].bytes;
    return text;
}

bool StringUTF8::deleteChar(std::size_t position)
{
    if (position >= m_chars.size())
        return false;
    m_chars.erase(m_chars.begin() + static_cast<std::ptrdiff_t>(position));
    return true;
}

// False reports a bad position only. Empty or ill-formed text splits into no characters, so it
// leaves the content unchanged and still returns true.
bool StringUTF8::insert(std::size_t position, const std::string& text)
{
    if (position > m_chars.size())
        return false;
    std::vector<CharBytes> chars = splitCharacters(text);
    // The records are moved, not copied, because the split result is a local that is dropped right
    // afterwards.
    m_chars.insert(m_chars.begin() + static_cast<std::ptrdiff_t>(position), std::make_move_iterator(chars.begin()),
                   std::make_move_iterator(chars.end()));
    return true;
}

} // namespace StringUtils
} // namespace gx
