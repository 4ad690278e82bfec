#include "gx/files/file_utils.h"

#include "tests/files/resource_packer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

using test::packer::noise;
using test::packer::realHeader;
using test::packer::scrambleHeader;
using test::packer::TagKind;

class HeaderRestoration : public ::testing::Test {
protected:
    void SetUp() override { m_files = FileUtils::getInstance(); }
    void TearDown() override { FileUtils::destroyInstance(); }

    // Restores a copy in an exactly sized block, so a read past the end shows under the address sanitizer.
    std::string restore(const std::string& stored, int* outDrop)
    {
        std::vector<unsigned char> bytes(stored.begin(), stored.end());
        *outDrop = m_files->restoreFileHeader(bytes.empty() ? nullptr : bytes.data(), int64_t(bytes.size()));
        const size_t kept = bytes.size() - std::min<size_t>(bytes.size(), size_t(std::max(*outDrop, 0)));
        return std::string(bytes.begin(), bytes.begin() + kept);
    }

    FileUtils* m_files = nullptr;
};

TEST_F(HeaderRestoration, RestoresEveryTagKindAtEveryBodyLength)
{
    struct Kind {
        const char* name;
        TagKind kind;
        int index;
    };
    std::vector<Kind> kinds;
    for (int i = 0; i < 8; ++i)
        kinds.push_back({"plain", TagKind::Plain, i});
    kinds.push_back({"prefix", TagKind::Prefix, 0});
    kinds.push_back({"tail zero filler", TagKind::Tail, 0});
    kinds.push_back({"tail word filler", TagKind::Tail, 1});
    kinds.push_back({"masked", TagKind::Masked, 0});
    kinds.push_back({"masked", TagKind::Masked, 1});
    // Around one block, whole blocks, a remainder, and enough blocks to use all nine selector entries twice.
    const size_t bodyLengths[] = {0, 1, 5, 127, 128, 129, 255, 256, 1000, 128 * 9 + 3, 128 * 20 + 127};

    for (const Kind& k : kinds) {
        for (size_t length : bodyLengths) {
            SCOPED_TRACE(std::string(k.name) + " " + std::to_string(k.index) + ", body of " + std::to_string(length));
            std::string original = realHeader(k.kind, k.index);
            if (k.kind == TagKind::Prefix)
                original += "\xE1";
            original += noise(k.kind == TagKind::Tail ? length + 4 : length, uint32_t(length) + 3);
            const std::string stored = scrambleHeader(original, k.kind, k.index, 0x3C);

            int drop = -1;
            EXPECT_EQ(restore(stored, &drop), original);
            EXPECT_EQ(drop, k.kind == TagKind::Tail ? 4 : 0);

            // The stored body must not carry the plain bytes.
            if (length >= 64) {
                size_t same = 0;
                for (size_t i = 4; i < original.size() && i < stored.size(); ++i)
                    same += original[i] == stored[i];
                EXPECT_LT(same, length / 16);
            }
        }
    }
}

TEST_F(HeaderRestoration, LeavesUntaggedAndShortDataAlone)
{
    const std::string plainTag = test::packer::le32(detail::format::kPlainTags[0].tag);
    const std::string tailTag = test::packer::le32(detail::format::kTailTags[0].tag);
    const std::string png = realHeader(TagKind::Plain, 0) + noise(300);
    // The plain tag's low three bytes under another high byte are no tag at all.
    const std::string nearTag = plainTag.substr(0, 3) + "\x01" + noise(40);
    const std::string cases[] = {"", "ab", plainTag.substr(0, 3), tailTag.substr(0, 3), png, nearTag};
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        int drop = -1;
        EXPECT_EQ(restore(bytes, &drop), bytes);
        EXPECT_EQ(drop, 0);
    }
}

TEST_F(HeaderRestoration, HandlesTailTagsShorterThanTwoWords)
{
    const std::string tailTag = test::packer::le32(detail::format::kTailTags[1].tag);
    for (size_t extra = 0; extra < 4; ++extra) {
        SCOPED_TRACE(extra);
        int drop = -1;
        const std::string restored = restore(tailTag + noise(extra), &drop);
        EXPECT_EQ(drop, 4);
        EXPECT_EQ(restored.size(), extra);
    }
}

} // namespace
} // namespace gx
