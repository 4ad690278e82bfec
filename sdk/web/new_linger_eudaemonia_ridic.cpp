/*
 * Shows a notice as a centred panel: a table with one row per piece of the text and a footer with
 * an "Agree" button. When the view loads, the table is built first, then the text is cut into
 * NB_XiYiArray, which the table callbacks read for row count, cells and heights. The footer comes
 * last because it takes its place from the table's frame. Tapping the button takes the panel down
 * and posts a notification, which is how other code learns of the consent. The text has to be set
 * before the view loads, since loading is what triggers the split.
 */
#include "sdk/web/new_linger_eudaemonia_ridic.h"

#include "gx/runtime/base/log.h"
#include "sdk/login/new_infection_ugly_currency.h"
#include "sdk/platform/notification_center.h"

namespace {

// Font size and text width are used both to measure a row and to lay out its label. Changing them
// in one place only would cut text off or leave gaps.
constexpr double kFontSize = 12.0;
constexpr double kTextWidth = 280.0;
constexpr double kFooterHeight = 30.0;
constexpr const char kAgreedNotification[] = "NB_TongYiXieYi";

} // namespace

sdk::Size NEW_LingerEudaemoniaRidic::getAttributeSizeWithText(const std::string& text, double fontSize, double width)
{
    return sdk::measureText(text, fontSize, width);
}

// Table and footer together fill a square centred on the screen. With a 400 x 800 screen and a
// side of 300, the table sits at (50, 250) and is 270 high, and the footer takes y 520 to 550.
void NEW_LingerEudaemoniaRidic::viewDidLoad()
{
    const sdk::Rect screen = sdk::Screen::bounds();
    const double side = NEW_InfectionUglyCurrency::panelSide();
    auto table = std::make_shared<sdk::TableView>(
        sdk::Rect{(screen.width - side) / 2.0, (screen.height - side) / 2.0, side, side - kFooterHeight});
    // Needs the page to be owned by a shared_ptr already; otherwise lock() gives null and the
    // table is left without data source and delegate.
    const auto self = std::static_pointer_cast<NEW_LingerEudaemoniaRidic>(weak_from_this().lock());
    table->dataSource = self;
    table->delegate = self;
    table->backgroundColor = sdk::Color::whiteColor();
    table->separatorNone = true;
    // Stored before the two calls below: the split reloads this table and the footer reads its
    // frame, and both skip that work when it is null.
    NB_XieYitabView = table;
    view()->addSubview(table);
    XYWebviewGetXieYi();
    XYWebviewFooterView();
}

// Walks the text from separator to separator and appends each piece. Empty pieces are kept, so two
// separators in a row give a blank row, and an empty text gives one blank row. The array is not
// cleared first, so a second call would repeat the rows.
void NEW_LingerEudaemoniaRidic::XYWebviewGetXieYi()
{
    if (!AccelerationPrintoutDissiping)
        return;
    const std::string& text = *AccelerationPrintoutDissiping;
    const size_t separator = sizeof(kRowSeparator) - 1;
    size_t from = 0;
    for (;;) {
        // Checked before a piece is added, so the log line appears only when text is left over; a
        // notice of exactly kMaxRows rows ends at the break below instead.
        if (NB_XiYiArray.size() == kMaxRows) {
            gx::log("SDK notice: more than %zu rows; the rest is not shown", kMaxRows);
            break;
        }
        const size_t at = text.find(kRowSeparator, from);
        NB_XiYiArray.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            break;
        from = at + separator;
    }
    if (NB_XieYitabView)
        NB_XieYitabView->reloadData();
}

void NEW_LingerEudaemoniaRidic::XYWebviewFooterView()
{
    if (!NB_XieYitabView)
        return;
    const sdk::Rect table = NB_XieYitabView->frame();
    auto footer = std::make_shared<sdk::View>(sdk::Rect{table.x, table.maxY(), table.width, kFooterHeight});
    footer->backgroundColor = sdk::Color::whiteColor();
    view()->addSubview(footer);

    // The x is relative to the footer: for a width of 300 it is 110, which centres the 80 wide
    // button.
    auto agree = std::make_shared<sdk::Button>(sdk::Button::Type::System,
                                               sdk::Rect{table.width / 2.0 - 40.0, 0.0, 80.0, kFooterHeight});
    agree->backgroundColor = sdk::Color::orangeColor();
    agree->tintColor = sdk::Color::blackColor();
    agree->cornerRadius = 5.0;
    agree->borderColor = sdk::Color::yellowColor();
    agree->borderWidth = 2.0;
    agree->setTitle("Agree", sdk::ControlState::Normal);
    // The button's action holds the page weakly, so the button does not keep the page alive; a tap
    // after the page has gone does nothing.
    const std::weak_ptr<NEW_LingerEudaemoniaRidic> weak =
        std::static_pointer_cast<NEW_LingerEudaemoniaRidic>(weak_from_this().lock());
    agree->addAction("buttonGongGao:", [weak](sdk::Button&) {
        if (const auto self = weak.lock())
            self->buttonGongGao();
    });
    footer->addSubview(agree);
}

// The notification goes out last, when the panel has already left the screen.
void NEW_LingerEudaemoniaRidic::buttonGongGao()
{
    view()->removeFromSuperview();
    if (NB_XieYitabView)
        NB_XieYitabView->removeFromSuperview();
    sdk::NotificationCenter::post(kAgreedNotification);
}

size_t NEW_LingerEudaemoniaRidic::numberOfRows(sdk::TableView&)
{
    return NB_XiYiArray.size();
}

std::shared_ptr<sdk::TableViewCell> NEW_LingerEudaemoniaRidic::cellForRow(sdk::TableView& table, size_t row)
{
    std::shared_ptr<sdk::TableViewCell> cell = table.cellForRow(row);
    if (cell) {
        // A reused cell would otherwise stack a second label over the first.
        while (!cell->subviews().empty())
            cell->subviews().back()->removeFromSuperview();
    } else {
        cell = std::make_shared<sdk::TableViewCell>("cellID");
    }
    cell->selectionStyleNone = true;
    // The row is checked against the array, so an index past the end gives an empty label. The
    // conditional makes a temporary string, which the reference keeps alive to the end of the
    // method.
    const std::string& text = row < NB_XiYiArray.size() ? NB_XiYiArray[row] : std::string();
    const double height = getAttributeSizeWithText(text, kFontSize, kTextWidth).height;
    auto label = std::make_shared<sdk::Label>(sdk::Rect{10.0, 5.0, kTextWidth, height + 5.0});
    label->text = "  " + text;
    label->fontSize = kFontSize;
    // Zero means no limit on lines, so that long text wraps within the measured height.
    label->numberOfLines = 0;
    // The first row is treated as the heading and centred.
    label->textAlignment = row == 0 ? sdk::TextAlignment::Center : sdk::TextAlignment::Left;
    cell->addSubview(label);
    return cell;
}

// Must stay in step with the label in cellForRow: that starts at 5 and is 5 taller than the text,
// so it ends at height + 10, and the 20 added here leaves 10 below it.
double NEW_LingerEudaemoniaRidic::heightForRow(sdk::TableView&, size_t row)
{
    const std::string& text = row < NB_XiYiArray.size() ? NB_XiYiArray[row] : std::string();
    return getAttributeSizeWithText(text, kFontSize, kTextWidth).height + 20.0;
}
