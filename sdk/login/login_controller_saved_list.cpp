#include "sdk/login/login_controller.h"

#include "gx/runtime/base/log.h"
#include "sdk/core/input_rules.h"
#include "sdk/login/login_parts.h"
#include "sdk/login/saved_logins.h"
#include "sdk/core/stored_records.h"

namespace sdk {

// The drop-down list of saved accounts under the last-account box: choosing a row shows that account for the Login
// button; a row's delete button removes the account from the device after a confirmation. Main thread.

using namespace sdk::login_parts;

namespace {

// One flag for the process: rebuilt login screens find the list still open, and their first tap only closes it.
bool s_savedListOpen = false;

constexpr double kRowHeight = 50.0;

} // namespace

bool LoginController::savedAccountListOpen()
{
    return s_savedListOpen;
}

void LoginController::toggleSavedAccountList(sdk::Button& sender)
{
    sender.selected = !sender.selected;
    if (s_savedListOpen) {
        s_savedListOpen = false;
        if (m_views.m_savedAccountTable)
            m_views.m_savedAccountTable->removeFromSuperview();
        return;
    }
    if (!m_views.m_lastAccountBox || !m_views.m_panelView)
        return;
    s_savedListOpen = true;
    const sdk::Rect box = m_views.m_lastAccountBox->frame();
    auto table = std::make_shared<sdk::TableView>(sdk::Rect{box.x, box.y + box.height, box.width, 3.0 * box.height});
    const auto self = std::static_pointer_cast<LoginController>(shared_from_this());
    table->dataSource = std::static_pointer_cast<sdk::TableViewDataSource>(self);
    table->delegate = std::static_pointer_cast<sdk::TableViewDelegate>(self);
    m_views.m_savedAccountTable = table;
    m_views.m_panelView->addSubview(table);
    m_views.m_savedAccountRows = SavedAccounts::load();
    table->reloadData();
}

size_t LoginController::numberOfRows(sdk::TableView&)
{
    return m_views.m_savedAccountRows.size();
}

double LoginController::heightForRow(sdk::TableView&, size_t)
{
    return kRowHeight;
}

std::shared_ptr<sdk::TableViewCell> LoginController::cellForRow(sdk::TableView&, size_t row)
{
    // Always a fresh row: one taken back from the table would get its views a second time.
    auto cell = std::make_shared<sdk::TableViewCell>("cellId");
    if (row >= m_views.m_savedAccountRows.size())
        return cell;
    const SdkValue& entry = m_views.m_savedAccountRows[row];
    const double w = m_views.m_lastAccountBox ? m_views.m_lastAccountBox->frame().width : 0.0;
    cell->masksToBounds = true;
    cell->cornerRadius = 5.0;
    cell->borderColor = sdk::Color::lightGrayColor();
    cell->borderWidth = 2.0;

    cell->addSubview(imageView(sdk::Rect{10.0, 10.0, 30.0, 30.0},
                               imageNamed(wayIcon(SdkValue::textForm(entry.find("usertype"))))));
    auto remove = std::make_shared<sdk::Button>(sdk::Button::Type::Custom, sdk::Rect{w - 30.0, 15.0, 20.0, 20.0});
    remove->setImage(imageNamed("hn_sc"), sdk::ControlState::Normal);
    remove->tag = static_cast<long>(row);
    connect(*remove, "NB_LoginDelegateBtnAction:",
            [](LoginController& self, sdk::Button& button) { self.deleteSavedAccountTapped(button); });
    cell->addSubview(remove);
    cell->addSubview(
        label(sdk::Rect{50.0, 10.0, w - 95.0, 30.0}, SavedLogins::entryName(entry), sdk::TextAlignment::Left));
    return cell;
}

void LoginController::didSelectRow(sdk::TableView&, size_t row)
{
    // The stored list, as the rows follow its order; a row past its end (it changed meanwhile) only closes.
    const std::vector<SdkValue> stored = SavedAccounts::load();
    if (row < stored.size()) {
        const SdkValue& entry = stored[row];
        const std::string type = SdkValue::textForm(entry.find("usertype"));
        const std::string icon = wayIcon(type);
        if (m_views.m_lastAccountLabel)
            m_views.m_lastAccountLabel->text = SavedLogins::entryName(entry);
        if (m_views.m_headerImage && !icon.empty())
            m_views.m_headerImage->image = imageNamed(icon);
    } else {
        gx::log("SDK saved accounts: row %zu is no longer saved", row);
    }
    s_savedListOpen = false;
    if (m_views.m_savedAccountTable)
        m_views.m_savedAccountTable->removeFromSuperview();
}

void LoginController::deleteSavedAccountTapped(sdk::Button& sender)
{
    showMessage(std::string("Tips"), std::string("Confirm to delete?"), std::to_string(sender.tag),
                std::string("删除"));
}

} // namespace sdk
