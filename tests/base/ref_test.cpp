#include "gx/base/ref.h"

#include "gx/base/autorelease_pool.h"
#include "gx/base/script_engine_manager.h"
#include "tests/support/base/recording_script_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

std::vector<std::string> g_deaths;

class Tracked : public Ref
{
public:
    explicit Tracked(std::string name, Ref* autoreleaseOnDeath = nullptr)
        : m_name(std::move(name)), m_autoreleaseOnDeath(autoreleaseOnDeath)
    {
    }
    ~Tracked() override
    {
        g_deaths.push_back(m_name);
        if (m_autoreleaseOnDeath)
            m_autoreleaseOnDeath->autorelease();
    }

private:
    std::string m_name;
    Ref* m_autoreleaseOnDeath;
};

class RefTest : public ::testing::Test
{
protected:
    void SetUp() override { g_deaths.clear(); }
    void TearDown() override
    {
        PoolManager::destroyInstance();
        ScriptEngineManager::destroyInstance();
    }
    void clearPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(RefTest, CountsAndConsecutiveIds)
{
    auto* a = new Tracked("a");
    auto* b = new Tracked("b");
    EXPECT_EQ(a->getObjectId() + 1, b->getObjectId());
    EXPECT_EQ(1u, a->getReferenceCount());
    a->retain();
    EXPECT_EQ(2u, a->getReferenceCount());
    a->release();
    a->release();
    EXPECT_EQ(std::vector<std::string>{"a"}, g_deaths);
    b->release();
}

TEST_F(RefTest, PoolClearReleasesOncePerAutorelease)
{
    auto* once = new Tracked("once");
    auto* twice = new Tracked("twice");
    auto* kept = new Tracked("kept");
    once->autorelease();
    EXPECT_EQ(1u, once->getReferenceCount()) << "autorelease does not change the count";
    twice->retain();
    twice->autorelease();
    twice->autorelease();
    kept->autorelease();
    kept->retain();
    {
        // Pending releases are counted across the stack of pools.
        AutoreleasePool inner("inner");
        twice->retain();
        twice->autorelease();
        EXPECT_EQ(3u, PoolManager::getInstance()->getPendingCount(twice));
        EXPECT_EQ(1u, inner.getPendingCount(twice));
    }
    EXPECT_EQ(2u, PoolManager::getInstance()->getPendingCount(twice));
    EXPECT_EQ(1u, PoolManager::getInstance()->getPendingCount(kept));

    clearPool();
    EXPECT_EQ(0u, PoolManager::getInstance()->getPendingCount(kept));
    EXPECT_EQ((std::vector<std::string>{"once", "twice"}), g_deaths);
    EXPECT_EQ(1u, kept->getReferenceCount());
    kept->release();
}

TEST_F(RefTest, ObjectAutoreleasedDuringClearWaitsForNextClear)
{
    auto* survivor = new Tracked("survivor");
    auto* dying = new Tracked("dying", survivor);
    dying->autorelease();

    clearPool();
    EXPECT_EQ(std::vector<std::string>{"dying"}, g_deaths);
    EXPECT_EQ(1u, PoolManager::getInstance()->getCurrentPool()->getPendingCount());

    clearPool();
    EXPECT_EQ((std::vector<std::string>{"dying", "survivor"}), g_deaths);
}

TEST_F(RefTest, DestroyingManagerReleasesPendingObjects)
{
    EXPECT_EQ("gx autorelease pool", PoolManager::getInstance()->getCurrentPool()->getName());
    (new Tracked("p1"))->autorelease();
    auto* late = new Tracked("late");
    (new Tracked("p2", late))->autorelease();
    PoolManager::destroyInstance();
    EXPECT_EQ((std::vector<std::string>{"p1", "p2", "late"}), g_deaths);
}

TEST_F(RefTest, DestroyingScriptedObjectNotifiesEngineOnce)
{
    auto* engine = test::RecordingScriptEngine::install();
    auto* scripted = new Tracked("scripted");
    auto* plain = new Tracked("plain");
    scripted->setLuaId(static_cast<int>(scripted->getObjectId()));
    Ref* scriptedAddress = scripted;

    scripted->release();
    plain->release();
    ASSERT_EQ(1u, engine->removedObjects.size());
    EXPECT_EQ(scriptedAddress, engine->removedObjects[0]);
}

} // namespace
} // namespace gx
