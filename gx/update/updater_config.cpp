#include "gx/update/updater_config.h"

#include "gx/files/file_utils.h"
#include "gx/runtime/base/utils.h"
#include "gx/runtime/base/value.h"
#include "gx/runtime/user_default.h"

namespace gx::extension::UpdaterConfig {

namespace {

constexpr const char kVersionFile[] = "res/version.plist";

Value entry(const ValueMap& map, const char* key)
{
    const auto found = map.find(key);
    return found == map.end() ? Value() : found->second;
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

std::string hashedKey(const std::string& name)
{
    return utils::getMD5Hex(name.data(), name.size());
}

std::string versionPrefix(const std::string& version)
{
    const size_t lastDot = version.rfind('.');
    return lastDot == std::string::npos ? version : version.substr(0, lastDot);
}

} // namespace gx::extension::UpdaterConfig
