#pragma once
// NEW_SSystem: the SDK's keychain items: generic operations under a key text and three typed slots (guest accounts,
// device id, pending purchase), each a one-entry dictionary in its own item. No state of its own: every call goes to
// the device's secure item store.

#include "sdk/core/sdk_value.h"

#include <optional>
#include <string>

class NEW_SSystem
{
public:
    NEW_SSystem() = delete;

    /** ND_Save:data: replaces the item of the key text with the value; a failed write keeps the old value (logged). */
    static void ND_Save(const std::string& key, const sdk::SdkValue& value);
    /** ND_Load: the item's value; nothing when missing or unreadable. */
    static std::optional<sdk::SdkValue> ND_Load(const std::string& key);
    /** ND_Delete: removes the item, if any. */
    static void ND_Delete(const std::string& key);

    // Guest accounts.
    static void ND_KChainSave(const sdk::SdkValue& value);
    static std::optional<sdk::SdkValue> ND_KChainLoad();
    static void ND_KChainDele();
    static std::string ND_GetKeyChainKey();
    static std::string ND_GetDictionaryKey();

    // Device identifier. Never logged.
    static void ND_SSystemSaveID(const sdk::SdkValue& value);
    static std::optional<sdk::SdkValue> ND_SystemLoadID();
    static void ND_SystemDeleID();
    static std::string ND_GetKeyChainKeyID();
    static std::string ND_GetDictionaryKeyID();

    // Pending purchase.
    static void ND_SystemSaveCZ(const sdk::SdkValue& value);
    static std::optional<sdk::SdkValue> ND_SystemLoadCZ();
    static void ND_SystemDeleCZ();
    static std::string ND_GetKeyChainKeyCZ();
    static std::string ND_GetDictionaryKeyCZ();

    /** The device id as readers send it: entry 0 of the stored list in its text form; empty when the list is
     *  missing, empty or not a list. */
    static std::string deviceId();
};
