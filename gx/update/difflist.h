#pragma once
// gx::update::Difflist: the patch list of a version reply, and the check that fetches only changed files.

#include "gx/update/manifest.h"

#include <string>
#include <unordered_map>

namespace gx::update {

/**
 * The patch list: reads the decoded version reply (package URL, version, patch number, review folder, files) and
 * keeps only the asset records; its download units skip every local file that already matches by size and MD5.
 */
class Difflist : public Manifest
{
public:
    /** An empty list; key deciphers the reply. */
    explicit Difflist(const std::string& key = std::string());
    ~Difflist() override;

    /** The list's update-closed flag ("update_close"). */
    bool isUpdateClose() const override;
    /** The patch number of the list in decimal. */
    std::string getPatch() const override;
    /** Clears, loads the reply (plain or enciphered), reads the version part, then the files. */
    void parseFile(const std::string& manifestUrl) override;
    /**
     * Checks every asset against its local copy: DONE for a local file of the listed size and MD5, SKIPPED for a
     * second asset with the same source URL, otherwise NOT_STARTED with a unit. Reads each existing file at most
     * once and hashes it only when its length matches. Runs on a worker; nothing else may touch the list meanwhile.
     */
    void collectDownloadUnits(DownloadUnits& units) override;
    /** Does nothing: patch folders reach the search paths through the updater. */
    void prependSearchPaths() override;
    /** Reads "patch_url", "shenhe_version", "app_version", "patch" and "update_close". */
    void loadVersion(const detail::ManifestDocument& document) override;
    /** Reads "files", then drops the document. A file entry that names a path outside the list's folder or has a
     *  negative size fails the whole reply: the list is left cleared. */
    void loadManifest(const detail::ManifestDocument& document) override;
    /** Sets the asset's state only. */
    void setAssetDownloadState(const std::string& key, DownloadState state) override;

private:
    // Folders of one check, and whether each resolves under the root.
    using FolderChecks = std::unordered_map<std::string, bool>;
    // Whether the file at storagePath, inside the root, has the asset's size and MD5.
    bool matchesLocalFile(const std::string& storagePath, const Asset& asset, FolderChecks& insideFolders) const;

    std::string m_patch;
    std::string m_reviewVersion;
    bool m_updateClosed = false;
};

} // namespace gx::update
