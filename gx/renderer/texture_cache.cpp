#include "gx/renderer/texture_cache.h"

#include "gx/files/file_utils.h"
#include "gx/files/unusable_file_report.h"
#include "gx/renderer/image.h"
#include "gx/renderer/internal/texture_loading.h"
#include "gx/renderer/nine_patch_image_parser.h"
#include "gx/renderer/texture_2d.h"
#include "gx/base/log.h"
#include "gx/base/scheduler.h"
#include "gx/base/turn.h"
#include "gx/director/director.h"
#include "gx/scene/font_atlas_cache.h"

#include <array>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace gx {

namespace {

constexpr int kLoadingThreads = 4;
constexpr const char* kPlaceholderPath = "res/img/placeholder.png";

std::string s_etc1AlphaFileSuffix = "@alpha";

std::mutex s_hookMutex;
detail::TextureLoadHook s_loadHook;

void callLoadHook(const std::string& fullPath)
{
    detail::TextureLoadHook hook;
    {
        std::lock_guard<std::mutex> lock(s_hookMutex);
        hook = s_loadHook;
    }
    if (hook)
        hook(fullPath);
}

// The full path of a name through the lookup dictionary, which the file layer skips for absolute names.
std::string fullPathOf(const std::string& name)
{
    FileUtils* files = FileUtils::getInstance();
    return files->fullPathForFilename(files->isAbsolutePath(name) ? files->getNewFilename(name) : name);
}

// The file an image name stands for. The first lookup of a name prefers a ".pvr.gxz" sibling and records the choice
// in the lookup dictionary, so later lookups (and every other reader of the name) follow it.
FileUtils::FileEntry resolveImagePath(const std::string& name)
{
    FileUtils* files = FileUtils::getInstance();
    const bool alreadyResolved = files->isInFullPathCache(name);
    // The file layer takes absolute names as they are; the dictionary is applied here so a recorded choice holds.
    const bool absolute = files->isAbsolutePath(name);
    FileUtils::FileEntry entry = files->resolveFileEntry(absolute ? files->getNewFilename(name) : name);
    if (alreadyResolved || files->isInLookupDictionary(name))
        return entry;

    // Only a '.' of the file name itself starts an extension, not one in a folder's name.
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return entry;
    const std::string candidate = name.substr(0, dot) + ".pvr.gxz";
    const bool notify = files->isPopupNotify();
    files->setPopupNotify(false);
    FileUtils::FileEntry sibling = files->resolveFileEntry(candidate);
    files->setPopupNotify(notify);
    // An absolute candidate resolves to itself whether or not the file is there.
    if (sibling.fullPath.empty() || (absolute && !files->isFileExist(sibling.fullPath)))
        return entry;
    files->addFilenameLookup(name, candidate);
    return sibling;
}

} // namespace

void detail::setTextureLoadHook(TextureLoadHook hook)
{
    std::lock_guard<std::mutex> lock(s_hookMutex);
    s_loadHook = std::move(hook);
}

// One request. Made and freed on the main thread; while a loading thread holds it, that thread alone touches image,
// loadSuccess and decoded, and the main thread only the callbacks and wanted.
struct TextureCache::AsyncStruct
{
    FileUtils::FileEntry entry;
    std::function<void(Texture2D*)> callback;
    std::string callbackKey;
    // The path as the caller gave it (for the nine-patch name test).
    std::string path;
    Image* image = nullptr;
    Texture2D::PixelFormat pixelFormat = Texture2D::PixelFormat::AUTO;
    bool loadSuccess = false;
    // Whether a loading thread decoded it (false when it was skipped for lack of callbacks).
    bool decoded = false;
    // Cleared with the callbacks by unbinding; a loading thread skips an unwanted request.
    std::atomic<bool> wanted{true};
};

// Lets a hand-back posted by a loading thread find the cache, or learn that it is gone; read on the main thread only.
struct CacheLink
{
    TextureCache* cache = nullptr;
};

// The loading threads and their request queue. needQuit is read and written under the mutex, and a thread tests it
// before every wait, so the wake-up sent by waitForQuit cannot be missed.
struct TextureCache::Loader
{
    std::array<std::thread, kLoadingThreads> threads;
    std::mutex requestMutex;
    std::condition_variable sleepCondition;
    std::deque<AsyncStruct*> requestQueue;
    bool needQuit = false;
    std::shared_ptr<CacheLink> link = std::make_shared<CacheLink>();

    bool running() const { return threads[0].joinable(); }

    void start()
    {
        if (running())
            return;
        {
            std::lock_guard<std::mutex> lock(requestMutex);
            needQuit = false;
        }
        for (std::thread& thread : threads)
            thread = std::thread([this] { loadImageThread(); });
    }

    void push(AsyncStruct* request, bool toBack)
    {
        {
            std::lock_guard<std::mutex> lock(requestMutex);
            if (toBack)
                requestQueue.push_back(request);
            else
                requestQueue.push_front(request);
        }
        sleepCondition.notify_one();
    }

    void loadImageThread()
    {
        for (;;) {
            AsyncStruct* request = nullptr;
            {
                std::unique_lock<std::mutex> lock(requestMutex);
                if (needQuit)
                    return;
                if (requestQueue.empty()) {
                    sleepCondition.wait(lock);
                    continue;
                }
                request = requestQueue.front();
                requestQueue.pop_front();
            }
            if (request->wanted.load(std::memory_order_acquire)) {
                callLoadHook(request->entry.fullPath);
                request->loadSuccess = request->image->initWithImageFileThreadSafe(request->entry);
                request->decoded = true;
            }
            // The only way back to the main thread. Without a main-thread scheduler the request stays with its
            // group, which the cache frees when it goes.
            std::shared_ptr<CacheLink> target = link;
            detail::postToMainThread([target, request] {
                if (target->cache)
                    target->cache->onRequestLoaded(request);
            });
        }
    }
};

TextureCache::TextureCache() : m_loader(std::make_unique<Loader>())
{
    m_textures.max_load_factor(1.0f);
    m_pending.max_load_factor(1.0f);
    m_loader->link->cache = this;
}

TextureCache::~TextureCache()
{
    Turn::forgetWork(this);
    if (m_loader->running())
        waitForQuit();
    m_loader->link->cache = nullptr;
    // Every unanswered request is in its group, whether queued, handed back or waiting behind its first.
    for (auto& group : m_pending) {
        for (AsyncStruct* request : group.second)
            finishRequest(request);
    }
    m_pending.clear();
    m_responseQueue.clear();
    scheduleAsyncStep(false);
    if (m_placeholder)
        m_placeholder->release();
    for (auto& entry : m_textures)
        entry.second->release();
}

// ---- Synchronous loading

Texture2D* TextureCache::addImage(const std::string& path)
{
    if (path.empty())
        return nullptr;
    std::string fullPath;
    const auto group = m_pending.find(path);
    if (group != m_pending.end() && !group->second.empty())
        fullPath = group->second.front()->entry.fullPath;
    // A file that finished loading in the background becomes its texture first, rather than being decoded twice.
    if (m_asyncRefCount.load() > 0)
        addImageAsyncCallBack(0.0f);
    if (fullPath.empty())
        fullPath = resolveImagePath(path).fullPath;
    if (fullPath.empty()) {
        reportUnusableFile(path);
        return nullptr;
    }
    const auto cached = m_textures.find(fullPath);
    if (cached != m_textures.end())
        return m_purges.asked(cached->second);

    auto* image = new (std::nothrow) Image();
    if (!image)
        return nullptr;
    Texture2D* texture = nullptr;
    if (image->initWithImageFile(fullPath)) {
        texture = new (std::nothrow) Texture2D();
        if (texture && texture->initWithImage(image)) {
            // The texture's own reference becomes the cache's.
            m_textures.emplace(fullPath, texture);
            FileUtils* files = FileUtils::getInstance();
            const std::string alphaPath = path + s_etc1AlphaFileSuffix;
            if (image->getFileType() == Image::Format::ETC && !s_etc1AlphaFileSuffix.empty() &&
                files->isFileExist(alphaPath)) {
                auto* alphaImage = new (std::nothrow) Image();
                auto* alphaTexture = new (std::nothrow) Texture2D();
                if (alphaImage && alphaTexture && alphaImage->initWithImageFile(alphaPath) &&
                    alphaTexture->initWithImage(alphaImage))
                    texture->setAlphaTexture(alphaTexture);
                if (alphaTexture)
                    alphaTexture->release();
                if (alphaImage)
                    alphaImage->release();
            }
            parseNinePatchImage(image, texture, path);
        } else {
            gx::log("TextureCache: %s could not be uploaded", fullPath.c_str());
            if (texture)
                texture->release();
            texture = nullptr;
        }
    } else {
        gx::log("TextureCache: cannot load %s", fullPath.c_str());
        reportUnusableFile(path, "cannot be read or decoded as an image");
    }
    image->release();
    return texture;
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key)
{
    const auto found = m_textures.find(key);
    if (found != m_textures.end())
        return m_purges.asked(found->second);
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

void TextureCache::parseNinePatchImage(Image* image, Texture2D* texture, const std::string& path)
{
    if (!NinePatchImageParser::isNinePatchImage(path))
        return;
    if (image->getRenderFormat() != Texture2D::PixelFormat::RGBA8888)
        gx::log("TextureCache: %s is not RGBA8888, so its nine-patch marks cannot be read", path.c_str());
    const NinePatchImageParser parser(
        image, Rect(0.0f, 0.0f, static_cast<float>(image->getWidth()), static_cast<float>(image->getHeight())), false);
    texture->addSpriteFrameCapInset(nullptr, parser.parseCapInset());
}

// ---- Asynchronous loading

void TextureCache::addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback)
{
    addImageAsync(path, callback, path, true);
}

void TextureCache::addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback,
                                 const std::string& callbackKey, bool toBack)
{
    const FileUtils::FileEntry entry = resolveImagePath(path);
    if (!entry.fullPath.empty()) {
        const auto cached = m_textures.find(entry.fullPath);
        if (cached != m_textures.end()) {
            Texture2D* texture = m_purges.asked(cached->second);
            if (callback)
                callback(texture);
            return;
        }
    }
    if (entry.fullPath.empty() || !FileUtils::getInstance()->isFileExist(entry.fullPath)) {
        reportUnusableFile(path);
        if (callback)
            callback(nullptr);
        return;
    }

    auto* request = new (std::nothrow) AsyncStruct();
    if (!request) {
        if (callback)
            callback(nullptr);
        return;
    }
    request->entry = entry;
    request->callback = callback;
    request->callbackKey = callbackKey;
    request->path = path;
    request->pixelFormat = Texture2D::getDefaultAlphaPixelFormat();

    std::list<AsyncStruct*>& group = m_pending[callbackKey];
    if (!group.empty()) {
        // Served by the group's first load. One skipped after an unbind but not started yet is wanted again.
        if (callback)
            group.front()->wanted.store(true, std::memory_order_release);
        group.push_back(request);
        ++m_asyncRefCount;
        return;
    }
    // Made here, as object ids are handed out on the main thread only; filled on a loading thread.
    request->image = new (std::nothrow) Image();
    if (!request->image) {
        delete request;
        if (callback)
            callback(nullptr);
        return;
    }
    group.push_back(request);
    m_loader->start();
    scheduleAsyncStep(true);
    ++m_asyncRefCount;
    m_loader->push(request, toBack);
}

void TextureCache::unbindImageAsync(const std::string& callbackKey)
{
    const auto group = m_pending.find(callbackKey);
    if (group == m_pending.end())
        return;
    for (AsyncStruct* request : group->second) {
        request->wanted.store(false, std::memory_order_release);
        request->callback = nullptr;
    }
}

void TextureCache::unbindAllImageAsync()
{
    for (auto& group : m_pending) {
        for (AsyncStruct* request : group.second) {
            request->wanted.store(false, std::memory_order_release);
            request->callback = nullptr;
        }
    }
}

void TextureCache::scheduleAsyncStep(bool on)
{
    // Nothing to take off a scheduler it was never put on (nor a director to make for that).
    if (!on && !m_stepScheduled)
        return;
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    if (!scheduler)
        return;
    if (!on) {
        scheduler->unschedule(detail::kTextureAsyncStepKey, this);
        m_stepScheduled = false;
    } else if (!scheduler->isScheduled(detail::kTextureAsyncStepKey, this)) {
        // Also after a director reset took every timer away while requests were out.
        scheduler->schedule([this](float dt) { addImageAsyncCallBack(dt); }, this, 0.0f, false,
                            detail::kTextureAsyncStepKey);
        m_stepScheduled = true;
    }
}

void TextureCache::onRequestLoaded(AsyncStruct* request)
{
    m_responseQueue.push_back(request);
}

void TextureCache::addImageAsyncCallBack(float /*dt*/)
{
    while (!m_responseQueue.empty()) {
        AsyncStruct* response = m_responseQueue.front();
        m_responseQueue.pop_front();

        if (!response->decoded) {
            // Skipped after an unbind; a request that joined its group since then still wants the file.
            const auto group = m_pending.find(response->callbackKey);
            bool wanted = false;
            if (group != m_pending.end() && !group->second.empty() && group->second.front() == response) {
                for (const AsyncStruct* request : group->second)
                    wanted = wanted || static_cast<bool>(request->callback);
            }
            if (wanted) {
                response->wanted.store(true, std::memory_order_release);
                m_loader->start();
                m_loader->push(response, true);
                continue;
            }
        }

        const std::string& fullPath = response->entry.fullPath;
        Texture2D* texture = nullptr;
        const auto cached = m_textures.find(fullPath);
        if (cached != m_textures.end()) {
            texture = m_purges.asked(cached->second);
        } else if (response->loadSuccess) {
            texture = new (std::nothrow) Texture2D();
            if (texture && texture->initWithImage(response->image, response->pixelFormat)) {
                parseNinePatchImage(response->image, texture, response->path);
                m_textures.emplace(fullPath, texture);
            } else {
                gx::log("TextureCache: %s could not be uploaded", fullPath.c_str());
                if (texture)
                    texture->release();
                texture = nullptr;
            }
        } else if (response->decoded) {
            gx::log("TextureCache: cannot load %s", fullPath.c_str());
            reportUnusableFile(response->path, "cannot be read or decoded as an image");
        }
        answerGroup(response, texture);
    }

    if (m_asyncRefCount.load() == 0) {
        m_pending.clear();
        scheduleAsyncStep(false);
    }
}

void TextureCache::answerGroup(AsyncStruct* first, Texture2D* texture)
{
    std::list<AsyncStruct*> group;
    const auto found = m_pending.find(first->callbackKey);
    if (found != m_pending.end() && !found->second.empty() && found->second.front() == first) {
        group = std::move(found->second);
        m_pending.erase(found);
    } else {
        group.push_back(first);
    }
    // A callback may drop the cache's reference (a script may remove the texture): the turn keeps it for the rest.
    // Callbacks may add requests (a new group under the same key) or load synchronously; this group is out of reach.
    for (AsyncStruct* request : group) {
        if (request->callback)
            request->callback(texture);
        finishRequest(request);
    }
}

void TextureCache::finishRequest(AsyncStruct* request)
{
    if (request->image)
        request->image->release();
    delete request;
    --m_asyncRefCount;
}

void TextureCache::waitForQuit()
{
    {
        std::lock_guard<std::mutex> lock(m_loader->requestMutex);
        m_loader->needQuit = true;
    }
    m_loader->sleepCondition.notify_all();
    for (std::thread& thread : m_loader->threads) {
        if (thread.joinable())
            thread.join();
    }

    // Requests no thread took are never loaded nor answered: free them with the requests waiting behind them.
    std::deque<AsyncStruct*> left;
    {
        std::lock_guard<std::mutex> lock(m_loader->requestMutex);
        left.swap(m_loader->requestQueue);
    }
    for (AsyncStruct* first : left) {
        const auto group = m_pending.find(first->callbackKey);
        if (group != m_pending.end() && !group->second.empty() && group->second.front() == first) {
            for (AsyncStruct* request : group->second)
                finishRequest(request);
            m_pending.erase(group);
        } else {
            finishRequest(first);
        }
    }
    if (m_asyncRefCount.load() == 0)
        scheduleAsyncStep(false);
}

// ---- Lookups and removal

TextureCache::TextureMap::const_iterator TextureCache::findTexture(const std::string& key) const
{
    const auto found = m_textures.find(key);
    return found != m_textures.end() ? found : m_textures.find(fullPathOf(key));
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const
{
    const auto found = findTexture(key);
    return found == m_textures.end() ? nullptr : m_purges.asked(found->second);
}

std::string TextureCache::getTextureFilePath(Texture2D* texture) const
{
    for (const auto& entry : m_textures) {
        if (entry.second == texture)
            return entry.first;
    }
    return std::string();
}

void TextureCache::removeTexture(Texture2D* texture)
{
    if (!texture)
        return;
    for (auto it = m_textures.begin(); it != m_textures.end(); ++it) {
        if (it->second == texture) {
            m_textures.erase(it);
            texture->release();
            return;
        }
    }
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

// One purge call and its repeats at the turn's end: the removals left (the count asked bounds them all) and made,
// which textures it removes, and those it offered and kept, which its repeats never offer again.
struct TextureCache::PurgeCall
{
    int left = 0;
    int removed = 0;
    std::function<bool(Texture2D*)> accept;
    std::unordered_set<const Texture2D*> kept;
};

int TextureCache::purge(const void* kind, int count, std::function<bool(Texture2D*)> accept)
{
    auto call = std::make_shared<PurgeCall>();
    // A negative count stops after the first removal; 0 has no limit.
    call->left = count == 0 ? INT_MAX : (count < 0 ? 1 : count);
    call->accept = std::move(accept);
    // Without a kind each call repeats on its own, with its own count and predicate.
    m_purges.purge(this, kind ? kind : call.get(), [this, call](const CachePurges::Purge* purge) {
        return removeUnused(*call, purge) && call->left > 0;
    });
    return call->removed;
}

bool TextureCache::removeUnused(PurgeCall& call, const CachePurges::Purge* purge)
{
    // Whether the call may still offer the texture.
    const auto offerable = [&call, purge](const Texture2D* texture) {
        return (!purge || purge->mayFree(texture)) && (call.kept.empty() || call.kept.count(texture) == 0);
    };
    // The predicate may run a script that adds or removes textures: candidates are listed first, each known by its
    // key and object, and looked up again after its predicate before it goes.
    struct Candidate
    {
        std::string key;
        Texture2D* texture;
        unsigned int id;
    };
    std::vector<Candidate> candidates;
    bool left = false;
    for (const auto& entry : m_textures) {
        Texture2D* texture = entry.second;
        if (texture->getReferenceCount() != 1)
            left = left || offerable(texture);
        else if (offerable(texture))
            candidates.push_back({entry.first, texture, texture->getObjectId()});
    }
    // The entry while the key still holds the same texture and nothing else does; end() otherwise.
    const auto stillOnlyCached = [this](const Candidate& candidate) {
        const auto it = m_textures.find(candidate.key);
        const bool held = it != m_textures.end() && it->second == candidate.texture &&
                          it->second->getObjectId() == candidate.id && it->second->getReferenceCount() == 1;
        return held ? it : m_textures.end();
    };
    for (const Candidate& candidate : candidates) {
        if (call.left <= 0)
            break;
        if (stillOnlyCached(candidate) == m_textures.end()) {
            // Taken up meanwhile: the turn's releases may leave it unused again.
            left = true;
            continue;
        }
        const auto it = call.accept(candidate.texture) ? stillOnlyCached(candidate) : m_textures.end();
        if (it == m_textures.end()) {
            // Offered once, whatever the answer: a predicate that reloads what it is shown cannot be shown it again.
            if (purge)
                call.kept.insert(candidate.texture);
            continue;
        }
        m_textures.erase(it);
        candidate.texture->release();
        ++call.removed;
        --call.left;
    }
    return left;
}

int TextureCache::removeUnusedTextures(int count)
{
    // Unlimited, a later call may free all an earlier one may: it takes its place.
    static const char kUnlimited = 0;
    return purge(count == 0 ? &kUnlimited : nullptr, count, [](Texture2D*) { return true; });
}

int TextureCache::removeLongTimeUnusedTextures(int count, float seconds)
{
    return removeLongTimeUnusedTexturesWithCallback(nullptr, count, seconds);
}

int TextureCache::removeLongTimeUnusedTexturesWithCallback(const std::function<bool(float, Texture2D*)>& predicate,
                                                           int count, float seconds)
{
    return purge(nullptr, count, [predicate, seconds](Texture2D* texture) {
        // Whole seconds: 600.5 idle seconds count as 600.
        const auto now = Director::getInstance()->getLastUpdateTime();
        const auto idle = std::chrono::duration_cast<std::chrono::seconds>(now - texture->getLastUseTime()).count();
        const float idleSeconds = static_cast<float>(idle);
        return idleSeconds > seconds && (!predicate || predicate(idleSeconds, texture));
    });
}

// ---- Reloading and renaming

bool TextureCache::reloadTexture(const std::string& fileName)
{
    const std::string fullPath = fullPathOf(fileName);
    if (fullPath.empty())
        return false;
    const auto cached = m_textures.find(fullPath);
    if (cached == m_textures.end())
        return addImage(fullPath) != nullptr;
    m_purges.asked(cached->second);
    auto* image = new (std::nothrow) Image();
    if (!image)
        return false;
    const bool reloaded = image->initWithImageFile(fullPath) && cached->second->initWithImage(image);
    image->release();
    return reloaded;
}

void TextureCache::renameTextureWithKey(const std::string& srcName, const std::string& dstName)
{
    auto source = m_textures.find(srcName);
    if (source == m_textures.end())
        source = m_textures.find(fullPathOf(srcName));
    if (source == m_textures.end())
        return;
    const std::string newKey = fullPathOf(dstName);
    auto* image = new (std::nothrow) Image();
    if (!image)
        return;
    if (image->initWithImageFile(dstName)) {
        Texture2D* texture = source->second;
        texture->initWithImage(image);
        // Renamed for the game: no purge asked before may free it.
        m_purges.asked(texture);
        if (newKey != source->first) {
            m_textures.erase(source);
            // An entry already under the new key stays; the texture then loses the cache's reference.
            if (!m_textures.emplace(newKey, texture).second)
                texture->release();
        }
    }
    image->release();
}

Texture2D* TextureCache::get404Texture()
{
    if (m_placeholder)
        return m_placeholder;
    // The placeholder is optional: a game without one is not told about it.
    FileUtils* files = FileUtils::getInstance();
    const bool popupNotify = files->isPopupNotify();
    files->setPopupNotify(false);
    Texture2D* texture = addImage(kPlaceholderPath);
    files->setPopupNotify(popupNotify);
    if (texture) {
        // A reference of its own, so no purge removes it.
        texture->retain();
        m_placeholder = texture;
    }
    return texture;
}

// ---- Reports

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

std::string TextureCache::getCachedFontTextureInfo() const
{
    return FontAtlasCache::dumpDebugInfo();
}

float TextureCache::getCachedFontTextureMemSize() const
{
    return FontAtlasCache::getStatistics();
}

std::vector<std::string> TextureCache::getCachedTextureKeys() const
{
    std::vector<std::string> keys;
    keys.reserve(m_textures.size());
    for (const auto& entry : m_textures)
        keys.push_back(entry.first);
    return keys;
}

std::string TextureCache::getDescription() const
{
    char text[32];
    std::snprintf(text, sizeof text, "Textures:%6d", static_cast<int>(m_textures.size()));
    return text;
}

void TextureCache::setETC1AlphaFileSuffix(const std::string& suffix)
{
    s_etc1AlphaFileSuffix = suffix;
}

std::string TextureCache::getETC1AlphaFileSuffix()
{
    return s_etc1AlphaFileSuffix;
}

} // namespace gx
