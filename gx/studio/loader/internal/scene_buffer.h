#pragma once
// Verification of scene buffers: the buffer being loaded, and each reader's check of its own table against it.

#include "gx/studio/loader/scene_file_generated.h"

#include <cstddef>
#include <cstdint>

namespace studio::detail {

/** Nesting that a scene buffer's verifier and the loader's tree walk accept (a 100-level tree loads). */
constexpr flatbuffers::uoffset_t kMaxSceneDepth = 512;

/** While alive, tables handed to readers are checked against this buffer (scopes nest for nested files). */
class SceneBufferScope
{
public:
    SceneBufferScope(const uint8_t* data, size_t size);
    ~SceneBufferScope();
    SceneBufferScope(const SceneBufferScope&) = delete;
    SceneBufferScope& operator=(const SceneBufferScope&) = delete;

    /** The innermost live scope, or null. */
    static const SceneBufferScope* current();
    bool contains(const void* pointer) const;
    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    const SceneBufferScope* m_outer;
};

/** False only while a benchmark measures loading without verification. */
bool sceneVerificationEnabled();

/** The whole SceneFile at the start of the buffer, or null when it is not a valid scene buffer. */
const schema::SceneFile* verifiedSceneFile(const uint8_t* data, size_t size);

/**
 * The table as T when it verifies as a T within the buffer being loaded; null otherwise. A table outside every
 * live scope did not come from a loaded file (the caller built it) and is taken as it is.
 */
template <typename T>
const T* verifiedOptions(const flatbuffers::Table* table)
{
    if (!table)
        return nullptr;
    const auto* typed = reinterpret_cast<const T*>(table);
    const SceneBufferScope* scope = SceneBufferScope::current();
    if (!scope || !scope->contains(table) || !sceneVerificationEnabled())
        return typed;
    flatbuffers::Verifier verifier(scope->data(), scope->size(), kMaxSceneDepth);
    return typed->Verify(verifier) ? typed : nullptr;
}

} // namespace studio::detail
