#include "gx/files/file_utils.h"

#include "gx/base/async_task_pool.h"

#include <utility>

// Thread handoff: the caller's payload and paths (names resolved here, on the calling thread) move into a task on
// the pool's FILE_IO queue. Its one worker runs the synchronous operation against the singleton and stores the
// result beside the completion. The pool posts the completion to the scheduler the main thread updates, so the
// worker never touches the director and the user's callback runs on the main thread.

namespace gx {

void FileUtils::queueFileOperation(std::function<void()> work, std::function<void()> completion)
{
    AsyncTaskPool::TaskCallback done;
    if (completion)
        done = [completion = std::move(completion)](void*) { completion(); };
    AsyncTaskPool::getInstance()->enqueue(AsyncTaskPool::TaskType::FILE_IO, std::move(done), nullptr,
                                          std::move(work));
}

void FileUtils::writeStringToFile(std::string dataStr, const std::string& fullPath,
                                  std::function<void(bool)> callback)
{
    performOperationOffthread(
        [fullPath](const std::string& text) { return getInstance()->writeStringToFile(text, fullPath); },
        std::move(callback), std::move(dataStr));
}

void FileUtils::writeDataToFile(Data data, const std::string& fullPath, std::function<void(bool)> callback)
{
    performOperationOffthread(
        [fullPath](const Data& bytes) { return getInstance()->writeDataToFile(bytes, fullPath); },
        std::move(callback), std::move(data));
}

void FileUtils::writeValueMapToFile(ValueMap dict, const std::string& fullPath, std::function<void(bool)> callback)
{
    // The synchronous write compacts the map it gets: here that is the task's own copy, never the caller's.
    performOperationOffthread(
        [fullPath](ValueMap map) { return getInstance()->writeValueMapToFile(map, fullPath); },
        std::move(callback), std::move(dict));
}

void FileUtils::writeValueVectorToFile(ValueVector vecData, const std::string& fullPath,
                                       std::function<void(bool)> callback)
{
    performOperationOffthread(
        [fullPath](const ValueVector& vector) { return getInstance()->writeValueVectorToFile(vector, fullPath); },
        std::move(callback), std::move(vecData));
}

void FileUtils::isFileExist(const std::string& filename, std::function<void(bool)> callback) const
{
    performOperationOffthread(
        [fullPath = fullPathForFilename(filename)] { return getInstance()->isFileExist(fullPath); },
        std::move(callback));
}

void FileUtils::isDirectoryExist(const std::string& dirPath, std::function<void(bool)> callback) const
{
    performOperationOffthread([dirPath] { return getInstance()->isDirectoryExist(dirPath); }, std::move(callback));
}

void FileUtils::createDirectory(const std::string& dirPath, std::function<void(bool)> callback)
{
    performOperationOffthread([dirPath] { return getInstance()->createDirectory(dirPath); }, std::move(callback));
}

void FileUtils::removeDirectory(const std::string& dirPath, std::function<void(bool)> callback)
{
    performOperationOffthread([dirPath] { return getInstance()->removeDirectory(dirPath); }, std::move(callback));
}

void FileUtils::removeFile(const std::string& filepath, std::function<void(bool)> callback)
{
    performOperationOffthread(
        [fullPath = fullPathForFilename(filepath)] { return getInstance()->removeFile(fullPath); },
        std::move(callback));
}

void FileUtils::renameFile(const std::string& dirPath, const std::string& oldname, const std::string& name,
                           std::function<void(bool)> callback)
{
    performOperationOffthread(
        [dirPath, oldname, name] { return getInstance()->renameFile(dirPath, oldname, name); },
        std::move(callback));
}

void FileUtils::renameFile(const std::string& oldfullpath, const std::string& newfullpath,
                           std::function<void(bool)> callback)
{
    performOperationOffthread(
        [oldfullpath, newfullpath] { return getInstance()->renameFile(oldfullpath, newfullpath); },
        std::move(callback));
}

void FileUtils::getFileSize(const std::string& filepath, std::function<void(int64_t)> callback)
{
    performOperationOffthread(
        [fullPath = fullPathForFilename(filepath)] { return getInstance()->getFileSize(fullPath); },
        std::move(callback));
}

void FileUtils::listFilesAsync(const std::string& dirPath,
                               std::function<void(std::vector<std::string>)> callback) const
{
    performOperationOffthread(
        [fullPath = searchFullPathForFilename(dirPath)] { return getInstance()->listFiles(fullPath); },
        std::move(callback));
}

void FileUtils::listFilesRecursivelyAsync(const std::string& dirPath,
                                          std::function<void(std::vector<std::string>)> callback) const
{
    performOperationOffthread(
        [fullPath = searchFullPathForFilename(dirPath)] {
            std::vector<std::string> files;
            getInstance()->listFilesRecursively(fullPath, &files);
            return files;
        },
        std::move(callback));
}

} // namespace gx
