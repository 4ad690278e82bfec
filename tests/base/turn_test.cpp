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

// Destructors run after the turn, outside any: what they release goes at once, as before; a turn one of them opens
// ends on its own. An object deleted outright while it waits is taken off the list.
TEST_F(TurnTest, DestructorsRunOutsideTheTurnAndMayOpenTurnsOfTheirOwn)
{
    auto* child = new CountingRef("child");
    auto* parent = new CountingRef("parent");
    auto* late = new CountingRef("late");
    parent->onDeath = [child, late] {
        EXPECT_FALSE(Turn::isOpen());
        child->release();
        EXPECT_EQ(CountingRef::deaths().back(), "child");
        const Turn nested;
        late->release();
    };
    auto* deleted = new CountingRef("deleted");
    {
        const Turn turn;
        parent->release();
        deleted->release();
        deleted->retain();
        delete deleted;
    }
    EXPECT_EQ(CountingRef::deaths(), (Deaths{"deleted", "parent", "child", "late"}));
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

} // namespace
} // namespace gx
