#pragma once
// LaunchSettings: the launch's configurable values, read from the launch file and the environment.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

/** The four 32-bit parts of the key for enciphered gxz files, in the reader's order. */
using GxzKey = std::array<uint32_t, 4>;

/**
 * Settings the launch reads before anything else. The keys are secrets: they are never logged, and a malformed
 * value is reported by where it came from, not by what it says.
 */
class LaunchSettings
{
public:
    /** The launch file, found through the file search paths. */
    static constexpr const char kFile[] = "launch.plist";
    /** Its entry for the gxz key: 32 hexadecimal digits, the four parts in order. */
    static constexpr const char kGxzKeyEntry[] = "gxz_key";
    /** The environment variable that overrides the launch file's key. */
    static constexpr const char kGxzKeyVariable[] = "GX_GXZ_KEY";

    /** Its entry for the updater's key text: 16 printable characters. */
    static constexpr const char kUpdaterKeyEntry[] = "updater_key";
    /** The environment variable that overrides the launch file's updater key. */
    static constexpr const char kUpdaterKeyVariable[] = "GX_UPDATER_KEY";
    /** The length of an updater key text. */
    static constexpr size_t kUpdaterKeyLength = 16;

    /** The gxz key: the environment's, else the launch file's, else the built-in one. */
    static GxzKey gxzKey();
    /** The same choice between given values; null or empty values are absent, malformed ones are skipped. */
    static GxzKey resolveGxzKey(const char* environmentValue, const std::string& fileValue);
    /** Reads exactly 32 hexadecimal digits as four parts; false for anything else. */
    static bool parseGxzKey(const std::string& text, GxzKey* outKey);

    /** The key text of the version query, the reply and the patch lists: the environment's, else the launch file's,
     *  else the one given at build time (GX_UPDATER_KEY); empty, with a log line, when none is set. */
    static std::string updaterKey();
    /** The same choice between given values; null or empty values are absent, malformed ones are skipped. */
    static std::string resolveUpdaterKey(const char* environmentValue, const std::string& fileValue,
                                         const std::string& buildValue);
    /** Exactly kUpdaterKeyLength printable characters other than a space. */
    static bool isUpdaterKey(const std::string& text);

    /** Its entry for the version query's address, in place of "versionUrl" of res/version.plist. */
    static constexpr const char kVersionUrlEntry[] = "version_url";
    /** The environment variable that overrides the launch file's version URL. */
    static constexpr const char kVersionUrlVariable[] = "GX_VERSION_URL";

    /** The address the updater queries instead of the one its version files name: the environment's, else the
     *  launch file's; empty (no override) when neither is set or usable. */
    static std::string versionUrl();
    /** The same choice between given values; only http and https addresses without spaces are taken. */
    static std::string resolveVersionUrl(const char* environmentValue, const std::string& fileValue);
    /** An http:// or https:// address with a host and no space or control character. */
    static bool isVersionUrl(const std::string& text);
};
