#pragma once
// The SDK's Foundation services: the application bundle (resources, "Info.plist" keys, translations), property-list
// files and the caches folder.

#include "sdk/base/sdk_value.h"

#include <optional>
#include <string>

namespace sdk {

/** The application bundle; callable from any thread. */
class Bundle
{
public:
    Bundle() = delete;

    /** The full path of a resource file of the bundle; empty when it is not there. */
    static std::string pathForResource(const std::string& fileName);
    /** The root dictionary of a property list in the bundle; nothing when the file is missing or its root is no
     *  dictionary. */
    static std::optional<SdkValue> dictionaryForResource(const std::string& fileName);
    /** A key of the bundle's "Info.plist"; nothing when absent. */
    static std::optional<SdkValue> infoValue(const std::string& key);
    /** The key's translation in the bundle's default strings table; the key itself when it has none. */
    static std::string localizedString(const std::string& key);
};

/** The root of the property-list file at the path when it is a dictionary; nothing for anything else. */
std::optional<SdkValue> readPropertyListDictionary(const std::string& path);

/** A new random identifier in the platform's UUID text form (36 characters, upper case); empty (logged) when no
 *  random bytes could be had. Any thread. */
std::string newUUIDString();

/** The user's caches folder, without a trailing "/". */
std::string cachesDirectory();

} // namespace sdk
