#pragma once
// SdkSettings: the SDK's secret settings (the saved-account key texts, the account request's fixed "t" and "ck", the
// attribution app token and the "omid" text), read from the environment, the launch file or the build. Any thread.

#include <optional>
#include <string>

namespace sdk {

/**
 * Each setting is taken from its environment variable, else its entry of the launch file, else the value given at
 * build time (a CMake setting of the variable's name); a value that is not of the setting's form is skipped with a
 * log line. No value is committed and none is ever logged: a line names only where a value came from. Without a
 * usable value the operation that needs it fails locally.
 */
class SdkSettings
{
public:
    SdkSettings() = delete;

    enum class Setting
    {
        /** The key text of the saved user names: printable ASCII, 1 to 64 characters. */
        UserNameKeyText,
        /** The key text of the saved passwords: printable ASCII, 1 to 64 characters. */
        PasswordKeyText,
        /** The account request's fixed "t": 13 decimal digits. */
        AccountTime,
        /** The account request's fixed "ck": 32 lowercase hexadecimal digits. */
        AccountCheck,
        /** The install-attribution app token: 12 lowercase letters. */
        AttributionAppToken,
        /** The purchase records' "omid" text: printable ASCII, 1 to 64 characters. */
        Omid,
    };

    /** The launch file, found through the file search paths. */
    static constexpr const char kFile[] = "launch.plist";

    /** The setting's value; nothing, with one log line, when none is set or usable. */
    static std::optional<std::string> value(Setting setting);
    /** The same choice between given values; null or empty values are absent. */
    static std::optional<std::string> resolve(Setting setting, const char* environmentValue,
                                              const std::string& fileValue, const std::string& buildValue);
    /** Whether the text has the setting's form. */
    static bool isValid(Setting setting, const std::string& text);

    /** The environment variable (and build setting) of the setting, e.g. "GX_SDK_OMID". */
    static const char* variableName(Setting setting);
    /** The launch file's entry of the setting, e.g. "sdk_omid". */
    static const char* entryName(Setting setting);
};

} // namespace sdk
