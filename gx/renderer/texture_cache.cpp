#include "gx/renderer/texture_cache.h"

#include "gx/files/file_utils.h"
#include "gx/renderer/texture_2d.h"

#include <cstdio>
#include <new>

namespace gx {

TextureCache::TextureCache()
{
    m_textures.max_load_factor(1.0f);
}

TextureCache::~TextureCache()
{
    for (auto& entry : m_textures)
        entry.second->release();
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key)
{
    const auto found = m_textures.find(key);
    if (found != m_textures.end())
        return found->second;
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture)
        return nullptr;
    if (!image || !texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    m_textures.emplace(key, texture);
    return texture;
}

TextureCache::TextureMap::const_iterator TextureCache::findTexture(const std::string& key) const
{
    const auto found = m_textures.find(key);
    return found != m_textures.end() ? found : m_textures.find(FileUtils::getInstance()->fullPathForFilename(key));
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const
{
    const auto found = findTexture(key);
    return found == m_textures.end() ? nullptr : found->second;
}

void TextureCache::removeTextureForKey(const std::string& key)
{
    const auto found = findTexture(key);
    if (found == m_textures.end())
        return;
    // The entry goes first, so a destructor run by the release never sees it.
    Texture2D* texture = found->second;
    m_textures.erase(found);
    texture->release();
}

void TextureCache::removeAllTextures()
{
    auto textures = std::move(m_textures);
    m_textures.clear();
    for (auto& entry : textures)
        entry.second->release();
}

int TextureCache::removeUnusedTextures(int limit)
{
    if (limit == 0)
        limit = static_cast<int>(m_textures.size());
    int removed = 0;
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        if (it->second->getReferenceCount() != 1) {
            ++it;
            continue;
        }
        Texture2D* texture = it->second;
        it = m_textures.erase(it);
        texture->release();
        // A negative limit also stops after the first removal.
        if (++removed >= limit)
            break;
    }
    return removed;
}

std::string TextureCache::getCachedTextureInfo() const
{
    std::string info;
    char line[4095];
    uint32_t totalBytes = 0;
    const FileUtils* fileUtils = FileUtils::getInstance();
    for (const auto& entry : m_textures) {
        const Texture2D* texture = entry.second;
        const uint32_t bpp = texture->getBitsPerPixelForFormat();
        const uint32_t bytes = static_cast<uint32_t>(texture->getPixelsWide()) * bpp *
                               static_cast<uint32_t>(texture->getPixelsHigh());
        totalBytes += bytes / 8;
        std::snprintf(line, sizeof line, "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n",
                      fileUtils->getRawPathInRepoCache(entry.first).c_str(),
                      static_cast<unsigned long>(texture->getReferenceCount()),
                      static_cast<unsigned long>(texture->getName()),
                      static_cast<unsigned long>(texture->getPixelsWide()),
                      static_cast<unsigned long>(texture->getPixelsHigh()), static_cast<long>(bpp),
                      static_cast<unsigned long>(bytes >> 13));
        info += line;
    }
    std::snprintf(line, sizeof line, "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
                  static_cast<long>(m_textures.size()), static_cast<unsigned long>(totalBytes >> 10),
                  static_cast<double>(totalBytes) / (1024.0 * 1024.0));
    info += line;
    return info;
}

float TextureCache::getCachedTextureMemSize() const
{
    // Unsigned 32-bit sums, as the statistics have always shown them.
    uint32_t totalBytes = 0;
    for (const auto& entry : m_textures)
        totalBytes += entry.second->getPixelsByteSize();
    return static_cast<float>(totalBytes) / 1048576.0f;
}

std::string TextureCache::getDescription() const
{
    char text[32];
    std::snprintf(text, sizeof text, "Textures:%6d", static_cast<int>(m_textures.size()));
    return text;
}

void TextureCache::waitForQuit()
{
    // No loading thread exists yet; the flag is what they will test.
    std::lock_guard<std::mutex> lock(m_requestMutex);
    m_needQuit = true;
}

} // namespace gx
