#pragma once
// The updater's configuration: the version record (installed version and patch, the build's update switches),
// the channel record, the patch descriptions kept beside installed patches, and the names of its stored values.

#include <cstdint>
#include <string>
#include <vector>

namespace gx::update {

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

/** The distribution channel of this build ("res/channel.plist"). */
struct UpdaterChannelInfo
{
    std::string channel;
    std::string tag;
    int32_t version = 0;
};

/** One file of a patch description. */
struct UpdaterPatchFile
{
    std::string name;
    /** The repository file that holds it. */
    std::string repo;
    /** Lower-case MD5 hex (read without regard to case). */
    std::string md5;
    int32_t patch = 0;
    /** Position inside the repository file. */
    int32_t offset = 0;
    int64_t size = 0;
};

/** A patch description: the decoded reply kept beside an installed patch, or a file list such as "patch/0.json". */
struct UpdaterPatchInfo
{
    std::string appVersion;
    int32_t patch = 0;
    std::string patchUrl;
    bool updateClose = false;
    /** In document order. */
    std::vector<UpdaterPatchFile> files;
};

namespace UpdaterConfig {
/** Names of the stored installed version and patch number (stored under their hashedKey). */
inline constexpr const char kStoredAppVersion[] = "korvel_app1";
inline constexpr const char kStoredPatch[] = "korvel_version2";

/** Reads "res/version.plist" and the stored values afresh, storing the plist's values where none are stored yet;
 *  a missing file gives empty texts, patch 0 and both switches off. */
UpdaterVersionInfo readVersionInfo();
/** Reads "res/channel.plist" afresh; a missing file gives empty texts and version 0. */
UpdaterChannelInfo readChannelInfo();
/** Reads a patch description into out; false for text that is not a JSON object, out then untouched. */
bool parsePatchInfo(const std::string& text, UpdaterPatchInfo& out);
/** Appends the "files" entries, then the "x64_files" entries (named "x64/" + name), to out.files; false for
 *  text that is not a JSON object. */
bool parsePatchFileList(const std::string& text, UpdaterPatchInfo& out);
/** The key a stored value lives under: the MD5 hex of its name. */
std::string hashedKey(const std::string& name);
/** The version up to its last "." ("1.2.3" gives "1.2"); the whole text without one. */
std::string versionPrefix(const std::string& version);
} // namespace UpdaterConfig

using UpdaterConfig::hashedKey;
using UpdaterConfig::parsePatchFileList;
using UpdaterConfig::parsePatchInfo;
using UpdaterConfig::readChannelInfo;
using UpdaterConfig::readVersionInfo;
using UpdaterConfig::versionPrefix;

} // namespace gx::update
