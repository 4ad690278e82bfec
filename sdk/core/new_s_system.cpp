#include "sdk/core/new_s_system.h"

#include "sdk/platform/secure_item_store.h"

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
    NEW_SSystem::ND_Save(item, record);
}

std::optional<sdk::SdkValue> loadSlot(const char* item, const char* entry)
{
    const auto record = NEW_SSystem::ND_Load(item);
    const sdk::SdkValue* value = record ? record->find(entry) : nullptr;
    if (!value)
        return std::nullopt;
    return *value;
}

} // namespace

void NEW_SSystem::ND_Save(const std::string& key, const sdk::SdkValue& value)
{
    sdk::SecureItemStore::shared()->write(key, value);
}

std::optional<sdk::SdkValue> NEW_SSystem::ND_Load(const std::string& key)
{
    return sdk::SecureItemStore::shared()->read(key);
}

void NEW_SSystem::ND_Delete(const std::string& key)
{
    sdk::SecureItemStore::shared()->remove(key);
}

void NEW_SSystem::ND_KChainSave(const sdk::SdkValue& value) { saveSlot(kGuestItem, kGuestEntry, value); }
std::optional<sdk::SdkValue> NEW_SSystem::ND_KChainLoad() { return loadSlot(kGuestItem, kGuestEntry); }
void NEW_SSystem::ND_KChainDele() { ND_Delete(kGuestItem); }
std::string NEW_SSystem::ND_GetKeyChainKey() { return kGuestItem; }
std::string NEW_SSystem::ND_GetDictionaryKey() { return kGuestEntry; }

void NEW_SSystem::ND_SSystemSaveID(const sdk::SdkValue& value) { saveSlot(kDeviceIdItem, kDeviceIdEntry, value); }
std::optional<sdk::SdkValue> NEW_SSystem::ND_SystemLoadID() { return loadSlot(kDeviceIdItem, kDeviceIdEntry); }
void NEW_SSystem::ND_SystemDeleID() { ND_Delete(kDeviceIdItem); }
std::string NEW_SSystem::ND_GetKeyChainKeyID() { return kDeviceIdItem; }
std::string NEW_SSystem::ND_GetDictionaryKeyID() { return kDeviceIdEntry; }

void NEW_SSystem::ND_SystemSaveCZ(const sdk::SdkValue& value) { saveSlot(kPurchaseItem, kPurchaseEntry, value); }
std::optional<sdk::SdkValue> NEW_SSystem::ND_SystemLoadCZ() { return loadSlot(kPurchaseItem, kPurchaseEntry); }
void NEW_SSystem::ND_SystemDeleCZ() { ND_Delete(kPurchaseItem); }
std::string NEW_SSystem::ND_GetKeyChainKeyCZ() { return kPurchaseItem; }
std::string NEW_SSystem::ND_GetDictionaryKeyCZ() { return kPurchaseEntry; }

std::string NEW_SSystem::deviceId()
{
    const auto list = ND_SystemLoadID();
    if (!list || !list->isArray() || list->arrayValue().empty())
        return std::string();
    return list->arrayValue().front().textForm();
}
