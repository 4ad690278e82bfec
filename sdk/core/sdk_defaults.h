#pragma once
// SdkDefaults: the SDK's user defaults over the engine's store, with dictionaries and lists, and the secure store
// that its secret keys go to instead.

#include "sdk/base/secret_store.h"
#include "sdk/base/sdk_value.h"

#include <memory>
#include <optional>
#include <string>

namespace sdk {

/**
 * The SDK's user defaults. Texts, booleans, 32-bit integers and finite doubles are stored as the engine's store keeps
 * them (so values that others write, such as "State", read back as they were); every other value is stored as a byte
 * block in the SDK value's stored form. The secret keys (saved accounts and passwords, tokens, the session record,
 * the purchase log) go to the secret store instead (the device's secure store unless another is set), never to the
 * user-defaults file; with no secret store they are not kept at all. Any thread: the engine's store serialises.
 */
class SdkDefaults
{
public:
    SdkDefaults() = delete;

    /** Posted (no information) on the writing thread after every store or removal. */
    static constexpr const char kDidChangeNotification[] = "NSUserDefaultsDidChangeNotification";

    /** The value under the key; nothing when absent. */
    static std::optional<SdkValue> objectForKey(const std::string& key);
    /** The value's text when it is a text; nothing otherwise. */
    static std::optional<std::string> stringForKey(const std::string& key);
    /** Stores the value under the key (a null value is stored as a null). */
    static void setObject(const std::string& key, const SdkValue& value);
    static void removeObject(const std::string& key);
    /** Writes the user defaults out now. */
    static bool synchronize();

    /** Takes a secret key's copy left in the clear by earlier storage out of the user-defaults file; nothing when
     *  there is none. */
    static std::optional<SdkValue> takeLegacyPlainCopy(const std::string& key);

    /** True for the keys that hold secrets. */
    static bool isSecretKey(const std::string& key);
    /** Where secret keys go from now on; null leaves them unkept. */
    static void setSecretStore(std::shared_ptr<SecretStore> store);
    /** Secret keys go to the device's secure store (SecureItemStore::shared()), as they do until a store is set. */
    static void useDeviceSecretStore();

private:
    static void store(const std::string& key, const SdkValue& value);
};

} // namespace sdk
