#pragma once
// PatchService: the version service and the patch file server of one folder of numbered patches, on a loopback
// server; the core of the gx-patch-server program and of the update tests' full runs.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gx::test {

class LoopbackHttpServer;

/** Stands for the service's version URL in the res/version.plist files of its patches. */
inline constexpr const char kVersionUrlPlaceholder[] = "@versionUrl@";

/**
 * Serves the patches of a folder. Layout: one folder per patch number ("1/", "2/", …), each holding the files that
 * patch adds or changes under their resource names ("src/main.lua", "res/version.plist", whose "patch" must name
 * the folder's number). Folders at or below the client's bundled patch are in its bundle and never listed.
 *
 * - "<prefix>/version": the version query. Its "q=" is deciphered with the key; the answer, enciphered with the
 *   key, is the patch list of the highest patch: every file of the patches above the client's bundled patch
 *   ("min_patch") up to the highest, the newest copy of each name. A client at or above the highest patch gets a
 *   list without files. A query that does not decipher gets status 400.
 * - "<prefix>/files/<published name of patch k>/<name>": the files, with ranges and validators.
 *
 * A patch's res/version.plist replaces the bundle's, version URL included: the text kVersionUrlPlaceholder in it
 * is served as this service's version URL, whatever port it got. The folder is read again for every query, so
 * patches can be added while the service runs. Thread-safe; the handlers run on the server's thread.
 */
class PatchService
{
public:
    /** What one query was answered, for the program's log. */
    struct Answer
    {
        /** False when the query did not decipher (the answer was status 400). */
        bool deciphered = false;
        std::string appVersion;
        int32_t clientPatch = 0;
        /** The patch answered; the client's own when it needs none. */
        int32_t patch = 0;
        size_t files = 0;
    };

    /** Serves root's patches on server below prefix ("" or "/…"), enciphered with key (a secret, never logged). */
    PatchService(LoopbackHttpServer& server, std::string root, std::string key, std::string prefix = std::string());
    /** Stops answering; the server keeps running. */
    ~PatchService();
    PatchService(const PatchService&) = delete;
    PatchService& operator=(const PatchService&) = delete;

    /** The address to put in "versionUrl". */
    std::string versionUrl() const;
    /** The URL path a file of a patch is served at (for faults). */
    std::string filePath(int32_t patch, const std::string& name) const;
    /** The highest patch number in the folder, 0 when it has none; reads the folder. */
    int32_t highestPatch() const;
    /** The patches in the folder without a res/version.plist, which no client can install; reads the folder. */
    std::vector<int32_t> patchesWithoutVersionFile() const;
    /** Called on the server's thread after every query. */
    void setObserver(std::function<void(const Answer&)> observer);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace gx::test
