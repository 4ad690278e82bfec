#include "gx/base/cache_purges.h"

#include "tests/support/base/counting_ref.h"

#include <gtest/gtest.h>

#include <map>
#include <new>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::CountingRef;

// A counted object a cache hands out.
class Entry : public CountingRef, public CacheEntry
{
public:
    using CountingRef::CountingRef;
};

class CachePurgesTest : public ::testing::Test
{
protected:
    void SetUp() override { CountingRef::deaths().clear(); }
};

// Each waiting purge may free what the cache held when it was asked and nothing handed out or added after it; what
// was asked for while no purge waited concerns none. Once no purge waits, what was asked for is forgotten.
TEST_F(CachePurgesTest, EachPurgeKeepsWhatWasAskedForAfterIt)
{
    CachePurges purges;
    Entry before("before"), between("between"), after("after");
    std::vector<CachePurges::Purge> asked;
    // Keeps the purge, as a repeat would, and asks for no repeat.
    const auto keep = [&asked](const CachePurges::Purge* purge) {
        asked.push_back(*purge);
        return false;
    };
    static const char kFirst = 0;
    static const char kSecond = 0;
    {
        const Turn turn;
        purges.asked(&before);
        EXPECT_FALSE(purges.anyWaits());
        purges.purge(&purges, &kFirst, keep);
        purges.asked(&between);
        purges.purge(&purges, &kSecond, keep);
        EXPECT_EQ(purges.asked(&after), &after);
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_TRUE(asked[0].mayFree(&before));
        EXPECT_FALSE(asked[0].mayFree(&between));
        EXPECT_FALSE(asked[0].mayFree(&after));
        EXPECT_TRUE(asked[1].mayFree(&before));
        EXPECT_TRUE(asked[1].mayFree(&between)) << "asked for before this purge";
        EXPECT_FALSE(asked[1].mayFree(&after));
    }
    asked.clear();
    EXPECT_FALSE(purges.anyWaits());
    {
        const Turn turn;
        purges.purge(&purges, &kFirst, keep);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0].mayFree(&after)) << "asked for in an earlier turn";
    }
}

// An object made after a purge was asked is not the purge's to free, even where a freed entry was and before a cache
// adds it.
TEST_F(CachePurgesTest, AnObjectMadeAfterAPurgeIsNotItsToFree)
{
    CachePurges purges;
    std::vector<CachePurges::Purge> asked;
    alignas(Entry) unsigned char place[sizeof(Entry)];
    auto* freed = new (place) Entry("freed");
    {
        const Turn turn;
        static const char kKind = 0;
        purges.purge(&purges, &kKind, [&asked](const CachePurges::Purge* purge) {
            asked.push_back(*purge);
            return false;
        });
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0].mayFree(freed));
        freed->~Entry();
        auto* made = new (place) Entry("made");
        ASSERT_EQ(static_cast<void*>(made), static_cast<void*>(place));
        EXPECT_FALSE(asked[0].mayFree(made));
        made->~Entry();
    }
}

// Asked during a turn, a purge runs again once the turn's releases are destroyed: it frees what the cache held when it
// was asked and the turn left unused, not what was added or asked for after it; outside any turn it does not repeat.
TEST_F(CachePurgesTest, ARepeatFreesOnlyWhatTheCacheHeldWhenItWasAsked)
{
    std::map<std::string, Entry*> cache;
    CachePurges purges;
    int sweeps = 0;
    const auto purge = [&] {
        static const char kKind = 0;
        purges.purge(&cache, &kKind, [&](const CachePurges::Purge* asked) {
            ++sweeps;
            return CachePurges::removeOnlyCached(cache, asked);
        });
    };
    // An entry whose one user is about to be let go.
    const auto cachedAndUsed = [&](const char* name) {
        auto* object = new Entry(name);
        cache[name] = object;
        auto* user = new CountingRef(std::string("user of ") + name);
        object->retain();
        user->onDeath = [object] { object->release(); };
        return user;
    };
    CountingRef* old = cachedAndUsed("old");
    CountingRef* shared = cachedAndUsed("shared");
    // Made before the purge and added after it.
    auto* preloaded = new Entry("preloaded");
    {
        const Turn turn;
        old->release();
        shared->release();
        purge();
        EXPECT_EQ(cache.size(), 2u) << "still used until the turn ends";
        cache["preloaded"] = purges.asked(preloaded);
        purges.asked(cache["shared"]);
    }
    EXPECT_EQ(CountingRef::deaths(), (std::vector<std::string>{"user of old", "user of shared", "old"}));
    EXPECT_EQ(cache.size(), 2u) << "the preload and the entry asked for again stay";
    EXPECT_EQ(sweeps, 2) << "asked, then after the users went; with nothing left to offer it is done";
    purge();
    EXPECT_EQ(sweeps, 3) << "outside any turn, no repeat";
    EXPECT_TRUE(cache.empty());
}

} // namespace
} // namespace gx
