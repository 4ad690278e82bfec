#include "gx/update/assets_manager_ex.h"

#include "gx/files/file_utils.h"
#include "gx/files/updater_codecs.h"
#include "gx/runtime/base/log.h"
#include "gx/runtime/base/scheduler.h"
#include "gx/runtime/base/value.h"
#include "gx/runtime/director.h"
#include "gx/runtime/user_default.h"
#include "gx/update/difflist.h"
#include "gx/update/updater_config.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

namespace gx::extension {

namespace {

AssetsManagerEx* s_instance = nullptr;

// A patch folder holds an installed patch exactly when this marker (the version reply of its run) is there.
constexpr const char kInstalledMarker[] = "_rvd";
constexpr const char kTempSuffix[] = "_temp";

} // namespace

AssetsManagerEx* AssetsManagerEx::create(const std::function<void()>& completion, const std::string& storagePath,
                                         const std::string& key)
{
    auto* updater = new (std::nothrow) AssetsManagerEx(storagePath, key);
    if (!updater)
        return nullptr;
    updater->m_completion = completion;
    updater->autorelease();
    s_instance = updater;
    return updater;
}

AssetsManagerEx* AssetsManagerEx::getInstance()
{
    return s_instance;
}

AssetsManagerEx::AssetsManagerEx(const std::string& storagePath, const std::string& key) : m_key(key)
{
    setStoragePath(storagePath);

    FileUtils* files = FileUtils::getInstance();
    const ValueMap plist = files->getValueMapFromFile("res/version.plist");
    const auto bundleEntry = [&plist](const char* key) {
        const auto found = plist.find(key);
        return found == plist.end() ? std::string() : found->second.asString();
    };
    const std::string bundleAppVersion = bundleEntry("app_version");
    const std::string bundlePatch = bundleEntry("patch");
    m_patchMinVersion = std::atoi(bundlePatch.c_str());

    // Read again only after the reset below rewrites the store: otherwise a new read gives the same record.
    UpdaterVersionInfo info = readVersionInfo();
    // A newer build replaced the application: its bundle already holds what the old patches brought.
    if (versionPrefix(info.appVersion) != versionPrefix(bundleAppVersion)) {
        files->removeDirectory(m_storagePath);
        files->removeDirectory(m_tempStoragePath);
        UserDefault* stored = UserDefault::getInstance();
        stored->setStringForKey(hashedKey(UpdaterConfig::kStoredAppVersion).c_str(), bundleAppVersion);
        stored->setStringForKey(hashedKey(UpdaterConfig::kStoredPatch).c_str(), bundlePatch);
        stored->flush();
        info = readVersionInfo();
    }

    addPatchSearchPaths(info.patch);

    m_versionUrl = info.versionUrl;
    m_appVersion = info.appVersion;
    m_patchVersion = info.patch;
    m_forShenhe = info.forShenhe;
    m_forOBB = info.forOBB;

    m_remoteManifest = new (std::nothrow) Difflist(m_key);
}

AssetsManagerEx::~AssetsManagerEx()
{
    if (m_remoteManifest)
        m_remoteManifest->release();
    s_instance = nullptr;
}

void AssetsManagerEx::setStoragePath(const std::string& storagePath)
{
    m_storagePath = storagePath;
    if (!m_storagePath.empty() && m_storagePath.back() != '/')
        m_storagePath += '/';
    FileUtils* files = FileUtils::getInstance();
    files->createDirectory(m_storagePath);
    m_tempStoragePath = m_storagePath + kTempSuffix + "/";
    files->createDirectory(m_tempStoragePath);
}

void AssetsManagerEx::update()
{
    gx::log("AssetsManagerEx::update: no version service on this build; the update scripts decide what follows");
}

void AssetsManagerEx::onLuaSuccess()
{
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    if (!scheduler)
        return;
    // Kept alive until the queued step has run or been dropped: the completion gives up the launch's reference.
    retain();
    std::shared_ptr<AssetsManagerEx> keepAlive(this, [](AssetsManagerEx* updater) { updater->release(); });
    scheduler->performFunctionInGxThread([keepAlive] {
        if (keepAlive->m_completion)
            keepAlive->m_completion();
        keepAlive->m_state = State::COMPLETE;
    });
}

void AssetsManagerEx::setLocalSearchPath(bool /*applyAll*/)
{
    // Registering the patch lists' files (applyAll) needs the patch-list reader, which this build does not have;
    // the folders themselves are found by their markers.
    addPatchSearchPaths(readVersionInfo().patch);
}

void AssetsManagerEx::addPatchSearchPaths(int32_t current)
{
    const int32_t minimum = std::max(m_patchMinVersion, 0);
    // The stored number may be corrupt; walking billions of folder names would hang the launch.
    if (current > kMaxPatchFolderIndex) {
        gx::log("AssetsManagerEx::setLocalSearchPath: patch %d is out of range; patches above %d are ignored",
                current, kMaxPatchFolderIndex);
        current = kMaxPatchFolderIndex;
    }
    if (current < minimum)
        return;

    FileUtils* files = FileUtils::getInstance();
    const std::unordered_map<int32_t, std::string> names = patchFolderNames(current);
    std::vector<std::string> searchPaths;
    for (int32_t patch = minimum; patch <= current; ++patch) {
        const auto name = names.find(patch);
        if (name == names.end())
            continue;
        const std::string folder = m_storagePath + name->second + "/";
        if (files->isFileExist(folder + kInstalledMarker))
            searchPaths.push_back(folder);
    }
    if (searchPaths.empty())
        return;

    const std::vector<std::string> existingPaths = files->getSearchPaths();
    searchPaths.insert(searchPaths.end(), existingPaths.begin(), existingPaths.end());
    files->setSearchPaths(searchPaths);
}

} // namespace gx::extension
