// Bone and skeleton nodes without drawing: child routing, the skeleton's map of bones by name through duplicates,
// nesting, renames and removals, skin switching, the bone order, kite and cross geometry, and bounds.
#include "gx/studio/timeline/bone_node.h"
#include "gx/studio/timeline/skeleton_node.h"

#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/layer_color.h"
#include "gx/scene/sprite.h"
#include "tests/support/geometry_checks.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace studio::timeline {
namespace {

using gx::Node;

// Nodes made with new: the test holds one reference, so the counts below are the tree's plus one.
template <class T>
T* make(const std::string& name)
{
    T* node = new T();
    node->init();
    node->setName(name);
    return node;
}

class BoneNodeTest : public ::testing::Test
{
protected:
    void SetUp() override { gx::Director::getInstance(); }
    void TearDown() override
    {
        for (auto it = m_held.rbegin(); it != m_held.rend(); ++it)
            (*it)->release();
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    BoneNode* bone(const std::string& name) { return hold(make<BoneNode>(name)); }
    SkeletonNode* skeleton(const std::string& name) { return hold(make<SkeletonNode>(name)); }
    template <class T>
    T* hold(T* node)
    {
        m_held.push_back(node);
        return node;
    }

    // Bones take their program at init.
    gx::test::HeadlessGL m_gl{4, 4};
    std::vector<gx::Ref*> m_held;
};

std::string names(const gx::Vector<BoneNode*>& bones)
{
    std::string out;
    for (BoneNode* bone : bones)
        out += (out.empty() ? "" : " ") + bone->getName();
    return out;
}

// "name=bone" pairs of the map, sorted by name.
std::map<std::string, BoneNode*> entries(const SkeletonNode* skeleton)
{
    std::map<std::string, BoneNode*> out;
    for (const auto& entry : skeleton->getAllSubBonesMap())
        out.emplace(entry.first, entry.second);
    return out;
}

TEST_F(BoneNodeTest, ChildrenRouteByTypeAndEachListHoldsOneReference)
{
    BoneNode* root = bone("root");
    BoneNode* child = bone("child");
    auto* skin = hold(new gx::Sprite());
    skin->init();
    root->addChild(child);
    root->addChild(skin, 3, "skin");

    ASSERT_EQ(1u, root->getChildBones().size());
    EXPECT_EQ(child, root->getChildBones().at(0));
    ASSERT_EQ(1u, root->getSkins().size());
    EXPECT_EQ(skin, root->getSkins().at(0));
    // Ours, the children's and the list's.
    EXPECT_EQ(3u, child->getReferenceCount());
    EXPECT_EQ(3u, skin->getReferenceCount());
    // A sprite takes the bone's blend function on arrival.
    EXPECT_EQ(gx::BlendFunc(0x0302, 0x0303), skin->getBlendFunc());

    root->removeChild(child);
    root->removeChildByName("skin");
    EXPECT_TRUE(root->getChildBones().empty());
    EXPECT_TRUE(root->getSkins().empty());
    EXPECT_EQ(1u, child->getReferenceCount());
    EXPECT_EQ(1u, skin->getReferenceCount());

    // Removing a stranger does nothing; removing all children empties both lists.
    root->removeChild(skin);
    root->addChild(child);
    root->addChild(skin);
    root->removeAllChildren();
    EXPECT_TRUE(root->getChildBones().empty());
    EXPECT_TRUE(root->getSkins().empty());
    EXPECT_EQ(1u, child->getReferenceCount());

    // A child the node refuses (it has a parent already) joins no list.
    BoneNode* other = bone("other");
    other->addChild(child);
    root->addChild(child);
    EXPECT_TRUE(root->getChildBones().empty());
    other->removeChild(child);
}

TEST_F(BoneNodeTest, AllSubBonesAreDepthFirstLastChildFirst)
{
    BoneNode* root = bone("root");
    BoneNode* a = bone("A");
    BoneNode* a1 = bone("A1");
    BoneNode* b = bone("B");
    a->addChild(a1);
    root->addChild(a);
    root->addChild(b);
    EXPECT_EQ("B A A1", names(root->getAllSubBones()));

    auto* skinA = hold(gx::LayerColor::create());
    skinA->retain();
    auto* skinB = hold(gx::LayerColor::create());
    skinB->retain();
    a1->addSkin(skinA, true);
    b->addSkin(skinB, true);
    const gx::Vector<Node*> skins = root->getAllSubSkins();
    ASSERT_EQ(2u, skins.size());
    EXPECT_EQ(skinB, skins.at(0));
    EXPECT_EQ(skinA, skins.at(1));
}

// One skeleton through duplicates, nesting, renames, removals and re-adds, with the map and the counts after each
// step: a bone registered in the map holds 4 references (ours, children, child bones, map), an unregistered one 3.
TEST_F(BoneNodeTest, SkeletonMapFollowsDuplicatesNestingRenamesAndRemovals)
{
    SkeletonNode* s = skeleton("S");
    BoneNode* a = bone("A");
    BoneNode* a1 = bone("A1");
    BoneNode* b = bone("B");
    BoneNode* a2 = bone("A"); // a second "A", below B
    SkeletonNode* t = skeleton("T");
    BoneNode* t1 = bone("T1");

    a->addChild(a1);
    s->addChild(a);
    s->addChild(b);
    using Map = std::map<std::string, BoneNode*>;
    EXPECT_EQ((Map{{"A", a}, {"A1", a1}, {"B", b}}), entries(s));
    EXPECT_EQ(s, a1->getRootSkeletonNode());
    EXPECT_EQ(4u, a->getReferenceCount());

    // The duplicate gets the root but no entry.
    b->addChild(a2);
    EXPECT_EQ((Map{{"A", a}, {"A1", a1}, {"B", b}}), entries(s));
    EXPECT_EQ(s, a2->getRootSkeletonNode());
    EXPECT_EQ(3u, a2->getReferenceCount());

    // A nested skeleton keeps its own bones.
    t->addChild(t1);
    b->addChild(t);
    EXPECT_EQ((Map{{"A", a}, {"A1", a1}, {"B", b}}), entries(s));
    EXPECT_EQ((Map{{"T1", t1}}), entries(t));
    EXPECT_EQ(t, t1->getRootSkeletonNode());
    EXPECT_EQ(t, t->getRootSkeletonNode());

    // Renaming the duplicate leaves the registered "A" alone; renaming the registered one moves its entry.
    a2->setName("A2");
    EXPECT_EQ((Map{{"A", a}, {"A1", a1}, {"B", b}}), entries(s));
    a->setName("A0");
    EXPECT_EQ((Map{{"A0", a}, {"A1", a1}, {"B", b}}), entries(s));
    EXPECT_EQ(4u, a->getReferenceCount());
    // A name that is taken keeps the map as it is.
    a1->setName("B");
    EXPECT_EQ((Map{{"A0", a}, {"A1", a1}, {"B", b}}), entries(s));
    a1->setName("A1");

    // Removing the duplicate (now "A2", then renamed back to "A") never unregisters another bone.
    a2->setName("A");
    a->setName("A");
    b->removeChild(a2);
    EXPECT_EQ((Map{{"A", a}, {"A1", a1}, {"B", b}}), entries(s));
    EXPECT_EQ(nullptr, a2->getRootSkeletonNode());
    EXPECT_EQ(1u, a2->getReferenceCount());
    EXPECT_EQ(4u, a->getReferenceCount());

    // Removing the nested skeleton leaves both maps as they are.
    b->removeChild(t);
    EXPECT_EQ((Map{{"A", a}, {"A1", a1}, {"B", b}}), entries(s));
    EXPECT_EQ((Map{{"T1", t1}}), entries(t));

    // Removing a subtree unregisters all of it; adding it back registers it again.
    s->removeChild(a);
    EXPECT_EQ((Map{{"B", b}}), entries(s));
    EXPECT_EQ(nullptr, a->getRootSkeletonNode());
    EXPECT_EQ(nullptr, a1->getRootSkeletonNode());
    EXPECT_EQ(3u, a1->getReferenceCount());
    b->addChild(a);
    EXPECT_EQ((Map{{"A", a}, {"A1", a1}, {"B", b}}), entries(s));
    EXPECT_EQ(4u, a1->getReferenceCount());
    EXPECT_EQ(s, s->getBoneNode("A1")->getRootSkeletonNode());
    EXPECT_EQ(nullptr, s->getBoneNode("T1"));
}

TEST_F(BoneNodeTest, BonesOutlivingTheirSkeletonForgetIt)
{
    auto* s = SkeletonNode::create();
    s->retain();
    BoneNode* a = bone("A");
    BoneNode* dup = bone("A");
    s->addChild(a);
    a->addChild(dup);
    s->release();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    // Both live on through our references; neither may point at the freed skeleton.
    EXPECT_EQ(nullptr, a->getRootSkeletonNode());
    EXPECT_EQ(nullptr, dup->getRootSkeletonNode());
    dup->setName("B");
    a->removeChild(dup);
}

TEST_F(BoneNodeTest, SkinsSwitchByNodeNameMapAndGroup)
{
    SkeletonNode* s = skeleton("S");
    BoneNode* arm = bone("arm");
    BoneNode* leg = bone("leg");
    s->addChild(arm);
    s->addChild(leg);
    const auto skin = [this](const std::string& name) {
        auto* node = hold(gx::Sprite::create());
        node->retain();
        node->setName(name);
        return node;
    };
    Node* red = skin("red");
    Node* blue = skin("blue");
    Node* blue2 = skin("blue");
    Node* legRed = skin("red");
    Node* legBlue = skin("blue");
    const auto shown = [](const BoneNode* b) {
        std::string out;
        for (Node* n : b->getVisibleSkins())
            out += n->getName() + ";";
        return out;
    };

    arm->addSkin(red, true);
    arm->addSkin(blue, false);
    EXPECT_EQ("red;", shown(arm));
    // hideOthers hides the earlier skins; display decides the new one.
    arm->addSkin(blue2, false, true);
    EXPECT_EQ("", shown(arm));
    arm->displaySkin("blue", false);
    EXPECT_EQ("blue;blue;", shown(arm));
    arm->displaySkin(red, false);
    EXPECT_EQ("red;blue;blue;", shown(arm));
    arm->displaySkin(red, true);
    EXPECT_EQ("red;", shown(arm));
    arm->displaySkin("none", true);
    EXPECT_EQ("", shown(arm));

    leg->addSkin(legRed, true);
    leg->addSkin(legBlue, true);
    s->changeSkins(std::map<std::string, std::string>{{"arm", "blue"}, {"leg", "red"}, {"tail", "red"}});
    EXPECT_EQ("blue;blue;", shown(arm));
    EXPECT_EQ("red;", shown(leg));

    // A second group of a taken name is ignored; an unknown group changes nothing.
    s->addSkinGroup("warm", {{"arm", "red"}, {"leg", "red"}});
    s->addSkinGroup("warm", {{"arm", "blue"}, {"leg", "blue"}});
    s->changeSkins(std::string("warm"));
    EXPECT_EQ("red;", shown(arm));
    s->changeSkins(std::string("cold"));
    EXPECT_EQ("red;", shown(arm));
}

TEST_F(BoneNodeTest, BoneOrderDropsHiddenSubtreesAndSortsByLocalZ)
{
    SkeletonNode* s = skeleton("S");
    BoneNode* a = bone("A");
    BoneNode* a1 = bone("A1");
    BoneNode* b = bone("B");
    BoneNode* b1 = bone("B1");
    s->addChild(a);
    a->addChild(a1);
    s->addChild(b);
    b->addChild(b1);
    // Equal z-orders keep the order of arrival.
    EXPECT_EQ("A A1 B B1", names(s->getOrderedBones()));

    a->setVisible(false);
    EXPECT_EQ("B B1", names(s->getOrderedBones()));
    a->setVisible(true);
    // Bones of different parents are ordered by their local z-orders alone.
    a1->setLocalZOrder(5);
    b->setLocalZOrder(-1);
    EXPECT_EQ("B A B1 A1", names(s->getOrderedBones()));
    // Bones added below a nested skeleton join the outer order too.
    SkeletonNode* t = skeleton("T");
    b1->addChild(t);
    BoneNode* t1 = bone("T1");
    t->addChild(t1);
    EXPECT_EQ("B A B1 T T1 A1", names(s->getOrderedBones()));
    t->removeChild(t1);
    EXPECT_EQ("B A B1 T A1", names(s->getOrderedBones()));
}

struct Corner
{
    float x;
    float y;
};

void expectCorners(const gx::Vec2* actual, const std::vector<Corner>& expected, const std::string& row)
{
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(expected[i].x, actual[i].x) << row << " corner " << i;
        EXPECT_FLOAT_EQ(expected[i].y, actual[i].y) << row << " corner " << i;
    }
}

TEST_F(BoneNodeTest, KiteAndCrossCornersFollowAnchorLengthAndWidth)
{
    BoneNode* b = bone("b");
    SkeletonNode* s = skeleton("s");
    EXPECT_EQ(50.0f, b->getDebugDrawLength());
    EXPECT_EQ(20.0f, b->getDebugDrawWidth());
    EXPECT_FALSE(b->isDebugDrawEnabled());
    EXPECT_EQ(gx::Color4F(1, 1, 1, 1), b->getDebugDrawColor());
    EXPECT_EQ(gx::BlendFunc(0x0302, 0x0303), b->getBlendFunc());
    EXPECT_EQ(20.0f, s->getDebugDrawLength());
    EXPECT_EQ(s, s->getRootSkeletonNode());

    struct Row
    {
        gx::Vec2 anchorInPoints;
        std::vector<Corner> kite;
        std::vector<Corner> cross;
    };
    const Row rows[] = {
        {{0, 0}, {{5, -10}, {0, 0}, {5, 10}, {50, 0}},
         {{0, -10}, {2.5f, 0}, {-2.5f, 0}, {0, 10}, {0, -2.5f}, {-10, 0}, {10, 0}, {0, 2.5f}}},
        {{10, 5}, {{15, -5}, {10, 5}, {15, 15}, {60, 5}},
         {{10, -5}, {12.5f, 5}, {7.5f, 5}, {10, 15}, {10, 2.5f}, {0, 5}, {20, 5}, {10, 7.5f}}},
    };
    for (const Row& row : rows) {
        const std::string name = "anchor " + std::to_string(row.anchorInPoints.x);
        for (BoneNode* node : {b, static_cast<BoneNode*>(s)}) {
            node->setContentSize(gx::Size(20, 10));
            node->setAnchorPoint(gx::Vec2(row.anchorInPoints.x / 20, row.anchorInPoints.y / 10));
        }
        expectCorners(b->getRackVertices(), row.kite, name);
        expectCorners(s->getRackVertices(), row.cross, name);
    }

    const struct
    {
        float given;
        float stored;
    } lengths[] = {{12.9f, 12}, {-3.7f, -3}, {0.5f, 0}};
    for (const auto& row : lengths) {
        b->setDebugDrawLength(row.given);
        b->setDebugDrawWidth(row.given);
        EXPECT_EQ(row.stored, b->getDebugDrawLength()) << row.given;
        EXPECT_EQ(row.stored, b->getDebugDrawWidth()) << row.given;
    }
    EXPECT_EQ(7.0f, BoneNode::create(7)->getDebugDrawLength());
}

TEST_F(BoneNodeTest, BoundsCountVisibleSkinsOnly)
{
    SkeletonNode* s = skeleton("S");
    s->setPosition(100, 50);
    BoneNode* b = bone("b");
    b->setPosition(10, 20);
    s->addChild(b);
    s->setDebugDrawEnabled(true);
    b->setDebugDrawEnabled(true);
    // No visible skin: the kite alone does not count, and the skeleton is a point at its origin.
    EXPECT_TRUE(gx::test::sameRect(gx::Rect::ZERO, b->getVisibleSkinsRect()));
    EXPECT_TRUE(gx::test::sameRect(gx::Rect(100, 50, 0, 0), s->getBoundingBox()));

    auto* skin = hold(gx::LayerColor::create(gx::Color4B(255, 0, 0, 255), 4, 80));
    skin->retain();
    b->addSkin(skin, true);
    // The kite (0, 0)-(50, 20) joins the skin (0, 0)-(4, 80).
    EXPECT_TRUE(gx::test::sameRect(gx::Rect(0, 0, 50, 80), b->getVisibleSkinsRect()));
    EXPECT_TRUE(gx::test::sameRect(gx::Rect(110, 70, 50, 80), s->getBoundingBox()));
    skin->setVisible(false);
    EXPECT_TRUE(gx::test::sameRect(gx::Rect::ZERO, b->getVisibleSkinsRect()));
}

} // namespace
} // namespace studio::timeline
