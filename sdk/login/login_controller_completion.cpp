#include "sdk/login/login_controller.h"

#include "gx/platform/main_dispatch_queue.h"
#include "gx/base/log.h"
#include "sdk/core/sdk_reports.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/web/notice_list_page.h"
#include "sdk/core/stored_keys.h"
#include "sdk/login/login_parts.h"
#include "sdk/login/saved_account_list.h"
#include "sdk/login/saved_logins.h"

namespace sdk {

// The completion of a login: the saved accounts, the last-login keys, the user-verification record, and telling the
// game (or the blocking notice); SavedLogins keeps what is stored. Also the deletion of a saved account.
// Main thread.


namespace {

constexpr const char kLoginSuccess[] = "Login_Sccuess";

} // namespace

void LoginController::completeLogin(const SdkValue& reply, const std::string& userName,
                                    const std::string& password, const std::string& userType)
{
    const SdkValue* gameInfo = reply.find("toGameInfo");
    const SdkValue* cacheInfo = reply.find("toCacheInfo");
    const SavedLogins::Kept kept = SavedLogins::keep(reply, userName, password, userType);

    const SdkValue* notice = m_state.m_notice ? m_state.m_notice->find("code") : nullptr;
    if (notice && SdkValue::textForm(notice) == "1") {
        const std::string content = SdkValue::textForm(m_state.m_notice->find("content"));
        const std::weak_ptr<LoginController> weak = weakSelf();
        gx::MainDispatchQueue::async([weak, content] {
            const auto self = weak.lock();
            if (!self)
                return;
            auto page = std::make_shared<NoticeListPage>();
            page->m_noticeText = content;
            self->addChildViewController(page);
            self->view()->addSubview(page->view());
        });
    } else {
        // The observers answer the scripts; they never log what the game is told.
        if (gameInfo && gameInfo->isDictionary())
            sdk::NotificationCenter::post(kLoginSuccess, *gameInfo);
        else
            sdk::NotificationCenter::post(kLoginSuccess);
        SdkReports().reportLoginStep("upd_login");
        sdk::SdkDefaults::removeObject(keys::kGameInfo);
        if (cacheInfo && cacheInfo->isDictionary())
            sdk::SdkDefaults::setObject(keys::kGameInfo, *cacheInfo);
        sdk::SdkDefaults::setObject(keys::kPassport, SdkValue::text(kept.passport));
        view()->removeFromSuperview();
        removeFromParentViewController();
    }

    SavedLogins::keepLast(kept, userType);
    sdk::SdkDefaults::synchronize();
    SdkReports().uploadEvent("gc_overView");
}

void LoginController::deleteSavedAccount(const SdkValue& record)
{
    const SavedLogins::Removed removed = SavedLogins::remove(record, savedAccountList().rows());
    if (removed == SavedLogins::Removed::None)
        return;
    if (removed == SavedLogins::Removed::LastLogin) {
        if (m_views.m_lastAccountLabel)
            m_views.m_lastAccountLabel->text.clear();
        if (m_views.m_headerImage)
            m_views.m_headerImage->image.clear();
    }
    if (const std::shared_ptr<sdk::TableView>& table = savedAccountList().table())
        table->reloadData();
}

SavedAccountList& LoginController::savedAccountList()
{
    if (!m_savedAccountList) {
        const std::weak_ptr<LoginController> weak = weakSelf();
        SavedAccountList::Actions actions;
        actions.image = [weak](const std::string& name) {
            const auto self = weak.lock();
            return self ? self->imageNamed(name) : std::string();
        };
        actions.deleteTapped = [weak](sdk::Button& button) {
            if (const auto self = weak.lock())
                self->deleteSavedAccountTapped(button);
        };
        actions.chosen = [weak](const SdkValue& entry) {
            const auto self = weak.lock();
            if (!self)
                return;
            const std::string icon = login_parts::wayIcon(SdkValue::textForm(entry.find("usertype")));
            if (self->m_views.m_lastAccountLabel)
                self->m_views.m_lastAccountLabel->text = SavedLogins::entryName(entry);
            if (self->m_views.m_headerImage && !icon.empty())
                self->m_views.m_headerImage->image = self->imageNamed(icon);
        };
        m_savedAccountList = std::make_shared<SavedAccountList>(std::move(actions));
    }
    return *m_savedAccountList;
}

void LoginController::toggleSavedAccountList(sdk::Button& sender)
{
    savedAccountList().toggle(sender, m_views.m_lastAccountBox, m_views.m_panelView);
}

void LoginController::deleteSavedAccountTapped(sdk::Button& sender)
{
    showMessage(std::string("Tips"), std::string("Confirm to delete?"), std::to_string(sender.tag),
                std::string("删除"));
}

} // namespace sdk
