#pragma once
// gx::TextureCache: the one map from image paths to textures, loading synchronously or on four loading threads.

#include "gx/base/cache_purges.h"
#include "gx/base/ref.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace gx {

class Image;
class Texture2D;

/**
 * Full path → texture, so each image file is decoded and uploaded once; holds one reference per cached texture.
 * Owned by the director. Main thread only.
 *
 * Asynchronous loads: requests are grouped by callback key; the first request of a group goes to the request queue
 * (under a mutex, with a condition variable) that four loading threads drain. A thread decodes the file and hands
 * the request back through the scheduler's main-thread queue; the per-frame step then uploads the texture and
 * answers the whole group. Decoding is the only work done off the main thread.
 */
class TextureCache : public Ref
{
public:
    /** An empty cache, no threads. */
    TextureCache();
    /** Joins the loading threads if waitForQuit has not, frees unanswered requests, releases every texture. */
    ~TextureCache() override;

    /** The texture of an image file, loaded now unless cached (a ".pvr.gxz" sibling wins on a name's first
     *  lookup); null when the file is missing or does not decode. No reference is added. */
    Texture2D* addImage(const std::string& path);
    /** The texture cached under the key, else a new one made from the image and cached; null when it cannot be made. */
    Texture2D* addImage(Image* image, const std::string& key);

    /** Loads the file on the loading threads and calls back with the texture (or null) in a later frame; cached
     *  textures and missing files are answered at once. The key is the path. */
    virtual void addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback);
    /** The same with a callback key: requests with one key are served by the load of the first; toBack false puts
     *  the load ahead of those already waiting. */
    void addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback,
                       const std::string& callbackKey, bool toBack = true);
    /** Drops the callbacks of the key's requests; a load not started yet is skipped. */
    virtual void unbindImageAsync(const std::string& callbackKey);
    /** Drops the callbacks of every request. */
    virtual void unbindAllImageAsync();
    /** Stops and joins the loading threads; requests not started yet are freed unanswered. */
    void waitForQuit();

    /** The texture under the key, else under the key's resolved full path, else null; no reference is added. Like
     *  a load, it asks for the texture: a purge asked earlier in the turn leaves it. */
    Texture2D* getTextureForKey(const std::string& key) const;
    /** The key of the first entry holding the texture, else "". */
    std::string getTextureFilePath(Texture2D* texture) const;
    /** Releases and forgets the first entry holding the texture; null is ignored. */
    void removeTexture(Texture2D* texture);
    /** Releases and forgets the texture found as getTextureForKey finds it. */
    void removeTextureForKey(const std::string& key);
    /** Releases and forgets every texture. */
    void removeAllTextures();
    /** Drops textures that only the cache holds, at most count of them (0: no limit; negative: one); returns how
     *  many. Asked during a turn, the purges below run again when it ends, for what the turn's own releases leave
     *  unused among the textures cached when they were asked and not added or asked for since, within the same
     *  count, offering each texture once. */
    int removeUnusedTextures(int count = 0);
    /** Drops textures only the cache holds whose last use is more than seconds (whole seconds) before the
     *  director's last frame time, at most count of them (0: no limit); returns how many. */
    int removeLongTimeUnusedTextures(int count = 0, float seconds = 600.0f);
    /** The same, dropping only those the predicate (idle seconds, texture) accepts. */
    int removeLongTimeUnusedTexturesWithCallback(const std::function<bool(float, Texture2D*)>& predicate,
                                                 int count = 0, float seconds = 600.0f);

    /** Decodes the file again into its cached texture, or loads it when not cached; false when it cannot. */
    bool reloadTexture(const std::string& fileName);
    /** Re-creates the texture cached under source from the destination file and moves it to that file's key. */
    void renameTextureWithKey(const std::string& srcName, const std::string& dstName);
    /** The "res/img/placeholder.png" texture, kept through every purge; null while that file cannot be loaded. */
    Texture2D* get404Texture();

    /** A line per cached texture and a total, for the director's purge log. */
    std::string getCachedTextureInfo() const;
    /** Megabytes of pixels over all cached textures. */
    float getCachedTextureMemSize() const;
    /** The font atlas cache's report of its glyph pages. */
    std::string getCachedFontTextureInfo() const;
    /** Megabytes of the font atlas cache's glyph pages. */
    float getCachedFontTextureMemSize() const;
    /** The keys, in map order. */
    std::vector<std::string> getCachedTextureKeys() const;
    /** "Textures:%6d" with the number of cached textures. */
    virtual std::string getDescription() const;

    /** The suffix of the separate alpha file of ETC images ("@alpha" until set). */
    static void setETC1AlphaFileSuffix(const std::string& suffix);
    static std::string getETC1AlphaFileSuffix();

private:
    struct AsyncStruct;
    struct Loader;
    using TextureMap = std::unordered_map<std::string, Texture2D*>;

    // The entry under the key, else under the key's resolved full path, else end().
    TextureMap::const_iterator findTexture(const std::string& key) const;
    // Per-frame step: uploads the finished loads and answers their groups.
    void addImageAsyncCallBack(float dt);
    void scheduleAsyncStep(bool on);
    // Main thread: a loading thread is done with the request.
    void onRequestLoaded(AsyncStruct* request);
    // Answers and frees the request's group (or the request alone when its group is gone).
    void answerGroup(AsyncStruct* first, Texture2D* texture);
    // Frees one request and counts it answered.
    void finishRequest(AsyncStruct* request);
    void parseNinePatchImage(Image* image, Texture2D* texture, const std::string& path);
    struct PurgeCall;
    // Removes what only the cache holds and accept takes, at most count (0: no limit; negative: one); asked during a
    // turn, it runs again when the turn ends for what the turn's releases leave unused, within the same count, and
    // calls of the same kind (null: none) replace each other's repeat.
    int purge(const void* kind, int count, std::function<bool(Texture2D*)> accept);
    // One pass of the call, over what the purge (if any) may free; whether textures it may still offer are left.
    bool removeUnused(PurgeCall& call, const CachePurges::Purge* purge);

    TextureMap m_textures;
    CachePurges m_purges;
    std::unordered_map<std::string, std::list<AsyncStruct*>> m_pending;
    // Requests a loading thread handed back, waiting for the per-frame step; main thread only.
    std::list<AsyncStruct*> m_responseQueue;
    // Requests handed out and not answered yet; addImage reads it to decide whether to drain first.
    std::atomic<int32_t> m_asyncRefCount{0};
    bool m_stepScheduled = false;
    Texture2D* m_placeholder = nullptr;
    std::unique_ptr<Loader> m_loader;
};

} // namespace gx
