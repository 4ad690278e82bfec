#include "gx/studio/loader/internal/scene_buffer.h"

#include "gx/studio/loader/studio_loader.h"

namespace studio::detail {
namespace {

// Loading runs on the main thread only.
const SceneBufferScope* s_current = nullptr;
bool s_verify = true;

} // namespace

SceneBufferScope::SceneBufferScope(const uint8_t* data, size_t size) : m_data(data), m_size(size), m_outer(s_current)
{
    s_current = this;
}

SceneBufferScope::~SceneBufferScope()
{
    s_current = m_outer;
}

const SceneBufferScope* SceneBufferScope::current()
{
    return s_current;
}

bool SceneBufferScope::contains(const void* pointer) const
{
    const auto* p = static_cast<const uint8_t*>(pointer);
    return p >= m_data && p < m_data + m_size;
}

bool sceneVerificationEnabled()
{
    return s_verify;
}

void setSceneVerificationForBenchmark(bool enabled)
{
    s_verify = enabled;
}

const schema::SceneFile* verifiedSceneFile(const uint8_t* data, size_t size)
{
    // Below 8 bytes there is no room for a root offset and a vtable.
    if (!data || size < 8 || size > FLATBUFFERS_MAX_BUFFER_SIZE)
        return nullptr;
    if (s_verify) {
        flatbuffers::Verifier verifier(data, size, kMaxSceneDepth);
        if (!schema::VerifySceneFileBuffer(verifier))
            return nullptr;
    }
    return schema::GetSceneFile(data);
}

} // namespace studio::detail
