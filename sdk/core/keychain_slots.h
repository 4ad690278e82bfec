#pragma once
// The SDK's keychain items: generic operations under a key text and three typed slots (guest accounts,
// device id, pending purchase), each a one-entry dictionary in its own item. No state of its own: every call goes to
// the device's secure item store.

#include "sdk/base/sdk_value.h"

#include <optional>
#include <string>

namespace sdk {

class KeychainSlots
{
public:
    KeychainSlots() = delete;

    /** Replaces the item of the key text with the value; a failed write keeps the old value (logged). */
    static void saveItem(const std::string& key, const sdk::SdkValue& value);
    /** The item's value; nothing when missing or unreadable. */
    static std::optional<sdk::SdkValue> loadItem(const std::string& key);
    /** Removes the item, if any. */
    static void deleteItem(const std::string& key);

    // Guest accounts.
    static void saveGuestRecord(const sdk::SdkValue& value);
    static std::optional<sdk::SdkValue> loadGuestRecord();
    static void deleteGuestRecord();
    static std::string guestKeychainItem();
    static std::string guestRecordKey();

    // Device identifier. Never logged.
    static void saveDeviceRecord(const sdk::SdkValue& value);
    static std::optional<sdk::SdkValue> loadDeviceRecord();
    static void deleteDeviceRecord();
    static std::string deviceKeychainItem();
    static std::string deviceRecordKey();

    // Pending purchase.
    static void savePurchaseRecord(const sdk::SdkValue& value);
    static std::optional<sdk::SdkValue> loadPurchaseRecord();
    static void deletePurchaseRecord();
    static std::string purchaseKeychainItem();
    static std::string purchaseRecordKey();

    /** The device id as readers send it: entry 0 of the stored list in its text form; empty when the list is
     *  missing, empty or not a list. */
    static std::string deviceId();
};

} // namespace sdk
