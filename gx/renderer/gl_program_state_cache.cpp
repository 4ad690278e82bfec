#include "gx/renderer/gl_program_state_cache.h"

#include "gx/renderer/gl_program_state.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/turn.h"

#include <new>
#include <typeinfo>

namespace gx {

namespace {

GLProgramStateCache* s_sharedCache = nullptr;

} // namespace

GLProgramStateCache* GLProgramStateCache::getInstance()
{
    if (!s_sharedCache)
        s_sharedCache = new (std::nothrow) GLProgramStateCache();
    return s_sharedCache;
}

void GLProgramStateCache::destroyInstance()
{
    delete s_sharedCache;
    s_sharedCache = nullptr;
}

GLProgramStateCache::~GLProgramStateCache()
{
    Turn::forgetWork(this);
    // Scripts may hold the singleton: their userdata must not reach the freed cache.
    ScriptEngineManager::removePlainObject(this, typeid(GLProgramStateCache).name());
    removeAllGLProgramState();
}

GLProgramState* GLProgramStateCache::getGLProgramState(GLProgram* program)
{
    if (!program)
        return nullptr;
    const auto it = m_glProgramStates.find(program);
    if (it != m_glProgramStates.end())
        return m_purges.asked(it->second);
    auto* state = new (std::nothrow) GLProgramState();
    if (!state)
        return nullptr;
    if (!state->init(program)) {
        delete state;
        return nullptr;
    }
    // The construction reference becomes the cache's.
    m_glProgramStates.emplace(program, state);
    return state;
}

void GLProgramStateCache::removeUnusedGLProgramState()
{
    // Asked during a turn, it runs again when the turn ends, for the states it found in use that the turn's
    // releases leave unused.
    static const char kKind = 0;
    m_purges.purge(this, &kKind, [this](const CachePurges::Purge* purge) {
        return CachePurges::removeOnlyCached(m_glProgramStates, purge);
    });
}

void GLProgramStateCache::removeAllGLProgramState()
{
    // Cleared before releasing: a state's last release frees its program, which is the key.
    auto states = std::move(m_glProgramStates);
    m_glProgramStates.clear();
    for (auto& entry : states)
        entry.second->release();
}

} // namespace gx
