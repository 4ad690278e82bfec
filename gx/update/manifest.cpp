#include "gx/update/manifest.h"

#include "gx/files/bounded_json.h"
#include "gx/files/file_utils.h"
#include "gx/files/updater_codecs.h"
#include "gx/base/data.h"
#include "gx/base/log.h"
#include "gx/update/internal/entry_path.h"
#include "gx/update/internal/json_members.h"
#include "gx/update/internal/manifest_document.h"

#include <rapidjson/document.h>

#include <algorithm>

namespace gx::update {

namespace {

// Reads an asset of the plain format; the path defaults to the key.
Manifest::Asset plainAsset(const std::string& key, const rapidjson::Value& value)
{
    Manifest::Asset asset;
    asset.path = key;
    asset.downloadState = Manifest::DownloadState::SKIPPED;
    if (!value.IsObject())
        return asset;
    asset.md5 = detail::lowerCaseDigest(detail::stringMember(value, "md5"));
    asset.path = detail::stringMember(value, "path", key);
    asset.compressed = detail::isTrueMember(value, "compressed");
    asset.size = detail::int64Member(value, "size");
    asset.downloadState = static_cast<Manifest::DownloadState>(
        detail::intMember(value, "downloadState", static_cast<int32_t>(Manifest::DownloadState::SKIPPED)));
    return asset;
}

} // namespace

Manifest::Manifest(const std::string& manifestUrl, const std::string& key)
    : m_key(key)
{
    if (!manifestUrl.empty())
        Manifest::parseFile(manifestUrl);
}

Manifest::~Manifest() = default;

FileUtils* Manifest::fileUtils()
{
    return FileUtils::getInstance();
}

bool Manifest::isUpdateClose() const
{
    return false;
}

std::string Manifest::getPatch() const
{
    return "manifest";
}

void Manifest::parseFile(const std::string& manifestUrl)
{
    if (!loadFile(manifestUrl))
        return;
    setManifestRoot(manifestUrl);
    loadManifest(*m_document);
}

bool Manifest::loadFile(const std::string& path)
{
    clear();
    m_document.reset();

    Data data;
    if (fileUtils()->isFileExist(path))
        data = fileUtils()->getDataFromFile(path);
    if (data.isNull()) {
        gx::log("Manifest: \"%s\" is missing or empty; nothing loaded", path.c_str());
        return false;
    }
    // Enciphered files decode in place; a plain one fails to decode and keeps its bytes, so both load alike.
    decodeTextWithKey(data, m_key, true);

    auto document = std::make_unique<detail::ManifestDocument>();
    const BoundedJsonResult parse = parseBoundedJson(
        document->json, reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
    if (!parse.parsed) {
        gx::log("Manifest: \"%s\" is not valid JSON at byte %zu (%s); nothing loaded", path.c_str(), parse.offset,
                parse.reason());
        return false;
    }
    if (!document->json.IsObject()) {
        gx::log("Manifest: \"%s\" is not a JSON object; nothing loaded", path.c_str());
        return false;
    }
    m_document = std::move(document);
    return true;
}

void Manifest::clear()
{
    if (m_versionLoaded || m_loaded) {
        m_groups.clear();
        m_groupVersions.clear();
        m_remoteManifestUrl.clear();
        m_remoteVersionUrl.clear();
        m_version.clear();
        m_engineVersion.clear();
        m_versionLoaded = false;
    }
    if (m_loaded) {
        m_assets.clear();
        m_searchPaths.clear();
        m_loaded = false;
    }
}

void Manifest::setManifestRoot(const std::string& path)
{
    const size_t separator = path.find_last_of("/\\");
    if (separator != std::string::npos)
        m_manifestRoot = path.substr(0, separator + 1);
}

void Manifest::setPackageUrl(const std::string& url)
{
    m_packageUrl = url;
    if (!m_packageUrl.empty() && m_packageUrl.back() != '/')
        m_packageUrl += '/';
}

void Manifest::loadVersion(const detail::ManifestDocument& document)
{
    const rapidjson::Value& json = document.json;
    if (!json.IsObject())
        return;
    m_remoteManifestUrl = detail::stringMember(json, "remoteManifestUrl");
    m_remoteVersionUrl = detail::stringMember(json, "remoteVersionUrl");
    m_version = detail::stringMember(json, "version");

    const auto groups = json.FindMember("groupVersions");
    if (groups != json.MemberEnd() && groups->value.IsObject()) {
        for (const auto& group : groups->value.GetObject()) {
            const std::string name(group.name.GetString(), group.name.GetStringLength());
            m_groups.push_back(name);
            const std::string version = group.value.IsString()
                                            ? std::string(group.value.GetString(), group.value.GetStringLength())
                                            : std::string("0");
            m_groupVersions.emplace(name, version);
        }
    }
    m_engineVersion = detail::stringMember(json, "engineVersion");
    m_versionLoaded = true;
}

void Manifest::loadManifest(const detail::ManifestDocument& document)
{
    const rapidjson::Value& json = document.json;
    if (!json.IsObject())
        return;
    loadVersion(document);

    if (detail::hasStringMember(json, "packageUrl"))
        setPackageUrl(detail::stringMember(json, "packageUrl"));

    const auto assets = json.FindMember("assets");
    if (assets != json.MemberEnd() && assets->value.IsObject()) {
        size_t index = 0;
        for (const auto& member : assets->value.GetObject()) {
            const std::string key(member.name.GetString(), member.name.GetStringLength());
            Asset asset = plainAsset(key, member.value);
            // Paths become files below the root; one that could leave it, or a size that can never match,
            // makes the whole description untrustworthy.
            if (!detail::isEntryPath(asset.path) || asset.size < 0) {
                gx::log("Manifest: asset %zu has a path outside the manifest's folder or a negative size; the "
                        "manifest is dropped",
                        index);
                m_loaded = true;
                clear();
                return;
            }
            m_assets.emplace(key, std::move(asset));
            ++index;
        }
    }

    const auto searchPaths = json.FindMember("searchPaths");
    if (searchPaths != json.MemberEnd() && searchPaths->value.IsArray()) {
        for (const auto& path : searchPaths->value.GetArray()) {
            if (path.IsString())
                m_searchPaths.emplace_back(path.GetString(), path.GetStringLength());
        }
    }
    m_loaded = true;
}

void Manifest::collectDownloadUnits(DownloadUnits& units)
{
    for (const auto& [key, asset] : m_assets) {
        if (asset.downloadState == DownloadState::DONE || asset.downloadState == DownloadState::SKIPPED)
            continue;
        DownloadUnit unit{m_packageUrl + asset.path, m_manifestRoot + asset.path, key, static_cast<float>(asset.size)};
        units.emplace(key, std::move(unit));
    }
}

void Manifest::prependSearchPaths()
{
    std::vector<std::string> paths = fileUtils()->getSearchPaths();
    bool changed = false;
    if (std::find(paths.begin(), paths.end(), m_manifestRoot) == paths.end()) {
        paths.insert(paths.begin(), m_manifestRoot);
        changed = true;
    }
    for (auto path = m_searchPaths.rbegin(); path != m_searchPaths.rend(); ++path) {
        std::string folder = m_manifestRoot + *path;
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        paths.insert(paths.begin(), folder);
        changed = true;
    }
    if (changed)
        fileUtils()->setSearchPaths(paths);
}

std::vector<std::string> Manifest::getSearchPaths() const
{
    std::vector<std::string> paths{m_manifestRoot};
    for (auto path = m_searchPaths.rbegin(); path != m_searchPaths.rend(); ++path) {
        std::string folder = m_manifestRoot + *path;
        if (folder.back() != '/')
            folder += '/';
        paths.push_back(std::move(folder));
    }
    return paths;
}

const Manifest::Asset* Manifest::findAsset(const std::string& key) const
{
    const auto found = m_assets.find(key);
    return found == m_assets.end() ? nullptr : &found->second;
}

void Manifest::setAssetDownloadState(const std::string& key, DownloadState state)
{
    const auto found = m_assets.find(key);
    if (found == m_assets.end())
        return;
    found->second.downloadState = state;

    if (!m_document || !m_document->json.IsObject())
        return;
    rapidjson::Document& json = m_document->json;
    const auto assets = json.FindMember("assets");
    if (assets == json.MemberEnd() || !assets->value.IsObject())
        return;
    const auto entry = assets->value.FindMember(rapidjson::StringRef(key.data(), key.size()));
    if (entry == assets->value.MemberEnd() || !entry->value.IsObject())
        return;
    const auto stored = entry->value.FindMember("downloadState");
    if (stored != entry->value.MemberEnd())
        stored->value.SetInt(static_cast<int32_t>(state));
    else
        entry->value.AddMember("downloadState", static_cast<int32_t>(state), json.GetAllocator());
}

Manifest::DownloadState Manifest::getAssetDownloadState(const std::string& key) const
{
    const Asset* asset = findAsset(key);
    return asset ? asset->downloadState : DownloadState::SKIPPED;
}

} // namespace gx::update
