#include "gx/files/repo_cache.h"

#include "gx/files/path_string_pool.h"

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

FileUtils::FileEntry makeEntry(const std::string& storedName, const std::string& fullPath, int32_t offset,
                               bool exclusive)
{
    FileUtils::FileEntry entry;
    entry.storedName = storedName;
    entry.fullPath = fullPath;
    entry.offset = offset;
    entry.exclusive = exclusive;
    return entry;
}

TEST(RepoCache, FindsRecordsByNameAndByFullPath)
{
    RepoCache cache;
    cache.insert("a.png", makeEntry("hd/a.png", "/r/hd/a.png", -1, true));
    cache.insert("b.png", makeEntry("", "/r/pack", 0, false));

    const RepoCache::Record* a = cache.find("a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->storedName, "hd/a.png");
    EXPECT_EQ(a->fullPath, "/r/hd/a.png");
    EXPECT_EQ(cache.find("/r/hd/a.png"), a);

    // An empty stored name becomes the requested name.
    EXPECT_EQ(cache.getRawPath("b.png"), "b.png");
    EXPECT_EQ(cache.getRawPath("a.png"), "hd/a.png");
    EXPECT_EQ(cache.getRawPath("unknown"), "unknown");

    // A shared record's full path lives in the secondary map: forgetting it there keeps the name.
    ASSERT_NE(cache.find("/r/pack"), nullptr);
    cache.forget("/r/pack", true);
    EXPECT_EQ(cache.find("/r/pack"), nullptr);
    EXPECT_NE(cache.find("b.png"), nullptr);
    // An exclusive record's full path is a primary key, which the secondary-only forget leaves alone.
    cache.forget("a.png", true);
    EXPECT_NE(cache.find("a.png"), nullptr);
    cache.forget("a.png", false);
    EXPECT_EQ(cache.find("a.png"), nullptr);
    EXPECT_NE(cache.find("/r/hd/a.png"), nullptr);
}

TEST(RepoCache, LaterInsertsReplaceAndSizesUpdateInPlace)
{
    RepoCache cache;
    cache.insert("a.png", makeEntry("a.png", "/old/a.png", 0, true));
    cache.insert("a.png", makeEntry("a.png", "/new/a.png", 0, true));
    EXPECT_EQ(cache.find("a.png")->fullPath, "/new/a.png");
    EXPECT_EQ(cache.getRecordCount(), 2u);

    EXPECT_TRUE(cache.updateSize("a.png", 100));
    EXPECT_EQ(RepoCache::toFileEntry(*cache.find("a.png")).size, 100);
    EXPECT_FALSE(cache.updateSize("never.png", 5));

    // Growing past the reserved records keeps every key pointing at its own record.
    for (int i = 0; i < 3000; ++i)
        cache.insert("n" + std::to_string(i), makeEntry("", "/p/" + std::to_string(i), -1, true));
    EXPECT_EQ(cache.find("n7")->fullPath, "/p/7");
    EXPECT_EQ(cache.find("a.png")->size, 100);

    cache.clear();
    EXPECT_EQ(cache.find("a.png"), nullptr);
    EXPECT_EQ(cache.getRecordCount(), 0u);
}

TEST(RepoCache, LookupsOfUnknownNamesLeaveTheTextPoolAlone)
{
    RepoCache cache;
    PathStringPool& pool = PathStringPool::getInstance();
    const size_t used = pool.getBytesUsed();
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(cache.find("missing/" + std::to_string(i)), nullptr);
        cache.forget("missing/" + std::to_string(i), false);
        EXPECT_FALSE(cache.updateSize("missing/" + std::to_string(i), 1));
    }
    EXPECT_EQ(pool.getBytesUsed(), used);
}

TEST(RepoCache, SkipsNamesTooLongForThePool)
{
    RepoCache cache;
    const std::string overlong(PathStringPool::kMaxTextLength + 1, 'a');
    cache.insert(overlong, makeEntry("", "/r/a", -1, true));
    EXPECT_EQ(cache.find(overlong), nullptr);
    EXPECT_EQ(cache.getRecordCount(), 0u);
}

} // namespace
} // namespace gx
