/*
 * Presents a notice text as a list of rows in a centred panel and reports when the player agrees
 * to it. Loading the view creates the table, splits m_noticeText into m_rows, and then hangs the
 * footer under the table. The table calls back for row count, cells and heights, which are worked
 * out from m_rows on each call. Agreeing removes the panel and posts a notification, the only
 * signal sent from here. Text assigned after loading is not shown until splitRows runs.
 */
#include "sdk/web/notice_list_page.h"

#include "gx/base/log.h"
#include "sdk/login/login_controller.h"
#include "sdk/platform/notification_center.h"

namespace sdk {

namespace {

// Shared by the measuring and the label, which must agree or the row height no longer fits the
// text.
constexpr double kFontSize = 12.0;
constexpr double kTextWidth = 280.0;
// Taken off the table's height and given to the footer, so that the two together make up the full
// panel side.
constexpr double kFooterHeight = 30.0;
// Observers find the event by this exact text, so it has to change on both sides at once.
constexpr const char kAgreedNotification[] = "NB_TongYiXieYi";

} // namespace

sdk::Size NoticeListPage::textSize(const std::string& text, double fontSize, double width)
{
    return sdk::measureText(text, fontSize, width);
}

// The order matters: splitRows reloads m_table and addFooter reads its frame, so the table must be
// stored before either runs.
void NoticeListPage::viewDidLoad()
{
    const sdk::Rect screen = sdk::Screen::bounds();
    const double side = LoginController::panelSide();
    auto table = std::make_shared<sdk::TableView>(
        sdk::Rect{(screen.width - side) / 2.0, (screen.height - side) / 2.0, side, side - kFooterHeight});
    // The page must be held by a shared_ptr by the time its view loads, as lock() returns null
    // otherwise.
    const auto self = std::static_pointer_cast<NoticeListPage>(weak_from_this().lock());
    table->dataSource = self;
    table->delegate = self;
    table->backgroundColor = sdk::Color::whiteColor();
    table->separatorNone = true;
    m_table = table;
    view()->addSubview(table);
    splitRows();
    addFooter();
}

// Cuts the text at each "/n". "Title/nBody" has its separator at 5, so the first row is "Title"
// and the search goes on from 7; "a/n" gives "a" and an empty row. Rows are appended to those
// already there, so run it once per text.
void NoticeListPage::splitRows()
{
    if (!m_noticeText)
        return;
    const std::string& text = *m_noticeText;
    // sizeof counts the closing zero of the literal, hence the minus one: 3 - 1 = 2.
    const size_t separator = sizeof(kRowSeparator) - 1;
    size_t from = 0;
    for (;;) {
        // With 500 rows stored and more text to come, the rest is dropped and logged. A text of
        // exactly 500 rows leaves through the break after its last row and logs nothing.
        if (m_rows.size() == kMaxRows) {
            gx::log("SDK notice: more than %zu rows; the rest is not shown", kMaxRows);
            break;
        }
        const size_t at = text.find(kRowSeparator, from);
        m_rows.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            break;
        from = at + separator;
    }
    if (m_table)
        m_table->reloadData();
}

// Places the footer at the table's lower edge, as a sibling of the table, so the button stays put
// while the rows scroll.
void NoticeListPage::addFooter()
{
    if (!m_table)
        return;
    const sdk::Rect table = m_table->frame();
    auto footer = std::make_shared<sdk::View>(sdk::Rect{table.x, table.maxY(), table.width, kFooterHeight});
    footer->backgroundColor = sdk::Color::whiteColor();
    view()->addSubview(footer);

    auto agree = std::make_shared<sdk::Button>(sdk::Button::Type::System,
                                               sdk::Rect{table.width / 2.0 - 40.0, 0.0, 80.0, kFooterHeight});
    agree->backgroundColor = sdk::Color::orangeColor();
    agree->tintColor = sdk::Color::blackColor();
    agree->cornerRadius = 5.0;
    agree->borderColor = sdk::Color::yellowColor();
    agree->borderWidth = 2.0;
    agree->setTitle("Agree", sdk::ControlState::Normal);
    // A weak reference, so that the stored action does not prolong the page's life.
    const std::weak_ptr<NoticeListPage> weak =
        std::static_pointer_cast<NoticeListPage>(weak_from_this().lock());
    agree->addAction("buttonGongGao:", [weak](sdk::Button&) {
        if (const auto self = weak.lock())
            self->closeTapped();
    });
    footer->addSubview(agree);
}

// Removes the panel before posting, so the agreement is announced once the notice is off the
// screen.
void NoticeListPage::closeTapped()
{
    view()->removeFromSuperview();
    if (m_table)
        m_table->removeFromSuperview();
    sdk::NotificationCenter::post(kAgreedNotification);
}

size_t NoticeListPage::numberOfRows(sdk::TableView&)
{
    return m_rows.size();
}

// Takes the cell the table already has for this row, or makes one, and gives it a freshly measured
// label.
std::shared_ptr<sdk::TableViewCell> NoticeListPage::cellForRow(sdk::TableView& table, size_t row)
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
    // An out-of-range row is shown as blank. The result is a copy of the row's text, held by the
    // reference until the method returns.
    const std::string& text = row < m_rows.size() ? m_rows[row] : std::string();
    const double height = textSize(text, kFontSize, kTextWidth).height;
    auto label = std::make_shared<sdk::Label>(sdk::Rect{10.0, 5.0, kTextWidth, height + 5.0});
    label->text = "  " + text;
    label->fontSize = kFontSize;
    label->numberOfLines = 0;
    // Row 0 serves as the title, so it alone is centred.
    label->textAlignment = row == 0 ? sdk::TextAlignment::Center : sdk::TextAlignment::Left;
    cell->addSubview(label);
    return cell;
}

// The label in cellForRow covers 5 to height + 10; adding 20 leaves another 10 free beneath it.
double NoticeListPage::heightForRow(sdk::TableView&, size_t row)
{
    const std::string& text = row < m_rows.size() ? m_rows[row] : std::string();
    return textSize(text, kFontSize, kTextWidth).height + 20.0;
}

} // namespace sdk
