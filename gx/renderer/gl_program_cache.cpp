/*
 * Builds GL programs from a table of built-in shader sources and keeps them in a map that holds
 * one reference to each. First load and later rebuilds share one path: compileDefaultGLProgram
 * initialises, links and resolves a program, and rebuilding resets the same object beforehand so
 * that pointers held elsewhere stay valid. A custom event listener, owned by the cache for its
 * whole life, triggers the rebuild of the lit types.
 */
#include "gx/renderer/gl_program_cache.h"

#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_custom.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/internal/built_in_shaders.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"

#include <cstdio>

namespace gx {

namespace {

GLProgramCache* s_sharedCache = nullptr;

// Inclusive range of type numbers, from kShader3DPositionNormal to
// kShader3DSkinPositionBumpedNormalTexture; it must move with the order of the built-in table.
constexpr int kFirstLitType = 20;
constexpr int kLastLitType = 24;

EventDispatcher* dispatcher()
{
    return Director::getInstance()->getEventDispatcher();
}

} // namespace

GLProgramCache* GLProgramCache::getInstance()
{
    if (!s_sharedCache) {
        s_sharedCache = new (std::nothrow) GLProgramCache();
        if (s_sharedCache && !s_sharedCache->init()) {
            s_sharedCache->release();
            s_sharedCache = nullptr;
        }
    }
    return s_sharedCache;
}

void GLProgramCache::destroyInstance()
{
    if (s_sharedCache) {
        GLProgramCache* cache = s_sharedCache;
        // Cleared before the release, so nothing that runs during destruction can get the dying
        // cache from getInstance.
        s_sharedCache = nullptr;
        cache->release();
    }
}

GLProgramCache::GLProgramCache() = default;

GLProgramCache::~GLProgramCache()
{
    // The listener would otherwise reach a destroyed cache at the next configuration file.
    if (m_configListener) {
        if (EventDispatcher* events = dispatcher())
            events->removeEventListener(m_configListener);
        m_configListener->release();
    }
    for (auto& entry : m_programs) {
        if (entry.second)
            entry.second->release();
    }
}

bool GLProgramCache::init()
{
    loadDefaultGLPrograms();
    // The callback captures a bare this, so the listener is retained for the destructor to
    // unregister.
    m_configListener = EventListenerCustom::create(
        "config_file_loaded", [this](EventCustom*) { reloadDefaultGLProgramsRelativeToLights(); });
    if (m_configListener) {
        m_configListener->retain();
        if (EventDispatcher* events = dispatcher())
            events->addEventListenerWithFixedPriority(m_configListener, -1);
    }
    return true;
}

void GLProgramCache::loadDefaultGLPrograms()
{
    for (int type = 0; type < detail::kBuiltInProgramCount; ++type) {
        const char* key = detail::builtInProgram(type).key;
        // A key holding a null program also counts as present, so a built-in removed through
        // addGLProgram is not built again here.
        if (m_programs.count(key))
            continue;
        auto* program = new (std::nothrow) GLProgram();
        if (!program)
            continue;
        compileDefaultGLProgram(program, type);
        // The cache keeps the construction reference.
        m_programs.emplace(key, program);
    }
}

void GLProgramCache::reloadDefaultGLPrograms()
{
    reloadTypes(0, detail::kBuiltInProgramCount - 1);
}

void GLProgramCache::reloadDefaultGLProgramsRelativeToLights()
{
    reloadTypes(kFirstLitType, kLastLitType);
}

void GLProgramCache::reloadTypes(int first, int last)
{
    for (int type = first; type <= last; ++type) {
        GLProgram* program = getGLProgram(detail::builtInProgram(type).key);
        if (!program)
            continue;
        // The reset also drops the cached uniform values; otherwise a setter could skip a value
        // that the newly created GL program has never received.
        program->reset();
        compileDefaultGLProgram(program, type);
    }
}

void GLProgramCache::compileDefaultGLProgram(GLProgram* program, int type)
{
    if (!program || type < 0 || type >= detail::kBuiltInProgramCount)
        return;
    const detail::BuiltInProgram& builtIn = detail::builtInProgram(type);
    switch (builtIn.extra) {
    case detail::BuiltInExtra::kLights:
    case detail::BuiltInExtra::kLightsNormalMapped: {
        const Configuration* configuration = Configuration::getInstance();
        char lights[256];
        // Counts of 1, 2 and 0 give three #define lines ending in 1, 2 and 0. The fixed text is
        // under 100 characters and a 32-bit int adds at most 11, so 256 bytes hold it all.
        std::snprintf(lights, sizeof(lights),
                      "\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n\n#define MAX_POINT_LIGHT_NUM %d \n\n#define "
                      "MAX_SPOT_LIGHT_NUM %d \n",
                      configuration->getMaxSupportDirLightInShader(),
                      configuration->getMaxSupportPointLightInShader(),
                      configuration->getMaxSupportSpotLightInShader());
        std::string prefix = lights;
        if (builtIn.extra == detail::BuiltInExtra::kLightsNormalMapped)
            prefix += "\n#define USE_NORMAL_MAPPING 1 \n";
        const std::string vertex = prefix + builtIn.vertex;
        const std::string fragment = prefix + builtIn.fragment;
        program->initWithByteArrays(vertex.c_str(), fragment.c_str());
        break;
    }
    default:
        program->initWithByteArrays(builtIn.vertex, builtIn.fragment);
        break;
    }
    // Done between initialisation and linking: the GL program must exist, and a binding only
    // counts at the next link.
    if (builtIn.extra == detail::BuiltInExtra::kBindVertexAlias)
        program->bindAttribLocation("aVertex", GLProgram::VERTEX_ATTRIB_POSITION);
    else if (builtIn.extra == detail::BuiltInExtra::kBindLowerCaseTexcoord)
        program->bindAttribLocation("a_texcoord", GLProgram::VERTEX_ATTRIB_TEX_COORD);
    // A program that fails to compile does not link either: it stays entered but unusable (id 0), both failures
    // logged where they happened.
    program->link();
    // Uniform locations exist only once the program is linked, so this comes last.
    program->updateUniforms();
}

GLProgram* GLProgramCache::getGLProgram(const std::string& key) const
{
    const auto it = m_programs.find(key);
    // Null means either an unknown key or a key stored with null. The caller gets no reference of
    // its own.
    return it != m_programs.end() ? it->second : nullptr;
}

void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key)
{
    const auto it = m_programs.find(key);
    const bool had = it != m_programs.end();
    if (had) {
        // Storing the same program again must stop here: releasing first could destroy it if the
        // cache held the last reference.
        if (it->second == program)
            return;
        if (it->second)
            it->second->release();
        m_programs.erase(it);
    }
    if (program)
        program->retain();
    // A null program under a key that had one leaves the key without a program.
    if (program || had)
        m_programs[key] = program;
}

} // namespace gx
