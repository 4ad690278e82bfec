#pragma once
// gx::GLProgram: a linked GL shader program, the built-in uniforms it is given before each draw, and the cache of
// uniform values last sent to it.

#include "gx/base/math/math_fwd.h"
#include "gx/base/ref.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace gx {

class Director;

/** An active user uniform of a linked program (GL types as their integer values). */
struct UniformInfo
{
    int32_t location = -1;
    /** Array length as GL reports it; 1 for plain uniforms. */
    int32_t size = 0;
    uint32_t type = 0;
    std::string name;
};

/** An active vertex attribute of a linked program. */
struct VertexAttribInfo
{
    /** The attribute's location. */
    uint32_t index = 0;
    int32_t size = 0;
    uint32_t type = 0;
    std::string name;
};

/**
 * One GL program: compiled from a vertex and a fragment source, each preceded by a precision header, the
 * declarations of the built-in "GX_" uniforms and the compile-time defines. Linking binds the engine's fixed
 * attribute locations and records the active attributes and user uniforms. Every uniform setter goes through a
 * per-location cache of the bytes last sent, so repeating a value costs no GL call; setters do not bind the
 * program, call use() first.
 */
class GLProgram : public Ref
{
public:
    /** Fixed attribute locations, bound before every link. */
    enum : uint32_t
    {
        VERTEX_ATTRIB_POSITION = 0,
        VERTEX_ATTRIB_COLOR,
        VERTEX_ATTRIB_TEX_COORD,
        VERTEX_ATTRIB_TEX_COORD1,
        VERTEX_ATTRIB_TEX_COORD2,
        VERTEX_ATTRIB_TEX_COORD3,
        VERTEX_ATTRIB_NORMAL,
        VERTEX_ATTRIB_MAX,
    };

    // Keys of the built-in programs in the program cache, in the order of their type numbers (0 to 34); the "#"
    // keys are the variants for textures whose alpha channel is a second texture.
    static constexpr const char* kShaderPositionTextureColor = "ShaderPositionTextureColor";
    static constexpr const char* kShaderPositionTextureColorNoMVP = "ShaderPositionTextureColor_noMVP";
    static constexpr const char* kShaderPositionTextureColorAlphaTest = "ShaderPositionTextureColorAlphaTest";
    static constexpr const char* kShaderPositionTextureColorAlphaTestNoMV = "ShaderPositionTextureColorAlphaTest_NoMV";
    static constexpr const char* kShaderPositionColor = "ShaderPositionColor";
    static constexpr const char* kShaderPositionColorTexAsPointsize = "ShaderPositionColorTexAsPointsize";
    static constexpr const char* kShaderPositionColorNoMVP = "ShaderPositionColor_noMVP";
    static constexpr const char* kShaderPositionTexture = "ShaderPositionTexture";
    static constexpr const char* kShaderPositionTextureUColor = "ShaderPositionTexture_uColor";
    static constexpr const char* kShaderPositionTextureA8Color = "ShaderPositionTextureA8Color";
    static constexpr const char* kShaderPositionUColor = "ShaderPosition_uColor";
    static constexpr const char* kShaderPositionLengthTextureColor = "ShaderPositionLengthTextureColor";
    static constexpr const char* kShaderLabelDFNormal = "ShaderLabelDFNormal";
    static constexpr const char* kShaderLabelDFGlow = "ShaderLabelDFGlow";
    static constexpr const char* kShaderUIGrayScale = "ShaderUIGrayScale";
    static constexpr const char* kShaderLabelNormal = "ShaderLabelNormal";
    static constexpr const char* kShaderLabelOutline = "ShaderLabelOutline";
    static constexpr const char* kShader3DPosition = "Shader3DPosition";
    static constexpr const char* kShader3DPositionTexture = "Shader3DPositionTexture";
    static constexpr const char* kShader3DSkinPositionTexture = "Shader3DSkinPositionTexture";
    static constexpr const char* kShader3DPositionNormal = "Shader3DPositionNormal";
    static constexpr const char* kShader3DPositionNormalTexture = "Shader3DPositionNormalTexture";
    static constexpr const char* kShader3DSkinPositionNormalTexture = "Shader3DSkinPositionNormalTexture";
    static constexpr const char* kShader3DPositionBumpedNormalTexture = "Shader3DPositionBumpedNormalTexture";
    static constexpr const char* kShader3DSkinPositionBumpedNormalTexture = "Shader3DSkinPositionBumpedNormalTexture";
    static constexpr const char* kShader3DParticleTexture = "Shader3DParticleTexture";
    static constexpr const char* kShader3DParticleColor = "Shader3DParticleColor";
    static constexpr const char* kShader3DSkybox = "Shader3DSkybox";
    static constexpr const char* kShader3DTerrain = "Shader3DTerrain";
    static constexpr const char* kShaderCameraClear = "ShaderCameraClear";
    static constexpr const char* kShaderETC1ASPositionTextureColor = "#ShaderETC1ASPositionTextureColor";
    static constexpr const char* kShaderETC1ASPositionTextureColorNoMVP = "#ShaderETC1ASPositionTextureColor_noMVP";
    static constexpr const char* kShaderETC1ASPositionTextureGray = "#ShaderETC1ASPositionTextureGray";
    static constexpr const char* kShaderETC1ASPositionTextureGrayNoMVP = "#ShaderETC1ASPositionTextureGray_noMVP";
    static constexpr const char* kShaderLayerRadialGradient = "ShaderLayerRadialGradient";

    // Names of the fixed attributes and of the alpha-test threshold uniform.
    static constexpr const char* kAttributeNamePosition = "a_position";
    static constexpr const char* kAttributeNameColor = "a_color";
    static constexpr const char* kAttributeNameTexCoord = "a_texCoord";
    static constexpr const char* kAttributeNameTexCoord1 = "a_texCoord1";
    static constexpr const char* kAttributeNameTexCoord2 = "a_texCoord2";
    static constexpr const char* kAttributeNameTexCoord3 = "a_texCoord3";
    static constexpr const char* kAttributeNameNormal = "a_normal";
    static constexpr const char* kUniformNameAlphaTestValue = "GX_alpha_value";

    /** An empty program (no GL objects); initialise it with initWithByteArrays or initWithFilenames. */
    GLProgram();
    ~GLProgram() override;

    // ---- Creation: null when a shader does not compile or the program does not link (the link log is logged).

    static GLProgram* createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray);
    static GLProgram* createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                                           const std::string& compileTimeDefines);
    static GLProgram* createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                                           const std::string& compileTimeHeaders,
                                           const std::string& compileTimeDefines);
    static GLProgram* createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename);
    static GLProgram* createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                                          const std::string& compileTimeDefines);
    static GLProgram* createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                                          const std::string& compileTimeHeaders,
                                          const std::string& compileTimeDefines);

    // ---- Initialisation and linking

    /** Creates the GL program, compiles and attaches the shaders (a null source is left out); false when one fails
     *  to compile. Defines are ';'-separated "NAME" or "NAME value" items; an empty header means the default
     *  precision header of each shader kind. */
    bool initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray);
    bool initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                            const std::string& compileTimeDefines);
    bool initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                            const std::string& compileTimeHeaders, const std::string& compileTimeDefines);
    /** As initWithByteArrays with the two files' texts (an unreadable file gives an empty text). */
    bool initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename);
    bool initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                           const std::string& compileTimeDefines);
    bool initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                           const std::string& compileTimeHeaders, const std::string& compileTimeDefines);

    /** Binds the fixed attribute locations and links; on success records attributes and user uniforms and deletes
     *  the shaders, on failure logs the link log and deletes the program (its id becomes 0). */
    bool link();
    /** Looks up the built-in uniforms, sets the usage flags and the four built-in samplers' units (binds the
     *  program). */
    void updateUniforms();
    /** Forgets every GL id, built-in location and cached value without deleting anything (after a lost context),
     *  so the same object can be initialised, linked and updated again. */
    void reset();

    /** glBindAttribLocation; takes effect at the next link. */
    void bindAttribLocation(const std::string& attributeName, uint32_t index) const;
    /** glGetAttribLocation on the program. */
    int32_t getAttribLocation(const std::string& attributeName) const;
    /** glGetUniformLocation on the program (-1 when it has no such uniform). */
    int32_t getUniformLocationForName(const std::string& name) const;
    /** The recorded user uniform (an array by its bare name), or null; "GX_" uniforms are never recorded. */
    UniformInfo* getUniform(const std::string& name);
    /** The recorded active attribute, or null. */
    VertexAttribInfo* getVertexAttrib(const std::string& name);
    const std::unordered_map<std::string, UniformInfo>& getUniforms() const { return m_userUniforms; }
    const std::unordered_map<std::string, VertexAttribInfo>& getVertexAttribs() const { return m_vertexAttribs; }

    /** The GL program name; 0 before initialisation, after a failed link and after reset. */
    uint32_t getProgram() const { return m_program; }
    /** Info log of the vertex shader object; empty once the program linked (the shaders are gone then). */
    std::string getVertexShaderLog() const;
    /** Info log of the fragment shader object; empty once the program linked. */
    std::string getFragmentShaderLog() const;
    /** "<GLProgram = … | Program = …, VertexShader = …, FragmentShader = …>". */
    virtual std::string getDescription() const;

    // ---- Drawing (the GL context must be current)

    /** Makes the program current through the GL state cache. */
    virtual void use();
    /** setUniformsForBuiltins with the director's current model-view matrix. */
    void setUniformsForBuiltins();
    /** Sends the built-in uniforms the program uses (matrices, time, random) for a draw with this model-view. */
    virtual void setUniformsForBuiltins(const Mat4& modelView);

    // ---- Uniform setters: each sends only when the bytes differ from those last sent to the location; a location
    // below 0, a null array or a count of 0 sends nothing.

    void setUniformLocationWith1i(int32_t location, int32_t i1);
    void setUniformLocationWith2iv(int32_t location, const int32_t* ints, unsigned int numberOfArrays);
    void setUniformLocationWith3iv(int32_t location, const int32_t* ints, unsigned int numberOfArrays);
    void setUniformLocationWith4iv(int32_t location, const int32_t* ints, unsigned int numberOfArrays);
    void setUniformLocationF32(int32_t location, float f1);
    void setUniformLocationF32(int32_t location, float f1, float f2);
    void setUniformLocationF32(int32_t location, float f1, float f2, float f3);
    void setUniformLocationF32(int32_t location, float f1, float f2, float f3, float f4);
    void setUniformLocationWith1fv(int32_t location, const float* floats, unsigned int numberOfArrays);
    void setUniformLocationWith2fv(int32_t location, const float* floats, unsigned int numberOfArrays);
    void setUniformLocationWith3fv(int32_t location, const float* floats, unsigned int numberOfArrays);
    void setUniformLocationWith4fv(int32_t location, const float* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix2fv(int32_t location, const float* matrixArray, unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix3fv(int32_t location, const float* matrixArray, unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix4fv(int32_t location, const float* matrixArray, unsigned int numberOfMatrices);

private:
    GLProgram(const GLProgram&) = delete;
    GLProgram& operator=(const GLProgram&) = delete;

    /** Usage flags of the built-in uniforms, set by updateUniforms. */
    enum : uint8_t
    {
        kUsesTime = 1 << 0,
        kUsesNormal = 1 << 1,
        kUsesMVP = 1 << 2,
        kUsesMultiViewMVP = 1 << 3,
        kUsesMV = 1 << 4,
        kUsesP = 1 << 5,
        kUsesMultiViewP = 1 << 6,
        kUsesRandom = 1 << 7,
    };

    /** A copy of the bytes last sent to one location, in a block of the game allocator. */
    struct CachedValue
    {
        void* bytes = nullptr;
        size_t size = 0;
    };

    bool compileShader(uint32_t* shader, uint32_t type, const char* source, const std::string& headers,
                       const std::string& defines);
    void parseVertexAttribs();
    void parseUniforms();
    /** Whether the value differs from the one last sent to the location (and remembers it when it does). */
    bool updateUniformLocation(int32_t location, const void* data, size_t bytes);
    void clearUniformValueCache();

    uint32_t m_program = 0;
    uint32_t m_vertShader = 0;
    uint32_t m_fragShader = 0;
    // Locations of the 15 built-in uniforms, in the order of their names in gl_program.cpp.
    int32_t m_builtInUniforms[15] = {};
    std::unordered_map<std::string, UniformInfo> m_userUniforms;
    std::unordered_map<std::string, VertexAttribInfo> m_vertexAttribs;
    std::unordered_map<int32_t, CachedValue> m_hashForUniforms;
    Director* m_director = nullptr;
    uint8_t m_flags = 0;
};

} // namespace gx
