#pragma once
// Helpers the sinew test files share: the memory pool's bytes in use, and recording atlas callbacks.

#include "gx/sinew/allocation_hooks.h"
#include "gx/sinew/atlas.h"
#include "gx/base/memory_pool.h"

#include <cstring>
#include <string>
#include <vector>

namespace gx::test {

/** Every byte the pool has handed out and not had back (always 0 with the system allocator build). */
inline size_t poolBytesInUse()
{
    return MemoryPool::smallBytesInUse() + MemoryPool::buddyBytesInUse() + MemoryPool::largeBytesInUse();
}

/**
 * Installs atlas callbacks that record what they are asked, for as long as it lives. Pages named in sizes get
 * that size from the load callback; files named in files are read from memory.
 */
class RecordingAtlasCallbacks
{
public:
    struct PageSize {
        std::string name;
        int width, height;
    };

    RecordingAtlasCallbacks() : m_previous(snAtlas_getCallbacks())
    {
        s_current = this;
        snAtlas_setCallbacks(snAtlasCallbacks{&load, &dispose, &read});
    }
    ~RecordingAtlasCallbacks()
    {
        snAtlas_setCallbacks(m_previous);
        s_current = nullptr;
    }
    RecordingAtlasCallbacks(const RecordingAtlasCallbacks&) = delete;
    RecordingAtlasCallbacks& operator=(const RecordingAtlasCallbacks&) = delete;

    std::vector<PageSize> sizes;
    std::vector<std::pair<std::string, std::string>> files; // path, contents
    std::vector<std::string> loadedPaths;
    std::vector<std::string> disposedPages;
    std::vector<std::string> readPaths;

private:
    static void load(snAtlasPage* page, const char* path)
    {
        s_current->loadedPaths.push_back(path);
        page->rendererObject = page;
        for (const PageSize& size : s_current->sizes) {
            if (size.name == page->name) {
                page->width = size.width;
                page->height = size.height;
            }
        }
    }

    static void dispose(snAtlasPage* page) { s_current->disposedPages.push_back(page->name); }

    static char* read(const char* path, int* length)
    {
        s_current->readPaths.push_back(path);
        for (const auto& file : s_current->files) {
            if (file.first == path) {
                auto* data = static_cast<char*>(_snMalloc(file.second.size() + 1, __FILE__, __LINE__));
                std::memcpy(data, file.second.data(), file.second.size());
                *length = static_cast<int>(file.second.size());
                return data;
            }
        }
        return nullptr;
    }

    static inline RecordingAtlasCallbacks* s_current = nullptr;
    snAtlasCallbacks m_previous;
};

} // namespace gx::test
