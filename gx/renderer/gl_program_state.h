#pragma once
// gx::GLProgramState: a GL program with the uniform and attribute values one drawer gives it, and the values it
// holds (gx::ProgramUniformValue, gx::ProgramAttribValue).

#include "gx/base/math/math_fwd.h"
#include "gx/base/cache_entry.h"
#include "gx/base/ref.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace gx {

class GLProgram;
class Node;
class Texture2D;
struct UniformInfo;
struct VertexAttribInfo;

/** The value one user uniform is to receive; the uniform's GL type decides at apply time how it is sent. */
class ProgramUniformValue
{
public:
    ProgramUniformValue();
    ProgramUniformValue(UniformInfo* uniform, GLProgram* program);
    ProgramUniformValue(const ProgramUniformValue& other);
    ProgramUniformValue& operator=(const ProgramUniformValue& other);
    /** Releases the texture it holds. */
    ~ProgramUniformValue();

    /** Sends the value through the program's setters (samplers also bind their texture on their unit). */
    void apply();

    void setInt(int value);
    void setFloat(float value);
    void setVec2(const Vec2& value);
    void setVec3(const Vec3& value);
    void setVec4(const Vec4& value);
    void setMat4(const Mat4& value);
    /** Copies count floats (count × 1, 2, 3 or 4 floats for the vector forms). */
    void setFloatv(int64_t count, const float* pointer);
    void setVec2v(int64_t count, const Vec2* pointer);
    void setVec3v(int64_t count, const Vec3* pointer);
    void setVec4v(int64_t count, const Vec4* pointer);
    /** Holds the texture (retained) on the unit; setting the texture it holds already changes nothing. */
    void setTexture(Texture2D* texture, int textureUnit);

    UniformInfo* getUniform() const { return m_uniform; }
    void setUniform(UniformInfo* uniform) { m_uniform = uniform; }
    /** The texture held (last given to setTexture), or null. */
    Texture2D* getTexture() const { return m_texture; }

private:
    enum class Kind
    {
        kValue = 0,
        kArray = 1,
    };
    void setArray(int64_t count, int components, const float* pointer);

    UniformInfo* m_uniform = nullptr;
    GLProgram* m_program = nullptr;
    Kind m_kind = Kind::kValue;
    union Value
    {
        int intValue;
        float floatValue;
        float v2Value[2];
        float v3Value[3];
        float v4Value[4];
        float matrixValue[16];
        struct
        {
            uint32_t textureId;
            uint32_t textureUnit;
        } tex;
    } m_value;
    // Held apart from the union so that no other setter can overwrite the reference.
    Texture2D* m_texture = nullptr;
    // Array values are copied: scripts cannot hand in an array that outlives the call.
    std::vector<float> m_array;
};

/** The pointer one vertex attribute is to receive; applied only once a pointer was set. */
class ProgramAttribValue
{
public:
    explicit ProgramAttribValue(VertexAttribInfo* attribute = nullptr) : m_attribute(attribute) {}

    /** glVertexAttribPointer with the stored parameters, when enabled; a buffer offset is skipped (logged once)
     *  while no array buffer is bound, since GL would read client memory at that address. */
    void apply();
    /** True (logged once) for a buffer offset while no array buffer is bound: it must not be applied. */
    bool lacksItsBuffer();
    void setPointer(int32_t size, uint32_t type, bool normalized, int32_t stride, const void* pointer);
    /** The same with an offset into the array buffer bound when it is applied (a value from a script). */
    void setBufferOffset(int32_t size, uint32_t type, bool normalized, int32_t stride, uintptr_t offset);

    VertexAttribInfo* getAttribute() const { return m_attribute; }
    void setAttribute(VertexAttribInfo* attribute) { m_attribute = attribute; }
    bool isEnabled() const { return m_enabled; }

private:
    VertexAttribInfo* m_attribute = nullptr;
    bool m_enabled = false;
    int32_t m_size = 0;
    uint32_t m_type = 0;
    bool m_normalized = false;
    int32_t m_stride = 0;
    const void* m_pointer = nullptr;
    bool m_isBufferOffset = false;
    bool m_reportedUnbound = false;
};

/**
 * A program and the values of its user uniforms and attributes. apply binds the program, fills its built-in
 * uniforms, sets the attribute pointers given and re-sends every uniform value (the program's value cache drops
 * repeats). States of the built-in programs are shared through GLProgramStateCache; create, clone and
 * getOrCreateWithShaders give states with private values. Texture uniforms get units 4, 5, … per state.
 */
class GLProgramState : public Ref, public CacheEntry
{
public:
    /** A new state with private values for the program; null for a null program. */
    static GLProgramState* create(GLProgram* glprogram);
    /** The shared state of the program (owned by the program-state cache, not autoreleased). */
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* glprogram);
    /** The shared state of the built-in or cached program under the key; null for an unknown key. */
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& glProgramName);
    /** As above, with the key of the two-texture variant when the texture has a separate alpha texture. */
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& glProgramName, Texture2D* texture);
    /** A new state for the program built from the two shader files (compiled once, then found in the program
     *  cache); null when the files do not build a program. */
    static GLProgramState* getOrCreateWithShaders(const std::string& vertexShader, const std::string& fragShader,
                                                  const std::string& compileTimeDefines);

    ~GLProgramState() override;

    /** A new state with the same program and copies of every value; no node binding. */
    GLProgramState* clone() const;

    /** applyGLProgram, applyAttributes, applyUniforms. */
    virtual void apply(const Mat4& modelView);
    /** Binds the program and sends its built-in uniforms for this model-view. */
    void applyGLProgram(const Mat4& modelView);
    /** Sets the attribute pointers given (and, when asked, enables exactly their locations); with no pointer given
     *  it does nothing, so pointers set by other code stay. */
    void applyAttributes(bool applyAttribFlags = true);
    /** Sends every uniform value. */
    void applyUniforms();

    /** Replaces the program: values, names and attributes start afresh; texture units of names already seen
     *  stay, new names are numbered from 1. */
    void setGLProgram(GLProgram* glprogram);
    GLProgram* getGLProgram() const { return m_glprogram; }

    int64_t getUniformCount() const { return static_cast<int64_t>(m_uniforms.size()); }
    int64_t getVertexAttribCount() const { return static_cast<int64_t>(m_attributes.size()); }
    /** Bit i set for each attribute of location i with a pointer given. */
    uint32_t getVertexAttribsFlags() const { return m_vertexAttribsFlags; }

    /** Stores the pointer for the named attribute and enables it; an attribute the program lacks is ignored. */
    void setVertexAttribPointer(const std::string& name, int32_t size, uint32_t type, bool normalized,
                                int32_t stride, const void* pointer);
    /** The same with an offset into the array buffer bound at draw time, for values scripts give: never applied
     *  as a client-memory address. */
    void setVertexAttribBufferOffset(const std::string& name, int32_t size, uint32_t type, bool normalized,
                                     int32_t stride, uintptr_t offset);

    // ---- Uniform values, by name or by location; a uniform the program lacks is ignored.

    void setUniformInt(const std::string& uniformName, int value);
    void setUniformFloat(const std::string& uniformName, float value);
    void setUniformVec2(const std::string& uniformName, const Vec2& value);
    void setUniformVec3(const std::string& uniformName, const Vec3& value);
    void setUniformVec4(const std::string& uniformName, const Vec4& value);
    void setUniformMat4(const std::string& uniformName, const Mat4& value);
    /** Array setters copy the values; a null pointer or a count below 1 is ignored. */
    void setUniformFloatv(const std::string& uniformName, int64_t size, const float* pointer);
    void setUniformVec2v(const std::string& uniformName, int64_t size, const Vec2* pointer);
    void setUniformVec3v(const std::string& uniformName, int64_t size, const Vec3* pointer);
    void setUniformVec4v(const std::string& uniformName, int64_t size, const Vec4* pointer);
    /** Gives the sampler the texture on the name's unit (the next free one the first time); null is ignored. */
    void setUniformTexture(const std::string& uniformName, Texture2D* texture);

    void setUniformInt(int32_t uniformLocation, int value);
    void setUniformFloat(int32_t uniformLocation, float value);
    void setUniformVec2(int32_t uniformLocation, const Vec2& value);
    void setUniformVec3(int32_t uniformLocation, const Vec3& value);
    void setUniformVec4(int32_t uniformLocation, const Vec4& value);
    void setUniformMat4(int32_t uniformLocation, const Mat4& value);
    void setUniformFloatv(int32_t uniformLocation, int64_t size, const float* pointer);
    void setUniformVec2v(int32_t uniformLocation, int64_t size, const Vec2* pointer);
    void setUniformVec3v(int32_t uniformLocation, int64_t size, const Vec3* pointer);
    void setUniformVec4v(int32_t uniformLocation, int64_t size, const Vec4* pointer);
    void setUniformTexture(int32_t uniformLocation, Texture2D* texture);

    // ---- Auto-bindings: uniform name → binding name pairs, stored with the node they were last bound to. No
    // resolver turns them into values yet.

    void setParameterAutoBinding(const std::string& uniformName, const std::string& autoBinding);
    void applyAutoBinding(const std::string& uniformName, const std::string& autoBinding);
    /** The node is not retained: the binding ends when the node is destroyed (see nodeDestroyed). */
    void setNodeBinding(Node* node);
    Node* getNodeBinding() const { return m_nodeBinding; }
    /** Called by a node's destructor: the states bound to it forget it. Main thread. */
    static void nodeDestroyed(const Node* node);
    const std::unordered_map<std::string, std::string>& getAutoBindings() const { return m_autoBindings; }

protected:
    GLProgramState();
    /** Takes (retains) the program and a fresh value for each of its attributes and user uniforms. */
    bool init(GLProgram* glprogram);

private:
    friend class GLProgramStateCache;

    void resetGLProgram();
    void unbindNode();
    /** Points the values at the program's current records; done once, on first use. */
    void updateUniformsAndAttributes();
    ProgramUniformValue* getUniformValue(int32_t uniformLocation);
    ProgramUniformValue* getUniformValue(const std::string& uniformName);
    void setUniformTexture(ProgramUniformValue* value, const std::string& uniformName, Texture2D* texture);
    /** The named attribute's value, its location flagged as given; null when the program lacks it. */
    ProgramAttribValue* givenAttribute(const std::string& name);

    bool m_uniformAttributeValueDirty = true;
    std::unordered_map<std::string, int32_t> m_uniformsByName;
    std::unordered_map<int32_t, ProgramUniformValue> m_uniforms;
    std::unordered_map<std::string, ProgramAttribValue> m_attributes;
    std::unordered_map<std::string, int> m_boundTextureUnits;
    int m_textureUnitIndex = 4;
    uint32_t m_vertexAttribsFlags = 0;
    GLProgram* m_glprogram = nullptr;
    Node* m_nodeBinding = nullptr;
    std::unordered_map<std::string, std::string> m_autoBindings;
};

} // namespace gx
