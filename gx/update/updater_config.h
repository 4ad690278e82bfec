#pragma once
// The updater's version record (the installed version and patch, the build's update switches) and the helpers
// that name its stored values.

#include <cstdint>
#include <string>

namespace gx::extension {

/** What this installation runs: the stored version and patch, and "res/version.plist"'s switches. */
struct UpdaterVersionInfo
{
    /** Installed application version: the stored "korvel_app1", filled from "app_version". */
    std::string appVersion;
    /** Installed patch number: the stored "korvel_version2", filled from "patch". */
    int32_t patch = 0;
    /** Base URL of the version query ("versionUrl"). */
    std::string versionUrl;
    /** Address of crash and exception reports ("reportUrl"). */
    std::string reportUrl;
    /** The build submitted for store review ("forShenhe"). */
    bool forShenhe = false;
    /** The build fetches an expansion package ("forOBB"). */
    bool forOBB = false;
};

namespace UpdaterConfig {
/** Names of the stored installed version and patch number (stored under their hashedKey). */
inline constexpr const char kStoredAppVersion[] = "korvel_app1";
inline constexpr const char kStoredPatch[] = "korvel_version2";

/** Reads "res/version.plist" and the stored values afresh, storing the plist's values where none are stored yet;
 *  a missing file gives empty texts, patch 0 and both switches off. */
UpdaterVersionInfo readVersionInfo();
/** The key a stored value lives under: the MD5 hex of its name. */
std::string hashedKey(const std::string& name);
/** The version up to its last "." ("1.2.3" gives "1.2"); the whole text without one. */
std::string versionPrefix(const std::string& version);
} // namespace UpdaterConfig

using UpdaterConfig::hashedKey;
using UpdaterConfig::readVersionInfo;
using UpdaterConfig::versionPrefix;

} // namespace gx::extension
