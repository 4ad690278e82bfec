#pragma once
// SecureItemStore: the device's secure item store (the keychain's place): one enciphered item per key text, each
// holding one SDK value. Any thread.

#include "sdk/base/secret_store.h"

#include <memory>
#include <optional>
#include <string>

namespace sdk {

/** The attributes an item is kept with. */
struct SecureItemAttributes
{
    std::string service;
    std::string account;
    std::string accessible;
};

/**
 * Items addressed by key text, one value per item. A missing or unreadable item reads as null (an unreadable one
 * with a log line that carries none of its bytes). A write replaces the item in one step, so a failed write keeps
 * the old value and a reader never sees the slot empty.
 */
class SecureItemStore : public SecretStore
{
public:
    /** The accessibility every item gets: readable after the device's first unlock. */
    static constexpr const char kAccessibleAfterFirstUnlock[] = "AfterFirstUnlock";

    /** The store in the folder. */
    explicit SecureItemStore(std::string directory);
    ~SecureItemStore() override;
    SecureItemStore(const SecureItemStore&) = delete;
    SecureItemStore& operator=(const SecureItemStore&) = delete;

    /** The device's store, in defaultDirectory(). */
    static std::shared_ptr<SecureItemStore> shared();
    /** $GX_SECURE_STORE_PATH, else "gx/secure-items/" in the per-user data folder; ends with "/". */
    static std::string defaultDirectory();

    const std::string& directory() const;

    /** The item's value; nothing when missing or unreadable. */
    std::optional<SdkValue> read(const std::string& key) override;
    /** Replaces the item with one holding the value, the key text as service and account; false (logged) when it
     *  could not be written. */
    bool write(const std::string& key, const SdkValue& value) override;
    /** Removes the item; nothing happens when there is none. */
    void remove(const std::string& key) override;
    /** The attributes of the item; nothing when it is missing or unreadable. */
    std::optional<SecureItemAttributes> attributes(const std::string& key);
    /** The file that holds the item of the key text. */
    std::string itemPath(const std::string& key) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace sdk
