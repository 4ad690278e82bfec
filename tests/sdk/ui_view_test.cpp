// The SDK's headless view tree: touches through ancestors, text measurement, text fields, tables and controllers.
#include "sdk/linux/sdk_stand_in_control.h"
#include "sdk/platform/ui_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(SdkViewTree, TapsReachOnlyTouchableButtons)
{
    struct Row
    {
        const char* name;
        void (*change)(sdk::View& parent, sdk::Button& button);
        bool runs;
    };
    const std::vector<Row> rows = {
        {"plain", [](sdk::View&, sdk::Button&) {}, true},
        {"disabled", [](sdk::View&, sdk::Button& b) { b.enabled = false; }, false},
        {"hidden parent", [](sdk::View& p, sdk::Button&) { p.hidden = true; }, false},
        {"parent takes no touches", [](sdk::View& p, sdk::Button&) { p.userInteractionEnabled = false; }, false},
        {"transparent", [](sdk::View&, sdk::Button& b) { b.alpha = 0.0; }, false},
        {"half transparent parent", [](sdk::View& p, sdk::Button&) { p.alpha = 0.5; }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto parent = std::make_shared<sdk::View>();
        auto button = std::make_shared<sdk::Button>();
        parent->addSubview(button);
        int runs = 0;
        button->addAction("count", [&runs](sdk::Button&) { ++runs; });
        row.change(*parent, *button);
        EXPECT_EQ(SdkStandInControl::tap(*button), row.runs);
        EXPECT_EQ(runs, row.runs ? 1 : 0);
    }
    sdk::Label label;
    EXPECT_FALSE(SdkStandInControl::tap(label));
}

TEST(SdkViewTree, ActionMayRemoveItsOwnButton)
{
    auto parent = std::make_shared<sdk::View>();
    auto button = std::make_shared<sdk::Button>();
    parent->addSubview(button);
    std::weak_ptr<sdk::View> weak = button;
    int second = 0;
    button->addAction("remove", [](sdk::Button& b) { b.removeFromSuperview(); });
    button->addAction("after", [&second](sdk::Button&) { ++second; });
    sdk::Button* raw = button.get();
    button.reset();
    ASSERT_TRUE(SdkStandInControl::tap(*raw));
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(parent->subviews().empty());
}

TEST(SdkViewTree, TextMeasurementWrapsToTheWidth)
{
    struct Row
    {
        std::string text;
        double fontSize;
        double width;
        double outWidth;
        double outHeight;
    };
    const std::vector<Row> rows = {
        {"", 12, 100, 0, 0},
        {"abcd", 12, 100, 24, 14.4},
        {"abcdefghij", 10, 20, 20, 36},
        {"ab\ncdef", 10, 100, 20, 24},
        {"中文字", 12, 100, 18, 14.4},
        {"abc", 12, 0, 6, 43.2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const sdk::Size size = sdk::measureText(row.text, row.fontSize, row.width);
        EXPECT_DOUBLE_EQ(size.width, row.outWidth);
        EXPECT_NEAR(size.height, row.outHeight, 1e-9);
    }
}

TEST(SdkViewTree, SecureFieldWithoutDelegateStartsOverAfterRefocus)
{
    auto field = std::make_shared<sdk::TextField>();
    field->secureTextEntry = true;
    ASSERT_TRUE(field->becomeFirstResponder());
    field->typeText("abc");
    field->resignFirstResponder();
    EXPECT_EQ(sdk::TextField::firstResponder(), nullptr);
    ASSERT_TRUE(field->becomeFirstResponder());
    field->typeText("d");
    EXPECT_EQ(field->text, "d");
    // Leaving the screen ends the editing.
    auto parent = std::make_shared<sdk::View>();
    parent->addSubview(field);
    parent->removeFromSuperview();
    field->removeFromSuperview();
    EXPECT_EQ(sdk::TextField::firstResponder(), nullptr);
    field->typeText(99, 5, "x");
    EXPECT_EQ(field->text, "dx");
    // A field that goes while being edited is no longer the one edited.
    ASSERT_TRUE(field->becomeFirstResponder());
    field.reset();
    EXPECT_EQ(sdk::TextField::firstResponder(), nullptr);
}

class Rows : public sdk::TableViewDataSource, public sdk::TableViewDelegate
{
public:
    size_t count = 3;
    size_t selected = 99;
    size_t numberOfRows(sdk::TableView&) override { return count; }
    std::shared_ptr<sdk::TableViewCell> cellForRow(sdk::TableView&, size_t) override
    {
        return std::make_shared<sdk::TableViewCell>("cell");
    }
    double heightForRow(sdk::TableView&, size_t row) override { return 10.0 + static_cast<double>(row); }
    void didSelectRow(sdk::TableView&, size_t row) override { selected = row; }
};

TEST(SdkViewTree, TableAsksItsSourceAndCapsRows)
{
    auto rows = std::make_shared<Rows>();
    sdk::TableView table(sdk::Rect{0, 0, 100, 100});
    table.dataSource = rows;
    table.delegate = rows;
    table.reloadData();
    ASSERT_EQ(table.numberOfRows(), 3u);
    EXPECT_DOUBLE_EQ(table.cellForRow(2)->frame().y, 21.0);
    table.selectRow(1);
    EXPECT_EQ(rows->selected, 1u);
    table.selectRow(7);
    EXPECT_EQ(rows->selected, 1u);
    EXPECT_EQ(table.cellForRow(3), nullptr);
    rows->count = 1u << 30;
    table.reloadData();
    EXPECT_EQ(table.numberOfRows(), sdk::TableView::kMaxRows);
    // A source that went away leaves an empty table.
    rows.reset();
    table.reloadData();
    EXPECT_EQ(table.numberOfRows(), 0u);
}

class CountingController : public sdk::ViewController
{
public:
    int loads = 0;

protected:
    void viewDidLoad() override { ++loads; }
};

TEST(SdkViewTree, ControllerLoadsItsViewOnceAndLeavesItsParent)
{
    SdkStandInControl::setScreenSize(414, 896);
    auto parent = std::make_shared<sdk::ViewController>();
    auto child = std::make_shared<CountingController>();
    EXPECT_FALSE(child->isViewLoaded());
    parent->addChildViewController(child);
    parent->view()->addSubview(child->view());
    child->view();
    EXPECT_EQ(child->loads, 1);
    EXPECT_DOUBLE_EQ(child->view()->frame().height, 896.0);
    std::weak_ptr<CountingController> weak = child;
    child.reset();
    weak.lock()->removeFromParentViewController();
    EXPECT_TRUE(parent->childViewControllers().empty());
    EXPECT_TRUE(weak.expired());
    SdkStandInControl::setScreenSize(375, 667);
}

} // namespace
