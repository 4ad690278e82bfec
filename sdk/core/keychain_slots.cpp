#include "sdk/core/keychain_slots.h"

#include "sdk/platform/secure_item_store.h"

namespace sdk {

namespace {

constexpr const char* kGuestItem = "com.keychainKey.sw";
constexpr const char* kGuestEntry = "com.dictionaryKey.sw";
constexpr const char* kDeviceIdItem = "com.keychainKeyid";
constexpr const char* kDeviceIdEntry = "com.id";
constexpr const char* kPurchaseItem = "com.keychainKeyCZ";
constexpr const char* kPurchaseEntry = "com.CZ";

void saveSlot(const char* item, const char* entry, const sdk::SdkValue& value)
{
    sdk::SdkValue record = sdk::SdkValue::dictionary();
    record.set(entry, value);
    KeychainSlots::saveItem(item, record);
}

std::optional<sdk::SdkValue> loadSlot(const char* item, const char* entry)
{
    const auto record = KeychainSlots::loadItem(item);
    const sdk::SdkValue* value = record ? record->find(entry) : nullptr;
    if (!value)
        return std::nullopt;
    return *value;
}

} // namespace

void KeychainSlots::saveItem(const std::string& key, const sdk::SdkValue& value)
{
    sdk::SecureItemStore::shared()->write(key, value);
}

std::optional<sdk::SdkValue> KeychainSlots::loadItem(const std::string& key)
{
    return sdk::SecureItemStore::shared()->read(key);
}

void KeychainSlots::deleteItem(const std::string& key)
{
    sdk::SecureItemStore::shared()->remove(key);
}

void KeychainSlots::saveGuestRecord(const sdk::SdkValue& value) { saveSlot(kGuestItem, kGuestEntry, value); }
std::optional<sdk::SdkValue> KeychainSlots::loadGuestRecord() { return loadSlot(kGuestItem, kGuestEntry); }
void KeychainSlots::deleteGuestRecord() { deleteItem(kGuestItem); }
std::string KeychainSlots::guestKeychainItem() { return kGuestItem; }
std::string KeychainSlots::guestRecordKey() { return kGuestEntry; }

void KeychainSlots::saveDeviceRecord(const sdk::SdkValue& value) { saveSlot(kDeviceIdItem, kDeviceIdEntry, value); }
std::optional<sdk::SdkValue> KeychainSlots::loadDeviceRecord() { return loadSlot(kDeviceIdItem, kDeviceIdEntry); }
void KeychainSlots::deleteDeviceRecord() { deleteItem(kDeviceIdItem); }
std::string KeychainSlots::deviceKeychainItem() { return kDeviceIdItem; }
std::string KeychainSlots::deviceRecordKey() { return kDeviceIdEntry; }

void KeychainSlots::savePurchaseRecord(const sdk::SdkValue& value) { saveSlot(kPurchaseItem, kPurchaseEntry, value); }
std::optional<sdk::SdkValue> KeychainSlots::loadPurchaseRecord() { return loadSlot(kPurchaseItem, kPurchaseEntry); }
void KeychainSlots::deletePurchaseRecord() { deleteItem(kPurchaseItem); }
std::string KeychainSlots::purchaseKeychainItem() { return kPurchaseItem; }
std::string KeychainSlots::purchaseRecordKey() { return kPurchaseEntry; }

std::string KeychainSlots::deviceId()
{
    const auto list = loadDeviceRecord();
    if (!list || !list->isArray() || list->arrayValue().empty())
        return std::string();
    return list->arrayValue().front().textForm();
}

} // namespace sdk
