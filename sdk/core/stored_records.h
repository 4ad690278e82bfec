#pragma once
// Typed readers and writers of the records the SDK keeps in the user defaults: the user-verification record and the
// saved-account list. (The endpoint list has its own, EndpointList; the project fields come from ProjectConfig.)

#include "sdk/base/sdk_value.h"

#include <optional>
#include <string>
#include <vector>

namespace sdk {

/** The user-verification record: the signed-in passport and session ("passport", "sitecode", "t", "ck"), then the
 *  role the game reported ("serverCode", "roleid", "glevel"). */
class UserRecord
{
public:
    /** The stored record as it is now; empty when none is stored. */
    static UserRecord load();
    /** Replaces the stored record. */
    static void store(const SdkValue& record);
    /** Removes the stored record. */
    static void remove();

    /** An entry; null when the record or the entry is missing. */
    const SdkValue* find(const char* key) const;
    /** An entry in its text form; "(null)" when the record or the entry is missing. */
    std::string text(const char* key) const;

private:
    std::optional<SdkValue> m_record;
};

/** The saved-account list of the login screens: one dictionary per account. */
class SavedAccounts
{
public:
    SavedAccounts() = delete;
    /** The stored list; empty when none is stored or it is not a list. */
    static std::vector<SdkValue> load();
    /** Replaces the stored list. */
    static void store(const std::vector<SdkValue>& list);
};

} // namespace sdk
