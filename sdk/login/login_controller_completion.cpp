#include "sdk/login/login_controller.h"

#include "gx/platform/main_dispatch_queue.h"
#include "gx/runtime/base/log.h"
#include "sdk/core/sdk_reports.h"
#include "sdk/core/keychain_slots.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/web/notice_list_page.h"
#include "sdk/core/stored_keys.h"
#include "sdk/core/stored_records.h"

#include <algorithm>

namespace sdk {

// The completion of a login: the saved accounts, the last-login keys, the user-verification record, and telling the
// game (or the blocking notice). Also the deletion of a saved account. Main thread.


namespace {

constexpr const char kLoginSuccess[] = "Login_Sccuess";

} // namespace

void LoginController::completeLogin(const SdkValue& reply, const std::string& userName,
                                    const std::string& password, const std::string& userType)
{
    const SdkValue* gameInfo = reply.find("toGameInfo");
    const SdkValue* cacheInfo = reply.find("toCacheInfo");
    const std::string passport = SdkValue::textForm(gameInfo ? gameInfo->find("passport") : nullptr);
    const std::string displayName = SdkValue::textForm(cacheInfo ? cacheInfo->find("username") : nullptr);
    // Without the key settings nothing is saved on the device; the login itself still completes.
    const std::optional<std::string> name = encrypted(userName, false);
    const std::optional<std::string> secret = encrypted(password, true);
    const bool saving = name && secret;

    if (saving) {
        SdkValue record = SdkValue::dictionary();
        record.set("username", SdkValue::text(*name));
        record.set("password", SdkValue::text(*secret));
        record.set("usertype", SdkValue::text(userType));
        record.set("passprot", SdkValue::text(passport));
        record.set("name", SdkValue::text(displayName));
        const std::vector<SdkValue> stored = SavedAccounts::load();
        if (std::find(stored.begin(), stored.end(), record) == stored.end()) {
            std::vector<SdkValue> list;
            for (const SdkValue& entry : stored) {
                const std::string entryPassport = SdkValue::textForm(entry.find("passprot"));
                if (entryPassport == passport)
                    continue;
                if (entryPassport.empty() && SdkValue::textForm(entry.find("username")) == *name)
                    continue;
                list.push_back(entry);
            }
            list.push_back(record);
            SavedAccounts::store(list);
        }
    } else {
        gx::log("SDK login completion: no key settings; the account is not saved on the device");
    }

    if (cacheInfo && cacheInfo->isDictionary())
        UserRecord::store(*cacheInfo);
    else
        UserRecord::remove();
    if (cacheInfo && !cacheInfo->isDictionary())
        gx::log("SDK login completion: \"toCacheInfo\" is not a dictionary; it is not kept");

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
        sdk::SdkDefaults::setObject(keys::kPassport, SdkValue::text(passport));
        view()->removeFromSuperview();
        removeFromParentViewController();
    }

    if (saving) {
        sdk::SdkDefaults::setObject(keys::kLastUserName, SdkValue::text(*name));
        sdk::SdkDefaults::setObject(keys::kLastPassword, SdkValue::text(*secret));
        sdk::SdkDefaults::setObject(keys::kLastUserType, SdkValue::text(userType));
        sdk::SdkDefaults::setObject(keys::kLastName, SdkValue::text(displayName));
        if (userType == kFacebook) {
            sdk::SdkDefaults::setObject(keys::kFacebookName, SdkValue::text(*name));
            sdk::SdkDefaults::setObject(keys::kFacebookToken, SdkValue::text(*secret));
        }
    }
    sdk::SdkDefaults::synchronize();
    SdkReports().uploadEvent("gc_overView");
}

void LoginController::deleteSavedAccount(const SdkValue& record)
{
    // By value, in the list shown and in the stored one (read again: a completion may have rewritten it meanwhile).
    const auto removeFrom = [&record](std::vector<SdkValue>& list) {
        const size_t before = list.size();
        list.erase(std::remove(list.begin(), list.end(), record), list.end());
        return list.size() != before;
    };
    std::vector<SdkValue> stored = SavedAccounts::load();
    const bool shown = removeFrom(m_views.m_savedAccountRows);
    if (!removeFrom(stored) && !shown) {
        gx::log("SDK saved accounts: the account to delete is no longer saved");
        return;
    }
    const std::string userType = SdkValue::textForm(record.find("usertype"));
    if (userType == kApple)
        KeychainSlots::deleteItem(kAppleRecordItem);
    const std::optional<SdkValue> last = sdk::SdkDefaults::objectForKey(keys::kLastUserName);
    if (last && SdkValue::textForm(record.find("username")) == last->textForm()) {
        for (const char* key : {keys::kLastUserName, keys::kLastPassword, keys::kLastUserType})
            sdk::SdkDefaults::removeObject(key);
        if (userType == kFacebook) {
            sdk::SdkDefaults::removeObject(keys::kFacebookToken);
            sdk::SdkDefaults::removeObject(keys::kFacebookName);
        }
        if (m_views.m_lastAccountLabel)
            m_views.m_lastAccountLabel->text.clear();
        if (m_views.m_headerImage)
            m_views.m_headerImage->image.clear();
    }
    SavedAccounts::store(stored);
    if (m_views.m_savedAccountTable)
        m_views.m_savedAccountTable->reloadData();
}

} // namespace sdk
