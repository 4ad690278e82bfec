#pragma once
// Text helpers: printf-style formatting, UTF-8/UTF-32 conversion and counting, line-breaking character classes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gx {

/** A run of `depth` tab characters; none for a depth of 0 or less. */
std::string getTabs(int depth);

namespace StringUtils {

/** Outcome of one conversion run; the values are fixed. */
enum class ConversionResult : int32_t
{
    kOk = 0,
    kSourceExhausted = 1,
    kTargetExhausted = 2,
    kSourceIllegal = 3,
};

/** How a conversion treats surrogates: strict stops on them, lenient writes U+FFFD. */
enum class ConversionFlags : int32_t
{
    kStrict = 0,
    kLenient = 1,
};

/** printf-style formatting into a new string; a null format or an encoding error gives what could be formatted. */
std::string format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

/** White space for line breaking (tabs to carriage return, space, NEL, the Unicode spaces and separators). */
bool isUnicodeSpace(char32_t ch);
/** CJK ideographs, kana, hangul, compatibility forms and the emoji pictographs U+1F004 to U+1F682. */
bool isCJKUnicode(char32_t ch);
/** Characters that forbid a line break next to them (U+00A0, U+202F, U+2007, U+2060). */
bool isUnicodeNonBreaking(char32_t ch);
/** Where wrapping by word may break: white space that allows a break, a CJK character (a word of its own) or the
 *  zero-width space U+200B (the break hint of scripts written without spaces). */
bool isWordBreak(char32_t ch);
/** Format characters that take no room and draw nothing: zero-width space, joiners, direction marks and embeddings,
 *  the word joiner and invisible operators, the byte order mark. */
bool isZeroWidthFormat(char32_t ch);

/** Converts well-formed UTF-8 (NULs included); on failure returns false and leaves the output as it was. */
bool UTF8ToUTF32(const std::string& utf8, std::u32string& outUtf32);
/** Converts UTF-32 without surrogates or values above U+10FFFF; on failure returns false and leaves the output. */
bool UTF32ToUTF8(const std::u32string& utf32, std::string& outUtf8);
/** Converts well-formed UTF-8 to UTF-16 (pairs for characters above U+FFFF); on failure returns false and leaves
 *  the output as it was. */
bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16);
/** Converts UTF-16 whose surrogates all come in pairs; on failure (a lone surrogate) returns false and leaves the
 *  output as it was. */
bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8);
/** The largest count of leading UTF-16 units, at most maxUnits, that does not end inside a surrogate pair. */
std::size_t UTF16CutLength(const std::u16string& utf16, std::size_t maxUnits);

/** Characters before the first NUL; 0 when the text is not well-formed UTF-8. */
int64_t getCharacterCountInUTF8String(const std::string& utf8);
/** Characters of a NUL-terminated text; 0 when it is empty, null, ill-formed or ends inside a sequence. */
int32_t getUTF8StringLength(const unsigned char* utf8);
/** Sequence length (1 to 6) announced by a first byte; continuation bytes give 1. */
int32_t getNumBytesForUTF8(unsigned char first);
/** True when the length is 1 to 4 and the bytes are exactly one well-formed UTF-8 sequence. */
bool isLegalUTF8(const unsigned char* source, int32_t length);

/** Converts UTF-8 from *sourceStart to sourceEnd into *targetStart to targetEnd, advancing both cursors. */
ConversionResult convertUTF8ToUTF32(const unsigned char** sourceStart, const unsigned char* sourceEnd,
                                    char32_t** targetStart, char32_t* targetEnd, ConversionFlags flags);
/** Converts UTF-32 from *sourceStart to sourceEnd into *targetStart to targetEnd, advancing both cursors. */
ConversionResult convertUTF32ToUTF8(const char32_t** sourceStart, const char32_t* sourceEnd,
                                    unsigned char** targetStart, unsigned char* targetEnd, ConversionFlags flags);

/** A UTF-8 text held as one record per character, editable by character position. */
class StringUTF8
{
public:
    /** The 1 to 4 bytes of one character. */
    struct CharBytes
    {
        std::string bytes;
    };

    /** No characters. */
    StringUTF8() = default;
    /** The characters of the text, as replace gives them. */
    explicit StringUTF8(const std::string& text);

    /** Replaces the content by the characters before the first NUL; an invalid text leaves it empty. */
    void replace(const std::string& text);
    /** Number of characters. */
    std::size_t length() const { return m_chars.size(); }

    /** The whole text. */
    std::string getAsCharSequence() const;
    /** The bytes of at most `count` characters from `position`; empty when the position is at or past the end. */
    std::string getAsCharSequence(std::size_t position, std::size_t count) const;

    /** Removes the character at the position; false when there is none. */
    bool deleteChar(std::size_t position);
    /** Inserts the text's characters before the position (at the length: appends); false past the length. */
    bool insert(std::size_t position, const std::string& text);

private:
    std::vector<CharBytes> m_chars;
};

} // namespace StringUtils
} // namespace gx
