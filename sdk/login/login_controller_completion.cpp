#include "sdk/login/login_controller.h"

#include "gx/platform/main_dispatch_queue.h"
#include "gx/runtime/base/log.h"
#include "sdk/core/sdk_common.h"
#include "sdk/core/keychain_slots.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/web/notice_list_page.h"

#include <algorithm>

namespace sdk {

// The completion of a login: the saved accounts, the last-login keys, the user-verification record, and telling the
// game (or the blocking notice). Also the deletion of a saved account. Main thread.


namespace {

constexpr const char kUserRecord[] = "YongHuYanZhengXinXi";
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
        const std::vector<SdkValue> stored = savedAccountList();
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
            storeSavedAccountList(list);
        }
    } else {
        gx::log("SDK login completion: no key settings; the account is not saved on the device");
    }

    sdk::SdkDefaults::removeObject(kUserRecord);
    if (cacheInfo && cacheInfo->isDictionary())
        sdk::SdkDefaults::setObject(kUserRecord, *cacheInfo);
    else if (cacheInfo)
        gx::log("SDK login completion: \"toCacheInfo\" is not a dictionary; it is not kept");

    const SdkValue* notice = m_notice ? m_notice->find("code") : nullptr;
    if (notice && SdkValue::textForm(notice) == "1") {
        const std::string content = SdkValue::textForm(m_notice->find("content"));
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
        SdkCommon().reportLoginStep("upd_login");
        sdk::SdkDefaults::removeObject("toCacheInfo");
        if (cacheInfo && cacheInfo->isDictionary())
            sdk::SdkDefaults::setObject("toCacheInfo", *cacheInfo);
        sdk::SdkDefaults::setObject("IPComePassport", SdkValue::text(passport));
        view()->removeFromSuperview();
        removeFromParentViewController();
    }

    if (saving) {
        sdk::SdkDefaults::setObject("last_username", SdkValue::text(*name));
        sdk::SdkDefaults::setObject("last_password", SdkValue::text(*secret));
        sdk::SdkDefaults::setObject("last_usertype", SdkValue::text(userType));
        sdk::SdkDefaults::setObject("last_name", SdkValue::text(displayName));
        if (userType == kFacebook) {
            sdk::SdkDefaults::setObject("NB_Facebook_Name", SdkValue::text(*name));
            sdk::SdkDefaults::setObject("NB_Facebook_token", SdkValue::text(*secret));
        }
    }
    sdk::SdkDefaults::synchronize();
    SdkCommon().uploadEvent("gc_overView");
}

void LoginController::deleteSavedAccount(const SdkValue& record)
{
    // By value, in the list shown and in the stored one (read again: a completion may have rewritten it meanwhile).
    const auto removeFrom = [&record](std::vector<SdkValue>& list) {
        const size_t before = list.size();
        list.erase(std::remove(list.begin(), list.end(), record), list.end());
        return list.size() != before;
    };
    std::vector<SdkValue> stored = savedAccountList();
    const bool shown = removeFrom(m_savedAccountRows);
    if (!removeFrom(stored) && !shown) {
        gx::log("SDK saved accounts: the account to delete is no longer saved");
        return;
    }
    const std::string userType = SdkValue::textForm(record.find("usertype"));
    if (userType == kApple)
        KeychainSlots::deleteItem(kAppleRecordItem);
    const std::optional<SdkValue> last = sdk::SdkDefaults::objectForKey("last_username");
    if (last && SdkValue::textForm(record.find("username")) == last->textForm()) {
        for (const char* key : {"last_username", "last_password", "last_usertype"})
            sdk::SdkDefaults::removeObject(key);
        if (userType == kFacebook) {
            sdk::SdkDefaults::removeObject("NB_Facebook_token");
            sdk::SdkDefaults::removeObject("NB_Facebook_Name");
        }
        if (m_lastAccountLabel)
            m_lastAccountLabel->text.clear();
        if (m_headerImage)
            m_headerImage->image.clear();
    }
    storeSavedAccountList(stored);
    if (m_savedAccountTable)
        m_savedAccountTable->reloadData();
}

} // namespace sdk
