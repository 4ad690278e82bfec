// Layout parameters: defaults of each kind, copying across kinds and cloning.
#include "gx/ui/layout_parameter.h"

#include "gx/base/autorelease_pool.h"

#include <gtest/gtest.h>

namespace gx::ui {
namespace {

using Gravity = LinearLayoutParameter::LinearGravity;
using Align = RelativeLayoutParameter::RelativeAlign;

class LayoutParameterTest : public ::testing::Test
{
protected:
    // The tests keep the raw pointers that create() returns and never release them; clearing the
    // current pool ends its hold on them, so no pointer may be carried from one test into the
    // next.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(LayoutParameterTest, EachKindStartsWithItsTypeAndNothingSet)
{
    LayoutParameter* plain = LayoutParameter::create();
    EXPECT_EQ(LayoutParameter::Type::NONE, plain->getLayoutType());
    EXPECT_EQ(0.0f, plain->getMargin().left + plain->getMargin().top + plain->getMargin().right +
                        plain->getMargin().bottom);
    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    EXPECT_EQ(LayoutParameter::Type::LINEAR, linear->getLayoutType());
    EXPECT_EQ(Gravity::NONE, linear->getGravity());
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    EXPECT_EQ(LayoutParameter::Type::RELATIVE, relative->getLayoutType());
    EXPECT_EQ(Align::NONE, relative->getAlign());
    EXPECT_TRUE(relative->getRelativeName().empty());
    EXPECT_TRUE(relative->getRelativeToWidgetName().empty());
}

TEST_F(LayoutParameterTest, CopyingTakesTheMarginAndOnlyTheFieldsOfTheSameKind)
{
    // The two sources differ in each side, 1 to 4 against 5 to 8 in the order left, top, right,
    // bottom, so one side read later is enough to tell which source the margin came from.
    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    linear->setMargin(Margin(1, 2, 3, 4));
    linear->setGravity(Gravity::CENTER_VERTICAL);
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    relative->setMargin(Margin(5, 6, 7, 8));
    relative->setAlign(Align::LOCATION_BELOW_CENTER);
    relative->setRelativeName("me");
    relative->setRelativeToWidgetName("other");

    // A linear parameter copying a relative one keeps its gravity.
    LinearLayoutParameter* target = LinearLayoutParameter::create();
    target->setGravity(Gravity::RIGHT);
    target->copyProperties(relative);
    EXPECT_EQ(Gravity::RIGHT, target->getGravity());
    EXPECT_EQ(5.0f, target->getMargin().left);
    EXPECT_EQ(8.0f, target->getMargin().bottom);
    // Now the kinds match, so the gravity goes from RIGHT to CENTER_VERTICAL, and the margin 5, 6,
    // 7, 8 gives way to 1, 2, 3, 4.
    target->copyProperties(linear);
    EXPECT_EQ(Gravity::CENTER_VERTICAL, target->getGravity());
    // A null source changes nothing: left is still the 1 copied from linear just before.
    target->copyProperties(nullptr);
    EXPECT_EQ(1.0f, target->getMargin().left);

    RelativeLayoutParameter* other = RelativeLayoutParameter::create();
    other->setAlign(Align::PARENT_RIGHT_BOTTOM);
    // The same rule the other way round: the alignment stays, while the margin's top becomes
    // linear's 2.
    other->copyProperties(linear);
    EXPECT_EQ(Align::PARENT_RIGHT_BOTTOM, other->getAlign());
    EXPECT_EQ(2.0f, other->getMargin().top);

    // Clones are of the model's class with its fields.
    LayoutParameter* linearCopy = linear->clone();
    // The clone is held through the base type, so its run-time class has to be checked before the
    // static_cast below; the assertion ends the test if it is wrong.
    ASSERT_NE(nullptr, dynamic_cast<LinearLayoutParameter*>(linearCopy));
    EXPECT_EQ(Gravity::CENTER_VERTICAL, static_cast<LinearLayoutParameter*>(linearCopy)->getGravity());
    EXPECT_EQ(3.0f, linearCopy->getMargin().right);
    auto* relativeCopy = dynamic_cast<RelativeLayoutParameter*>(relative->clone());
    ASSERT_NE(nullptr, relativeCopy);
    // The clone must be a second object, not another handle to the model.
    EXPECT_NE(relative, relativeCopy);
    EXPECT_EQ(Align::LOCATION_BELOW_CENTER, relativeCopy->getAlign());
    EXPECT_EQ("me", relativeCopy->getRelativeName());
    EXPECT_EQ("other", relativeCopy->getRelativeToWidgetName());
    EXPECT_EQ(7.0f, relativeCopy->getMargin().right);
    LayoutParameter* plainCopy = LayoutParameter::create()->clone();
    EXPECT_EQ(LayoutParameter::Type::NONE, plainCopy->getLayoutType());
}

} // namespace
} // namespace gx::ui
