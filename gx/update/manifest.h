#pragma once
// gx::update::Manifest: a described set of downloadable files read from plain or enciphered JSON, the units
// still to fetch and the folders it puts in front of the search paths.

#include "gx/base/ref.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace gx {
class FileUtils;
}

namespace gx::update {

namespace detail {
struct ManifestDocument;
}

/** One file to fetch. */
struct DownloadUnit
{
    std::string sourceUrl;
    /** Where the file goes. */
    std::string storagePath;
    /** The asset's key (the asset name in a patch list). */
    std::string unitId;
    /** Expected size in bytes. */
    float size = 0.0f;
};

/** Units keyed by unitId. */
using DownloadUnits = std::unordered_map<std::string, DownloadUnit>;

/**
 * A manifest: version texts, the base URL of its downloads, an asset table with a download state per asset and
 * relative search paths. Reads its JSON plain or enciphered under the key text (a setting, never logged). The
 * plain format is the base class's; the updater uses the patch list (Difflist).
 */
class Manifest : public Ref
{
public:
    /** Per-asset state; the numbers are what is stored and compared. */
    enum class DownloadState : int32_t
    {
        NOT_STARTED = 0,
        DOWNLOADING = 1,
        DONE = 2,
        /** Nothing to do; also the answer for an unknown key. */
        SKIPPED = 3,
    };

    /** One file of the manifest. */
    struct Asset
    {
        /** Expected MD5, lower-case hex (read without regard to case). */
        std::string md5;
        /** Path relative to the package URL and to the manifest root. */
        std::string path;
        /** The patch list's key; empty in the plain format. */
        std::string name;
        /** Patch folder text: the patch number, or "t" and its absolute value when negative. */
        std::string folder;
        /** A zip archive to unpack after download. */
        bool compressed = false;
        int64_t size = 0;
        /** Position inside a repository file; -1 when the file stands whole. */
        int32_t offset = -1;
        DownloadState downloadState = DownloadState::NOT_STARTED;
        /** MD5 and size of the checked content, written by the file check. */
        std::string contentMd5;
        int64_t contentSize = 0;
    };

    /** Asset table keyed by asset key. */
    using AssetMap = std::unordered_map<std::string, Asset>;

    /** An empty manifest that parses manifestUrl when it is not empty; key deciphers enciphered files. */
    explicit Manifest(const std::string& manifestUrl = std::string(), const std::string& key = std::string());
    ~Manifest() override;

    /** Whether the list says no update is to run; false for the plain format. */
    virtual bool isUpdateClose() const;
    /** The patch text; "manifest" for the plain format. */
    virtual std::string getPatch() const;
    /** Clears, loads the file (plain or enciphered) and reads it; a bad file leaves the manifest cleared. */
    virtual void parseFile(const std::string& manifestUrl);
    /** Adds a unit for every asset still to fetch (states other than DONE and SKIPPED); present ids are kept. */
    virtual void collectDownloadUnits(DownloadUnits& units);
    /** Puts the manifest's folders (root + each search path, then the root) in front of the search paths. */
    virtual void prependSearchPaths();
    /** Reads the version members of the document. */
    virtual void loadVersion(const detail::ManifestDocument& document);
    /** Reads the version members, then the package URL, assets and search paths. */
    virtual void loadManifest(const detail::ManifestDocument& document);
    /** Sets an asset's state and writes it into the kept document; nothing for an unknown key. */
    virtual void setAssetDownloadState(const std::string& key, DownloadState state);
    /** An asset's state; SKIPPED for an unknown key. */
    virtual DownloadState getAssetDownloadState(const std::string& key) const;

    /** Set by loadVersion. */
    bool isVersionLoaded() const { return m_versionLoaded; }
    /** Set by loadManifest. */
    bool isLoaded() const { return m_loaded; }
    const std::string& getVersion() const { return m_version; }
    /** Base URL of the downloads; ends with "/" unless empty. */
    const std::string& getPackageUrl() const { return m_packageUrl; }
    /** The remote manifest URL. */
    const std::string& getManifestFileUrl() const { return m_remoteManifestUrl; }
    /** The remote version URL. */
    const std::string& getVersionFileUrl() const { return m_remoteVersionUrl; }
    const std::string& getEngineVersion() const { return m_engineVersion; }
    /** Group names in document order. */
    const std::vector<std::string>& getGroups() const { return m_groups; }
    const std::unordered_map<std::string, std::string>& getGroupVersions() const { return m_groupVersions; }
    /** Folder of the parsed file with its final separator; prefix of every storage path. */
    const std::string& getManifestRoot() const { return m_manifestRoot; }
    const AssetMap& getAssetMap() const { return m_assets; }
    /** The asset under key, or null; valid until the table is cleared. */
    const Asset* findAsset(const std::string& key) const;
    /** The root, then root + each search path from the last to the first. */
    std::vector<std::string> getSearchPaths() const;

protected:
    /** Clears, then reads and parses the file into the document; true for a JSON object. */
    bool loadFile(const std::string& path);
    /** Empties the version part and, once loaded, the assets and search paths. */
    void clear();
    /** Sets the root to the path's folder (up to its last separator); a bare name keeps the root. */
    void setManifestRoot(const std::string& path);
    /** Sets the package URL, appending "/" when missing. */
    void setPackageUrl(const std::string& url);

    /** The file singleton as it is at the call: one the process has replaced is never used. */
    static FileUtils* fileUtils();

    bool m_versionLoaded = false;
    bool m_loaded = false;
    std::string m_manifestRoot;
    std::string m_packageUrl;
    std::string m_remoteManifestUrl;
    std::string m_remoteVersionUrl;
    std::string m_version;
    std::vector<std::string> m_groups;
    std::unordered_map<std::string, std::string> m_groupVersions;
    std::string m_engineVersion;
    AssetMap m_assets;
    std::vector<std::string> m_searchPaths;
    std::unique_ptr<detail::ManifestDocument> m_document;
    std::string m_key;
};

} // namespace gx::update
