#include "gx/base/turn.h"

#include "gx/base/autorelease_pool.h"
#include "tests/support/base/counting_ref.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace gx {
namespace {

using test::CountingRef;

class TurnTest : public ::testing::Test
{
protected:
    void SetUp() override { CountingRef::deaths().clear(); }
};

using Deaths = std::vector<std::string>;

// Outside a turn the last release destroys at once; inside one, when the outermost turn ends, in order of release.
TEST_F(TurnTest, ALastReleaseInsideATurnDestroysWhenTheOutermostTurnEnds)
{
    (new CountingRef("outside"))->release();
    EXPECT_EQ(CountingRef::deaths(), Deaths{"outside"});
    {
        const Turn outer;
        auto* a = new CountingRef("a");
        auto* b = new CountingRef("b");
        {
            const Turn inner;
            b->release();
            a->release();
            EXPECT_EQ(a->getReferenceCount(), 0u);
            EXPECT_EQ(Turn::waiting(), 2u);
        }
        EXPECT_EQ(CountingRef::deaths(), Deaths{"outside"}) << "an inner turn's end destroys nothing";
        EXPECT_EQ(a->name(), "a") << "still readable";
    }
    EXPECT_EQ(CountingRef::deaths(), (Deaths{"outside", "b", "a"}));
    EXPECT_FALSE(Turn::isOpen());
    EXPECT_EQ(Turn::waiting(), 0u);
}

// An object taken again before the turn ends lives on; released again later it is listed once and goes then.
TEST_F(TurnTest, AnObjectRetainedAgainBeforeTheEndLivesOn)
{
    auto* kept = new CountingRef("kept");
    {
        const Turn turn;
        kept->release();
        kept->retain();
        kept->release();
        kept->retain();
        EXPECT_EQ(Turn::waiting(), 1u) << "listed once however often its count falls to 0";
    }
    EXPECT_TRUE(CountingRef::deaths().empty());
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    {
        const Turn turn;
        kept->release();
    }
    EXPECT_EQ(CountingRef::deaths(), Deaths{"kept"});
}

// The end of the outermost turn is a turn of its own: what destructors release waits for the next round, and a turn
// one of them opens is not outermost. An object deleted outright while it waits is taken off the list, also from the
// round being destroyed.
TEST_F(TurnTest, DestructorsRunInTheEndsOwnTurnAndTheirReleasesWaitForTheNextRound)
{
    auto* child = new CountingRef("child");
    auto* parent = new CountingRef("parent");
    auto* late = new CountingRef("late");
    auto* neighbour = new CountingRef("neighbour");
    parent->onDeath = [child, late, neighbour] {
        EXPECT_TRUE(Turn::isOpen());
        child->release();
        EXPECT_EQ(CountingRef::deaths().back(), "parent") << "the child waits for the next round";
        {
            const Turn nested;
            late->release();
        }
        EXPECT_EQ(CountingRef::deaths().back(), "parent") << "a turn a destructor opens is not outermost";
        // Listed in this very round, after the parent: deleted outright, it must leave the round.
        neighbour->retain();
        delete neighbour;
    };
    auto* deleted = new CountingRef("deleted");
    {
        const Turn turn;
        parent->release();
        neighbour->release();
        deleted->release();
        deleted->retain();
        delete deleted;
    }
    EXPECT_EQ(CountingRef::deaths(), (Deaths{"deleted", "parent", "neighbour", "child", "late"}));
    EXPECT_FALSE(Turn::isOpen());
    EXPECT_EQ(Turn::waiting(), 0u);
}

// An object whose destruction has begun is never listed, revived or destroyed again, whoever reaches it while its
// destructor calls out: a count that rises and falls again changes nothing, at the turn's end and outside any turn.
TEST_F(TurnTest, AnObjectBeingDestroyedIsNeverListedOrDestroyedAgain)
{
    for (const bool inTurn : {true, false}) {
        CountingRef::deaths().clear();
        auto* dying = new CountingRef("dying");
        dying->onDeath = [dying] {
            EXPECT_TRUE(dying->isBeingDestroyed());
            EXPECT_EQ(dying->getReferenceCount(), 0u);
            dying->retain();
            dying->release();
            const Turn inner;
            dying->retain();
            dying->release();
        };
        if (inTurn) {
            const Turn turn;
            dying->release();
            EXPECT_FALSE(dying->isBeingDestroyed()) << "waiting is not going";
        } else {
            dying->release();
        }
        EXPECT_EQ(CountingRef::deaths(), Deaths{"dying"}) << (inTurn ? "in a turn" : "outside");
        EXPECT_EQ(Turn::waiting(), 0u);
    }
}

// Work asked for the end runs once, inside the turn and before what waits is destroyed; the same owner and kind
// replace it, and a forgotten owner's work does not run. Outside any turn nothing is registered.
TEST_F(TurnTest, WorkForTheEndRunsOnceBeforeWhatWaitsIsDestroyed)
{
    std::vector<std::string> ran;
    static const int owner = 0, gone = 0, kind = 0;
    Turn::beforeEnd(&owner, &kind, [&ran] { ran.push_back("outside"); });
    {
        const Turn turn;
        auto* released = new CountingRef("released");
        released->release();
        Turn::beforeEnd(&owner, &kind, [&ran] { ran.push_back("first"); });
        Turn::beforeEnd(&owner, &kind, [&ran] {
            EXPECT_TRUE(Turn::isOpen());
            EXPECT_TRUE(CountingRef::deaths().empty()) << "before the drain";
            ran.push_back("replaced");
            // Asked again by the work itself: it runs in the next pass of the end.
            Turn::beforeEnd(&owner, &kind, [&ran] { ran.push_back("again"); });
        });
        Turn::beforeEnd(&gone, &kind, [&ran] { ran.push_back("forgotten"); });
        Turn::forgetWork(&gone);
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"replaced", "again"}));
    EXPECT_EQ(CountingRef::deaths(), Deaths{"released"});
}

// A purge asked during a turn runs again once what the turn let go is destroyed, and again while its rounds free
// more; it does not run again when the drain destroyed nothing, nor once it answered that it is done.
TEST_F(TurnTest, APurgeAskedInATurnSeesWhatTheTurnLetGo)
{
    // A cache that holds each entry once and drops the entries nothing else holds.
    std::vector<CountingRef*> cache;
    int sweeps = 0;
    const auto sweep = [&] {
        ++sweeps;
        std::vector<CountingRef*> kept;
        for (CountingRef* entry : cache) {
            if (entry->getReferenceCount() == 1)
                entry->release();
            else
                kept.push_back(entry);
        }
        cache.swap(kept);
    };
    // Asks the purge; its repeat answers `repeats` (whether it may free more).
    const auto purge = [&](bool repeats) {
        sweep();
        Turn::repeatAfterDrain(&cache, &sweeps, [&sweep, repeats] {
            sweep();
            return repeats;
        });
    };
    // A texture in the cache whose one user is let go.
    const auto cachedAndUsed = [&](const char* name) {
        auto* texture = new CountingRef(name);
        cache.push_back(texture);
        auto* user = new CountingRef("user");
        texture->retain();
        user->onDeath = [texture] { texture->release(); };
        return user;
    };
    CountingRef* user = cachedAndUsed("texture");
    {
        const Turn turn;
        user->release();
        purge(true);
        EXPECT_EQ(cache.size(), 1u) << "the user still holds the texture until the turn ends";
    }
    EXPECT_EQ(CountingRef::deaths(), (Deaths{"user", "texture"}));
    EXPECT_TRUE(cache.empty());
    EXPECT_EQ(sweeps, 3) << "asked, after the user went, after the texture went, and no more";
    {
        const Turn turn;
        purge(true);
    }
    EXPECT_EQ(sweeps, 4) << "nothing was destroyed: no repeat";

    user = cachedAndUsed("done");
    {
        const Turn turn;
        user->release();
        purge(false);
    }
    EXPECT_EQ(CountingRef::deaths(), (Deaths{"user", "texture", "user", "done"}));
    EXPECT_EQ(sweeps, 6) << "asked, and after the user went: done, not after the texture went";
}

// Blocks handed over inside a turn are freed when it ends; outside, at once. Objects an autorelease pool drains in
// a turn wait for its end like any other.
TEST_F(TurnTest, BlocksAndPoolReleasesWaitForTheTurnsEnd)
{
    static std::vector<int> freed;
    freed.clear();
    const auto release = [](void* block) {
        freed.push_back(*static_cast<int*>(block));
        std::free(block);
    };
    const auto block = [](int value) {
        auto* p = static_cast<int*>(std::malloc(sizeof(int)));
        *p = value;
        return p;
    };
    freeAfterTurn(block(1), release);
    freeAfterTurn(nullptr, release);
    EXPECT_EQ(freed, std::vector<int>{1});
    {
        const Turn turn;
        freeAfterTurn(block(2), release);
        (new CountingRef("pooled"))->autorelease();
        PoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(freed, std::vector<int>{1});
        EXPECT_TRUE(CountingRef::deaths().empty());
    }
    EXPECT_EQ(freed, (std::vector<int>{1, 2}));
    EXPECT_EQ(CountingRef::deaths(), Deaths{"pooled"});
}

// Turns are the calling thread's: a worker's last release destroys at once while the main thread is in a turn.
TEST_F(TurnTest, TurnsBelongToTheirThread)
{
    const Turn turn;
    bool workerSawTurn = true;
    std::thread worker([&workerSawTurn] {
        workerSawTurn = Turn::isOpen();
        (new CountingRef("worker's"))->release();
    });
    worker.join();
    EXPECT_FALSE(workerSawTurn);
    EXPECT_EQ(CountingRef::deaths(), Deaths{"worker's"});
}

// Armed, the check stops the process at a last release outside any turn (naming the object's class), at a turn
// ended before one opened inside it, and at an entry that returns with a turn open. A teardown road lets releases
// pass, and an unarmed thread keeps destroying at once.
TEST(TurnCheckDeathTest, AReleaseOutsideAnyTurnStopsAnArmedThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Turn::checkReleases(true);
            (new CountingRef("loose"))->release();
        },
        "outside any turn on a checked thread: gx::test::CountingRef");
    EXPECT_DEATH(
        {
            Turn::checkReleases(true);
            auto* outer = new Turn();
            new Turn();
            delete outer;
        },
        "a turn ended while a turn opened inside it was still open");
    EXPECT_DEATH(
        {
            Turn::checkReleases(true);
            const Turn turn;
            Turn::expectClosed("a test's entry");
        },
        "an entry ended with a turn still open: a test's entry");

    CountingRef::deaths().clear();
    Turn::checkReleases(true);
    {
        const Turn::Teardown teardown("a test's teardown");
        (new CountingRef("torn down"))->release();
    }
    Turn::expectClosed("a test's entry");
    Turn::checkReleases(false);
    (new CountingRef("unchecked"))->release();
    EXPECT_EQ(CountingRef::deaths(), (Deaths{"torn down", "unchecked"}));
}

} // namespace
} // namespace gx
