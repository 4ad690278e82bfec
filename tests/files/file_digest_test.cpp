/*
 * Checks MD5 hex digests of memory and of resource files, and the byte-to-hex conversion beneath
 * such text. The first two tests need no files; the last sets up the FileUtils singleton over a
 * temporary directory and takes its expected digests from the test helpers.
 */
#include "gx/runtime/utils.h"

#include "gx/files/file_utils.h"
#include "gx/runtime/data.h"
#include "tests/files/file_test_support.h"
#include "tests/files/resource_packer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace gx {
namespace {

TEST(FileDigest, HashesBytesAsLowerCaseMd5Hex)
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
        // Empty input splits the two calls: getMD5Hex returns the digest of zero bytes,
        // getDataMD5Hash an empty string.
        EXPECT_EQ(utils::getDataMD5Hash(data), c.bytes.empty() ? "" : c.hex);
    }
}

TEST(FileDigest, WritesEachByteAsTwoHexDigits)
{
    const unsigned char bytes[] = {0x00, 0xAB, 0x10};
    // The caller owns the returned array, even for zero bytes, hence the array form of unique_ptr.
    const std::unique_ptr<char[]> hex(utils::bytesToHex(bytes, 3));
    EXPECT_STREQ(hex.get(), "00ab10");
    const std::unique_ptr<char[]> none(utils::bytesToHex(bytes, 0));
    EXPECT_STREQ(none.get(), "");
}

TEST(FileDigest, HashesResourcesAsReadOrAsStored)
{
    test::TempDir dir;
    FileUtils* files = FileUtils::getInstance();
    files->setDefaultResourceRootPath(dir.path());
    const std::string payload = test::packer::prose(2000);
    // The section adds a 4-byte length and a 16-byte digest after the container, so stored and
    // payload hash differently.
    const std::string stored = test::packer::section(test::packer::compressedContainer(payload));
    dir.write("rep/x", stored);
    files->addFileMapping("ui/x.png", "rep/x", false);

    EXPECT_EQ(utils::getFileMD5Hash("ui/x.png"), test::md5Hex(payload));
    EXPECT_EQ(utils::getRawFileMD5Hash("ui/x.png"), test::md5Hex(stored));
    EXPECT_EQ(utils::getFileMD5Hash("missing.png"), "");
    EXPECT_EQ(utils::getRawFileMD5Hash("missing.png"), "");
    // Drops the root path and mapping, which would otherwise outlive the directory.
    FileUtils::destroyInstance();
}

} // namespace
} // namespace gx
