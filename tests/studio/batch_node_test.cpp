// Batch nodes: each run of armature children is drawn as one render group at its place among the other children,
// the renderer's group stack is left balanced, and armature children know their batch node while they are in it.
#include "gx/studio/armature/armature.h"
#include "gx/studio/armature/armature_data_manager.h"
#include "gx/studio/armature/batch_node.h"

#include "gx/renderer/custom_command.h"
#include "gx/renderer/renderer.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/scene.h"
#include "tests/scene/sprite_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx::test {
namespace {

/** Queues one command that logs the probe's name when the renderer runs it. */
class Probe : public Node
{
public:
    static Probe* create(std::vector<std::string>& log, const std::string& name, float globalZ = 0)
    {
        auto* probe = new Probe(log, name);
        probe->setGlobalZOrder(globalZ);
        probe->autorelease();
        return probe;
    }

    void draw(Renderer* renderer, const Mat4&, uint32_t) override
    {
        m_command.init(getGlobalZOrder());
        m_command.func = [this] { m_log.push_back(getName()); };
        renderer->addCommand(&m_command);
    }

private:
    Probe(std::vector<std::string>& log, const std::string& name) : m_log(log) { setName(name); }

    std::vector<std::string>& m_log;
    CustomCommand m_command;
};

class BatchNodeTest : public SpriteFixture
{
protected:
    void TearDown() override
    {
        studio::ArmatureDataManager::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    studio::Armature* armatureWith(const std::string& probe, float globalZ)
    {
        studio::Armature* armature = studio::Armature::create();
        armature->addChild(Probe::create(m_log, probe, globalZ));
        return armature;
    }

    std::vector<std::string> m_log;
};

TEST_F(BatchNodeTest, EachRunOfArmaturesIsOneGroupAtItsPlace)
{
    studio::BatchNode* batch = studio::BatchNode::create();
    ASSERT_NE(nullptr, batch);
    // Within a group, commands sort by global z among themselves only.
    studio::Armature* first = armatureWith("a", 0);
    batch->addChild(first);
    batch->addChild(armatureWith("b", -1));
    batch->addChild(Probe::create(m_log, "sprite"));
    batch->addChild(armatureWith("c", -1));
    EXPECT_EQ(batch, first->getBatchNode());

    Scene* scene = Scene::create();
    scene->addChild(batch);
    scene->addChild(Probe::create(m_log, "after"));
    render(scene);
    m_log.clear();
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        Renderer* renderer = m_screen.renderer();
        renderer->clear();
        scene->render(renderer, Mat4::IDENTITY, nullptr);
        // "after" lands in the main queue, behind everything: the group stack was left balanced.
        EXPECT_EQ((std::vector<std::string>{"b", "a", "sprite", "c", "after"}), m_log);
        m_log.clear();
    }

    first->retain();
    batch->removeChild(first, true);
    EXPECT_EQ(nullptr, first->getBatchNode());
    batch->addChild(first);
    EXPECT_EQ(batch, first->getBatchNode());
    first->release();
}

TEST_F(BatchNodeTest, WithoutArmaturesChildrenDrawInPlace)
{
    studio::BatchNode* batch = studio::BatchNode::create();
    ASSERT_NE(nullptr, batch);
    batch->addChild(Probe::create(m_log, "one"));
    batch->addChild(Probe::create(m_log, "two", -1));
    Scene* scene = Scene::create();
    scene->addChild(batch);
    scene->addChild(Probe::create(m_log, "after", -1));
    render(scene);
    m_log.clear();
    Renderer* renderer = m_screen.renderer();
    renderer->clear();
    scene->render(renderer, Mat4::IDENTITY, nullptr);
    EXPECT_EQ((std::vector<std::string>{"two", "after", "one"}), m_log) << "all in the main queue, by global z";
}

} // namespace
} // namespace gx::test
