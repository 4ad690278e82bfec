/*
 * Reads a patch reply into asset records and works out which of its files still have to be
 * fetched. parseFile loads the JSON document, sets the root folder, then fills the version fields
 * and after them the asset map. collectDownloadUnits later joins those records with the package
 * address and the root into source and target paths, compares what is on disk by size and MD5, and
 * adds units for files that are missing or differ. One bad entry rejects the whole list.
 */
#include "gx/update/difflist.h"

#include "gx/files/file_utils.h"
#include "gx/files/path_check.h"
#include "gx/files/updater_codecs.h"
#include "gx/base/data.h"
#include "gx/base/log.h"
#include "gx/base/utils.h"
#include "gx/update/internal/entry_path.h"
#include "gx/update/internal/json_members.h"
#include "gx/update/internal/manifest_document.h"

#include <rapidjson/document.h>

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace gx::update {

namespace {

// The folder text of a patch number: "5", or "t5" for -5.
std::string folderText(int32_t patch)
{
    // Zero gives "0", the text collectDownloadUnits looks for when it picks the review folder.
    if (patch >= 0)
        return std::to_string(patch);
    // Widened before negating because the lowest int32_t has no positive counterpart: -2147483648
    // gives "t2147483648".
    return "t" + std::to_string(-static_cast<int64_t>(patch));
}

} // namespace

Difflist::Difflist(const std::string& key) : Manifest(std::string(), key) {}

Difflist::~Difflist() = default;

bool Difflist::isUpdateClose() const
{
    return m_updateClosed;
}

std::string Difflist::getPatch() const
{
    return m_patch;
}

// loadVersion has to run before loadManifest, which frees m_document on its way out; the
// references both work with point into that document.
void Difflist::parseFile(const std::string& manifestUrl)
{
    if (!loadFile(manifestUrl))
        return;
    setManifestRoot(manifestUrl);
    loadVersion(*m_document);
    loadManifest(*m_document);
}

void Difflist::loadVersion(const detail::ManifestDocument& document)
{
    const rapidjson::Value& json = document.json;
    if (!json.IsObject())
        return;
    setPackageUrl(detail::stringMember(json, "patch_url"));
    // Without this member the current value stays. A non-empty value adds a folder level to the
    // addresses of patch 0.
    if (detail::hasStringMember(json, "shenhe_version"))
        m_reviewVersion = detail::stringMember(json, "shenhe_version");
    m_version = detail::stringMember(json, "app_version");
    m_patch = std::to_string(detail::intMember(json, "patch"));
    m_updateClosed = detail::isTrueMember(json, "update_close");
    m_versionLoaded = true;
}

void Difflist::loadManifest(const detail::ManifestDocument& document)
{
    const rapidjson::Value& json = document.json;
    const auto files = json.IsObject() ? json.FindMember("files") : json.MemberEnd();
    // A missing "files" member, or one that is not an array, adds no assets, yet the list still
    // counts as loaded.
    if (json.IsObject() && files != json.MemberEnd() && files->value.IsArray()) {
        size_t index = 0;
        for (const auto& file : files->value.GetArray()) {
            Asset asset;
            const bool isObject = file.IsObject();
            if (isObject) {
                asset.name = detail::stringMember(file, "name");
                asset.md5 = detail::lowerCaseDigest(detail::stringMember(file, "md5"));
                asset.size = detail::int64Member(file, "size");
                asset.folder = folderText(detail::intMember(file, "patch"));
                if (detail::hasStringMember(file, "repo")) {
                    asset.path = detail::stringMember(file, "repo");
                    asset.offset = detail::intMember(file, "offset");
                } else {
                    asset.path = asset.name;
                }
            }
            // Names and repositories become files below the list's folder: one that could leave it, or a size
            // that can never match, makes the whole reply untrustworthy.
            const bool pathsInside =
                detail::isEntryPath(asset.name) && (asset.path.empty() || detail::isEntryPath(asset.path));
            if (!isObject || !pathsInside || asset.size < 0) {
                gx::log("Difflist: file %zu of the reply is %s; the reply is dropped", index,
                        !isObject ? "not an object"
                                  : (!pathsInside ? "named outside the patch folder" : "of negative size"));
                m_loaded = true;
                clear();
                m_document.reset();
                return;
            }
            asset.downloadState = DownloadState::NOT_STARTED;
            // Copied first because the asset is moved in the next call. When a name occurs twice,
            // emplace keeps the first record.
            const std::string key = asset.name;
            m_assets.emplace(key, std::move(asset));
            ++index;
        }
    }
    m_loaded = true;
    // Only the asset records are kept: a reply can list tens of thousands of files.
    m_document.reset();
}

// Adds to units without clearing it, and writes the asset states without a lock, so no other
// thread may touch them while it runs.
void Difflist::collectDownloadUnits(DownloadUnits& units)
{
    std::unordered_set<std::string> sourceUrls;
    FolderChecks insideFolders;
    for (auto& [key, asset] : m_assets) {
        // An empty "repo" text passes loadManifest and leaves path empty; the file then goes by
        // its name.
        const std::string& relative = asset.path.empty() ? asset.name : asset.path;
        std::string folder = patchNumberName(asset.folder);
        if (folder.empty())
            folder = asset.folder;
        // With review version "1.2", file "a.png" of patch 0 comes from "0/1.2/a.png" below the
        // package address; without one it takes the same form as other patches, such as "5/a.png".
        std::string sourceUrl = asset.folder == "0" && !m_reviewVersion.empty()
                                    ? m_packageUrl + "0/" + m_reviewVersion + "/" + relative
                                    : m_packageUrl + folder + "/" + relative;
        std::string storagePath = m_manifestRoot + relative;

        // Assets that share a repository and patch give the same address. The first one met stands
        // for them all, whether it is fetched or already in place.
        if (!sourceUrls.insert(sourceUrl).second) {
            asset.downloadState = DownloadState::SKIPPED;
            continue;
        }
        if (matchesLocalFile(storagePath, asset, insideFolders)) {
            asset.downloadState = DownloadState::DONE;
            continue;
        }
        units.emplace(asset.name, DownloadUnit{std::move(sourceUrl), std::move(storagePath), asset.name,
                                               static_cast<float>(asset.size)});
        asset.downloadState = DownloadState::NOT_STARTED;
    }
}

// Runs the cheap tests first, so a file is read and hashed only when it could still match. A false
// result means the file is downloaded again.
bool Difflist::matchesLocalFile(const std::string& storagePath, const Asset& asset,
                                FolderChecks& insideFolders) const
{
    if (!fileUtils()->isFileExist(storagePath))
        return false;
    // Reading restores a scrambled header, which can only shorten the bytes: a shorter stored file never matches.
    if (fileUtils()->getFileSize(storagePath) < asset.size)
        return false;
    // The name stays inside the folder by its letters, but a link placed inside could still lead the read
    // elsewhere: the file's folder must resolve under the root (checked once per folder) and the file be no link.
    const std::string folder = storagePath.substr(0, storagePath.rfind('/') + 1);
    // For root "/s/" and file "/s/res/a.png" the key is "/s/res/"; its other files reuse the
    // stored answer. The inserted false is only a placeholder until isPathUnder has run.
    auto [inside, fresh] = insideFolders.try_emplace(folder, false);
    if (fresh)
        inside->second = isPathUnder(m_manifestRoot, folder);
    struct stat info;
    // lstat looks at the last path component itself, where stat would follow a link and hide it.
    if (!inside->second || ::lstat(storagePath.c_str(), &info) != 0 || S_ISLNK(info.st_mode))
        return false;
    const Data data = fileUtils()->getDataFromFileRaw(storagePath);
    // The earlier test was only a lower bound: with a listed size of 1000, a stored file of 1016
    // bytes gets this far but must read as exactly 1000.
    if (data.getSize() != asset.size)
        return false;
    // The comparison is case-sensitive, which is why loadManifest puts the listed digest in lower
    // case.
    return utils::getMD5Hex(data.getBytes(), static_cast<size_t>(data.getSize())) == asset.md5;
}

void Difflist::prependSearchPaths() {}

// An unknown key is ignored; find is used so that no empty record is added for it.
void Difflist::setAssetDownloadState(const std::string& key, DownloadState state)
{
    const auto found = m_assets.find(key);
    if (found != m_assets.end())
        found->second.downloadState = state;
}

} // namespace gx::update
