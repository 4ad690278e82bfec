/*
 * Builds GL shader programs from source text and feeds them uniforms. Creation has a fixed order:
 * compile the stages behind a common prefix, link, read the active attributes and uniforms into
 * tables, then look up the built-in uniforms. createWithByteArrays does all of it, while a caller
 * of an init method must call link and updateUniforms itself. Before a draw, use makes the program
 * current and setUniformsForBuiltins fills the built-ins it needs from the director's matrices and
 * frame count. The setters go through a cache of the bytes last sent to each location, so an
 * unchanged value costs no GL call.
 */
#include "gx/renderer/gl_program.h"

#include "gx/files/file_utils.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/base/log.h"
#include "gx/base/math/mat4.h"
#include "gx/base/memory_pool.h"
#include "gx/director/director.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace gx {

namespace {

// The twelve named indexes below plus three more samplers, which are reached as kSampler0 + 1 to
// kSampler0 + 3.
constexpr int kBuiltInUniformCount = 15;

// Indexes into the built-in location array.
enum BuiltIn
{
    // The order must match kBuiltInUniformNames entry by entry, because updateUniforms stores the
    // location of name i at index i. A new built-in goes at the same place in both, with the
    // samplers kept last and consecutive.
    kAmbientColor,
    kPMatrix,
    kMultiViewPMatrix,
    kMVMatrix,
    kMVPMatrix,
    kMultiViewMVPMatrix,
    kNormalMatrix,
    kTime,
    kSinTime,
    kCosTime,
    kRandom01,
    kSampler0,
};

// kSampler0 is 11, so GX_Texture0 to GX_Texture3 sit at indexes 11 to 14, and texture unit 2
// belongs to index 13.
constexpr const char* kBuiltInUniformNames[kBuiltInUniformCount] = {
    "GX_AmbientColor", "GX_PMatrix", "GX_MultiViewPMatrix", "GX_MVMatrix", "GX_MVPMatrix",
    "GX_MultiViewMVPMatrix", "GX_NormalMatrix", "GX_Time", "GX_SinTime", "GX_CosTime",
    "GX_Random01", "GX_Texture0", "GX_Texture1", "GX_Texture2", "GX_Texture3",
};

// The position in this array is the attribute location that link binds the name to, so it has to
// follow the order of the vertex attribute constants.
constexpr const char* kAttributeNames[GLProgram::VERTEX_ATTRIB_MAX] = {
    GLProgram::kAttributeNamePosition,  GLProgram::kAttributeNameColor,     GLProgram::kAttributeNameTexCoord,
    GLProgram::kAttributeNameTexCoord1, GLProgram::kAttributeNameTexCoord2, GLProgram::kAttributeNameTexCoord3,
    GLProgram::kAttributeNameNormal,
};

// Declarations of the built-in uniforms, put between the header and the defines of every shader.
constexpr const char* kBuiltInUniformBlock = "uniform mat4 GX_PMatrix;\n"
                                             "uniform mat4 GX_MultiViewPMatrix[4];\n"
                                             "uniform mat4 GX_MVMatrix;\n"
                                             "uniform mat4 GX_MVPMatrix;\n"
                                             "uniform mat4 GX_MultiViewMVPMatrix[4];\n"
                                             "uniform mat3 GX_NormalMatrix;\n"
                                             "uniform vec4 GX_Time;\n"
                                             "uniform vec4 GX_SinTime;\n"
                                             "uniform vec4 GX_CosTime;\n"
                                             "uniform vec4 GX_Random01;\n"
                                             "uniform sampler2D GX_Texture0;\n"
                                             "uniform sampler2D GX_Texture1;\n"
                                             "uniform sampler2D GX_Texture2;\n"
                                             "uniform sampler2D GX_Texture3;\n"
                                             "//GX INCLUDES END\n\n";

// Used only when the caller gives no headers. Custom headers replace this text entirely, they are
// not added to it.
constexpr const char* kDefaultVertexHeader = "precision highp float;\n precision highp int;\n";
// GLSL ES gives fragment shaders no default float precision, and the uniform block that follows
// declares float matrices and vectors. Custom headers therefore have to set a float precision for
// the fragment stage too.
constexpr const char* kDefaultFragmentHeader = "precision mediump float;\n precision mediump int;\n";

// "A;B 1" → "\n#define A\n#define B 1\n"; empty items add nothing, an empty text gives nothing at all.
std::string convertDefines(const std::string& defines)
{
    if (defines.empty())
        return {};
    std::string text = defines;
    // The closing semicolon lets the loop flush the last item in the same branch as the others.
    if (text.back() != ';')
        text += ';';
    std::string converted;
    std::string item;
    for (const char c : text) {
        if (c != ';') {
            item += c;
            continue;
        }
        if (!item.empty()) {
            converted += "\n#define ";
            converted += item;
            item.clear();
        }
    }
    converted += '\n';
    return converted;
}

// Gives an empty text for shader 0, which is what the program holds for a stage that was not
// compiled or was let go after linking.
std::string shaderLog(GLuint shader)
{
    if (!shader)
        return {};
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length < 1)
        return {};
    std::string log(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    glGetShaderInfoLog(shader, length, &written, &log[0]);
    // GL counts the terminating null in the reported length but not in the written count. A
    // three-letter log reports 4 and writes 3, so the resize drops the null from the string.
    log.resize(static_cast<size_t>(written));
    return log;
}

std::string programLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length < 1)
        return {};
    std::string log(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    glGetProgramInfoLog(program, length, &written, &log[0]);
    log.resize(static_cast<size_t>(written));
    return log;
}

} // namespace

// The director pointer is kept for setUniformsForBuiltins, which reads matrices and time through
// it.
GLProgram::GLProgram() : m_director(Director::getInstance()) {}

// Shader names are still set here only if linking did not succeed, since link deletes and zeroes
// them. The program name is 0 after a failed link or a reset, and is then skipped.
GLProgram::~GLProgram()
{
    if (m_vertShader)
        glDeleteShader(m_vertShader);
    if (m_fragShader)
        glDeleteShader(m_fragShader);
    if (m_program)
        GL::deleteProgram(m_program);
    clearUniformValueCache();
}

// ---- Creation

GLProgram* GLProgram::createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray)
{
    return createWithByteArrays(vShaderByteArray, fShaderByteArray, std::string(), std::string());
}

// The third argument is the defines, not the headers. Empty headers are passed on, which selects
// the default precision header of each stage.
GLProgram* GLProgram::createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                                           const std::string& compileTimeDefines)
{
    return createWithByteArrays(vShaderByteArray, fShaderByteArray, std::string(), compileTimeDefines);
}

// The other create overloads all end here. The result is autoreleased, so a caller who wants to
// keep it has to retain it.
GLProgram* GLProgram::createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                                           const std::string& compileTimeHeaders,
                                           const std::string& compileTimeDefines)
{
    auto* program = new (std::nothrow) GLProgram();
    if (!program)
        return nullptr;
    // A program that does not link is unusable: refuse it rather than hand out id 0.
    if (!program->initWithByteArrays(vShaderByteArray, fShaderByteArray, compileTimeHeaders, compileTimeDefines) ||
        !program->link()) {
        // The destructor frees whatever the failed step left behind: the shaders and, when
        // compiling failed, the program as well.
        delete program;
        return nullptr;
    }
    // Needs the linked program, because uniform locations do not exist before linking. It also
    // makes the new program current.
    program->updateUniforms();
    program->autorelease();
    return program;
}

GLProgram* GLProgram::createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename)
{
    return createWithFilenames(vShaderFilename, fShaderFilename, std::string(), std::string());
}

GLProgram* GLProgram::createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                                          const std::string& compileTimeDefines)
{
    return createWithFilenames(vShaderFilename, fShaderFilename, std::string(), compileTimeDefines);
}

GLProgram* GLProgram::createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                                          const std::string& compileTimeHeaders,
                                          const std::string& compileTimeDefines)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string vertex = files->getStringFromFile(vShaderFilename);
    const std::string fragment = files->getStringFromFile(fShaderFilename);
    // c_str is never null, so both stages are always compiled, even when a file yields an empty
    // string.
    return createWithByteArrays(vertex.c_str(), fragment.c_str(), compileTimeHeaders, compileTimeDefines);
}

// ---- Initialisation and linking

bool GLProgram::initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray)
{
    return initWithByteArrays(vShaderByteArray, fShaderByteArray, std::string(), std::string());
}

bool GLProgram::initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                                   const std::string& compileTimeDefines)
{
    return initWithByteArrays(vShaderByteArray, fShaderByteArray, std::string(), compileTimeDefines);
}

// Compiles and attaches, but does not link, which leaves room for bindAttribLocation calls before
// link. A null source skips its stage instead of failing. On failure the GL names stay in the
// members, so the shader log can still be read and the destructor can clean up.
bool GLProgram::initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                                   const std::string& compileTimeHeaders, const std::string& compileTimeDefines)
{
    m_program = glCreateProgram();
    // Converted once, as both stages receive the same defines.
    const std::string defines = convertDefines(compileTimeDefines);
    m_vertShader = 0;
    m_fragShader = 0;
    if (vShaderByteArray &&
        !compileShader(&m_vertShader, GL_VERTEX_SHADER, vShaderByteArray, compileTimeHeaders, defines)) {
        log("GLProgram: the vertex shader does not compile: %s", getVertexShaderLog().c_str());
        return false;
    }
    if (fShaderByteArray &&
        !compileShader(&m_fragShader, GL_FRAGMENT_SHADER, fShaderByteArray, compileTimeHeaders, defines)) {
        log("GLProgram: the fragment shader does not compile: %s", getFragmentShaderLog().c_str());
        return false;
    }
    // Attaching waits until both stages have compiled, so a failed compile leaves the program with
    // nothing attached.
    if (m_vertShader)
        glAttachShader(m_program, m_vertShader);
    if (m_fragShader)
        glAttachShader(m_program, m_fragShader);
    // The new GL program starts with its own uniform values. Bytes remembered from an earlier one
    // would make the setters skip values this program has never received.
    clearUniformValueCache();
    return true;
}

bool GLProgram::initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename)
{
    return initWithFilenames(vShaderFilename, fShaderFilename, std::string(), std::string());
}

bool GLProgram::initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                                  const std::string& compileTimeDefines)
{
    return initWithFilenames(vShaderFilename, fShaderFilename, std::string(), compileTimeDefines);
}

bool GLProgram::initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                                  const std::string& compileTimeHeaders, const std::string& compileTimeDefines)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string vertex = files->getStringFromFile(vShaderFilename);
    const std::string fragment = files->getStringFromFile(fShaderFilename);
    return initWithByteArrays(vertex.c_str(), fragment.c_str(), compileTimeHeaders, compileTimeDefines);
}

// Writes the shader name to *shader even when compiling fails, because the caller needs it for the
// log and for deletion.
bool GLProgram::compileShader(uint32_t* shader, uint32_t type, const char* source, const std::string& headers,
                              const std::string& defines)
{
    if (!source)
        return false;
    const char* header = !headers.empty() ? headers.c_str()
                         : type == GL_VERTEX_SHADER ? kDefaultVertexHeader
                                                    : kDefaultFragmentHeader;
    // The order matters: precision first, since the uniform declarations depend on it, then the
    // built-ins, then the defines, so that the source can use both. GLSL wants a #version line
    // ahead of everything else, so it can only go at the start of the headers, not in the source.
    const GLchar* sources[] = {header, kBuiltInUniformBlock, defines.c_str(), source};
    *shader = glCreateShader(type);
    // Null lengths tell GL that all four strings are null-terminated.
    glShaderSource(*shader, 4, sources, nullptr);
    glCompileShader(*shader);
    GLint status = 0;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

// Links the attached shaders and fills the attribute and uniform tables. After a failure the
// program name is 0 and the object cannot draw. Built-in locations are not looked up here; that is
// left to updateUniforms.
bool GLProgram::link()
{
    // Bindings take effect only at the next link, so they must come before glLinkProgram. Fixed
    // locations let the same vertex layout serve every program; a name the shader does not use is
    // harmless.
    for (uint32_t location = 0; location < VERTEX_ATTRIB_MAX; ++location)
        glBindAttribLocation(m_program, location, kAttributeNames[location]);
    glLinkProgram(m_program);
    GLint status = GL_FALSE;
    glGetProgramiv(m_program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE) {
        parseVertexAttribs();
        parseUniforms();
        // The linked program no longer needs its shader objects. GL only marks an attached shader
        // for deletion and frees it with the program. Zeroing the members afterwards keeps the
        // destructor from deleting the names a second time.
        if (m_vertShader)
            glDeleteShader(m_vertShader);
        if (m_fragShader)
            glDeleteShader(m_fragShader);
        m_vertShader = 0;
        m_fragShader = 0;
        return true;
    }
    log("GLProgram: program %u does not link: %s", m_program, programLog(m_program).c_str());
    GL::deleteProgram(m_program);
    // Zeroed so that the destructor does not delete the program again.
    m_program = 0;
    return false;
}

// Records size, type and location of each active attribute under its name. Attributes the linker
// dropped as unused are not reported and so get no entry.
void GLProgram::parseVertexAttribs()
{
    GLint count = 0;
    glGetProgramiv(m_program, GL_ACTIVE_ATTRIBUTES, &count);
    if (count < 1) {
        programLog(m_program);
        return;
    }
    GLint longest = 0;
    glGetProgramiv(m_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &longest);
    if (longest <= 0)
        return;
    // The longest length already counts the terminating null. The extra element gives the forced
    // terminator at index longest a place of its own.
    std::vector<GLchar> name(static_cast<size_t>(longest) + 1);
    for (GLint i = 0; i < count; ++i) {
        VertexAttribInfo attribute;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(m_program, static_cast<GLuint>(i), longest, nullptr, &size, &type, name.data());
        name[static_cast<size_t>(longest)] = '\0';
        attribute.size = size;
        attribute.type = type;
        attribute.name = name.data();
        attribute.index = static_cast<uint32_t>(glGetAttribLocation(m_program, name.data()));
        m_vertexAttribs[attribute.name] = attribute;
    }
}

// Fills the table behind getUniform with the shader's own uniforms. It needs a linked program, as
// GL reports active uniforms and their locations only after linking.
void GLProgram::parseUniforms()
{
    GLint count = 0;
    glGetProgramiv(m_program, GL_ACTIVE_UNIFORMS, &count);
    if (count < 1) {
        programLog(m_program);
        return;
    }
    GLint longest = 0;
    glGetProgramiv(m_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    if (longest <= 0)
        return;
    std::vector<GLchar> buffer(static_cast<size_t>(longest) + 1);
    for (GLint i = 0; i < count; ++i) {
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(m_program, static_cast<GLuint>(i), longest, nullptr, &size, &type, buffer.data());
        buffer[static_cast<size_t>(longest)] = '\0';
        std::string name = buffer.data();
        // Built-ins are left out, so getUniform does not find them. Their locations are kept in
        // the separate array that updateUniforms fills, and a shader's own uniform must not start
        // with this prefix if it is to be found.
        if (name.compare(0, 3, "GX_") == 0)
            continue;
        // Arrays are reported as "name[0]"; they are kept under the bare name.
        if (longest >= 4) {
            // For example, an array of 8 reported as "u_bones[0]" is stored as "u_bones" with size
            // 8. GL accepts the bare name too and returns the location of element 0.
            const size_t bracket = name.rfind('[');
            if (bracket != std::string::npos)
                name.resize(bracket);
        }
        UniformInfo& uniform = m_userUniforms[name];
        uniform.size = size;
        uniform.type = type;
        uniform.name = name;
        uniform.location = glGetUniformLocation(m_program, name.c_str());
        // Takes a pending error flag off GL, so that a later check elsewhere does not report it as
        // its own.
        glGetError();
    }
}

// Must run after each successful link, since linking may move the locations. Until then
// setUniformsForBuiltins has no valid flags or locations to work with. It leaves this program
// current.
void GLProgram::updateUniforms()
{
    // GL answers -1 for a uniform that is absent or that the linker dropped as unused. Being
    // declared in the common block is therefore not enough to count as used.
    for (int i = 0; i < kBuiltInUniformCount; ++i)
        m_builtInUniforms[i] = glGetUniformLocation(m_program, kBuiltInUniformNames[i]);

    const auto uses = [this](int index) { return m_builtInUniforms[index] != -1; };
    // The flags let setUniformsForBuiltins skip the matrix products and other work for built-ins
    // the shader never reads. The three time vectors share one flag because they come from the
    // same value.
    m_flags = 0;
    m_flags |= uses(kPMatrix) ? kUsesP : 0;
    m_flags |= uses(kMultiViewPMatrix) ? kUsesMultiViewP : 0;
    m_flags |= uses(kMVMatrix) ? kUsesMV : 0;
    m_flags |= uses(kMVPMatrix) ? kUsesMVP : 0;
    m_flags |= uses(kMultiViewMVPMatrix) ? kUsesMultiViewMVP : 0;
    m_flags |= uses(kNormalMatrix) ? kUsesNormal : 0;
    m_flags |= (uses(kTime) || uses(kSinTime) || uses(kCosTime)) ? kUsesTime : 0;
    m_flags |= uses(kRandom01) ? kUsesRandom : 0;

    // glUniform calls act on the current program, so this one has to be current before the
    // samplers are set.
    use();
    // Ties GX_Texture0 to unit 0, GX_Texture1 to unit 1 and so on. The program keeps these values,
    // so drawing only has to bind textures to the matching units.
    for (int unit = 0; unit < 4; ++unit) {
        if (uses(kSampler0 + unit))
            setUniformLocationWith1i(m_builtInUniforms[kSampler0 + unit], unit);
    }
    glGetError();
}

// Forgets the GL names without deleting the objects, which suits a context that is already gone;
// on a live one they would stay allocated. Before the program can draw again it needs an init,
// link and updateUniforms.
void GLProgram::reset()
{
    m_vertShader = 0;
    m_fragShader = 0;
    m_program = 0;
    std::memset(m_builtInUniforms, 0, sizeof(m_builtInUniforms));
    clearUniformValueCache();
}

// ---- Queries

void GLProgram::bindAttribLocation(const std::string& attributeName, uint32_t index) const
{
    // Has no effect on a program that is already linked; it applies at the next link. link binds
    // the engine's own attribute names again, so a custom attribute needs an index beyond theirs.
    glBindAttribLocation(m_program, index, attributeName.c_str());
}

int32_t GLProgram::getAttribLocation(const std::string& attributeName) const
{
    // Asks GL on each call and gives -1 for an attribute that is not active. getVertexAttrib
    // answers from the table made at link time instead.
    return glGetAttribLocation(m_program, attributeName.c_str());
}

int32_t GLProgram::getUniformLocationForName(const std::string& name) const
{
    // Also finds built-in uniforms, unlike getUniform. The result may be -1, which the setters
    // accept and ignore.
    return glGetUniformLocation(m_program, name.c_str());
}

UniformInfo* GLProgram::getUniform(const std::string& name)
{
    const auto it = m_userUniforms.find(name);
    // Points into the program's own table, so the caller must not free it or keep it longer than
    // the program.
    return it != m_userUniforms.end() ? &it->second : nullptr;
}

VertexAttribInfo* GLProgram::getVertexAttrib(const std::string& name)
{
    const auto it = m_vertexAttribs.find(name);
    return it != m_vertexAttribs.end() ? &it->second : nullptr;
}

std::string GLProgram::getVertexShaderLog() const
{
    // Empty after a successful link, because the shader name is then 0.
    return shaderLog(m_vertShader);
}

std::string GLProgram::getFragmentShaderLog() const
{
    return shaderLog(m_fragShader);
}

std::string GLProgram::getDescription() const
{
    char text[160];
    // snprintf cuts the text to fit the buffer, null included. Both shader ids read 0 once the
    // program has linked.
    std::snprintf(text, sizeof(text), "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                  reinterpret_cast<size_t>(this), static_cast<int>(m_program), static_cast<int>(m_vertShader),
                  static_cast<int>(m_fragShader));
    return text;
}

// ---- Drawing

void GLProgram::use()
{
    GL::useProgram(m_program);
}

void GLProgram::setUniformsForBuiltins()
{
    setUniformsForBuiltins(m_director->getMatrix(Director::MATRIX_STACK_TYPE::kModelView));
}

// Sends the built-ins the shader uses, for the given model-view matrix and the director's current
// projection. Call use first, because the setters write to whichever program is current.
void GLProgram::setUniformsForBuiltins(const Mat4& modelView)
{
    // The single-view matrices use this projection, while the multi-view arrays below take one
    // from each projection stack.
    const Mat4& projection = m_director->getMatrix(Director::MATRIX_STACK_TYPE::kProjection);

    if (m_flags & kUsesP)
        setUniformLocationWithMatrix4fv(m_builtInUniforms[kPMatrix], projection.m, 1);

    // One matrix per projection stack, identity where there are fewer than four stacks.
    const size_t stacks = std::min<size_t>(4, m_director->getProjectionMatrixStackSize());
    // With two stacks, entries 0 and 1 are their matrices and entries 2 and 3 are the identity, so
    // all four elements of the shader's array hold defined values.
    const auto stackProjection = [&](size_t i) -> const Mat4& {
        return i < stacks ? m_director->getProjectionMatrix(i) : Mat4::IDENTITY;
    };
    // The rows lie next to each other in memory, so views[0] can be passed as a run of 64 floats,
    // four matrices in one call. Both multi-view blocks fill it afresh before sending.
    float views[4][16];

    if (m_flags & kUsesMultiViewP) {
        for (size_t i = 0; i < 4; ++i)
            std::memcpy(views[i], stackProjection(i).m, sizeof(views[i]));
        setUniformLocationWithMatrix4fv(m_builtInUniforms[kMultiViewPMatrix], views[0], 4);
    }

    if (m_flags & kUsesMV)
        setUniformLocationWithMatrix4fv(m_builtInUniforms[kMVMatrix], modelView.m, 1);

    if (m_flags & kUsesMVP) {
        // Projection stands on the left, so a vertex is taken through the model-view matrix first
        // and then projected.
        const Mat4 mvp = projection * modelView;
        setUniformLocationWithMatrix4fv(m_builtInUniforms[kMVPMatrix], mvp.m, 1);
    }

    if (m_flags & kUsesMultiViewMVP) {
        for (size_t i = 0; i < 4; ++i)
            std::memcpy(views[i], (stackProjection(i) * modelView).m, sizeof(views[i]));
        setUniformLocationWithMatrix4fv(m_builtInUniforms[kMultiViewMVPMatrix], views[0], 4);
    }

    if (m_flags & kUsesNormal) {
        // Normals need the inverse transpose to stay perpendicular under uneven scaling. With x
        // scaled by 2, the matrix made here scales the x of a normal by 0.5. The copy keeps the
        // caller's matrix unchanged.
        Mat4 normal = modelView;
        normal.m[12] = 0.0f;
        normal.m[13] = 0.0f;
        normal.m[14] = 0.0f;
        normal.inverse();
        normal.transpose();
        // Picks the upper three values of the first three columns, skipping indexes 3, 7 and 11,
        // to pack the 4×4 matrix into the nine floats of a mat3.
        const float upperLeft[9] = {normal.m[0], normal.m[1], normal.m[2], normal.m[4], normal.m[5],
                                    normal.m[6], normal.m[8], normal.m[9], normal.m[10]};
        setUniformLocationWithMatrix3fv(m_builtInUniforms[kNormalMatrix], upperLeft, 1);
    }

    if (m_flags & kUsesTime) {
        // Time comes from the frame count, not from a clock, so it stands still while no frames
        // are counted. 120 frames at an interval of 1/60 give t = 2 and a GX_Time of (0.2, 2, 4,
        // 8).
        const float t = static_cast<float>(m_director->getTotalFrames()) * m_director->getAnimationInterval();
        setUniformLocationF32(m_builtInUniforms[kTime], t / 10.0f, t, t * 2.0f, t * 4.0f);
        setUniformLocationF32(m_builtInUniforms[kSinTime], t / 8.0f, t / 4.0f, t / 2.0f, std::sin(t));
        setUniformLocationF32(m_builtInUniforms[kCosTime], t / 8.0f, t / 4.0f, t / 2.0f, std::cos(t));
    }

    if (m_flags & kUsesRandom) {
        // The factor is 2 to the power of -31, so a rand() result of 1073741824 becomes 0.5. Four
        // new numbers are drawn on each call, so two draws with the same program normally see
        // different values.
        constexpr float kScale = 1.0f / 2147483648.0f;
        setUniformLocationF32(m_builtInUniforms[kRandom01], static_cast<float>(std::rand()) * kScale,
                              static_cast<float>(std::rand()) * kScale, static_cast<float>(std::rand()) * kScale,
                              static_cast<float>(std::rand()) * kScale);
    }
}

// ---- Uniform value cache and setters

bool GLProgram::updateUniformLocation(int32_t location, const void* data, size_t bytes)
{
    // False tells the setter to make no GL call. A location of -1, a null pointer and a count of
    // zero all end here, so callers need not check whether the shader uses a uniform.
    if (location < 0 || !data || bytes == 0)
        return false;
    // The cache can stand in for GL because a program keeps its uniform values while others are in
    // use. A glUniform call that bypasses the setters would leave the two out of step, and a later
    // value could be skipped wrongly.
    const auto it = m_hashForUniforms.find(location);
    if (it == m_hashForUniforms.end()) {
        void* block = MemoryPool::allocate(bytes);
        // Without memory the value is still sent, it is just not remembered.
        if (!block)
            return true;
        std::memcpy(block, data, bytes);
        m_hashForUniforms.emplace(location, CachedValue{block, bytes});
        return true;
    }
    CachedValue& cached = it->second;
    // A longer value than before, such as more elements of an array, cannot match as a whole, so
    // it is stored and sent without a comparison.
    if (cached.size < bytes) {
        void* grown = MemoryPool::reallocate(cached.bytes, bytes);
        if (!grown) {
            // Keep sending; the old block stays as it was.
            return true;
        }
        cached.bytes = grown;
        cached.size = bytes;
        std::memcpy(cached.bytes, data, bytes);
        return true;
    }
    // A shorter value is compared with (and copied over) the first bytes only.
    if (std::memcmp(cached.bytes, data, bytes) == 0)
        return false;
    // The size stays at the larger value. After four matrices (256 bytes), sending one replaces
    // the first 64 bytes, and the other 192 still match what GL holds for the remaining elements.
    std::memcpy(cached.bytes, data, bytes);
    return true;
}

// The map holds raw pool blocks that nothing else frees, so they go back to the pool before the
// entries are dropped. Every value is sent again at its next set.
void GLProgram::clearUniformValueCache()
{
    for (auto& entry : m_hashForUniforms)
        MemoryPool::free(entry.second.bytes);
    m_hashForUniforms.clear();
}

// The setters below share this shape: work out the byte count, ask the cache, and call GL only on
// a new value. They all need this program to be current, and their type must match the uniform's
// declaration in the shader.
void GLProgram::setUniformLocationWith1i(int32_t location, int32_t i1)
{
    if (updateUniformLocation(location, &i1, sizeof(i1)))
        glUniform1i(location, i1);
}

// numberOfArrays counts vectors, not integers: 3 means six integers, 24 bytes, read from ints.
void GLProgram::setUniformLocationWith2iv(int32_t location, const int32_t* ints, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, ints, sizeof(int32_t) * 2 * numberOfArrays))
        glUniform2iv(location, static_cast<GLsizei>(numberOfArrays), ints);
}

void GLProgram::setUniformLocationWith3iv(int32_t location, const int32_t* ints, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, ints, sizeof(int32_t) * 3 * numberOfArrays))
        glUniform3iv(location, static_cast<GLsizei>(numberOfArrays), ints);
}

void GLProgram::setUniformLocationWith4iv(int32_t location, const int32_t* ints, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, ints, sizeof(int32_t) * 4 * numberOfArrays))
        glUniform4iv(location, static_cast<GLsizei>(numberOfArrays), ints);
}

void GLProgram::setUniformLocationF32(int32_t location, float f1)
{
    if (updateUniformLocation(location, &f1, sizeof(f1)))
        glUniform1f(location, f1);
}

void GLProgram::setUniformLocationF32(int32_t location, float f1, float f2)
{
    // Packed into an array so that the cache sees the components as one block; a change in either
    // one sends both.
    const float floats[2] = {f1, f2};
    if (updateUniformLocation(location, floats, sizeof(floats)))
        glUniform2f(location, f1, f2);
}

void GLProgram::setUniformLocationF32(int32_t location, float f1, float f2, float f3)
{
    const float floats[3] = {f1, f2, f3};
    if (updateUniformLocation(location, floats, sizeof(floats)))
        glUniform3f(location, f1, f2, f3);
}

void GLProgram::setUniformLocationF32(int32_t location, float f1, float f2, float f3, float f4)
{
    // One entry of 16 bytes per location, the same layout that a single vec4 sent through
    // setUniformLocationWith4fv uses, so the two can share a cached value.
    const float floats[4] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, floats, sizeof(floats)))
        glUniform4f(location, f1, f2, f3, f4);
}

// Here the count is the number of single floats, for a float array in the shader.
void GLProgram::setUniformLocationWith1fv(int32_t location, const float* floats, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, floats, sizeof(float) * numberOfArrays))
        glUniform1fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void GLProgram::setUniformLocationWith2fv(int32_t location, const float* floats, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, floats, sizeof(float) * 2 * numberOfArrays))
        glUniform2fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void GLProgram::setUniformLocationWith3fv(int32_t location, const float* floats, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, floats, sizeof(float) * 3 * numberOfArrays))
        glUniform3fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void GLProgram::setUniformLocationWith4fv(int32_t location, const float* floats, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, floats, sizeof(float) * 4 * numberOfArrays))
        glUniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void GLProgram::setUniformLocationWithMatrix2fv(int32_t location, const float* matrixArray,
                                                unsigned int numberOfMatrices)
{
    // Four floats per matrix, in column order. OpenGL ES 2.0 accepts only GL_FALSE for the
    // transpose argument, so row-ordered data must be transposed by the caller.
    if (updateUniformLocation(location, matrixArray, sizeof(float) * 4 * numberOfMatrices))
        glUniformMatrix2fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
}

void GLProgram::setUniformLocationWithMatrix3fv(int32_t location, const float* matrixArray,
                                                unsigned int numberOfMatrices)
{
    // Nine tightly packed floats per matrix, with no padding after each column; this is the form
    // setUniformsForBuiltins prepares for the normal matrix.
    if (updateUniformLocation(location, matrixArray, sizeof(float) * 9 * numberOfMatrices))
        glUniformMatrix3fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
}

void GLProgram::setUniformLocationWithMatrix4fv(int32_t location, const float* matrixArray,
                                                unsigned int numberOfMatrices)
{
    // Sixteen floats per matrix, so the four-element multi-view arrays compare and send 256 bytes
    // at once. A change in one matrix sends the whole array again.
    if (updateUniformLocation(location, matrixArray, sizeof(float) * 16 * numberOfMatrices))
        glUniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
}

} // namespace gx
