#pragma once
// gx::extension::AssetsManagerEx: the content updater the launch creates: its storage, the installed patch folders
// and the answer its scripts give when they are done.

#include "gx/runtime/base/ref.h"

#include <cstdint>
#include <functional>
#include <string>

namespace gx::extension {

/**
 * Keeps the game's scripts and resources current by installing numbered patches below its storage path. The
 * launch creates the one instance; the updater's scripts drive it and answer with onLuaSuccess when they are done.
 * This build has no version service yet: update only reports that, and the scripts decide what follows.
 */
class Difflist;

class AssetsManagerEx : public Ref
{
public:
    /** What getState reports to scripts. */
    enum class State : int32_t
    {
        NOT_QUERIED = 0,
        QUERY_READY = 1,
        QUERYING = 2,
        REPLY_READY = 3,
        PATCH_PENDING = 4,
        CHECKING = 5,
        FETCHING = 6,
        COMPLETE = 8,
        FAILED = 9,
    };

    /** Creates the instance over the storage path with the completion function; autoreleased, null on failure.
     *  key is the text key of the version query and reply: a setting, never logged. */
    static AssetsManagerEx* create(const std::function<void()>& completion, const std::string& storagePath,
                                   const std::string& key = std::string());
    /** The instance made by create; null before it and after any updater is destroyed. */
    static AssetsManagerEx* getInstance();

    /** An updater over the storage path ("/" appended when missing; it and its temporary folder are created),
     *  with its patch list reading replies under key. */
    explicit AssetsManagerEx(const std::string& storagePath, const std::string& key = std::string());
    /** Releases the patch list and clears the instance pointer. */
    ~AssetsManagerEx() override;

    /** One step of the update check; without a version service it only reports so. */
    void update();
    /** The scripts' answer that the update is done: queues the completion function, then the complete state. */
    void onLuaSuccess();
    /** Puts the installed patch folders below the storage path in front of the file search paths. */
    void setLocalSearchPath(bool applyAll);

    /** The State value. */
    int32_t getState() const { return static_cast<int32_t>(m_state); }
    /** The patch list of the current reply; null when it could not be made. */
    Difflist* getRemoteManifest() const { return m_remoteManifest; }
    /** The patch root, ending with "/". */
    const std::string& getStoragePath() const { return m_storagePath; }
    /** The installed patch number. */
    int32_t getPatchVersion() const { return m_patchVersion; }
    /** The patch number that ships with the application. */
    int32_t getPatchMinVersion() const { return m_patchMinVersion; }
    /** Set by the launch: whether "repository/obb.repo.mapping" loaded. */
    void setExpansionMappingLoaded(bool loaded) { m_expansionMappingLoaded = loaded; }
    /** Whether the expansion-package mapping loaded; a query then needs no "&obb=true". */
    bool isExpansionMappingLoaded() const { return m_expansionMappingLoaded; }

private:
    void setStoragePath(const std::string& storagePath);
    // Puts the installed folders of patches m_patchMinVersion to current in front of the search paths.
    void addPatchSearchPaths(int32_t current);

    State m_state = State::NOT_QUERIED;
    std::string m_storagePath;
    std::string m_tempStoragePath;
    std::string m_versionUrl;
    std::string m_appVersion;
    int32_t m_patchVersion = 0;
    int32_t m_patchMinVersion = 0;
    bool m_forShenhe = false;
    bool m_forOBB = false;
    bool m_expansionMappingLoaded = false;
    std::function<void()> m_completion;
    std::string m_key;
    Difflist* m_remoteManifest = nullptr;
};

} // namespace gx::extension
