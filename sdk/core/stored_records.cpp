#include "sdk/core/stored_records.h"

#include "sdk/core/sdk_defaults.h"
#include "sdk/core/stored_keys.h"

namespace sdk {

UserRecord UserRecord::load()
{
    UserRecord record;
    record.m_record = SdkDefaults::objectForKey(keys::kUserRecord);
    return record;
}

void UserRecord::store(const SdkValue& record)
{
    // Removed first so a record of another kind never lingers beside the new one.
    SdkDefaults::removeObject(keys::kUserRecord);
    SdkDefaults::setObject(keys::kUserRecord, record);
}

void UserRecord::remove()
{
    SdkDefaults::removeObject(keys::kUserRecord);
}

const SdkValue* UserRecord::find(const char* key) const
{
    return m_record ? m_record->find(key) : nullptr;
}

std::string UserRecord::text(const char* key) const
{
    return SdkValue::textForm(find(key));
}

std::vector<SdkValue> SavedAccounts::load()
{
    const std::optional<SdkValue> stored = SdkDefaults::objectForKey(keys::kSavedAccounts);
    return stored && stored->isArray() ? stored->arrayValue() : std::vector<SdkValue>();
}

void SavedAccounts::store(const std::vector<SdkValue>& list)
{
    SdkDefaults::removeObject(keys::kSavedAccounts);
    SdkDefaults::setObject(keys::kSavedAccounts, SdkValue::array(list));
}

} // namespace sdk
