#include "gx/update/updater_config.h"

#include "gx/files/bounded_json.h"
#include "gx/files/file_utils.h"
#include "gx/base/log.h"
#include "gx/base/utils.h"
#include "gx/base/value.h"
#include "gx/services/user_default.h"
#include "gx/update/internal/json_members.h"

#include <rapidjson/document.h>

namespace gx::update::UpdaterConfig {

namespace {

constexpr const char kVersionFile[] = "res/version.plist";
constexpr const char kChannelFile[] = "res/channel.plist";

Value entry(const ValueMap& map, const char* key)
{
    const auto found = map.find(key);
    return found == map.end() ? Value() : found->second;
}

// Parses text as a JSON object; false, with a log line naming the reader, for anything else.
bool parseObject(const std::string& text, rapidjson::Document& outDocument, const char* reader)
{
    const BoundedJsonResult parse = parseBoundedJson(outDocument, text.data(), text.size());
    if (parse.tooDeep) {
        gx::log("UpdaterConfig::%s: the text nests deeper than %d levels at byte %zu; nothing read", reader,
                kBoundedJsonDepth, parse.offset);
        return false;
    }
    if (!parse.parsed || !outDocument.IsObject()) {
        gx::log("UpdaterConfig::%s: the text is not a JSON object; nothing read", reader);
        return false;
    }
    return true;
}

// Appends the file objects of the array member key; entries that are not objects name nothing and are skipped.
void appendFiles(const rapidjson::Value& document, const char* key, const std::string& namePrefix,
                 std::vector<UpdaterPatchFile>& outFiles)
{
    const auto files = document.FindMember(key);
    if (files == document.MemberEnd() || !files->value.IsArray())
        return;
    for (const auto& file : files->value.GetArray()) {
        if (!file.IsObject())
            continue;
        UpdaterPatchFile entry;
        entry.name = namePrefix + detail::stringMember(file, "name");
        entry.md5 = detail::lowerCaseDigest(detail::stringMember(file, "md5"));
        entry.patch = detail::intMember(file, "patch");
        entry.size = detail::int64Member(file, "size");
        entry.repo = detail::stringMember(file, "repo");
        entry.offset = detail::intMember(file, "offset");
        outFiles.push_back(std::move(entry));
    }
}

} // namespace

UpdaterVersionInfo readVersionInfo()
{
    const ValueMap plist = FileUtils::getInstance()->getValueMapFromFile(kVersionFile);
    UserDefault* stored = UserDefault::getInstance();
    UpdaterVersionInfo info;

    // Stored values win once written: the updater replaces them when it installs a patch.
    const std::string appVersionKey = hashedKey(kStoredAppVersion);
    info.appVersion = stored->getStringForKey(appVersionKey.c_str());
    if (info.appVersion.empty()) {
        stored->setStringForKey(appVersionKey.c_str(), entry(plist, "app_version").asString());
        info.appVersion = stored->getStringForKey(appVersionKey.c_str());
    }

    const std::string patchKey = hashedKey(kStoredPatch);
    info.patch = stored->getIntegerForKey(patchKey.c_str());
    if (info.patch == 0) {
        stored->setIntegerForKey(patchKey.c_str(), entry(plist, "patch").asInt());
        info.patch = stored->getIntegerForKey(patchKey.c_str());
    }

    info.versionUrl = entry(plist, "versionUrl").asString();
    info.reportUrl = entry(plist, "reportUrl").asString();
    info.forShenhe = entry(plist, "forShenhe").asBool();
    info.forOBB = entry(plist, "forOBB").asBool();
    return info;
}

UpdaterChannelInfo readChannelInfo()
{
    const ValueMap plist = FileUtils::getInstance()->getValueMapFromFile(kChannelFile);
    UpdaterChannelInfo info;
    info.channel = entry(plist, "channel").asString();
    info.tag = entry(plist, "tag").asString();
    info.version = entry(plist, "version").asInt();
    return info;
}

bool parsePatchInfo(const std::string& text, UpdaterPatchInfo& out)
{
    rapidjson::Document document;
    if (!parseObject(text, document, "parsePatchInfo"))
        return false;
    out.patch = detail::intMember(document, "patch");
    out.patchUrl = detail::stringMember(document, "patch_url");
    out.appVersion = detail::stringMember(document, "app_version");
    out.updateClose = detail::isTrueMember(document, "update_close");
    out.files.clear();
    appendFiles(document, "files", std::string(), out.files);
    return true;
}

bool parsePatchFileList(const std::string& text, UpdaterPatchInfo& out)
{
    rapidjson::Document document;
    if (!parseObject(text, document, "parsePatchFileList"))
        return false;
    // Entries of the 64-bit builds follow the shared ones, under their own folder.
    appendFiles(document, "files", std::string(), out.files);
    appendFiles(document, "x64_files", "x64/", out.files);
    return true;
}

std::string hashedKey(const std::string& name)
{
    return utils::getMD5Hex(name.data(), name.size());
}

std::string versionPrefix(const std::string& version)
{
    const size_t lastDot = version.rfind('.');
    return lastDot == std::string::npos ? version : version.substr(0, lastDot);
}

} // namespace gx::update::UpdaterConfig
