#include "sdk/login/saved_account_list.h"

#include "gx/base/log.h"
#include "sdk/core/stored_records.h"
#include "sdk/login/login_parts.h"
#include "sdk/login/saved_logins.h"

namespace sdk {

// Choosing a row shows that account for the Login button; a row's delete button removes the account from the
// device after a confirmation.

using namespace sdk::login_parts;

namespace {

// One flag for the process: rebuilt login screens find the list still open, and their first tap only closes it.
bool s_savedListOpen = false;

constexpr double kRowHeight = 50.0;

} // namespace

SavedAccountList::SavedAccountList(Actions actions)
    : m_actions(std::move(actions))
{
}

bool SavedAccountList::isOpen()
{
    return s_savedListOpen;
}

void SavedAccountList::toggle(Button& sender, const std::shared_ptr<View>& box, const std::shared_ptr<View>& panel)
{
    sender.selected = !sender.selected;
    if (s_savedListOpen) {
        s_savedListOpen = false;
        if (m_table)
            m_table->removeFromSuperview();
        return;
    }
    if (!box || !panel)
        return;
    s_savedListOpen = true;
    m_box = box;
    const Rect frame = box->frame();
    auto table = std::make_shared<TableView>(Rect{frame.x, frame.y + frame.height, frame.width, 3.0 * frame.height});
    const auto self = shared_from_this();
    table->dataSource = std::static_pointer_cast<TableViewDataSource>(self);
    table->delegate = std::static_pointer_cast<TableViewDelegate>(self);
    m_table = table;
    panel->addSubview(table);
    m_rows = SavedAccounts::load();
    table->reloadData();
}

size_t SavedAccountList::numberOfRows(TableView&)
{
    return m_rows.size();
}

double SavedAccountList::heightForRow(TableView&, size_t)
{
    return kRowHeight;
}

std::shared_ptr<TableViewCell> SavedAccountList::cellForRow(TableView&, size_t row)
{
    // Always a fresh row: one taken back from the table would get its views a second time.
    auto cell = std::make_shared<TableViewCell>("cellId");
    if (row >= m_rows.size())
        return cell;
    const SdkValue& entry = m_rows[row];
    const std::shared_ptr<View> box = m_box.lock();
    const double w = box ? box->frame().width : 0.0;
    cell->masksToBounds = true;
    cell->cornerRadius = 5.0;
    cell->borderColor = Color::lightGrayColor();
    cell->borderWidth = 2.0;

    cell->addSubview(
        imageView(Rect{10.0, 10.0, 30.0, 30.0}, m_actions.image(wayIcon(SdkValue::textForm(entry.find("usertype"))))));
    auto remove = std::make_shared<Button>(Button::Type::Custom, Rect{w - 30.0, 15.0, 20.0, 20.0});
    remove->setImage(m_actions.image("hn_sc"), ControlState::Normal);
    remove->tag = static_cast<long>(row);
    remove->addAction("NB_LoginDelegateBtnAction:",
                      [tapped = m_actions.deleteTapped](Button& button) { tapped(button); });
    cell->addSubview(remove);
    cell->addSubview(label(Rect{50.0, 10.0, w - 95.0, 30.0}, SavedLogins::entryName(entry), TextAlignment::Left));
    return cell;
}

void SavedAccountList::didSelectRow(TableView&, size_t row)
{
    // The stored list, as the rows follow its order; a row past its end (it changed meanwhile) only closes.
    const std::vector<SdkValue> stored = SavedAccounts::load();
    if (row < stored.size())
        m_actions.chosen(stored[row]);
    else
        gx::log("SDK saved accounts: row %zu is no longer saved", row);
    s_savedListOpen = false;
    if (m_table)
        m_table->removeFromSuperview();
}

} // namespace sdk
