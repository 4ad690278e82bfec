#include "sdk/login/login_controller.h"

#include "gx/platform/main_dispatch_queue.h"
#include "gx/runtime/base/log.h"
#include "sdk/core/sdk_reports.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/web/notice_list_page.h"
#include "sdk/core/stored_keys.h"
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
    const SavedLogins::Removed removed = SavedLogins::remove(record, m_views.m_savedAccountRows);
    if (removed == SavedLogins::Removed::None)
        return;
    if (removed == SavedLogins::Removed::LastLogin) {
        if (m_views.m_lastAccountLabel)
            m_views.m_lastAccountLabel->text.clear();
        if (m_views.m_headerImage)
            m_views.m_headerImage->image.clear();
    }
    if (m_views.m_savedAccountTable)
        m_views.m_savedAccountTable->reloadData();
}

} // namespace sdk
