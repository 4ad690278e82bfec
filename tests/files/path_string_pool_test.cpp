#include "gx/files/path_string_pool.h"

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

TEST(PathStringPool, InternsEqualTextsOnceAsNulTerminatedCopies)
{
    PathStringPool pool;
    const std::string text = "ui/main/bg.png";
    const std::string_view first = pool.intern(text);
    const size_t used = pool.getBytesUsed();
    const std::string_view second = pool.intern(std::string("ui/main/bg.png"));

    EXPECT_EQ(first, text);
    EXPECT_EQ(first.data(), second.data());
    EXPECT_NE(first.data(), text.data());
    EXPECT_EQ(first.data()[first.size()], '\0');
    EXPECT_EQ(pool.getBytesUsed(), used);

    // A prefix or an extension of a pooled text is a text of its own.
    const std::string_view prefix = pool.intern("ui/main", 7);
    const std::string_view longer = pool.intern("ui/main/bg.png.bak", 18);
    EXPECT_NE(prefix.data(), first.data());
    EXPECT_EQ(prefix, "ui/main");
    EXPECT_EQ(longer, "ui/main/bg.png.bak");
    EXPECT_EQ(pool.intern("", 0), "");
}

TEST(PathStringPool, HashesWithSignedBytesUpToTheFirstNul)
{
    EXPECT_EQ(PathStringPool::hash(""), 0u);
    EXPECT_EQ(PathStringPool::hash("ab"), uint64_t('a') * 131 + uint64_t('b'));
    // Bytes above 0x7f count as negative values.
    EXPECT_EQ(PathStringPool::hash("\xff"), static_cast<uint64_t>(-1));
    EXPECT_EQ(PathStringPool::hash(std::string_view("ab\0cd", 5)), PathStringPool::hash("ab"));
}

TEST(PathStringPool, RefusesOverlongTextsAndStartsNewBlocksWhenFull)
{
    PathStringPool pool;
    const std::string overlong(PathStringPool::kMaxTextLength + 1, 'x');
    EXPECT_EQ(pool.intern(overlong).data(), nullptr);
    EXPECT_EQ(pool.getBytesUsed(), 0u);

    const std::string largest(PathStringPool::kMaxTextLength, 'y');
    const std::string_view big = pool.intern(largest);
    ASSERT_NE(big.data(), nullptr);
    EXPECT_EQ(big, largest);

    // That text and its NUL fill the first block; the next text opens a new block and the old ones stay valid.
    const std::string_view next = pool.intern("next", 4);
    EXPECT_EQ(next, "next");
    EXPECT_EQ(pool.intern(largest).data(), big.data());
    const size_t footprint = pool.getMemoryFootprint();

    pool.clear();
    EXPECT_EQ(pool.getBytesUsed(), 0u);
    EXPECT_LT(pool.getMemoryFootprint(), footprint);
    EXPECT_EQ(pool.intern("next", 4), "next");
}

} // namespace
} // namespace gx
