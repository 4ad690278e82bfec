#pragma once
// EndpointList: the SDK's endpoint list ("UrlStr" in the user defaults): lookups, and its installation from the
// downloaded file or from the configuration's built-in list.

#include "sdk/core/stored_keys.h"

#include <functional>
#include <optional>
#include <string>

namespace sdk {

class SdkValue;

/** Endpoint keys ("hn_5", "ht_32", ...) to addresses. */
class EndpointList
{
public:
    /** The user-defaults key of the list. */
    static constexpr const auto& kDefaultsKey = keys::kEndpoints;
    /** The file the download is kept in, in the caches folder, while it is read. */
    static constexpr const char kCacheFile[] = "UrlString.plist";

    EndpointList() = delete;

    /** The address of the key; nothing (logged) when the key is missing or its value is not a text. */
    static std::optional<std::string> url(const std::string& key);
    /** The stored list; nothing when none is stored. */
    static std::optional<SdkValue> stored();

    /**
     * Downloads the list from the configuration's "download" address. A list that reads as a property-list
     * dictionary replaces the stored one (on the main queue); any other file changes nothing. The file goes to a
     * fresh name in the caches folder, replaces kCacheFile there at once and is removed after reading, so no earlier
     * download stands in the way of a later one. With the fallback, a failed transfer (or a file that could not be
     * kept) installs the built-in list when none is stored.
     */
    static void download(bool withFallback);
    /**
     * The configuration request: the project fields and the bundle's short version go to the configuration's "url".
     * A reply whose "status" reads "1" runs downloadList on the main queue (the launch's download falls back to the
     * built-in list, the login controller's does not); any other reply installs the built-in list; no reply keeps the
     * list as it is. Nothing is sent without the project fields or the address.
     */
    static void requestConfiguration(std::function<void()> downloadList);
    /** The fallback: when the stored list is missing or empty, the configuration's built-in "sdk" list replaces it.
     *  Main thread. */
    static void installBuiltInWhenEmpty();
    /** Replaces the stored list with the configuration's built-in "sdk" list. Main thread. */
    static void installBuiltIn();
    /** Replaces the stored list. Main thread. */
    static void install(const SdkValue& list);
};

} // namespace sdk
