#pragma once
// The SDK's configuration list and the project fields it carries.

#include "sdk/base/sdk_value.h"

#include <optional>
#include <string>

namespace sdk {

/** The five project fields packed in the configuration's "sgpli" entry. */
struct SdkProjectFields
{
    std::string siteCode;
    std::string gameCode;
    std::string packageName;
    std::string language;
    std::string isIPGame;
};

/** Reads the configuration "List.plist" of the bundle afresh on each call. */
class ProjectConfig
{
public:
    /** The configuration list "List.plist" of the bundle; nothing (logged) when missing or unreadable. */
    std::optional<SdkValue> readConfiguration();
    /** The project fields of "sgpli"; nothing (one log line "SDK configuration incomplete: ...") when the
     *  configuration lacks "pzx", its first element, "sgpli", or five fields in it. */
    std::optional<SdkProjectFields> projectFields();
    /** The project fields as the requests send them: each "(null)" when the configuration lacks them. */
    SdkProjectFields projectFieldTexts();
    /** The text form of an entry of the configuration's first "pzx" element ("url", "download", "you"); nothing
     *  (logged) when it is missing. */
    std::optional<std::string> projectEntry(const std::string& key);
    /** The address of an endpoint of the stored endpoint list; nothing (logged) when the key is missing or is not a
     *  text, so no request goes to "(null)". */
    std::optional<std::string> endpointURL(const std::string& key);
};

} // namespace sdk
