#include "sdk/core/sdk_defaults.h"

#include "sdk/core/stored_keys.h"

#include "gx/base/data.h"
#include "gx/base/log.h"
#include "gx/services/user_defaults_store.h"
#include "sdk/platform/notification_center.h"
#include "sdk/platform/secure_item_store.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>

namespace sdk {

namespace {

struct SecretSlot
{
    std::mutex mutex;
    /** Until a store is chosen, secrets go to the device's. */
    bool chosen = false;
    std::shared_ptr<SecretStore> store;
};

SecretSlot& secretSlot()
{
    static SecretSlot* s_slot = new SecretSlot();
    return *s_slot;
}

std::shared_ptr<SecretStore> secretStore()
{
    SecretSlot& slot = secretSlot();
    {
        std::lock_guard<std::mutex> lock(slot.mutex);
        if (slot.chosen)
            return slot.store;
    }
    return SecureItemStore::shared();
}

gx::UserDefaultsStore* engineStore()
{
    return gx::UserDefaultsStore::getStandard();
}

} // namespace

bool SdkDefaults::isSecretKey(const std::string& key)
{
    for (const char* secret : keys::kSecretKeys) {
        if (key == secret)
            return true;
    }
    return false;
}

void SdkDefaults::setSecretStore(std::shared_ptr<SecretStore> store)
{
    SecretSlot& slot = secretSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.chosen = true;
    slot.store = std::move(store);
}

void SdkDefaults::useDeviceSecretStore()
{
    SecretSlot& slot = secretSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.chosen = false;
    slot.store.reset();
}

std::optional<SdkValue> SdkDefaults::objectForKey(const std::string& key)
{
    if (isSecretKey(key)) {
        const std::shared_ptr<SecretStore> secrets = secretStore();
        return secrets ? secrets->read(key) : std::nullopt;
    }
    gx::UserDefaultsStore* defaults = engineStore();
    switch (defaults->getKind(key)) {
    case gx::UserDefaultsStore::StoredKind::None:
        return std::nullopt;
    case gx::UserDefaultsStore::StoredKind::Bool: {
        bool value = false;
        defaults->getBool(key, &value);
        return SdkValue::boolean(value);
    }
    case gx::UserDefaultsStore::StoredKind::Integer: {
        int32_t value = 0;
        defaults->getInteger(key, &value);
        return SdkValue::integer(value);
    }
    case gx::UserDefaultsStore::StoredKind::Float:
    case gx::UserDefaultsStore::StoredKind::Double: {
        double value = 0.0;
        defaults->getDouble(key, &value);
        return SdkValue::number(value);
    }
    case gx::UserDefaultsStore::StoredKind::String: {
        std::string value;
        defaults->getString(key, &value);
        return SdkValue::text(std::move(value));
    }
    case gx::UserDefaultsStore::StoredKind::Data: {
        gx::Data data;
        defaults->getData(key, &data);
        std::string bytes(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
        std::optional<SdkValue> value = SdkValue::fromStoredForm(bytes);
        // A byte block that others stored stays a byte block.
        return value ? std::move(value) : SdkValue::bytes(std::move(bytes));
    }
    }
    return std::nullopt;
}

std::optional<std::string> SdkDefaults::stringForKey(const std::string& key)
{
    std::optional<SdkValue> value = objectForKey(key);
    if (!value || !value->isText())
        return std::nullopt;
    return value->textValue();
}

void SdkDefaults::setObject(const std::string& key, const SdkValue& value)
{
    store(key, value);
    NotificationCenter::post(kDidChangeNotification);
}

void SdkDefaults::store(const std::string& key, const SdkValue& value)
{
    if (isSecretKey(key)) {
        const std::shared_ptr<SecretStore> secrets = secretStore();
        if (!secrets || !secrets->write(key, value))
            gx::log("SdkDefaults: \"%s\" holds a secret and no secure store took it; it is not kept", key.c_str());
        // Nothing of a secret stays in the clear, also from before a secure store existed.
        engineStore()->removeKey(key);
        return;
    }
    gx::UserDefaultsStore* defaults = engineStore();
    switch (value.kind()) {
    case SdkValue::Kind::Text:
        defaults->setString(key, value.textValue());
        return;
    case SdkValue::Kind::Bool:
        defaults->setBool(key, value.boolValue());
        return;
    case SdkValue::Kind::Integer:
        if (value.integerStored() >= std::numeric_limits<int32_t>::min() &&
            value.integerStored() <= std::numeric_limits<int32_t>::max()) {
            defaults->setInteger(key, static_cast<int32_t>(value.integerStored()));
            return;
        }
        break;
    case SdkValue::Kind::Double:
        if (std::isfinite(value.doubleValue())) {
            defaults->setDouble(key, value.doubleValue());
            return;
        }
        break;
    default:
        break;
    }
    const std::string bytes = value.toStoredForm();
    defaults->setData(key, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int64_t>(bytes.size()));
}

void SdkDefaults::removeObject(const std::string& key)
{
    if (isSecretKey(key)) {
        if (const std::shared_ptr<SecretStore> secrets = secretStore())
            secrets->remove(key);
    }
    engineStore()->removeKey(key);
    NotificationCenter::post(kDidChangeNotification);
}

std::optional<SdkValue> SdkDefaults::takeLegacyPlainCopy(const std::string& key)
{
    gx::UserDefaultsStore* defaults = engineStore();
    if (!isSecretKey(key) || !defaults->hasKey(key))
        return std::nullopt;
    std::optional<SdkValue> value;
    gx::Data data;
    if (defaults->getData(key, &data)) {
        value = SdkValue::fromStoredForm(
            std::string(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize())));
    }
    defaults->removeKey(key);
    defaults->synchronize();
    return value;
}

bool SdkDefaults::synchronize()
{
    return engineStore()->synchronize();
}

} // namespace sdk
