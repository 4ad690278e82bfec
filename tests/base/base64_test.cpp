/*
 * Checks decoding, error reporting and encoding against fixed tables, then feeds encoder output
 * back into the decoder. The allocating decoder goes through a helper that copies the result and
 * frees the buffer, so the checks work on plain values. The direct decoder is called with a
 * caller's buffer to see what was written before an error.
 */
#include "gx/base/base64.h"

#include "gx/base/memory_pool.h"

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

// Keeps the null state apart from the length, because empty input gives a buffer of length 0 while
// an error gives null.
struct Decoded
{
    bool isNull;
    int32_t length;
    std::string bytes;
};

Decoded decodeAlloc(const std::string& text)
{
    // Starts as a non-null dummy address, so a null afterwards proves that the function itself
    // stored it.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    const int32_t length =
        base64DecodeAlloc(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()), &out);
    // Copies the bytes before the buffer is freed below. The clamp keeps a negative length from
    // turning into a huge string size.
    Decoded result{out == nullptr, length, out ? std::string(reinterpret_cast<char*>(out), length > 0 ? length : 0) : ""};
    MemoryPool::free(out);
    return result;
}

TEST(Base64, DecodesGroupsPaddingAndSkipsBytesOutsideTheAlphabet)
{
    struct Case
    {
        std::string text;
        std::string bytes;
    };
    const Case cases[] = {
        {"QUJD", "ABC"},
        {"QUI=", "AB"},
        {"QQ==", "A"},
        {"aGVsbG8=", "hello"},
        {"QQ", ""},                              // a last incomplete group is dropped without an error
        {"QUJDRA", "ABC"},
        {"QU\r\nJ D", "ABC"},                    // line ends and spaces are skipped
        {std::string("QU\0JD", 5), "ABC"},       // so is a NUL within the length
        {"Q!U#J~D", "ABC"},
        {"QQ==QUJD", "A"},                       // everything after the first "=" is ignored
        {"+/+/", "\xFB\xFF\xBF"},
        {"////", "\xFF\xFF\xFF"},
        {"AAAA", std::string(3, '\0')},
        {"", ""},
    };
    for (const Case& c : cases) {
        const Decoded decoded = decodeAlloc(c.text);
        EXPECT_FALSE(decoded.isNull) << c.text;
        EXPECT_EQ(static_cast<int32_t>(c.bytes.size()), decoded.length) << c.text;
        EXPECT_EQ(c.bytes, decoded.bytes) << c.text;
    }
}

// One character carries 6 bits and a byte needs 8, so 2 are missing. The direct call keeps what
// earlier groups produced, while the allocating call returns null and length 0.
TEST(Base64, OneCharacterBeforePaddingIsAnError)
{
    const struct
    {
        std::string text;
        std::string writtenBefore;
    } cases[] = {
        {"Q=", ""},
        {"QUJDR===", "ABC"},
    };
    for (const auto& c : cases) {
        unsigned char out[16] = {};
        // A value that no case expects, so a length left unwritten would fail the comparison.
        uint32_t outLength = 99;
        testing::internal::CaptureStderr();
        const int errors = base64Decode(reinterpret_cast<const unsigned char*>(c.text.data()),
                                        static_cast<uint32_t>(c.text.size()), out, &outLength);
        EXPECT_EQ("base64Decode: encoding incomplete: at least 2 bits missing", testing::internal::GetCapturedStderr());
        EXPECT_EQ(1, errors) << c.text;
        EXPECT_EQ(c.writtenBefore, std::string(reinterpret_cast<char*>(out), outLength)) << c.text;

        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const Decoded decoded = decodeAlloc(c.text);
        // Takes the inner decoder's message off stderr without checking it again; the allocating
        // call's own message goes to stdout.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ("Base64Utils: error decoding", testing::internal::GetCapturedStdout());
        EXPECT_TRUE(decoded.isNull) << c.text;
        EXPECT_EQ(0, decoded.length) << c.text;
    }
}

TEST(Base64, EncodesWithPaddingAndATerminatingNul)
{
    const struct
    {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"A", "QQ=="},
        {"AB", "QUI="},
        {"ABC", "QUJD"},
        {"hello", "aGVsbG8="},
        {"\xFB\xFF\xBF", "+/+/"},
        {std::string(2, '\0'), "AAA="},
    };
    for (const auto& c : cases) {
        char* out = nullptr;
        const uint32_t length =
            base64Encode(reinterpret_cast<const unsigned char*>(c.bytes.data()), static_cast<uint32_t>(c.bytes.size()), &out);
        ASSERT_NE(nullptr, out);
        EXPECT_EQ(c.text.size(), length);
        // Building the string from the bare pointer stops at the first NUL, so a terminator in the
        // wrong place would change the text.
        EXPECT_EQ(c.text, std::string(out)) << "terminated right after the text";
        MemoryPool::free(out);
    }
}

TEST(Base64, RoundTripsEveryByteValueAtEveryTailLength)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    // Divided by 3 these lengths leave 2, 0 and 1, which covers both paddings and none. Only 256
    // includes the byte 0xFF.
    for (size_t length : {size_t{254}, size_t{255}, size_t{256}}) {
        const std::string input = bytes.substr(0, length);
        char* text = nullptr;
        const uint32_t textLength =
            base64Encode(reinterpret_cast<const unsigned char*>(input.data()), static_cast<uint32_t>(length), &text);
        ASSERT_NE(nullptr, text);
        const Decoded decoded = decodeAlloc(std::string(text, textLength));
        MemoryPool::free(text);
        EXPECT_EQ(input, decoded.bytes) << length;
    }
}

} // namespace
} // namespace gx
