#pragma once
// gx::TextureCache: the one map from image keys to textures, so each image is uploaded once.

#include "gx/runtime/base/ref.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace gx {

class Image;
class Texture2D;

/** Key → texture map owned by the director; holds one reference per cached texture. */
class TextureCache : public Ref
{
public:
    /** An empty cache. */
    TextureCache();
    ~TextureCache() override;

    /** The texture cached under the key, else a new one made from the image and cached; null when it cannot be made. */
    Texture2D* addImage(Image* image, const std::string& key);
    /** The texture under the key, else under the key's resolved full path, else null; no reference is added. */
    Texture2D* getTextureForKey(const std::string& key) const;
    /** Releases and forgets the texture found as getTextureForKey finds it. */
    void removeTextureForKey(const std::string& key);
    /** Releases and forgets every texture. */
    void removeAllTextures();
    /** Drops textures that only the cache holds, at most limit of them (0: all); returns how many. */
    int removeUnusedTextures(int limit = 0);

    /** A line per cached texture and a total, for the director's purge log. */
    std::string getCachedTextureInfo() const;
    /** Megabytes of pixels over all cached textures. */
    float getCachedTextureMemSize() const;
    /** "Textures:%6d" with the number of cached textures. */
    virtual std::string getDescription() const;

    /** Sets the quit flag for the loading threads and waits for them; the director calls it before the release. */
    void waitForQuit();

private:
    using TextureMap = std::unordered_map<std::string, Texture2D*>;

    // The entry under the key, else under the key's resolved full path, else end().
    TextureMap::const_iterator findTexture(const std::string& key) const;

    TextureMap m_textures;
    // Guards the quit flag, which loading threads will test before every wait.
    std::mutex m_requestMutex;
    bool m_needQuit = false;
};

} // namespace gx
