/*
 * Finishes a successful login and manages the list of saved accounts. A finished login is saved
 * first; then either a notice page opens over the controller, or the game is notified and the
 * login view leaves the screen. The last-login keys are written after either outcome. The list is
 * built on first use, and its callbacks lead back here or to the panel through weak references to
 * the controller.
 */
#include "sdk/login/login_completion.h"

#include "sdk/login/login_controller.h"
#include "sdk/login/login_panel.h"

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



namespace {

constexpr const char kLoginSuccess[] = "Login_Sccuess";

} // namespace

LoginCompletion::LoginCompletion(LoginController& owner)
    : m_owner(owner)
{
}

LoginCompletion::~LoginCompletion() = default;

void LoginCompletion::completeLogin(const SdkValue& reply, const std::string& userName,
                                    const std::string& password, const std::string& userType)
{
    const SdkValue* gameInfo = reply.find("toGameInfo");
    const SdkValue* cacheInfo = reply.find("toCacheInfo");
    // The account is kept before the notice is looked at, so it is saved in both branches; the
    // result also supplies the passport and the last-login keys below.
    const SavedLogins::Kept kept = SavedLogins::keep(reply, userName, password, userType);

    // The notice was stored when the controller handled the notice reply. Without one the pointer
    // is null and the login takes the ordinary path.
    const SdkValue* notice = m_owner.m_state.m_notice ? m_owner.m_state.m_notice->find("code") : nullptr;
    if (notice && SdkValue::textForm(notice) == "1") {
        const std::string content = SdkValue::textForm(m_owner.m_state.m_notice->find("content"));
        // The page is added in a later turn of the main queue, so the block copies the text and
        // looks the controller up again; if that has gone, nothing opens.
        const std::weak_ptr<LoginController> weak = m_owner.weakSelf();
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
        // The old record goes first, so a reply without a "toCacheInfo" dictionary leaves no game
        // info from an earlier login behind.
        sdk::SdkDefaults::removeObject(keys::kGameInfo);
        if (cacheInfo && cacheInfo->isDictionary())
            sdk::SdkDefaults::setObject(keys::kGameInfo, *cacheInfo);
        sdk::SdkDefaults::setObject(keys::kPassport, SdkValue::text(kept.passport));
        m_owner.view()->removeFromSuperview();
        m_owner.removeFromParentViewController();
    }

    SavedLogins::keepLast(kept, userType);
    sdk::SdkDefaults::synchronize();
    SdkReports().uploadEvent("gc_overView");
}

void LoginCompletion::deleteSavedAccount(const SdkValue& record)
{
    const SavedLogins::Removed removed = SavedLogins::remove(record, savedAccountList().rows());
    // Nothing removed means nothing to redraw. The panel's shown account is cleared only when the
    // removed one was also the last login.
    if (removed == SavedLogins::Removed::None)
        return;
    if (removed == SavedLogins::Removed::LastLogin)
        m_owner.m_panel->clearLastAccount();
    if (const std::shared_ptr<sdk::TableView>& table = savedAccountList().table())
        table->reloadData();
}

SavedAccountList& LoginCompletion::savedAccountList()
{
    // The controller owns this object and, through it, the list. Strong references in the
    // callbacks would close a cycle and keep the controller alive, hence the weak ones.
    if (!m_savedAccountList) {
        const std::weak_ptr<LoginController> weak = m_owner.weakSelf();
        SavedAccountList::Actions actions;
        actions.image = [weak](const std::string& name) {
            const auto self = weak.lock();
            return self ? self->imageNamed(name) : std::string();
        };
        actions.deleteTapped = [weak](sdk::Button& button) {
            if (const auto self = weak.lock())
                self->m_completion->deleteSavedAccountTapped(button);
        };
        actions.chosen = [weak](const SdkValue& entry) {
            const auto self = weak.lock();
            if (!self)
                return;
            const std::string icon = login_parts::wayIcon(SdkValue::textForm(entry.find("usertype")));
            self->m_panel->showAccount(SavedLogins::entryName(entry), icon);
        };
        m_savedAccountList = std::make_shared<SavedAccountList>(std::move(actions));
    }
    return *m_savedAccountList;
}

void LoginCompletion::deleteSavedAccountTapped(sdk::Button& sender)
{
    // Nothing is deleted yet. The row travels with the question as text, so a button with tag 2
    // passes "2".
    m_owner.showMessage(std::string("Tips"), std::string("Confirm to delete?"), std::to_string(sender.tag),
                std::string("删除"));
}

} // namespace sdk
