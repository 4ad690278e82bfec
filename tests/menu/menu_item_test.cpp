// Menu items: activation order, the label zoom and grey-out, sprite image choice, font defaults and toggles.
#include "gx/menu/menu_item.h"

#include "gx/actions/action_manager.h"
#include "gx/scene/label.h"
#include "gx/scene/sprite.h"
#include "tests/menu/menu_test_support.h"

namespace gx::test {
namespace {

using MenuItemTest = MenuTest;

// Runs the director's action manager for a span of time in fixed steps.
void advance(Director* director, float seconds)
{
    const float step = 1.0f / 60.0f;
    // The small tolerance absorbs rounding in the summed steps. 0.2 seconds is 12 steps of 1/60; a
    // sum landing just below 0.2 would otherwise run a thirteenth.
    for (float t = 0.0f; t < seconds - 1e-4f; t += step)
        director->getActionManager()->update(step);
}

// Wraps a plain 80 by 20 node, so the zoom and colour tests need no font. The callback writes to
// the same log that receives the tap entries, which makes their order visible.
MenuItemLabel* labelItem(Node* parent, MenuLog* log)
{
    Node* label = Node::create();
    label->setContentSize(Size(80.0f, 20.0f));
    auto* item = MenuItemLabel::create(label, [log](Ref*) { log->push_back("callback"); });
    item->setName("L");
    parent->addChild(item);
    return item;
}

TEST_F(MenuItemTest, ActivationCallsTheCallbackThenTheTapHandlerOnlyWhileEnabled)
{
    MenuItem* item = MenuItem::create([this](Ref* sender) {
        // The item must pass itself as the sender; any other pointer logs a different text and
        // fails the comparison below.
        m_log.push_back(sender == m_scene->getChildByName("I") ? "callback" : "callback with another sender");
    });
    item->setName("I");
    m_scene->addChild(item);
    item->activate();
    item->setEnabled(false);
    // The disabled activation adds neither entry, so the log still holds just the one pair.
    item->activate();
    EXPECT_EQ((MenuLog{"callback", "tap:I"}), m_log);

    m_log.clear();
    // Has no callback and is not in the scene, yet its tap is still reported.
    MenuItem* bare = MenuItem::create();
    bare->setName("bare");
    bare->activate();
    EXPECT_EQ((MenuLog{"tap:bare"}), m_log) << "the script event goes without a callback";

    bare->setTag(4);
    EXPECT_EQ("<MenuItem | tag = 4>", bare->getDescription());
    bare->setPosition(50.0f, 60.0f);
    // The position is the centre of the item: 50 - 20 / 2 = 40 and 60 - 10 / 2 = 55 give the
    // corner of the rectangle.
    bare->setContentSize(Size(20.0f, 10.0f));
    EXPECT_TRUE(Rect(40.0f, 55.0f, 20.0f, 10.0f).equals(bare->rect()));
}

TEST_F(MenuItemTest, ActivationWithoutALuaEngineOnlyCallsTheCallback)
{
    // With this script type the engine must not be sent the tap, so the log ends after the
    // callback.
    m_engine->scriptType = 0;
    MenuItem* item = MenuItem::create([this](Ref*) { m_log.push_back("callback"); });
    item->setName("I");
    item->activate();
    EXPECT_EQ((MenuLog{"callback"}), m_log);
}

TEST_F(MenuItemTest, LabelZoomsFromItsRestingScaleAndActivateSnapsBack)
{
    MenuItemLabel* item = labelItem(m_scene, &m_log);
    // The item takes over the label's size and moves its anchor to the corner, so the label fills
    // the item exactly.
    EXPECT_TRUE(Size(80.0f, 20.0f).equals(item->getContentSize()));
    EXPECT_EQ(Vec2::ZERO, item->getLabel()->getAnchorPoint());
    // Set before the first press, because the zoom is relative to the scale the item has at rest.
    item->setScale(0.5f);

    item->selected();
    advance(m_director, 0.2f);
    // The zoom factor is 1.2: 0.5 * 1.2 = 0.6.
    EXPECT_FLOAT_EQ(0.6f, item->getScale());
    item->unselected();
    advance(m_director, 0.2f);
    EXPECT_FLOAT_EQ(0.5f, item->getScale());

    // Pressed again mid-zoom: the resting scale stays 0.5, the factor does not compound.
    item->selected();
    advance(m_director, 0.05f);
    item->unselected();
    // Too short for the way back to finish, so the next press begins while the scale is still
    // above 0.5. Taking that as the new resting scale would end above 0.6.
    advance(m_director, 0.03f);
    item->selected();
    advance(m_director, 0.2f);
    EXPECT_FLOAT_EQ(0.6f, item->getScale());

    item->unselected();
    advance(m_director, 0.05f);
    // Comes while the shrinking action is still running. Activation has to stop that action as
    // well as set the scale, or later updates would go on changing it.
    item->activate();
    EXPECT_FLOAT_EQ(0.5f, item->getScale());
    EXPECT_EQ(0u, item->getNumberOfRunningActions());
    EXPECT_EQ((MenuLog{"callback", "tap:L"}), m_log);
}

TEST_F(MenuItemTest, DisabledLabelGreysOutKeepsItsFirstBackupAndIgnoresPresses)
{
    MenuItemLabel* item = labelItem(m_scene, &m_log);
    item->setColor(Color3B(10, 20, 30));
    item->setEnabled(false);
    EXPECT_EQ(Color3B(126, 126, 126), item->getColor());
    EXPECT_EQ(Color3B(126, 126, 126), item->getLabel()->getDisplayedColor()) << "cascades to the label";
    // The second call finds the item already grey. If it saved the colour again, the grey would
    // replace the backup and enabling could not bring back 10, 20, 30.
    item->setEnabled(false);
    // A disabled item must neither become selected nor start a zoom.
    item->selected();
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(0u, item->getNumberOfRunningActions());
    item->activate();
    EXPECT_TRUE(m_log.empty());
    item->setEnabled(true);
    EXPECT_EQ(Color3B(10, 20, 30), item->getColor());
}

TEST_F(MenuItemTest, LabelSwapsAndTextGoThroughTheLabel)
{
    Label* text = Label::createWithSystemFont("Play", "sans", 20.0f);
    ASSERT_NE(nullptr, text);
    MenuItemLabel* item = MenuItemLabel::create(text);
    EXPECT_EQ("Play", item->getString());
    item->setString("Play again");
    EXPECT_EQ("Play again", text->getString());
    // A longer text makes the label wider, and the item has to follow or its touch area would no
    // longer fit.
    EXPECT_TRUE(text->getContentSize().equals(item->getContentSize()));

    Node* plain = Node::create();
    item->setLabel(plain);
    EXPECT_EQ(nullptr, text->getParent()) << "the old label is removed";
    EXPECT_EQ(plain, item->getLabel());
    EXPECT_EQ("", item->getString()) << "a node without text has none";
    // Must do nothing on a node that has no text.
    item->setString("ignored");
    // Null is allowed: it removes the current label and leaves the item without children.
    item->setLabel(nullptr);
    EXPECT_EQ(0u, item->getChildrenCount());
}

TEST_F(MenuItemTest, FontItemsKeepTheDefaultsOfTheirMaking)
{
    // These defaults are shared by all font items, so this holds only while other code puts back
    // what it changes.
    EXPECT_EQ(32, MenuItemFont::getFontSize());
    EXPECT_EQ("Marker Felt", MenuItemFont::getFontName());
    // Only items made after this call pick up 48; the size set after creation must not reach the
    // existing item.
    MenuItemFont::setFontSize(48);
    MenuItemFont* item = MenuItemFont::create("Start");
    MenuItemFont::setFontSize(20);
    MenuItemFont::setFontName("sans");
    EXPECT_EQ(48, item->getFontSizeObj());
    EXPECT_EQ("Marker Felt", item->getFontNameObj());
    // The item exposes its label as a plain Node, so the cast is needed to reach the font getters.
    auto* label = dynamic_cast<Label*>(item->getLabel());
    ASSERT_NE(nullptr, label);
    EXPECT_FLOAT_EQ(48.0f, label->getSystemFontSize());

    // These setters change this one item: its label gets the new font and the item takes the new
    // label size.
    item->setFontSizeObj(24);
    item->setFontNameObj("serif");
    EXPECT_FLOAT_EQ(24.0f, label->getSystemFontSize());
    EXPECT_EQ("serif", label->getSystemFontName());
    EXPECT_TRUE(label->getContentSize().equals(item->getContentSize()));

    // A font item whose label is a plain node keeps the values and leaves the node alone.
    Node* plain = Node::create();
    plain->setContentSize(Size(5.0f, 5.0f));
    item->setLabel(plain);
    item->setFontSizeObj(60);
    item->setFontNameObj("mono");
    // The value is stored although no text label uses it, and the node's 5 by 5 size stays the
    // item's size.
    EXPECT_EQ(60, item->getFontSizeObj());
    EXPECT_TRUE(Size(5.0f, 5.0f).equals(item->getContentSize()));

    // Puts the shared defaults back, since they outlive the fixture and the first lines of this
    // test expect them.
    MenuItemFont::setFontSize(32);
    MenuItemFont::setFontName("Marker Felt");
}

TEST_F(MenuItemTest, SpriteItemsShowTheImageThatFitsTheirState)
{
    // Each image gets its own width, so the item's size tells which image it was taken from.
    auto image = [](float w) {
        Node* node = Node::create();
        node->setContentSize(Size(w, 10.0f));
        return node;
    };
    Node* normal = image(30.0f);
    Node* pressed = image(40.0f);
    Node* disabled = image(50.0f);
    MenuItemSprite* item = MenuItemSprite::create(normal, pressed, disabled);
    EXPECT_TRUE(Size(30.0f, 10.0f).equals(item->getContentSize()));
    EXPECT_EQ(Vec2::ZERO, pressed->getAnchorPoint());

    // One digit for each image in the order normal, pressed, disabled: "010" means that only the
    // pressed one is visible.
    auto shown = [&] {
        std::string text;
        for (Node* node : {normal, pressed, disabled})
            text += node->isVisible() ? "1" : "0";
        return text;
    };
    EXPECT_EQ("100", shown());
    item->selected();
    EXPECT_EQ("010", shown());
    item->unselected();
    EXPECT_EQ("100", shown());
    item->setEnabled(false);
    EXPECT_EQ("001", shown());
    item->setEnabled(true);
    EXPECT_EQ("100", shown());

    // The normal image offered again for another slot, or a slot's own image again, changes nothing.
    item->setSelectedImage(normal);
    item->setDisabledImage(disabled);
    // The normal image is already a child in its own slot, so the selected slot keeps its old
    // image and the count stays at three.
    EXPECT_EQ(pressed, item->getSelectedImage());
    EXPECT_EQ(3u, item->getChildrenCount());

    // Without a selected or disabled image the normal one stays shown.
    Node* only = image(20.0f);
    MenuItemSprite* plain = MenuItemSprite::create(only, nullptr);
    // Hiding the normal image without a replacement would leave nothing on screen.
    plain->selected();
    EXPECT_TRUE(only->isVisible());
    plain->setEnabled(false);
    EXPECT_TRUE(only->isVisible());
}

TEST_F(MenuItemTest, ImageItemsLoadTheirFilesAndMissingFilesLeaveGaps)
{
    MenuItemImage* empty = MenuItemImage::create();
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(nullptr, empty->getNormalImage());
    // Files that cannot be loaded still give an item; only its image slots stay null.
    MenuItemImage* missing = MenuItemImage::create("no/such/normal.png", "no/such/pressed.png");
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ(nullptr, missing->getNormalImage());
    EXPECT_EQ(nullptr, missing->getSelectedImage());
    // Both calls must cope with an item that has no images at all.
    missing->selected();
    missing->activate();
}

TEST_F(MenuItemTest, TogglesStepThroughTheirSubItems)
{
    // The widths differ so that the size and position checks below can tell the sub-items apart.
    auto sub = [](float w) {
        MenuItem* item = MenuItem::create();
        item->setContentSize(Size(w, 10.0f));
        return item;
    };
    MenuItem* first = sub(10.0f);
    MenuItem* second = sub(20.0f);
    MenuItem* third = sub(30.0f);
    MenuItemToggle* toggle = MenuItemToggle::create(first);
    toggle->addSubItem(second);
    toggle->addSubItem(third);
    toggle->setName("T");
    EXPECT_EQ(0u, toggle->getSelectedIndex());
    EXPECT_EQ(first, toggle->getSelectedItem());

    // Starting at index 0, three activations show indexes 1 and 2 and then wrap round to 0.
    const MenuItem* expected[] = {second, third, first};
    for (const MenuItem* shown : expected) {
        toggle->activate();
        // Only the shown sub-item is a child; the one before it must have been taken out.
        ASSERT_EQ(1u, toggle->getChildrenCount());
        EXPECT_EQ(shown, toggle->getChildren().at(0));
        EXPECT_TRUE(shown->getContentSize().equals(toggle->getContentSize()));
        // The sub-item sits at the centre of the toggle: half its width, and half the height of
        // 10.
        EXPECT_EQ(Vec2(shown->getContentSize().width / 2, 5.0f), shown->getPosition());
    }
    EXPECT_EQ(0u, toggle->getSelectedIndex());
    EXPECT_EQ((MenuLog{"tap:T", "tap:T", "tap:T"}), m_log);

    // With three items the valid indexes are 0 to 2, so 3 is the first one outside.
    toggle->setSelectedIndex(3);
    toggle->setSelectedIndex(100);
    EXPECT_EQ(0u, toggle->getSelectedIndex()) << "out of range: unchanged";

    // A press on the toggle is passed on to the sub-item that is showing.
    toggle->selected();
    EXPECT_TRUE(first->isSelected());
    toggle->unselected();
    EXPECT_FALSE(first->isSelected());
    toggle->setEnabled(false);
    EXPECT_FALSE(third->isEnabled()) << "every sub-item follows, shown or not";
}

TEST_F(MenuItemTest, AnEmptyToggleStepsNothingButStillCalls)
{
    MenuItemToggle* toggle = MenuItemToggle::create();
    toggle->setName("T");
    toggle->setCallback([this](Ref*) { m_log.push_back("callback"); });
    // The largest 32-bit value stands for no selection, since 0 would be a real index.
    EXPECT_EQ(4294967295u, toggle->getSelectedIndex());
    EXPECT_EQ(nullptr, toggle->getSelectedItem());
    toggle->selected();
    toggle->unselected();
    // There is no item to step to, so the index must stay as it is, and a wrap by the item count
    // would divide by zero. The callback and the tap still follow.
    toggle->activate();
    EXPECT_EQ(4294967295u, toggle->getSelectedIndex());
    EXPECT_EQ(0u, toggle->getChildrenCount());
    EXPECT_EQ((MenuLog{"callback", "tap:T"}), m_log);

    MenuItem* item = MenuItem::create();
    toggle->addSubItem(item);
    // Index 0 is valid once the list has an item, and selecting it also makes that item the
    // toggle's child.
    toggle->setSelectedIndex(0);
    EXPECT_EQ(item, toggle->getSelectedItem());
    ASSERT_EQ(1u, toggle->getChildrenCount());
}

TEST_F(MenuItemTest, ToggleKeepsItsShownItemWhenTheListIsReplaced)
{
    MenuItem* shown = MenuItem::create();
    MenuItemToggle* toggle = MenuItemToggle::create(shown);
    MenuItem* next = MenuItem::create();
    Vector<MenuItem*> items;
    items.pushBack(next);
    toggle->setSubItems(items);
    // The index already refers to the new list while the child still comes from the old one.
    EXPECT_EQ(0u, toggle->getSelectedIndex());
    EXPECT_EQ(shown, toggle->getChildren().at(0)) << "the shown item stays until the next step";
    toggle->activate();
    // The step wraps by the new list's length: (0 + 1) % 1 is 0.
    EXPECT_EQ(0u, toggle->getSelectedIndex()) << "one item: the step lands on the same index";
    toggle->removeAllChildren();
    toggle->cleanup();
}

} // namespace
} // namespace gx::test
