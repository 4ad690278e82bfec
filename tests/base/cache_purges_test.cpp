#include "gx/base/cache_purges.h"

#include "tests/support/base/counting_ref.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::CountingRef;

class CachePurgesTest : public ::testing::Test
{
protected:
    void SetUp() override { CountingRef::deaths().clear(); }
};

// A snapshot knows its entries by object: an entry taken out is not held again, and a new object made where a freed
// one was is not the freed one.
TEST_F(CachePurgesTest, ASnapshotKnowsItsEntriesByObjectNotByAddress)
{
    CachePurges purges;
    const std::shared_ptr<CachePurges::Snapshot> snapshot = purges.snapshot();
    alignas(CountingRef) unsigned char place[sizeof(CountingRef)];
    auto* freed = new (place) CountingRef("freed");
    CountingRef other("other");
    snapshot->add(&other);
    snapshot->add(freed);
    snapshot->add(&other);
    EXPECT_TRUE(snapshot->holds(freed));
    EXPECT_TRUE(snapshot->holds(&other));
    snapshot->take(&other);
    EXPECT_FALSE(snapshot->holds(&other)) << "offered once";
    EXPECT_FALSE(snapshot->empty()) << "one entry an object, whatever was added twice";

    freed->~CountingRef();
    auto* made = new (place) CountingRef("made");
    ASSERT_EQ(static_cast<void*>(made), static_cast<void*>(place));
    EXPECT_FALSE(snapshot->holds(made)) << "another object at the same address";
    snapshot->take(made);
    EXPECT_FALSE(snapshot->empty()) << "taking the new object leaves the freed one's entry";
    made->~CountingRef();
}

// An entry asked for again leaves every purge still waiting; a purge whose repeat is over is forgotten.
TEST_F(CachePurgesTest, AnEntryAskedForAgainLeavesEveryWaitingPurge)
{
    CachePurges purges;
    CountingRef asked("asked"), kept("kept");
    std::shared_ptr<CachePurges::Snapshot> first = purges.snapshot();
    const std::shared_ptr<CachePurges::Snapshot> second = purges.snapshot();
    for (CachePurges::Snapshot* snapshot : {first.get(), second.get()}) {
        snapshot->add(&asked);
        snapshot->add(&kept);
    }
    first.reset();
    purges.asked(&asked);
    EXPECT_FALSE(second->holds(&asked));
    EXPECT_TRUE(second->holds(&kept));
    purges.asked(&kept);
    EXPECT_TRUE(second->empty());
}

// Asked during a turn, a purge runs again once the turn's releases are destroyed: it frees what the cache held when it
// was asked and the turn left unused, not what was added or asked for after it; outside any turn it does not repeat.
TEST_F(CachePurgesTest, ARepeatFreesOnlyWhatTheCacheHeldWhenItWasAsked)
{
    std::map<std::string, CountingRef*> cache;
    CachePurges purges;
    int sweeps = 0;
    // Drops what only the cache holds; with a snapshot, only what it holds.
    const auto removeUnused = [&](CachePurges::Snapshot* unoffered) {
        ++sweeps;
        for (auto entry = cache.begin(); entry != cache.end();) {
            CountingRef* object = entry->second;
            if (object->getReferenceCount() != 1 || (unoffered && !unoffered->holds(object))) {
                ++entry;
                continue;
            }
            if (unoffered)
                unoffered->take(object);
            entry = cache.erase(entry);
            object->release();
        }
    };
    const auto purge = [&] {
        removeUnused(nullptr);
        static const char kKind = 0;
        purges.repeatAfterTurn(&cache, &kKind, cache,
                               [&removeUnused](CachePurges::Snapshot& unoffered) { removeUnused(&unoffered); });
    };
    // An entry whose one user is about to be let go.
    const auto cachedAndUsed = [&](const char* name) {
        auto* object = new CountingRef(name);
        cache[name] = object;
        auto* user = new CountingRef(std::string("user of ") + name);
        object->retain();
        user->onDeath = [object] { object->release(); };
        return user;
    };
    CountingRef* old = cachedAndUsed("old");
    CountingRef* shared = cachedAndUsed("shared");
    {
        const Turn turn;
        old->release();
        shared->release();
        purge();
        EXPECT_EQ(cache.size(), 2u) << "still used until the turn ends";
        cache["preloaded"] = new CountingRef("preloaded");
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
