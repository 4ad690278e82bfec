#pragma once
// FileUtils: the process-wide file-access singleton: name lookup, full-path cache, repository mapping, reads and file operations.

#include "gx/files/pooled_buffer.h"
#include "gx/files/resizable_buffer.h"
#include "gx/base/data.h"
#include "gx/base/value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gx {

class FileUtils;
class RepoCache;

namespace detail {
struct FileMappingTable;

/** Creates the platform subclass of FileUtils; defined by the platform folder. */
FileUtils* createPlatformFileUtils();
} // namespace detail

/** Finds, reads and manages files; one instance per process, created as the platform subclass.
 *
 *  The overloads taking a callback are the asynchronous forms. They are called on the main thread: the named
 *  operation runs on the task pool's single FILE_IO worker, against the singleton, in call order; the callback
 *  then runs on the main thread during a later Scheduler::update of the director's scheduler as it was at the
 *  call. Nothing is cancelled, so callbacks must not rely on objects that may be gone by then. */
class FileUtils {
public:
    /** The result of resolving a resource name: which file, and which section of it. */
    struct FileEntry {
        /** The resource's name as stored (resolution + name for plain files, the mapping entry's name for mapped ones). */
        std::string storedName;
        /** The file to open; empty when nothing was found. */
        std::string fullPath;
        /** -1 for a whole file, 0 for the first section of a repository file, k > 0 for the section starting at k. */
        int32_t offset = -1;
        /** The section's payload length; 0 while unknown. */
        int64_t size = 0;
        /** True when the stored file holds this resource alone. */
        bool exclusive = true;
    };

    /** Read status of the low-level reads. */
    enum class Status : int32_t {
        OK = 0,
        /** Empty name, or no full path. */
        NotExists = 1,
        /** The file could not be opened. */
        OpenFailed = 2,
        /** The file's status could not be queried, or fewer bytes were read than expected. */
        ReadFailed = 3,
        /** The file is empty, or the section does not fit in it. */
        EmptyOrOutOfRange = 6,
        /** The path is not a regular file. */
        NotRegularFile = 7,
        /** The bytes are a resource container that could not be unpacked. */
        ContainerRefused = 8,
    };

    /** Number of resource key slots. */
    static constexpr int kResourceKeySlots = 32;
    /** The largest unpacked length a resource container may declare (50 MiB). */
    static constexpr int64_t kMaxContainerLength = 52428800;
    /** The largest zip member getFileDataFromZip hands out (50 MiB). */
    static constexpr int64_t kMaxZipMemberLength = 52428800;

    /** The singleton; the first call (from any thread, once) creates the platform subclass and runs init. */
    static FileUtils* getInstance();
    /** Deletes the singleton; the next getInstance builds a fresh one. */
    static void destroyInstance();

    /** Folds a leading "./", backslashes and trailing separators the way lookups expect. */
    static std::string normalizePath(const std::string& path);

    virtual ~FileUtils();

    /** Clears the full-path cache and the directory path cache. */
    virtual void purgeCachedEntries();

    /** The resource's bytes in a block the caller owns (release with MemoryPool::free); null and size 0 on failure. */
    virtual unsigned char* getFileData(const std::string& filename, const char* mode, int64_t* outSize);

    /** The full path of a resource, or the empty text when it cannot be found. */
    virtual std::string fullPathForFilename(const std::string& filename) const;
    /** Replaces the lookup dictionary (requested name to replacement) and clears the caches. */
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);
    /** The directory of relativeFile followed by the looked-up name; no existence test. */
    virtual std::string fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile);

    /** Replaces the resolution directories (the empty one is appended unless given); clears the caches when it changes. */
    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    /** Adds one resolution directory at the front or the back; caches are kept. */
    virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
    /** A copy of the resolution directories. */
    virtual std::vector<std::string> getSearchResolutionsOrder() const;

    /** Replaces the search paths (the default root is listed once) and clears the caches. */
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    /** A copy of the search path list. */
    virtual std::vector<std::string> getSearchPaths() const;
    /** A copy of the search paths exactly as last requested. */
    virtual std::vector<std::string> getOriginalSearchPaths() const;

    /** The writable directory, ending with "/"; provided by the platform. */
    virtual std::string getWritablePath() const = 0;
    /** Sets the writable directory as given (no "/" is added). */
    virtual void setWritablePath(const std::string& writablePath);

    /** Sets the process-wide popup-notify flag. */
    virtual void setPopupNotify(bool notify);
    /** The process-wide popup-notify flag; true in a fresh process. */
    virtual bool isPopupNotify() const;

    /** A property-list file's root dictionary; empty here, the platform reads it. */
    virtual ValueMap getValueMapFromFile(const std::string& filename);
    /** A property list's root dictionary from memory; empty here, the platform parses it. */
    virtual ValueMap getValueMapFromData(const char* filedata, int filesize);
    /** Writes a map as a property list; false here, the platform writes it. */
    virtual bool writeToFile(ValueMap& dict, const std::string& fullPath);

    /** Replaces the file at the full path by the text's bytes (see writeDataToFile). */
    virtual bool writeStringToFile(const std::string& dataStr, const std::string& fullPath);
    /** Writes the text off the main thread; the callback gets whether it was written. */
    virtual void writeStringToFile(std::string dataStr, const std::string& fullPath,
                                   std::function<void(bool)> callback);
    /** Replaces the file at the full path by the data's bytes, written to a temporary file and renamed over it;
     *  false (and the old file untouched) when any write, the close or the rename fails. */
    virtual bool writeDataToFile(const Data& data, const std::string& fullPath);
    /** Writes the data off the main thread; the callback gets whether it was written. */
    virtual void writeDataToFile(Data data, const std::string& fullPath, std::function<void(bool)> callback);
    /** Writes a map (compacted in place) as a property list; false here, the platform writes it. */
    virtual bool writeValueMapToFile(ValueMap& dict, const std::string& fullPath);
    /** Writes the map off the main thread, compacting only this copy; the callback gets whether it was written. */
    virtual void writeValueMapToFile(ValueMap dict, const std::string& fullPath, std::function<void(bool)> callback);
    /** Writes a vector as a property list; false here, the platform writes it. */
    virtual bool writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath);
    /** Writes the vector off the main thread; the callback gets whether it was written. */
    virtual void writeValueVectorToFile(ValueVector vecData, const std::string& fullPath,
                                        std::function<void(bool)> callback);

    /** The path to hand to fopen; unchanged here. */
    virtual std::string getSuitableFOpen(const std::string& filenameUtf8) const;
    /** A property-list file whose root is an array; empty here, the platform reads it. */
    virtual ValueVector getValueVectorFromFile(const std::string& filename);

    /** True when the name resolves to a file (absolute names are tested directly). */
    virtual bool isFileExist(const std::string& filename) const;
    /** Resolves the name now and tests the file off the main thread; the callback gets whether it exists. */
    virtual void isFileExist(const std::string& filename, std::function<void(bool)> callback) const;
    /** True when the path starts with "/". */
    virtual bool isAbsolutePath(const std::string& path) const;
    /** True when the directory exists (relative names are searched). */
    virtual bool isDirectoryExist(const std::string& dirPath) const;
    /** Tests the directory off the main thread; the callback gets whether it exists. */
    virtual void isDirectoryExist(const std::string& dirPath, std::function<void(bool)> callback) const;

    /** Creates the directory and its missing parents; true when it exists afterwards. */
    virtual bool createDirectory(const std::string& dirPath);
    /** Creates the directory off the main thread; the callback gets whether it exists afterwards. */
    virtual void createDirectory(const std::string& dirPath, std::function<void(bool)> callback);
    /** Removes the directory tree; stops at the first entry that cannot be removed. */
    virtual bool removeDirectory(const std::string& dirPath);
    /** Removes the directory tree off the main thread; the callback gets whether it was removed. */
    virtual void removeDirectory(const std::string& dirPath, std::function<void(bool)> callback);
    /** Removes one file; true when the system removed it. */
    virtual bool removeFile(const std::string& filepath);
    /** Resolves the name now and removes the file off the main thread; the callback gets whether it was removed. */
    virtual void removeFile(const std::string& filepath, std::function<void(bool)> callback);
    /** Renames dirPath + oldname to dirPath + name (joined as given). */
    virtual bool renameFile(const std::string& dirPath, const std::string& oldname, const std::string& name);
    /** Renames dirPath + oldname to dirPath + name off the main thread; the callback gets whether it succeeded. */
    virtual void renameFile(const std::string& dirPath, const std::string& oldname, const std::string& name,
                            std::function<void(bool)> callback);
    /** Renames oldfullpath to newfullpath. */
    virtual bool renameFile(const std::string& oldfullpath, const std::string& newfullpath);
    /** Renames oldfullpath to newfullpath off the main thread; the callback gets whether it succeeded. */
    virtual void renameFile(const std::string& oldfullpath, const std::string& newfullpath,
                            std::function<void(bool)> callback);
    /** The stored file's size; 0 when the name cannot be found, -1 when its status cannot be read. */
    virtual int64_t getFileSize(const std::string& filepath);
    /** Resolves the name now and reads the size off the main thread; the callback gets what getFileSize gives. */
    virtual void getFileSize(const std::string& filepath, std::function<void(int64_t)> callback);
    /** The entries of a directory (with "." and ".."), directories ending with "/". */
    virtual std::vector<std::string> listFiles(const std::string& dirPath) const;
    /** Resolves the directory now and lists it off the main thread; the callback gets the list. */
    virtual void listFilesAsync(const std::string& dirPath,
                                std::function<void(std::vector<std::string>)> callback) const;
    /** Appends the tree below a directory, depth first, each directory before its contents. */
    virtual void listFilesRecursively(const std::string& dirPath, std::vector<std::string>* files) const;
    /** Resolves the directory now and lists its tree off the main thread; the callback gets the list. */
    virtual void listFilesRecursivelyAsync(const std::string& dirPath,
                                           std::function<void(std::vector<std::string>)> callback) const;

    /** The name after normalisation and the lookup dictionary. */
    virtual std::string getNewFilename(const std::string& filename) const;
    /** Lookups walk these paths while getSearchPaths keeps reporting the full list. */
    virtual void setSlimSearchPaths(const std::vector<std::string>& searchPaths);

    /** Lists the default root as a search path and the empty resolution; always true. */
    virtual bool init();

    /** Platform existence test of a path (a file or a directory). */
    virtual bool isFileExistInternal(const std::string& filename) const = 0;
    /** True when the path's status can be read and it is a directory. */
    virtual bool isDirectoryExistInternal(const std::string& dirPath) const;
    /** Looks for name under searchPath + resolution, keeping the name's own directory part. */
    virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                           const std::string& searchPath) const;
    /** directory + filename when that file exists, else the empty text. */
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& filename) const;
    /** The full path of a directory found through the search paths and resolutions, or the empty text. */
    virtual std::string searchFullPathForFilename(const std::string& filename) const;

    /** Removes NONE entries recursively; nothing here, the platform does it. */
    virtual void valueMapCompact(ValueMap& valueMap);
    /** Removes NONE elements recursively; nothing here, the platform does it. */
    virtual void valueVectorCompact(ValueVector& valueVector);

    // Not virtual.

    /** The lower-cased text from the last "." on, or the empty text. */
    std::string getFileExtension(const std::string& filePath) const;
    /** The text after the last "/" or backslash. */
    std::string getFileBasename(const std::string& filePath) const;

    /** Adds one search path at the front, or before the default root when it is listed last; caches are kept. */
    void addSearchPath(const std::string& path, bool front = false);
    /** Sets the default resource root and rebuilds the search paths when it changes. */
    void setDefaultResourceRootPath(const std::string& path);
    /** A copy of the default resource root. */
    std::string getDefaultResourceRootPath() const;

    /** Loads a lookup-dictionary property list (only "metadata" "version" 1 is taken). */
    void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    /** Adds one lookup (a replacement equal to the name is stored empty) and forgets the name's cache record. */
    void addFilenameLookup(const std::string& filename, const std::string& newFilename);
    /** True when the name is a key of the lookup dictionary. */
    bool isInLookupDictionary(const std::string& filename) const;

    /** Loads a repository mapping file; mappings accumulate and later entries win. */
    bool loadFileMappingFromFile(const std::string& filename);
    /** Adds one mapping: keep uses the stored file whole, otherwise its first section. */
    void addFileMapping(const std::string& filename, const std::string& storedPath, bool keep);
    /** Adds a mapping for an installed patch file (about one in ten with an offset is verified first). */
    void addFileMappingEntry(const std::string& filename, const std::string& storedPath, const std::string& md5,
                             int64_t expectedSize, int32_t offset, const std::string& root, bool exclusive);
    /** True when the full-path cache holds a record for the name. */
    bool isInFullPathCache(const std::string& filename) const;
    /** Forgets the name in the full-path cache (only as a full-path key of shared records when secondaryOnly). */
    void forgetFullPathCache(const std::string& filename, bool secondaryOnly);
    /** The stored name of the name's cache record, else the name itself. */
    std::string getRawPathInRepoCache(const std::string& filename) const;
    /** Stores a measured section size in the name's cache record; false when there is none. */
    bool updateRepoFileSize(const std::string& filename, int64_t size);
    /** The cached file entry of a name, resolving it first when needed; the empty entry when not found. */
    FileEntry resolveFileEntry(const std::string& filename) const;

    /** The resource's bytes (its repository section when mapped, its container unpacked); empty on failure. */
    Data getDataFromFile(const std::string& filename);
    /** The resource's bytes as a text; empty on failure. */
    std::string getStringFromFile(const std::string& filename);
    /** The resource's bytes in a pool-owned buffer; empty on failure. */
    allocator::PooledBuffer getBufferFromFile(const std::string& filename);
    /** The bytes of an entry resolved already (section cut, container unpacked); no size is stored back. */
    allocator::PooledBuffer getBufferFromEntry(const FileEntry& entry) const;
    /** The whole file's bytes with its header restored (no sections, no containers); empty on failure. */
    Data getDataFromFileRaw(const std::string& filename);
    /** A zip member's bytes (exact, case-sensitive name) in a system block the caller frees; null and 0 on failure. */
    unsigned char* getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                      int64_t* outSize) const;

    /** Reads an entry into the buffer (a section of known size alone, restored from the file's first block and
     *  last word); measures an unknown section size into the entry. */
    virtual Status getEntryContents(FileEntry& entry, ResizableBuffer* buffer) const;
    /** Reads the whole file found for the name into the buffer (an empty file reads as empty, status OK). */
    virtual Status getContents(const std::string& filename, ResizableBuffer* buffer) const;
    /** Restores a scrambled header in place; returns how many bytes to drop from the end. */
    virtual int restoreFileHeader(unsigned char* bytes, int64_t length) const;
    /** Replaces a resource container in the buffer by its unpacked bytes; ContainerRefused when it cannot. */
    virtual Status unpackResourceContainer(ResizableBuffer* buffer) const;

    /** getEntryContents into a Data, a std::string or a PooledBuffer. */
    template <typename T, typename = std::enable_if_t<!std::is_base_of_v<ResizableBuffer, T>>>
    Status getEntryContents(FileEntry& entry, T* target) const
    {
        ResizableBufferAdapter<T> adapter(target);
        return getEntryContents(entry, &adapter);
    }
    /** getContents into a Data, a std::string or a PooledBuffer. */
    template <typename T, typename = std::enable_if_t<!std::is_base_of_v<ResizableBuffer, T>>>
    Status getContents(const std::string& filename, T* target) const
    {
        ResizableBufferAdapter<T> adapter(target);
        return getContents(filename, &adapter);
    }

    /** The updater's query codec: enciphers, Base64- and URL-encodes text under key. */
    static std::string encodeTextWithKey(const std::string& text, const std::string& key);
    /** The updater's reply codec: inflates (capped), Base64-decodes and deciphers data in place. */
    static bool decodeTextWithKey(Data& data, const std::string& key, bool release);

    /** Fills a key slot (0 to 31) from 16 raw bytes or 32 hexadecimal digits; null or 0 empties it. Anything else
     *  empties the slot, is logged (never the key) and gives false. */
    static bool setResourceKey(const void* key, int length, int slot);
    /** True for at least 10 bytes with the container signature and a known kind. */
    static bool isResourceContainer(const unsigned char* data, int64_t length);
    /** Unpacks a container with the filled key slots in order; the length (> 0) and a pool block with a NUL after
     *  the bytes in out, else a value below 1 and null. Success proves nothing about where the bytes came from. */
    static int64_t decryptResourceContainer(const unsigned char* data, int64_t length, unsigned char** out);
    /** One attempt with one slot: the length, 0 when deciphering yields nothing, -1 when refused. */
    static int64_t decryptResourceContainerWithKey(const unsigned char* data, int64_t length, unsigned char** out,
                                                   int slot);

protected:
    /** Queues action(args...) on the FILE_IO worker and hands its result to the callback on the main thread;
     *  the arguments are moved in and used there alone. An empty callback posts nothing. */
    template <typename Result, typename Action, typename... Args>
    static void performOperationOffthread(Action&& action, std::function<void(Result)> callback, Args&&... args)
    {
        // Written by the worker before the pool posts the completion, read by the completion on the main thread.
        auto result = std::make_shared<std::decay_t<Result>>();
        std::function<void()> work = [result, action = std::forward<Action>(action),
                                      arguments = std::make_tuple(std::forward<Args>(args)...)]() mutable {
            *result = std::apply(action, std::move(arguments));
        };
        std::function<void()> completion;
        if (callback)
            completion = [result, callback = std::move(callback)] { callback(std::move(*result)); };
        queueFileOperation(std::move(work), std::move(completion));
    }

    /** Puts the key named by the environment variable "GX_RESOURCE_KEY" (32 hexadecimal digits) in slot 0, if set. */
    FileUtils();

    /** Guards all path state, the lookup dictionary and both caches; recursive since operations call one another. */
    mutable std::recursive_mutex m_mutex;
    std::unordered_map<std::string, std::string> m_filenameLookupDict;
    std::vector<std::string> m_searchResolutionsOrderArray;
    std::vector<std::string> m_searchPathArray;
    std::vector<std::string> m_originalSearchPaths;
    std::string m_defaultResRootPath;
    std::unique_ptr<RepoCache> m_repoCache;
    mutable std::unordered_map<std::string, std::string> m_fullDirPathCache;
    std::string m_writablePath;
    std::vector<std::string> m_activeSearchPaths;
    std::unique_ptr<detail::FileMappingTable> m_mappingTable;

private:
    // Hands the work to the pool's FILE_IO queue; defined beside the asynchronous operations.
    static void queueFileOperation(std::function<void()> work, std::function<void()> completion);

    void clearCachesLocked();
    // Resolves, reads and unpacks a resource, storing a newly measured section size back in the cache.
    Status readResource(const std::string& filename, ResizableBuffer* buffer);
};

} // namespace gx
