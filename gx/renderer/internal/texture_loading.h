#pragma once
// Seams into the texture cache's loading: a function called on a loading thread just before a file is decoded, and the
// key of the per-frame step.

#include <functional>
#include <string>

namespace gx::detail {

/** The key under which a cache schedules its per-frame step while requests are out (target: the cache). */
constexpr const char* kTextureAsyncStepKey = "TextureCache::addImageAsyncCallBack";

/** Called on a loading thread with the full path it is about to decode. */
using TextureLoadHook = std::function<void(const std::string& fullPath)>;

/** Installs the hook (null removes it); safe while loading threads run. */
void setTextureLoadHook(TextureLoadHook hook);

} // namespace gx::detail
