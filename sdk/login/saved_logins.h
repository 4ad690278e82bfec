#pragma once
// The accounts a login leaves on the device: the saved-account list, the last login and the user-verification record.

#include "sdk/base/sdk_value.h"

#include <optional>
#include <string>
#include <vector>

namespace sdk {

/** Saved-account texts are enciphered under the key settings; without them nothing is saved. Main thread. */
class SavedLogins
{
public:
    /** What a completed login keeps; the enciphered texts are unset without key settings. */
    struct Kept
    {
        std::optional<std::string> name;
        std::optional<std::string> secret;
        std::string passport;
        std::string displayName;
        bool saved() const { return name && secret; }
    };
    /** Saves the account of a session reply (it replaces one of the same passport, or a passportless one of the
     *  same name) and keeps or removes the user-verification record. User name and password come plain. */
    static Kept keep(const SdkValue& reply, const std::string& userName, const std::string& password,
                     const std::string& userType);
    /** The last-login keys of a saved account (and the Facebook ones for a Facebook login). */
    static void keepLast(const Kept& kept, const std::string& userType);

    enum class Removed
    {
        None,
        Saved,
        /** The account was the last login; its keys are gone too. */
        LastLogin,
    };
    /** Removes the saved account by value from the stored list (read again: a completion may have rewritten it)
     *  and from the rows shown. None (logged) when neither holds it. */
    static Removed remove(const SdkValue& record, std::vector<SdkValue>& shownRows);

    /** The text enciphered or deciphered under the key setting; nothing (logged) without a key or when the cipher
     *  fails. */
    static std::optional<std::string> encrypted(const std::string& text, bool passwordKey);
    static std::optional<std::string> decrypted(const std::string& hexText, bool passwordKey);
    /** The stored text, decrypted under the key setting unless blank; blank texts pass unchanged. */
    static std::string decryptStored(const char* defaultsKey, bool passwordKey);
    /** The name a saved entry shows: an Apple entry's "name", else its account text deciphered (blank ones
     *  unchanged). */
    static std::string entryName(const SdkValue& entry);
};

} // namespace sdk
