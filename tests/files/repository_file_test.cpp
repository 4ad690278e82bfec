#include "gx/files/repository_file.h"

#include "gx/files/file_utils.h"
#include "tests/files/file_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

using test::le32;
using test::md5Hex;
using test::section;

const unsigned char* bytesOf(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

TEST(RepositoryFile, ExtractsTheSelectedSection)
{
    const std::string a(100, 'A');
    const std::string b(50, 'B');
    const std::string one = section(a);
    const std::string two = section(a) + section(b);
    // Two sections whose first trailer does not read 100.
    std::string badFirst = two;
    badFirst.replace(100, 4, le32(99));
    // The last trailer claims a negative length.
    std::string negative = one;
    negative.replace(100, 4, le32(-5));
    const std::string tiny(20, 'x');

    struct Case {
        const char* what;
        const std::string* bytes;
        int32_t offset;
        bool found;
        int64_t start;
        int64_t length;
    };
    const Case cases[] = {
        {"whole file", &one, -1, true, 0, 120},
        {"one section", &one, 0, true, 0, 100},
        {"first of two", &two, 0, true, 0, 100},
        {"second of two", &two, 120, true, 120, 50},
        {"mismatched first trailer", &badFirst, 0, false, 0, 0},
        {"offset past the trailer", &two, 171, false, 0, 0},
        {"offset past the end", &two, 500, false, 0, 0},
        {"negative trailer length", &negative, 0, false, 0, 0},
        {"negative offset", &one, -2, false, 0, 0},
        {"no room for a trailer", &tiny, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = extractRepositorySection(bytesOf(*c.bytes), static_cast<int64_t>(c.bytes->size()), c.offset);
        ASSERT_EQ(result.has_value(), c.found);
        if (c.found) {
            EXPECT_EQ(result->start, c.start);
            EXPECT_EQ(result->length, c.length);
        }
    }
}

TEST(RepositoryFile, VerifiesFileDigestThenSectionTrailer)
{
    const std::string a = "payload of the first section";
    const std::string b = "second";
    const std::string two = section(a) + section(b);
    std::string badDigest = two;
    badDigest[static_cast<size_t>(a.size()) + 4] ^= 0x55;
    // A first trailer whose length runs far past the end of the file.
    std::string hostile = section(a) + section(b);
    hostile.replace(hostile.size() - 20, 4, le32(0x7ffffff0));

    struct Case {
        const char* what;
        const std::string* bytes;
        int64_t expectedSize;
        std::string expectedMd5;
        int32_t offset;
        bool ok;
        int64_t payloadLength;
        std::string payloadMd5;
    };
    const Case cases[] = {
        {"whole file", &two, int64_t(two.size()), md5Hex(two), -1, true, int64_t(two.size()), md5Hex(two)},
        {"first section", &two, int64_t(two.size()), md5Hex(two), 0, true, int64_t(a.size()), md5Hex(a)},
        {"second section", &two, int64_t(two.size()), md5Hex(two), int32_t(a.size() + 20), true, int64_t(b.size()),
         md5Hex(b)},
        {"wrong size", &two, int64_t(two.size()) + 1, md5Hex(two), 0, false, 0, ""},
        {"wrong file digest", &two, int64_t(two.size()), md5Hex("other"), -1, false, 0, ""},
        {"upper-case digest text", &two, int64_t(two.size()), "ABC", -1, false, 0, ""},
        {"section digest mismatch", &badDigest, int64_t(badDigest.size()), md5Hex(badDigest), 0, false, 0, ""},
        {"trailer length outside the file", &hostile, int64_t(hostile.size()), md5Hex(hostile), 0, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int64_t length = -7;
        std::string md5 = "unset";
        const bool ok = verifyRepositoryBytes(bytesOf(*c.bytes), int64_t(c.bytes->size()), c.expectedSize,
                                              c.expectedMd5, c.offset, length, md5);
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(length, c.payloadLength);
            EXPECT_EQ(md5, c.payloadMd5);
        }
    }
}

TEST(RepositoryFile, VerifiesAStoredFileOnDisk)
{
    test::TempDir dir;
    const std::string bytes = section("abc");
    dir.write("repo/0a", bytes);
    int64_t length = 0;
    std::string md5;
    EXPECT_TRUE(verifyRepositoryFile(dir.at("repo/0a"), int64_t(bytes.size()), md5Hex(bytes), 0, length, md5));
    EXPECT_EQ(length, 3);
    EXPECT_EQ(md5, md5Hex("abc"));
    EXPECT_FALSE(verifyRepositoryFile(dir.at("repo/none"), int64_t(bytes.size()), md5Hex(bytes), -1, length, md5));
    FileUtils::destroyInstance();
}

} // namespace
} // namespace gx
