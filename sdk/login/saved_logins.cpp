#include "sdk/login/saved_logins.h"

#include "gx/base/log.h"
#include "sdk/core/input_rules.h"
#include "sdk/core/keychain_slots.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/core/sdk_settings.h"
#include "sdk/core/stored_keys.h"
#include "sdk/core/stored_records.h"
#include "sdk/core/text_cipher.h"
#include "sdk/login/login_controller.h"

#include <algorithm>

namespace sdk {

SavedLogins::Kept SavedLogins::keep(const SdkValue& reply, const std::string& userName, const std::string& password,
                                    const std::string& userType)
{
    const SdkValue* gameInfo = reply.find("toGameInfo");
    const SdkValue* cacheInfo = reply.find("toCacheInfo");
    Kept kept;
    kept.passport = SdkValue::textForm(gameInfo ? gameInfo->find("passport") : nullptr);
    kept.displayName = SdkValue::textForm(cacheInfo ? cacheInfo->find("username") : nullptr);
    // Without the key settings nothing is saved on the device; the login itself still completes.
    kept.name = encrypted(userName, false);
    kept.secret = encrypted(password, true);

    if (kept.saved()) {
        SdkValue record = SdkValue::dictionary();
        record.set("username", SdkValue::text(*kept.name));
        record.set("password", SdkValue::text(*kept.secret));
        record.set("usertype", SdkValue::text(userType));
        record.set("passprot", SdkValue::text(kept.passport));
        record.set("name", SdkValue::text(kept.displayName));
        const std::vector<SdkValue> stored = SavedAccounts::load();
        if (std::find(stored.begin(), stored.end(), record) == stored.end()) {
            std::vector<SdkValue> list;
            for (const SdkValue& entry : stored) {
                const std::string entryPassport = SdkValue::textForm(entry.find("passprot"));
                if (entryPassport == kept.passport)
                    continue;
                if (entryPassport.empty() && SdkValue::textForm(entry.find("username")) == *kept.name)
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
    return kept;
}

void SavedLogins::keepLast(const Kept& kept, const std::string& userType)
{
    if (!kept.saved())
        return;
    sdk::SdkDefaults::setObject(keys::kLastUserName, SdkValue::text(*kept.name));
    sdk::SdkDefaults::setObject(keys::kLastPassword, SdkValue::text(*kept.secret));
    sdk::SdkDefaults::setObject(keys::kLastUserType, SdkValue::text(userType));
    sdk::SdkDefaults::setObject(keys::kLastName, SdkValue::text(kept.displayName));
    if (userType == LoginController::kFacebook) {
        sdk::SdkDefaults::setObject(keys::kFacebookName, SdkValue::text(*kept.name));
        sdk::SdkDefaults::setObject(keys::kFacebookToken, SdkValue::text(*kept.secret));
    }
}

SavedLogins::Removed SavedLogins::remove(const SdkValue& record, std::vector<SdkValue>& shownRows)
{
    const auto removeFrom = [&record](std::vector<SdkValue>& list) {
        const size_t before = list.size();
        list.erase(std::remove(list.begin(), list.end(), record), list.end());
        return list.size() != before;
    };
    std::vector<SdkValue> stored = SavedAccounts::load();
    const bool shown = removeFrom(shownRows);
    if (!removeFrom(stored) && !shown) {
        gx::log("SDK saved accounts: the account to delete is no longer saved");
        return Removed::None;
    }
    const std::string userType = SdkValue::textForm(record.find("usertype"));
    if (userType == LoginController::kApple)
        KeychainSlots::deleteItem(keys::kAppleRecord);
    Removed removed = Removed::Saved;
    const std::optional<SdkValue> last = sdk::SdkDefaults::objectForKey(keys::kLastUserName);
    if (last && SdkValue::textForm(record.find("username")) == last->textForm()) {
        for (const char* key : {keys::kLastUserName, keys::kLastPassword, keys::kLastUserType})
            sdk::SdkDefaults::removeObject(key);
        if (userType == LoginController::kFacebook) {
            sdk::SdkDefaults::removeObject(keys::kFacebookToken);
            sdk::SdkDefaults::removeObject(keys::kFacebookName);
        }
        removed = Removed::LastLogin;
    }
    SavedAccounts::store(stored);
    return removed;
}

std::optional<std::string> SavedLogins::encrypted(const std::string& text, bool passwordKey)
{
    const std::optional<std::string> key = sdk::SdkSettings::value(
        passwordKey ? sdk::SdkSettings::Setting::PasswordKeyText : sdk::SdkSettings::Setting::UserNameKeyText);
    if (!key)
        return std::nullopt;
    std::optional<std::string> out = TextCipher::encryptToHex(text, *key);
    if (!out)
        gx::log("SDK login: a saved-account text could not be enciphered");
    return out;
}

std::optional<std::string> SavedLogins::decrypted(const std::string& hexText, bool passwordKey)
{
    const std::optional<std::string> key = sdk::SdkSettings::value(
        passwordKey ? sdk::SdkSettings::Setting::PasswordKeyText : sdk::SdkSettings::Setting::UserNameKeyText);
    if (!key)
        return std::nullopt;
    std::optional<std::string> out = TextCipher::decryptFromHex(hexText, *key);
    if (!out)
        gx::log("SDK login: a saved-account text does not decipher; it is taken as empty");
    return out;
}

std::string SavedLogins::decryptStored(const char* defaultsKey, bool passwordKey)
{
    const std::optional<SdkValue> stored = sdk::SdkDefaults::objectForKey(defaultsKey);
    if (InputRules().isBlank(stored ? &*stored : nullptr))
        return stored && stored->isText() ? stored->textValue() : std::string();
    const std::optional<std::string> key = sdk::SdkSettings::value(
        passwordKey ? sdk::SdkSettings::Setting::PasswordKeyText : sdk::SdkSettings::Setting::UserNameKeyText);
    if (!key || !stored->isText())
        return std::string();
    const std::optional<std::string> plain = TextCipher::decryptFromHex(stored->textValue(), *key);
    if (!plain) {
        gx::log("SDK login: the stored \"%s\" does not decrypt; it is taken as empty", defaultsKey);
        return std::string();
    }
    return *plain;
}

std::string SavedLogins::entryName(const SdkValue& entry)
{
    if (SdkValue::textForm(entry.find("usertype")) == LoginController::kApple)
        return SdkValue::textForm(entry.find("name"));
    const std::string stored = SdkValue::textForm(entry.find("username"));
    if (InputRules().isBlank(stored))
        return stored;
    return decrypted(stored, false).value_or(std::string());
}

} // namespace sdk
