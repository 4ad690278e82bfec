/*
 * Keeps engine, GPU, file and run-time settings in one dictionary, with typed fields beside it for
 * GPU facts and shader light limits. Creating the singleton writes the engine keys; gatherGPUInfo
 * then needs a current GL context, and loadConfigFile merges a file into the same dictionary. The
 * order of calls decides who wins: gathering and setValue overwrite a key, while a file only adds
 * keys that are absent. Extension checks search the text that gathering saved, so they answer
 * false before it.
 */
#include "gx/director/configuration.h"

#include "gx/events/event_custom.h"
#include "gx/events/event_dispatcher.h"
#include "gx/files/file_utils.h"
#include "gx/renderer/gl.h"
#include "gx/base/utils.h"
#include "gx/director/director.h"

#include <algorithm>
#include <new>

namespace gx {

namespace {

// Owns one reference, given back in destroyInstance.
Configuration* s_sharedConfiguration = nullptr;

// GL_MAX_SAMPLES: core only from ES 3.0; an ES 2.0 driver may refuse it with GL_INVALID_ENUM.
constexpr GLenum kMaxSamplesQuery = 0x8D57;

// A light count sizes uniform arrays and per-draw loops in the 3D shaders; ES 2.0's guaranteed uniform space
// cannot hold more than this many lights of any kind, and a negative count has no meaning.
constexpr int kMaxLightsInShader = 64;

// GL error flags are a small set; bounded so a broken driver cannot keep us here.
constexpr int kMaxGLErrorsToDrain = 16;

std::string glText(GLenum name)
{
    const GLubyte* text = glGetString(name);
    // glGetString returns null on an error, and building a std::string from a null pointer is
    // undefined.
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// Reads every pending GL error; true when there was one.
bool drainGLErrors()
{
    bool hadError = false;
    // Each glGetError call clears the flag it returns. With two errors pending, the third call
    // yields GL_NO_ERROR and ends the loop.
    for (int i = 0; i < kMaxGLErrorsToDrain && glGetError() != GL_NO_ERROR; ++i)
        hadError = true;
    return hadError;
}

} // namespace

Configuration* Configuration::getInstance()
{
    if (!s_sharedConfiguration) {
        // A failed allocation leaves the pointer null, so callers can get null and the next call
        // tries again.
        s_sharedConfiguration = new (std::nothrow) Configuration();
        if (s_sharedConfiguration)
            s_sharedConfiguration->init();
    }
    return s_sharedConfiguration;
}

void Configuration::destroyInstance()
{
    Configuration* configuration = s_sharedConfiguration;
    // Cleared before the release, so the pointer never names an object being destroyed. The
    // director's destructor calls this, so the settings end with it.
    s_sharedConfiguration = nullptr;
    if (configuration)
        configuration->release();
}

Configuration::Configuration() : m_loadedEvent(new (std::nothrow) EventCustom("config_file_loaded")) {}

Configuration::~Configuration()
{
    if (m_loadedEvent)
        m_loadedEvent->release();
}

bool Configuration::init()
{
    // These keys exist before any file can be loaded, so a file's entries for them are ignored.
    m_valueDict["gx.version"] = Value(getEngineVersion());
    m_valueDict["gx.compiled_with_profiler"] = Value(false);
    m_valueDict["gx.compiled_with_gl_state_cache"] = Value(true);
    m_valueDict["gx.build_type"] = Value("RELEASE");
    return true;
}

void Configuration::gatherGPUInfo()
{
    m_valueDict["gl.vendor"] = Value(glText(GL_VENDOR));
    m_valueDict["gl.renderer"] = Value(glText(GL_RENDERER));
    m_valueDict["gl.version"] = Value(glText(GL_VERSION));

    const GLubyte* extensions = glGetString(GL_EXTENSIONS);
    // Tells a null answer from GL apart from an empty list. Both members must be set before the
    // flag loop below, which searches them.
    m_glExtensionsKnown = extensions != nullptr;
    m_glExtensions = extensions ? reinterpret_cast<const char*>(extensions) : "";

    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    m_maxTextureSize = value;
    m_valueDict["gl.max_texture_size"] = Value(m_maxTextureSize);

    // A failed glGetIntegerv leaves its output untouched; without this reset the texture size
    // could be reported as the unit count.
    value = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &value);
    m_maxTextureUnits = value;
    m_valueDict["gl.max_texture_units"] = Value(m_maxTextureUnits);

    // Errors left by earlier code must not be taken for this query's refusal, nor left behind by it.
    drainGLErrors();
    value = 0;
    glGetIntegerv(kMaxSamplesQuery, &value);
    // The drain runs after the query and reports its refusal: a driver that answers 4 without
    // error stores 4, one that raises GL_INVALID_ENUM stores 0.
    m_valueDict["gl.max_samples_allowed"] = Value(drainGLErrors() ? 0 : value);

    struct ExtensionFlag
    {
        const char* key;
        const char* extension;
        // A pointer to member lets one table row fill both the typed field and its dictionary key,
        // so the two agree.
        bool Configuration::*field;
    };
    static const ExtensionFlag kFlags[] = {
        {"gl.supports_ETC1", "GL_OES_compressed_ETC1_RGB8_texture", &Configuration::m_supportsETC1},
        {"gl.supports_S3TC", "GL_EXT_texture_compression_s3tc", &Configuration::m_supportsS3TC},
        {"gl.supports_ATITC", "GL_AMD_compressed_ATC_texture", &Configuration::m_supportsATITC},
        {"gl.supports_PVRTC", "GL_IMG_texture_compression_pvrtc", &Configuration::m_supportsPVRTC},
        // Every ES 2.0 device takes non-power-of-two textures (with clamped, unmipmapped sampling).
        {"gl.supports_NPOT", nullptr, &Configuration::m_supportsNPOT},
        {"gl.supports_BGRA8888", "GL_IMG_texture_format_BGRA8888", &Configuration::m_supportsBGRA8888},
        {"gl.supports_discard_framebuffer", "GL_EXT_discard_framebuffer", &Configuration::m_supportsDiscardFramebuffer},
        {"gl.supports_vertex_array_object", "GL_OES_vertex_array_object", &Configuration::m_supportsShareableVAO},
        {"gl.supports_OES_map_buffer", "GL_OES_mapbuffer", &Configuration::m_supportsOESMapBuffer},
        {"gl.supports_OES_depth24", "GL_OES_depth24", &Configuration::m_supportsOESDepth24},
        {"gl.supports_OES_packed_depth_stencil", "GL_OES_packed_depth_stencil",
         &Configuration::m_supportsOESPackedDepthStencil},
        {"gl.supports_OES_compressed_paletted_texture", "GL_OES_compressed_paletted_texture",
         &Configuration::m_supportsOESCompressedPalettedTexture},
    };
    for (const ExtensionFlag& flag : kFlags) {
        // A null extension name marks a feature that needs no check and is set to true.
        this->*flag.field = flag.extension ? checkForGLExtension(flag.extension) : true;
        m_valueDict[flag.key] = Value(this->*flag.field);
    }
}

bool Configuration::checkForGLExtension(const std::string& searchName) const
{
    return m_glExtensionsKnown && m_glExtensions.find(searchName) != std::string::npos;
}

std::string Configuration::getInfo() const
{
    return Value(m_valueDict).getDescription();
}

Value Configuration::getValue(const std::string& key, const Value& defaultValue) const
{
    // Looks up with find because operator[] would insert the missing key, and a present key blocks
    // a file's value.
    const auto it = m_valueDict.find(key);
    return it != m_valueDict.end() ? it->second : defaultValue;
}

void Configuration::setValue(const std::string& key, const Value& value)
{
    // Typed fields are not touched here. A light limit set this way reaches its field at the next
    // loadConfigFile that accepts its file.
    m_valueDict[key] = value;
}

void Configuration::loadConfigFile(const std::string& filename)
{
    const ValueMap root = FileUtils::getInstance()->getValueMapFromFile(filename);

    const auto metadata = root.find("metadata");
    // This and the checks below return before anything is changed: a rejected file alters no
    // setting and dispatches no event.
    if (metadata == root.end() || metadata->second.getType() != Value::Type::MAP)
        return;
    const ValueMap& metadataMap = metadata->second.asValueMap();
    const auto format = metadataMap.find("format");
    if (format == metadataMap.end() || format->second.asInt() != 1)
        return;

    const auto data = root.find("data");
    if (data == root.end() || data->second.getType() != Value::Type::MAP)
        return;

    // Values already present (engine, GPU, set at run time) win over the file's.
    for (const auto& entry : data->second.asValueMap())
        m_valueDict.emplace(entry.first, entry.second);

    struct LightLimit
    {
        const char* key;
        int Configuration::*field;
    };
    static const LightLimit kLightLimits[] = {
        {"gx.3d.max_dir_light_in_shader", &Configuration::m_maxDirLightInShader},
        {"gx.3d.max_point_light_in_shader", &Configuration::m_maxPointLightInShader},
        {"gx.3d.max_spot_light_in_shader", &Configuration::m_maxSpotLightInShader},
    };
    for (const LightLimit& limit : kLightLimits) {
        // Reads the merged dictionary, not the file, so a limit stored earlier by setValue is
        // applied and clamped too.
        const auto it = m_valueDict.find(limit.key);
        if (it != m_valueDict.end()) {
            const int requested = it->second.asInt();
            // A request of 100 becomes 64 and -3 becomes 0, in the field and the dictionary; 8
            // stays as it is.
            this->*limit.field = std::clamp(requested, 0, kMaxLightsInShader);
            // The stored value and the field must agree when an out-of-range count was clamped.
            if (requested != this->*limit.field)
                it->second = Value(this->*limit.field);
        } else {
            // Records the limit in force, so getValue finds it even if no file named it. From then
            // on the key is present, and a later file does not replace it.
            m_valueDict[limit.key] = Value(this->*limit.field);
        }
    }

    Director* director = Director::getInstance();
    EventDispatcher* dispatcher = director ? director->getEventDispatcher() : nullptr;
    // Dispatched last, so listeners see the merged values and final light limits. The event is
    // null if its allocation failed in the constructor.
    if (dispatcher && m_loadedEvent)
        dispatcher->dispatchEvent(m_loadedEvent);
}

} // namespace gx
