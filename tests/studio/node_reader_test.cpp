// NodeReader: which setters the common options run and which they skip, the extension-data component, the
// layout component and its edge texts, and project XML elements written into the table and applied back.
#include "gx/studio/loader/node_reader.h"

#include "gx/studio/timeline/action_timeline_data.h"
#include "gx/studio/timeline/com_extension_data.h"
#include "gx/studio/loader/studio_object_types.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/object_factory.h"
#include "gx/scene/node.h"
#include "gx/ui/layout_component.h"
#include "tests/studio/scene_writer.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <memory>

namespace gx {
namespace {

using test::Common;

// Feeds the shared NodeReader with option tables built in memory, so no scene file or loader takes
// part. A test sets values in a Common, applies them to a node and reads the node back. Since a
// node may go through several applies, what an earlier one left behind is part of what is tested.
class NodeReaderTest : public ::testing::Test
{
protected:
    // Nodes from Node::create wait in the autorelease pool, so the raw pointers in a test stay
    // good until this point.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // The common table for the values, kept alive by the test's builder.
    const flatbuffers::Table* table(const Common& c)
    {
        auto builder = std::make_unique<test::Builder>();
        builder->Finish(test::writeCommon(*builder, c));
        const auto* root = flatbuffers::GetRoot<flatbuffers::Table>(builder->GetBufferPointer());
        // Moving the pointer changes the owner but not the builder's address, so the root stays
        // valid here and when the vector grows later.
        m_builders.push_back(std::move(builder));
        return root;
    }

    void apply(Node* node, const Common& c) { studio::NodeReader::getInstance()->setPropsWithFlatBuffers(node, table(c)); }

    // Gives null when the node has no component of that name or it is of another type, so callers
    // check before use.
    static studio::ComExtensionData* extensionOf(Node* node)
    {
        return dynamic_cast<studio::ComExtensionData*>(node->getComponent("ComExtensionData"));
    }

    std::vector<std::unique_ptr<test::Builder>> m_builders;
};

TEST_F(NodeReaderTest, DefaultsAreSkippedWhilePositionSizeColourAndTagAlwaysApply)
{
    // The node starts with values that differ from the stored defaults. A setter that is skipped
    // leaves the old value, and one that runs replaces it, so the two can be told apart.
    Node* node = Node::create();
    node->setScaleX(2);
    node->setScaleY(3);
    node->setRotationSkewX(10);
    node->setRotationSkewY(20);
    node->setAnchorPoint(Vec2(0.1f, 0.2f));
    node->setLocalZOrder(7);
    node->setOpacity(100);
    node->setPosition(Vec2(5, 5));
    node->setContentSize(Size(9, 9));
    node->setColor(Color3B(1, 2, 3));
    node->setTag(99);
    node->setVisible(true);

    Common defaults;
    defaults.name = "plain";
    apply(node, defaults);

    // The conditions are worked out here, right after the first apply, and the second apply below
    // does not change them. The loop then reports every failing row by its text instead of
    // stopping at the first.
    const struct
    {
        const char* what;
        bool kept;
    } cases[] = {
        {"scale x 1 skipped", node->getScaleX() == 2},
        {"scale y 1 skipped", node->getScaleY() == 3},
        {"skew x 0 skipped", node->getRotationSkewX() == 10},
        {"skew y 0 skipped", node->getRotationSkewY() == 20},
        {"anchor 0.5 skipped", node->getAnchorPoint() == Vec2(0.1f, 0.2f)},
        {"z-order 0 skipped", node->getLocalZOrder() == 7},
        {"alpha 255 skipped", node->getOpacity() == 100},
        {"visible skipped", node->isVisible()},
        {"position always set", node->getPosition() == Vec2::ZERO},
        {"size always set", node->getContentSize().equals(Size::ZERO)},
        {"colour always set", node->getColor() == Color3B(255, 255, 255)},
        {"tag always set", node->getTag() == 0},
        {"name set", node->getName() == "plain"},
        {"colour cascades", node->isCascadeColorEnabled()},
        {"opacity cascades", node->isCascadeOpacityEnabled()},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(c.kept) << c.what;

    // Applied to the same node, so fields that still hold their defaults here must leave the
    // values from the start of the test in place.
    Common stored;
    stored.scaleX = 0.5f;
    stored.skewY = 45;
    stored.anchorX = 0;
    stored.zOrder = -3;
    stored.visible = false;
    stored.r = 10;
    stored.a = 20;
    stored.tag = 4;
    apply(node, stored);
    EXPECT_EQ(0.5f, node->getScaleX());
    // The stored y scale is still 1 and is skipped by itself, although the x scale changed. The 3
    // is from the start of the test.
    EXPECT_EQ(3.0f, node->getScaleY());
    EXPECT_EQ(45.0f, node->getRotationSkewY());
    // The anchor is handled as a pair: x differs from 0.5, so both parts are set. The y part
    // becomes the stored 0.5 and does not keep the earlier 0.2.
    EXPECT_EQ(Vec2(0, 0.5f), node->getAnchorPoint());
    EXPECT_EQ(-3, node->getLocalZOrder());
    EXPECT_FALSE(node->isVisible());
    // The colour's alpha is not the node's opacity.
    EXPECT_EQ(Color3B(10, 255, 255), node->getColor());
    // The node alpha is still at its default of 255 and is skipped, so the 100 set at the start
    // survives.
    EXPECT_EQ(100, node->getOpacity());
    EXPECT_EQ(4, node->getTag());
}

TEST_F(NodeReaderTest, AlphaZeroMakesTheNodeTransparentButLeavesItVisible)
{
    Node* node = Node::create();
    Common c;
    // Zero is a real value here and not a sign for "unset": it differs from the default of 255, so
    // it is applied. Visibility has its own field and does not follow from the opacity.
    c.alpha = 0;
    apply(node, c);
    EXPECT_EQ(0, node->getOpacity());
    EXPECT_TRUE(node->isVisible());
}

TEST_F(NodeReaderTest, EachApplyLeavesOneExtensionComponentWithTheLatestTagAndProperty)
{
    Node* node = Node::create();
    Common c;
    c.actionTag = 11;
    c.customProperty = "first";
    apply(node, c);
    studio::ComExtensionData* first = extensionOf(node);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(11, first->getActionTag());

    c.actionTag = 12;
    c.customProperty = "second";
    apply(node, c);
    // Looked up again because an apply may replace the component, in which case the pointer from
    // the first round would no longer be valid.
    studio::ComExtensionData* second = extensionOf(node);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(12, second->getActionTag());
    EXPECT_EQ("second", second->getCustomProperty());
    // The owner shows that the component is attached to the node and not merely filled in.
    EXPECT_EQ(node, second->getOwner());
}

TEST_F(NodeReaderTest, ExtensionComponentHoldsItsTagRecordFromConstruction)
{
    // Made with new, so the test holds the one reference and must release it itself. The pool does
    // not know this object.
    auto* made = new studio::ComExtensionData();
    ASSERT_NE(nullptr, made->getTimelineData());
    // The tag is set through the component and read through its record, which shows that both work
    // on the same data.
    made->setActionTag(5);
    EXPECT_EQ(5, made->getTimelineData()->getActionTag());
    EXPECT_EQ("ComExtensionData", made->getName());
    made->release();

    // Earlier tests' director purges empty the factory.
    studio::registerObjectTypes();
    Ref* byName = ObjectFactory::getInstance()->createObject("ComExtensionData");
    auto* component = dynamic_cast<studio::ComExtensionData*>(byName);
    ASSERT_NE(nullptr, component);
    EXPECT_EQ(0, component->getActionTag());
    EXPECT_EQ(7, studio::timeline::ActionTimelineData::create(7)->getActionTag());
}

TEST_F(NodeReaderTest, LayoutComponentIsBoundOnlyWhenTheTableHasOne)
{
    Node* bare = Node::create();
    // A default Common has no layout part. The node must then stay without the component, or nodes
    // that were never laid out would start to follow layout rules.
    apply(bare, Common());
    EXPECT_EQ(nullptr, bare->getComponent(ui::LayoutComponent::kName));

    Node* laidOut = Node::create();
    Common c;
    c.layout = true;
    c.leftMargin = 6;
    apply(laidOut, c);
    auto* layout = dynamic_cast<ui::LayoutComponent*>(laidOut->getComponent(ui::LayoutComponent::kName));
    ASSERT_NE(nullptr, layout);
    EXPECT_EQ(6.0f, layout->getLeftMargin());
}

TEST_F(NodeReaderTest, EdgeTextsMapExactly)
{
    using H = ui::LayoutComponent::HorizontalEdge;
    using V = ui::LayoutComponent::VerticalEdge;
    // Texts have to match exactly. "BothEdge" is the text for Center on either axis, while the
    // text "Center" itself is unknown and gives None, as the empty text does.
    const struct
    {
        const char* horizontal;
        H h;
        const char* vertical;
        V v;
    } cases[] = {
        {"LeftEdge", H::Left, "BottomEdge", V::Bottom},
        {"RightEdge", H::Right, "TopEdge", V::Top},
        {"BothEdge", H::Center, "BothEdge", V::Center},
        {"Center", H::None, "leftedge", V::None},
        {"", H::None, "", V::None},
    };
    for (const auto& e : cases) {
        // A new node for each row, so an edge set by the row before cannot pass for the result of
        // this one.
        Node* node = Node::create();
        Common c;
        c.layout = true;
        c.horizontalEdge = e.horizontal;
        c.verticalEdge = e.vertical;
        apply(node, c);
        auto* layout = dynamic_cast<ui::LayoutComponent*>(node->getComponent(ui::LayoutComponent::kName));
        ASSERT_NE(nullptr, layout) << e.horizontal;
        EXPECT_EQ(e.h, layout->getHorizontalEdge()) << e.horizontal;
        EXPECT_EQ(e.v, layout->getVerticalEdge()) << e.vertical;
    }
}

// The element converted by createOptionsWithFlatBuffers and loaded back onto a node by the same reader.
Node* roundTrip(const char* xml)
{
    tinyxml2::XMLDocument document;
    // A failed ASSERT returns without a value, which a function returning a node cannot do, so the
    // parse is checked with EXPECT.
    EXPECT_EQ(tinyxml2::XML_SUCCESS, document.Parse(xml));
    flatbuffers::FlatBufferBuilder builder;
    studio::NodeReaderProtocol* reader = studio::NodeReader::getInstance();
    builder.Finish(reader->createOptionsWithFlatBuffers(document.RootElement(), &builder));
    // The document and the builder are destroyed on return, so what the caller checks has to be
    // held by the node itself.
    return reader->createNodeWithFlatBuffers(flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer()));
}

TEST_F(NodeReaderTest, ProjectElementsRoundTripOntoNodes)
{
    // Covers attributes, child elements and input that is odd on purpose. Alpha 300 does not fit
    // into 8 bits and becomes 300 - 256 = 44, the margin "x" is no number, and the element Unknown
    // must be passed over without harm to the rest.
    Node* hidden = roundTrip(R"(<AbstractNodeData Name="n" Visible="False" Tag="3" ActionTag="42" Alpha="300"
        UserData="data" ZOrder="2" RotationSkewX="15" HorizontalEdge="RightEdge" LeftMargin="x">
        <Position X="10" Y="20"/><Scale ScaleX="2" ScaleY="1"/><AnchorPoint ScaleX="0.5" ScaleY="0.5"/>
        <CColor R="10" G="20" B="30"/><Size X="4" Y="5"/><Unknown X="1"/></AbstractNodeData>)");
    ASSERT_NE(nullptr, hidden);
    EXPECT_TRUE(hidden->isVisible()) << "\"Visible\" is not carried";
    EXPECT_EQ("n", hidden->getName());
    EXPECT_EQ(3, hidden->getTag());
    EXPECT_EQ(2, hidden->getLocalZOrder());
    EXPECT_EQ(15.0f, hidden->getRotationSkewX());
    EXPECT_EQ(Vec2(10, 20), hidden->getPosition());
    EXPECT_EQ(2.0f, hidden->getScaleX());
    EXPECT_EQ(Color3B(10, 20, 30), hidden->getColor());
    EXPECT_TRUE(hidden->getContentSize().equals(Size(4, 5)));
    // 300 keeps its low 8 bits.
    EXPECT_EQ(44, hidden->getOpacity());
    auto* extension = extensionOf(hidden);
    ASSERT_NE(nullptr, extension);
    EXPECT_EQ(42, extension->getActionTag());
    EXPECT_EQ("data", extension->getCustomProperty());
    // Every written table has a layout component; a malformed number reads 0.
    auto* layout = dynamic_cast<ui::LayoutComponent*>(hidden->getComponent(ui::LayoutComponent::kName));
    ASSERT_NE(nullptr, layout);
    EXPECT_EQ(ui::LayoutComponent::HorizontalEdge::Right, layout->getHorizontalEdge());
    EXPECT_EQ(0.0f, layout->getLeftMargin());

    // Visibility is read from "VisibleForFrame", unlike the "Visible" above. Nearly everything
    // else is left out, to show what the writer puts in place of missing parts.
    Node* bare = roundTrip(R"(<AbstractNodeData VisibleForFrame="False"><CColor R="1" G="2" B="3"/></AbstractNodeData>)");
    ASSERT_NE(nullptr, bare);
    EXPECT_FALSE(bare->isVisible());
    EXPECT_EQ(Vec2(0, 0), bare->getAnchorPoint()) << "no AnchorPoint element writes 0, 0";
    // Without an Alpha attribute the node stays opaque; a missing value must not be read as 0,
    // which would make it transparent.
    EXPECT_EQ(255, bare->getOpacity());

    // A colour without "A" is stored with alpha 255.
    tinyxml2::XMLDocument document;
    document.Parse(R"(<N><CColor R="1" G="2" B="3"/></N>)");
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(studio::NodeReader::getInstance()->createOptionsWithFlatBuffers(document.RootElement(), &builder));
    // The stored table is read directly because this reader does not pass the colour's alpha on to
    // the node, so a loaded node could not show it.
    const auto* stored = flatbuffers::GetRoot<studio::schema::NodeCommonOptions>(builder.GetBufferPointer());
    ASSERT_NE(nullptr, stored->color());
    EXPECT_EQ(255, stored->color()->a());
    EXPECT_EQ(3, stored->color()->b());
    // A text that the element lacks stays null in the table and does not become an empty string,
    // so code that reads this field has to check for null first.
    EXPECT_EQ(nullptr, stored->callBackType());
}

} // namespace
} // namespace gx
