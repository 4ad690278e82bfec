/*
 * Keeps, for one GL program, a value for each of its user uniforms and vertex attributes, and
 * sends them to GL when a drawer applies the state. Setters look a value up by name or location
 * and only store data; nothing reaches GL until apply, which binds the program first, then sets
 * attribute pointers, then uniforms. Before any lookup or apply, the stored values are pointed
 * once at the program's own uniform and attribute records. Textures and the program are held by
 * reference count, while a node is held by plain pointer and listed in a file-wide registry, which
 * both a dying state and a dying node must clear.
 */
#include "gx/renderer/gl_program_state.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_cache.h"
#include "gx/renderer/gl_program_state_cache.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/texture_2d.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/base/math/mat4.h"
#include "gx/base/math/vec2.h"
#include "gx/base/math/vec3.h"
#include "gx/base/math/vec4.h"

#include <cstring>
#include <unordered_map>

namespace gx {

namespace {

// Node → the states bound to it, so that a dying node leaves no state pointing at it.
std::unordered_multimap<const Node*, GLProgramState*>& boundStates()
{
    // Never destroyed: nodes may die during exit, after function statics.
    static auto* states = new std::unordered_multimap<const Node*, GLProgramState*>();
    return *states;
}

} // namespace

// The Vec2v, Vec3v and Vec4v setters cast their vector pointer to a float pointer, so padding in a
// vector type would shift all components after the first element. With packed types, 3 Vec2 are
// read as exactly 6 floats.
static_assert(sizeof(Vec2) == 2 * sizeof(float) && sizeof(Vec3) == 3 * sizeof(float) &&
                  sizeof(Vec4) == 4 * sizeof(float),
              "vector arrays are read as packed floats");

// ---- Section: ProgramUniformValue

ProgramUniformValue::ProgramUniformValue()
{
    // The union has no initializer of its own, so it is cleared as raw bytes, which covers its
    // largest member, the 16-float matrix. A number that is applied before it was set is therefore
    // sent as 0, and a matrix as all zeros, not as identity.
    std::memset(&m_value, 0, sizeof(m_value));
}

ProgramUniformValue::ProgramUniformValue(UniformInfo* uniform, GLProgram* program)
    : m_uniform(uniform), m_program(program)
{
    std::memset(&m_value, 0, sizeof(m_value));
}

ProgramUniformValue::ProgramUniformValue(const ProgramUniformValue& other)
    : m_uniform(other.m_uniform),
      m_program(other.m_program),
      m_kind(other.m_kind),
      m_value(other.m_value),
      m_texture(other.m_texture),
      m_array(other.m_array)
{
    // The pointer was copied by the initializer list, so this copy needs a reference of its own:
    // the destructor of each copy releases one. Copies are made whenever a state is cloned.
    if (m_texture)
        m_texture->retain();
}

ProgramUniformValue& ProgramUniformValue::operator=(const ProgramUniformValue& other)
{
    if (this == &other)
        return *this;
    // The new reference is taken before the old one is dropped, so when both values hold the same
    // texture its count goes up and back down and never dips in between.
    if (other.m_texture)
        other.m_texture->retain();
    if (m_texture)
        m_texture->release();
    m_uniform = other.m_uniform;
    m_program = other.m_program;
    m_kind = other.m_kind;
    m_value = other.m_value;
    m_texture = other.m_texture;
    m_array = other.m_array;
    return *this;
}

ProgramUniformValue::~ProgramUniformValue()
{
    if (m_texture)
        m_texture->release();
}

void ProgramUniformValue::apply()
{
    // A default-constructed value has neither uniform nor program and sends nothing. The uniform
    // can also become null later, when the lookup by name in updateUniformsAndAttributes finds no
    // record.
    if (!m_uniform || !m_program)
        return;
    const GLint location = m_uniform->location;
    if (m_kind == Kind::kArray) {
        const float* floats = m_array.data();
        // The element count follows the uniform's type, so a value shorter than the type asks is never overread.
        const auto count = [this](size_t components) {
            return static_cast<unsigned int>(m_array.size() / components);
        };
        // The stored floats carry no element size, so the uniform's type decides how they are
        // grouped. Three Vec2 stored as 6 floats and sent to a vec4 uniform give 6 / 4 = 1
        // element, and the last 2 floats are not sent. For a type outside these four, such as a
        // matrix or a sampler, an array sends nothing.
        switch (m_uniform->type) {
        case GL_FLOAT:
            m_program->setUniformLocationWith1fv(location, floats, count(1));
            break;
        case GL_FLOAT_VEC2:
            m_program->setUniformLocationWith2fv(location, floats, count(2));
            break;
        case GL_FLOAT_VEC3:
            m_program->setUniformLocationWith3fv(location, floats, count(3));
            break;
        case GL_FLOAT_VEC4:
            m_program->setUniformLocationWith4fv(location, floats, count(4));
            break;
        default:
            break;
        }
        return;
    }
    // The union is read through the member that fits the uniform's GL type, not the one last
    // written, so a caller has to pick the setter that matches the type declared in the shader.
    switch (m_uniform->type) {
    case GL_SAMPLER_2D:
        // A sampler uniform receives the number of a texture unit, not a texture id. The texture
        // itself is then bound on that same unit, and both steps are needed for the shader to
        // sample it.
        m_program->setUniformLocationWith1i(location, static_cast<GLint>(m_value.tex.textureUnit));
        GL::bindTexture2DN(m_value.tex.textureUnit, m_value.tex.textureId);
        break;
    case GL_SAMPLER_CUBE:
        m_program->setUniformLocationWith1i(location, static_cast<GLint>(m_value.tex.textureUnit));
        GL::bindTextureN(m_value.tex.textureUnit, m_value.tex.textureId, GL_TEXTURE_CUBE_MAP);
        break;
    case GL_INT:
        m_program->setUniformLocationWith1i(location, m_value.intValue);
        break;
    case GL_FLOAT:
        m_program->setUniformLocationF32(location, m_value.floatValue);
        break;
    case GL_FLOAT_VEC2:
        m_program->setUniformLocationF32(location, m_value.v2Value[0], m_value.v2Value[1]);
        break;
    case GL_FLOAT_VEC3:
        m_program->setUniformLocationF32(location, m_value.v3Value[0], m_value.v3Value[1], m_value.v3Value[2]);
        break;
    case GL_FLOAT_VEC4:
        m_program->setUniformLocationF32(location, m_value.v4Value[0], m_value.v4Value[1], m_value.v4Value[2],
                                         m_value.v4Value[3]);
        break;
    case GL_FLOAT_MAT4:
        m_program->setUniformLocationWithMatrix4fv(location, m_value.matrixValue, 1);
        break;
    default:
        break;
    }
}

void ProgramUniformValue::setInt(int value)
{
    m_value.intValue = value;
    m_kind = Kind::kValue;
}

void ProgramUniformValue::setFloat(float value)
{
    m_value.floatValue = value;
    m_kind = Kind::kValue;
}

void ProgramUniformValue::setVec2(const Vec2& value)
{
    // The size comes from the destination member, so exactly two floats are copied and the rest of
    // the union keeps its older bytes, which a vec2 uniform does not read.
    std::memcpy(m_value.v2Value, &value, sizeof(m_value.v2Value));
    m_kind = Kind::kValue;
}

void ProgramUniformValue::setVec3(const Vec3& value)
{
    std::memcpy(m_value.v3Value, &value, sizeof(m_value.v3Value));
    m_kind = Kind::kValue;
}

void ProgramUniformValue::setVec4(const Vec4& value)
{
    std::memcpy(m_value.v4Value, &value, sizeof(m_value.v4Value));
    m_kind = Kind::kValue;
}

void ProgramUniformValue::setMat4(const Mat4& value)
{
    std::memcpy(m_value.matrixValue, value.m, sizeof(m_value.matrixValue));
    m_kind = Kind::kValue;
}

void ProgramUniformValue::setArray(int64_t count, int components, const float* pointer)
{
    // An ignored call leaves the earlier value and its kind in place, so an empty array does not
    // clear a uniform.
    if (!pointer || count < 1)
        return;
    // The length in floats is count times components: 3 Vec4 give 12 floats. Assigning replaces
    // the former contents, so a shorter array leaves no tail of a longer one behind.
    m_array.assign(pointer, pointer + count * components);
    m_kind = Kind::kArray;
}

void ProgramUniformValue::setFloatv(int64_t count, const float* pointer)
{
    setArray(count, 1, pointer);
}

void ProgramUniformValue::setVec2v(int64_t count, const Vec2* pointer)
{
    setArray(count, 2, reinterpret_cast<const float*>(pointer));
}

void ProgramUniformValue::setVec3v(int64_t count, const Vec3* pointer)
{
    setArray(count, 3, reinterpret_cast<const float*>(pointer));
}

void ProgramUniformValue::setVec4v(int64_t count, const Vec4* pointer)
{
    setArray(count, 4, reinterpret_cast<const float*>(pointer));
}

void ProgramUniformValue::setTexture(Texture2D* texture, int textureUnit)
{
    if (!texture || texture == m_texture)
        return;
    // The value holds a reference because apply later binds the texture by its id alone, and that
    // id must still belong to a live texture then. The id is read once here, not again at apply
    // time.
    texture->retain();
    if (m_texture)
        m_texture->release();
    m_texture = texture;
    m_value.tex.textureId = texture->getName();
    m_value.tex.textureUnit = static_cast<uint32_t>(textureUnit);
    m_kind = Kind::kValue;
}

// ---- Section: ProgramAttribValue

bool ProgramAttribValue::lacksItsBuffer()
{
    // Only an enabled value that was given as a buffer offset can lack its buffer. Client-memory
    // pointers return before the GL query, so they cost no driver call.
    if (!m_enabled || !m_attribute || !m_isBufferOffset)
        return false;
    GLint arrayBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    if (arrayBuffer != 0)
        return false;
    // The flag limits the message to one per offset given, as this check can run several times in
    // each draw. A new call to setBufferOffset lowers the flag, so a fresh offset can be reported
    // again.
    if (!m_reportedUnbound)
        gx::log("GLProgramState: attribute %s has a buffer offset but no array buffer is bound; not set",
                m_attribute->name.c_str());
    m_reportedUnbound = true;
    return true;
}

void ProgramAttribValue::apply()
{
    if (!m_enabled || !m_attribute || lacksItsBuffer())
        return;
    glVertexAttribPointer(m_attribute->index, m_size, m_type, m_normalized ? GL_TRUE : GL_FALSE, m_stride,
                          m_pointer);
}

void ProgramAttribValue::setPointer(int32_t size, uint32_t type, bool normalized, int32_t stride,
                                    const void* pointer)
{
    m_size = size;
    m_type = type;
    m_normalized = normalized;
    m_stride = stride;
    m_pointer = pointer;
    m_enabled = true;
    m_isBufferOffset = false;
}

void ProgramAttribValue::setBufferOffset(int32_t size, uint32_t type, bool normalized, int32_t stride,
                                         uintptr_t offset)
{
    // setPointer marks the value as a client pointer, so the offset mark has to be set after it.
    // In the other order the offset would pass as a memory address and skip the array buffer
    // check.
    setPointer(size, type, normalized, stride, reinterpret_cast<const void*>(offset));
    m_isBufferOffset = true;
    m_reportedUnbound = false;
}

// ---- Section: creation and lookup

GLProgramState::GLProgramState() = default;

GLProgramState::~GLProgramState()
{
    // The registry holds a plain pointer to this state, so the entry must go before the object
    // does. Otherwise the node's later destruction would write into freed memory.
    unbindNode();
    // Values release their textures before the program goes.
    m_uniforms.clear();
    m_attributes.clear();
    if (m_glprogram)
        m_glprogram->release();
}

GLProgramState* GLProgramState::create(GLProgram* glprogram)
{
    return detail::finishCreate(new (std::nothrow) GLProgramState(), &GLProgramState::init, glprogram);
}

GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* glprogram)
{
    return GLProgramStateCache::getInstance()->getGLProgramState(glprogram);
}

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& glProgramName)
{
    GLProgramCache* programs = GLProgramCache::getInstance();
    GLProgram* program = programs ? programs->getGLProgram(glProgramName) : nullptr;
    return program ? getOrCreateWithGLProgram(program) : nullptr;
}

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& glProgramName, Texture2D* texture)
{
    // Only these three keys are swapped. Another key, a null texture or a texture without a
    // separate alpha texture continues with the key as given.
    if (texture && texture->getAlphaTextureName() != 0) {
        // Textures whose alpha is a second texture need the programs that sample both.
        if (glProgramName == GLProgram::kShaderPositionTextureColor)
            return getOrCreateWithGLProgramName(GLProgram::kShaderETC1ASPositionTextureColor);
        if (glProgramName == GLProgram::kShaderPositionTextureColorNoMVP)
            return getOrCreateWithGLProgramName(GLProgram::kShaderETC1ASPositionTextureColorNoMVP);
        if (glProgramName == GLProgram::kShaderUIGrayScale)
            return getOrCreateWithGLProgramName(GLProgram::kShaderETC1ASPositionTextureGrayNoMVP);
    }
    return getOrCreateWithGLProgramName(glProgramName);
}

GLProgramState* GLProgramState::getOrCreateWithShaders(const std::string& vertexShader,
                                                       const std::string& fragShader,
                                                       const std::string& compileTimeDefines)
{
    GLProgramCache* programs = GLProgramCache::getInstance();
    if (!programs)
        return nullptr;
    // The defines are part of the key, so the same two files compiled with different defines are
    // cached as separate programs. For example, a.vert and b.frag without defines give
    // "a.vert+b.frag+".
    const std::string key = vertexShader + "+" + fragShader + "+" + compileTimeDefines;
    GLProgram* program = programs->getGLProgram(key);
    if (!program) {
        program = GLProgram::createWithFilenames(vertexShader, fragShader, compileTimeDefines);
        programs->addGLProgram(program, key);
    }
    // Only the program is shared through the cache. Each call makes a new state, so values set on
    // one do not show up in another built from the same files.
    return create(program);
}

GLProgramState* GLProgramState::clone() const
{
    auto* copy = new (std::nothrow) GLProgramState();
    if (!copy)
        return nullptr;
    // The copy takes its own reference to the program, since its destructor releases one. The
    // uniform values retain their textures themselves as the map is copied.
    copy->m_glprogram = m_glprogram;
    if (m_glprogram)
        m_glprogram->retain();
    copy->m_uniformAttributeValueDirty = m_uniformAttributeValueDirty;
    copy->m_uniformsByName = m_uniformsByName;
    copy->m_uniforms = m_uniforms;
    copy->m_attributes = m_attributes;
    // The name-to-unit map and the next-unit counter belong together. If the original gave unit 4
    // to one name, its counter stands at 5; a clone with the map but a fresh counter would give 4
    // to its next name as well.
    copy->m_boundTextureUnits = m_boundTextureUnits;
    copy->m_textureUnitIndex = m_textureUnitIndex;
    copy->m_vertexAttribsFlags = m_vertexAttribsFlags;
    copy->m_autoBindings = m_autoBindings;
    copy->autorelease();
    return copy;
}

bool GLProgramState::init(GLProgram* glprogram)
{
    if (!glprogram)
        return false;
    // The values made below keep plain pointers to the program and its records, and this reference
    // is what keeps them valid for the life of the state.
    m_glprogram = glprogram;
    m_glprogram->retain();
    for (const auto& entry : glprogram->getVertexAttribs())
        m_attributes[entry.first] = ProgramAttribValue(glprogram->getVertexAttrib(entry.first));
    for (const auto& entry : glprogram->getUniforms()) {
        UniformInfo* uniform = glprogram->getUniform(entry.first);
        // Values are stored by location, and names lead to them through a second map. A lookup by
        // name and one by location thus reach the same value, and whichever setter ran last wins.
        m_uniforms[uniform->location] = ProgramUniformValue(uniform, glprogram);
        m_uniformsByName[entry.first] = uniform->location;
    }
    return true;
}

void GLProgramState::resetGLProgram()
{
    // The values point into the program's records, so they are dropped before the program is
    // released. The auto-binding pairs are not cleared, but the node binding ends here.
    m_uniforms.clear();
    m_uniformsByName.clear();
    m_attributes.clear();
    m_vertexAttribsFlags = 0;
    if (m_glprogram)
        m_glprogram->release();
    m_glprogram = nullptr;
    unbindNode();
    m_textureUnitIndex = 1;
}

void GLProgramState::setGLProgram(GLProgram* glprogram)
{
    // Setting the program already held returns early, since the reset below would throw away all
    // values set so far. With null, the reset still happens and init then refuses, which leaves a
    // state without a program whose apply does nothing.
    if (glprogram == m_glprogram)
        return;
    resetGLProgram();
    init(glprogram);
}

void GLProgramState::updateUniformsAndAttributes()
{
    if (!m_uniformAttributeValueDirty || !m_glprogram)
        return;
    // The program is asked by name, so the loop runs over the names and uses the location to find
    // the value. Only the record pointers change; numbers, textures and arrays stay as set.
    for (const auto& entry : m_uniformsByName) {
        const auto value = m_uniforms.find(entry.second);
        if (value != m_uniforms.end())
            value->second.setUniform(m_glprogram->getUniform(entry.first));
    }
    // The flags are rebuilt from the attributes that have a pointer: those at locations 0 and 2
    // give 1 + 4 = 5. Locations of 32 and above get no bit, because shifting a 32-bit value that
    // far is undefined.
    m_vertexAttribsFlags = 0;
    for (auto& entry : m_attributes) {
        VertexAttribInfo* attribute = m_glprogram->getVertexAttrib(entry.first);
        entry.second.setAttribute(attribute);
        if (attribute && entry.second.isEnabled() && attribute->index < 32)
            m_vertexAttribsFlags |= 1u << attribute->index;
    }
    m_uniformAttributeValueDirty = false;
}

// ---- Section: applying

void GLProgramState::apply(const Mat4& modelView)
{
    // The program goes first because GL uniform calls act on the program in use. A caller that
    // runs the three steps one by one has to keep applyGLProgram ahead of applyUniforms.
    applyGLProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView)
{
    if (!m_glprogram)
        return;
    updateUniformsAndAttributes();
    m_glprogram->use();
    m_glprogram->setUniformsForBuiltins(modelView);
}

void GLProgramState::applyAttributes(bool applyAttribFlags)
{
    updateUniformsAndAttributes();
    // Without pointers of its own the state leaves alone what the renderer (or other code) set up.
    if (m_vertexAttribsFlags == 0)
        return;
    // An attribute that is not set stays disabled, so GL reads its constant value rather than an old pointer.
    uint32_t flags = m_vertexAttribsFlags;
    // This works on a copy of the flags, so an attribute skipped now is enabled again once a
    // buffer is bound. With flags 5 and no buffer for location 2, 5 loses the 4 and only location
    // 0 is enabled.
    for (auto& entry : m_attributes) {
        const VertexAttribInfo* attribute = entry.second.getAttribute();
        if (attribute && attribute->index < 32 && entry.second.lacksItsBuffer())
            flags &= ~(1u << attribute->index);
    }
    if (applyAttribFlags)
        GL::enableVertexAttribs(flags);
    for (auto& entry : m_attributes)
        entry.second.apply();
}

void GLProgramState::applyUniforms()
{
    updateUniformsAndAttributes();
    for (auto& entry : m_uniforms)
        entry.second.apply();
}

// ---- Section: values

ProgramAttribValue* GLProgramState::givenAttribute(const std::string& name)
{
    updateUniformsAndAttributes();
    const auto it = m_attributes.find(name);
    if (it == m_attributes.end() || !it->second.getAttribute())
        return nullptr;
    // The location is flagged before any pointer is stored, so this is meant for callers that set
    // the pointer right away, as the two below do. A flag without a pointer would enable an array
    // that GL has no data for.
    const uint32_t index = it->second.getAttribute()->index;
    if (index < 32)
        m_vertexAttribsFlags |= 1u << index;
    return &it->second;
}

void GLProgramState::setVertexAttribPointer(const std::string& name, int32_t size, uint32_t type, bool normalized,
                                            int32_t stride, const void* pointer)
{
    if (ProgramAttribValue* value = givenAttribute(name))
        value->setPointer(size, type, normalized, stride, pointer);
}

void GLProgramState::setVertexAttribBufferOffset(const std::string& name, int32_t size, uint32_t type,
                                                 bool normalized, int32_t stride, uintptr_t offset)
{
    if (ProgramAttribValue* value = givenAttribute(name))
        value->setBufferOffset(size, type, normalized, stride, offset);
}

ProgramUniformValue* GLProgramState::getUniformValue(int32_t uniformLocation)
{
    updateUniformsAndAttributes();
    // The result points into the map and stays valid until the program is replaced, so callers use
    // it at once and do not keep it.
    const auto it = m_uniforms.find(uniformLocation);
    return it != m_uniforms.end() ? &it->second : nullptr;
}

ProgramUniformValue* GLProgramState::getUniformValue(const std::string& uniformName)
{
    updateUniformsAndAttributes();
    const auto name = m_uniformsByName.find(uniformName);
    if (name == m_uniformsByName.end())
        return nullptr;
    const auto it = m_uniforms.find(name->second);
    return it != m_uniforms.end() ? &it->second : nullptr;
}

// Each use defines two overloads, one by name and one by location, that differ only in the lookup.
// Type is written out in full at each use, so vectors and matrices pass by const reference and
// plain numbers by value.
#define GX_UNIFORM_SETTER(method, valueMethod, Type)                                                              \
    void GLProgramState::method(const std::string& uniformName, Type value)                                     \
    {                                                                                                            \
        if (ProgramUniformValue* v = getUniformValue(uniformName))                                               \
            v->valueMethod(value);                                                                               \
    }                                                                                                            \
    void GLProgramState::method(int32_t uniformLocation, Type value)                                            \
    {                                                                                                            \
        if (ProgramUniformValue* v = getUniformValue(uniformLocation))                                           \
            v->valueMethod(value);                                                                               \
    }

GX_UNIFORM_SETTER(setUniformInt, setInt, int)
GX_UNIFORM_SETTER(setUniformFloat, setFloat, float)
GX_UNIFORM_SETTER(setUniformVec2, setVec2, const Vec2&)
GX_UNIFORM_SETTER(setUniformVec3, setVec3, const Vec3&)
GX_UNIFORM_SETTER(setUniformVec4, setVec4, const Vec4&)
GX_UNIFORM_SETTER(setUniformMat4, setMat4, const Mat4&)

#undef GX_UNIFORM_SETTER

#define GX_UNIFORM_ARRAY_SETTER(method, valueMethod, Type)                                                        \
    void GLProgramState::method(const std::string& uniformName, int64_t size, const Type* pointer)               \
    {                                                                                                            \
        if (ProgramUniformValue* v = getUniformValue(uniformName))                                               \
            v->valueMethod(size, pointer);                                                                       \
    }                                                                                                            \
    void GLProgramState::method(int32_t uniformLocation, int64_t size, const Type* pointer)                      \
    {                                                                                                            \
        if (ProgramUniformValue* v = getUniformValue(uniformLocation))                                           \
            v->valueMethod(size, pointer);                                                                       \
    }

GX_UNIFORM_ARRAY_SETTER(setUniformFloatv, setFloatv, float)
GX_UNIFORM_ARRAY_SETTER(setUniformVec2v, setVec2v, Vec2)
GX_UNIFORM_ARRAY_SETTER(setUniformVec3v, setVec3v, Vec3)
GX_UNIFORM_ARRAY_SETTER(setUniformVec4v, setVec4v, Vec4)

#undef GX_UNIFORM_ARRAY_SETTER

void GLProgramState::setUniformTexture(const std::string& uniformName, Texture2D* texture)
{
    if (!texture)
        return;
    setUniformTexture(getUniformValue(uniformName), uniformName, texture);
}

void GLProgramState::setUniformTexture(int32_t uniformLocation, Texture2D* texture)
{
    if (!texture)
        return;
    ProgramUniformValue* value = getUniformValue(uniformLocation);
    // The location is turned back into the uniform's name because units are recorded by name. A
    // sampler set once by name and once by location therefore keeps the same unit.
    if (value && value->getUniform())
        setUniformTexture(value, value->getUniform()->name, texture);
}

void GLProgramState::setUniformTexture(ProgramUniformValue* value, const std::string& uniformName,
                                       Texture2D* texture)
{
    if (!value)
        return;
    // A name keeps its unit for the life of the state.
    int unit = 0;
    const auto bound = m_boundTextureUnits.find(uniformName);
    if (bound != m_boundTextureUnits.end()) {
        unit = bound->second;
    } else {
        // In a new state the counter starts at 4, so the first sampler name gets unit 4 and the
        // second gets 5. Giving the first name another texture later finds 4 in the map and leaves
        // the counter alone.
        unit = m_textureUnitIndex++;
        m_boundTextureUnits[uniformName] = unit;
    }
    value->setTexture(texture, unit);
}

// ---- Section: auto-bindings

void GLProgramState::setParameterAutoBinding(const std::string& uniformName, const std::string& autoBinding)
{
    // The pair is stored even without a node, and a second call for the same uniform replaces the
    // first. setNodeBinding goes through the stored pairs again when a node arrives.
    m_autoBindings[uniformName] = autoBinding;
    if (m_nodeBinding)
        applyAutoBinding(uniformName, autoBinding);
}

void GLProgramState::applyAutoBinding(const std::string& /*uniformName*/, const std::string& /*autoBinding*/)
{
    // No resolver turns a binding name into a value yet; the pairs and the node are kept for when one does.
}

void GLProgramState::setNodeBinding(Node* node)
{
    // Binding the node already bound must not add a second registry entry, because unbindNode
    // removes just one and the other would outlive the state.
    if (node != m_nodeBinding) {
        unbindNode();
        m_nodeBinding = node;
        if (node)
            boundStates().emplace(node, this);
    }
    for (const auto& entry : m_autoBindings)
        applyAutoBinding(entry.first, entry.second);
}

void GLProgramState::unbindNode()
{
    if (!m_nodeBinding)
        return;
    auto& bound = boundStates();
    const auto range = bound.equal_range(m_nodeBinding);
    // Several states can be bound to one node, so the node's entries are searched for this state's
    // own. The loop ends right after the erase, which makes the iterator invalid.
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == this) {
            bound.erase(it);
            break;
        }
    }
    m_nodeBinding = nullptr;
}

void GLProgramState::nodeDestroyed(const Node* node)
{
    auto& bound = boundStates();
    if (bound.empty())
        return;
    const auto range = bound.equal_range(node);
    // The states' pointers are cleared directly, not through unbindNode, which would erase entries
    // from the range being walked. The whole range is erased once the loop is done.
    for (auto it = range.first; it != range.second; ++it)
        it->second->m_nodeBinding = nullptr;
    bound.erase(range.first, range.second);
}

} // namespace gx
