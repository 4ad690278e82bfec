#pragma once
// gx::Configuration: the engine-wide settings dictionary and the GPU limits and capabilities read from GL.

#include "gx/base/ref.h"
#include "gx/base/value.h"

#include <string>

namespace gx {

class EventCustom;

/** Singleton store of named settings (engine, GPU, configuration file, run time) with typed copies of the GPU facts. */
class Configuration : public Ref
{
public:
    /** The singleton; the first call creates it and runs init. */
    static Configuration* getInstance();
    /** Releases the singleton; the next getInstance creates a fresh one. */
    static void destroyInstance();

    ~Configuration() override;

    /** Writes the four engine keys ("gx.version", …); returns true. */
    bool init();

    /** Queries GL (needs a current context) and fills the GPU fields and the "gl." keys; repeatable. */
    void gatherGPUInfo();
    /** True when the gathered GL extensions text contains the given text anywhere (prefixes match too). */
    bool checkForGLExtension(const std::string& searchName) const;

    /** A multi-line dump of the whole dictionary. */
    std::string getInfo() const;
    /** A copy of the value stored under the key, or of the default when there is none; nothing is stored. */
    Value getValue(const std::string& key, const Value& defaultValue = Value::Null) const;
    /** Stores a copy of the value under the key, replacing any earlier one. */
    void setValue(const std::string& key, const Value& value);
    /** Merges the "data" of a property-list configuration file whose "metadata" has "format" 1, then dispatches "config_file_loaded". */
    void loadConfigFile(const std::string& filename);

    /** GL_MAX_TEXTURE_SIZE; 0 until gathered. */
    int getMaxTextureSize() const { return m_maxTextureSize; }
    /** Always 0: nothing reads this limit. */
    int getMaxModelviewStackDepth() const { return 0; }
    /** GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS; 0 until gathered. */
    int getMaxTextureUnits() const { return m_maxTextureUnits; }
    /** True once gathered. */
    bool supportsNPOT() const { return m_supportsNPOT; }
    /** PVRTC compressed textures. */
    bool supportsPVRTC() const { return m_supportsPVRTC; }
    /** Always false: ETC1 is only recorded in the dictionary. */
    bool supportsETC() const { return false; }
    /** Always false: S3TC is only recorded in the dictionary. */
    bool supportsS3TC() const { return false; }
    /** ATITC compressed textures. */
    bool supportsATITC() const { return m_supportsATITC; }
    /** BGRA8888 texture format. */
    bool supportsBGRA8888() const { return m_supportsBGRA8888; }
    /** GL_EXT_discard_framebuffer. */
    bool supportsDiscardFramebuffer() const { return m_supportsDiscardFramebuffer; }
    /** GL_OES_vertex_array_object. */
    bool supportsShareableVAO() const { return m_supportsShareableVAO; }
    /** Always true. */
    bool supportsMapBuffer() const { return true; }
    /** GL_OES_depth24. */
    bool supportsOESDepth24() const { return m_supportsOESDepth24; }
    /** GL_OES_packed_depth_stencil. */
    bool supportsOESPackedDepthStencil() const { return m_supportsOESPackedDepthStencil; }
    /** GL_OES_compressed_paletted_texture. */
    bool supportsOESCompressedPalettedTexture() const { return m_supportsOESCompressedPalettedTexture; }
    /** Directional lights a 3D shader is built for; 1 unless a configuration file says otherwise. */
    int getMaxSupportDirLightInShader() const { return m_maxDirLightInShader; }
    /** Point lights a 3D shader is built for; 1 unless a configuration file says otherwise. */
    int getMaxSupportPointLightInShader() const { return m_maxPointLightInShader; }
    /** Spot lights a 3D shader is built for; 1 unless a configuration file says otherwise. */
    int getMaxSupportSpotLightInShader() const { return m_maxSpotLightInShader; }

private:
    Configuration();
    Configuration(const Configuration&) = delete;
    Configuration& operator=(const Configuration&) = delete;

    int m_maxTextureSize = 0;
    bool m_supportsPVRTC = false;
    bool m_supportsETC1 = false;
    bool m_supportsS3TC = false;
    bool m_supportsATITC = false;
    bool m_supportsNPOT = false;
    bool m_supportsBGRA8888 = false;
    bool m_supportsDiscardFramebuffer = false;
    bool m_supportsShareableVAO = false;
    bool m_supportsOESMapBuffer = false;
    bool m_supportsOESDepth24 = false;
    bool m_supportsOESPackedDepthStencil = false;
    bool m_supportsOESCompressedPalettedTexture = false;
    int m_maxTextureUnits = 0;
    // A copy: GL's own text dies with the context that returned it.
    std::string m_glExtensions;
    bool m_glExtensionsKnown = false;
    int m_maxDirLightInShader = 1;
    int m_maxPointLightInShader = 1;
    int m_maxSpotLightInShader = 1;
    ValueMap m_valueDict;
    EventCustom* m_loadedEvent = nullptr;
};

} // namespace gx
