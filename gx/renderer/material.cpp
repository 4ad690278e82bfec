/*
 * Builds materials by walking a Properties tree, or wraps one program state in a single technique.
 * Both property routes meet in parseProperties, which works down through parsePass and parseShader
 * to parseUniform and parseSampler. The tree is read through cursors: a block is rewound before it
 * is walked, and a getter given no key reads the property the cursor is on. An image or shader
 * that cannot be used is logged and left out without failing the material. Techniques are retained
 * by the material but point back at it unretained, which the destructor and clone() have to
 * respect.
 */
#include "gx/renderer/material.h"

#include "gx/files/file_utils.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/pass.h"
#include "gx/renderer/technique.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/base/math/mat4.h"
#include "gx/base/math/vec2.h"
#include "gx/base/math/vec3.h"
#include "gx/base/math/vec4.h"
#include "gx/director/director.h"
#include "gx/services/properties.h"

#include <cstring>
#include <memory>
#include <new>
#include <strings.h>

namespace gx {

namespace {

struct NamedEnum
{
    const char* name;
    GLenum value;
};

// Each table pairs the spelling used in material files with its GL constant; samplerValue takes
// the table's length from its type, so an added row needs no other change.
constexpr NamedEnum kWrapModes[] = {{"REPEAT", GL_REPEAT}, {"CLAMP_TO_EDGE", GL_CLAMP_TO_EDGE}};
constexpr NamedEnum kMinFilters[] = {
    {"NEAREST", GL_NEAREST},
    {"LINEAR", GL_LINEAR},
    {"NEAREST_MIPMAP_NEAREST", GL_NEAREST_MIPMAP_NEAREST},
    {"LINEAR_MIPMAP_NEAREST", GL_LINEAR_MIPMAP_NEAREST},
    {"NEAREST_MIPMAP_LINEAR", GL_NEAREST_MIPMAP_LINEAR},
    {"LINEAR_MIPMAP_LINEAR", GL_LINEAR_MIPMAP_LINEAR},
};
// Magnification never reads mipmap levels in GL, so only the two plain filters are valid here.
constexpr NamedEnum kMagFilters[] = {{"NEAREST", GL_NEAREST}, {"LINEAR", GL_LINEAR}};

// Case counts here, unlike in samplerValue. A null on either side gives false, so a missing name
// never reaches strcmp.
bool sameText(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}

// The sampler value named by the property, compared without case; the fallback (with a log line) for a value
// that is none of the names, and silently when the property is absent.
template <size_t N>
GLenum samplerValue(const Properties* sampler, const char* key, const NamedEnum (&table)[N], GLenum fallback)
{
    const char* text = sampler->getString(key);
    if (!text)
        return fallback;
    for (const NamedEnum& entry : table) {
        if (strcasecmp(text, entry.name) == 0)
            return entry.value;
    }
    log("Material: sampler \"%s\": %s \"%s\" is not a known value; using the default", sampler->getId(), key, text);
    return fallback;
}

// Hands every property of the block to the state block as a key and value pair; which keys have a
// meaning is decided by setState.
void parseRenderState(RenderState::StateBlock* state, Properties* properties)
{
    properties->rewind();
    while (const char* key = properties->getNextProperty())
        state->setState(key, properties->getString());
}

// Loads the image, applies filtering and wrapping to the texture, then binds it to the uniform
// named by the sampler's id. With no path, no cache or a failed load, the uniform is left
// untouched.
void parseSampler(GLProgramState* programState, Properties* sampler)
{
    const char* path = sampler->getString("path");
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = path && cache ? cache->addImage(path) : nullptr;
    if (!texture) {
        // The empty string stands in for a missing path, because passing null to %s is undefined.
        log("Material: sampler \"%s\": image \"%s\" cannot be loaded", sampler->getId(), path ? path : "");
        return;
    }
    const char* mipmap = sampler->getString("mipmap", "false");
    // Only "true", in any case, turns mipmaps on; "1" or "yes" leaves them off.
    const bool useMipmaps = strcasecmp(mipmap, "true") == 0;
    // The levels are made before the parameters are set, since GL treats a texture with a mipmap
    // min filter but no levels as incomplete.
    if (useMipmaps)
        texture->generateMipmap();

    Texture2D::TexParams params;
    params.wrapS = samplerValue(sampler, "wrapS", kWrapModes, GL_CLAMP_TO_EDGE);
    params.wrapT = samplerValue(sampler, "wrapT", kWrapModes, GL_CLAMP_TO_EDGE);
    // The default follows the mipmap flag: mipmap = true without a minFilter gives
    // GL_LINEAR_MIPMAP_NEAREST, so the generated levels are used, and otherwise GL_LINEAR.
    params.minFilter =
        samplerValue(sampler, "minFilter", kMinFilters, useMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    params.magFilter = samplerValue(sampler, "magFilter", kMagFilters, GL_LINEAR);
    texture->setTexParameters(params);
    programState->setUniformTexture(sampler->getId(), texture);
}

// Sets a uniform from the current property of the shader block, typed by how its value reads.
void parseUniform(GLProgramState* programState, Properties* shader, const char* name)
{
    // The null key in the vector and matrix getters means the current property, so the caller's
    // cursor must still be on `name`. For example, "1,0,0" reads as VECTOR3 and becomes a Vec3
    // uniform.
    switch (shader->getType()) {
    case Properties::ValueType::NUMBER:
        programState->setUniformFloat(name, shader->getFloat());
        break;
    case Properties::ValueType::VECTOR2: {
        Vec2 value;
        shader->getVec2(nullptr, &value);
        programState->setUniformVec2(name, value);
        break;
    }
    case Properties::ValueType::VECTOR3: {
        Vec3 value;
        shader->getVec3(nullptr, &value);
        programState->setUniformVec3(name, value);
        break;
    }
    case Properties::ValueType::VECTOR4: {
        Vec4 value;
        shader->getVec4(nullptr, &value);
        programState->setUniformVec4(name, value);
        break;
    }
    case Properties::ValueType::MATRIX: {
        Mat4 value;
        shader->getMat4(nullptr, &value);
        programState->setUniformMat4(name, value);
        break;
    }
    // A value of any other type is taken as the word of an auto-binding, and the program state is
    // given the text itself.
    default:
        programState->setParameterAutoBinding(name, shader->getString());
        break;
    }
}

// Gives the pass its program state first, then fills in that state's uniforms and samplers. On an
// early return the pass stays in its technique without a program state.
void parseShader(Pass* pass, Properties* shader)
{
    const char* vertexShader = shader->getString("vertexShader");
    const char* fragmentShader = shader->getString("fragmentShader");
    if (!vertexShader || !fragmentShader) {
        // Names the first missing key: with only vertexShader present it reports fragmentShader,
        // and with both missing it reports vertexShader.
        log("Material: a shader block without %s is ignored", vertexShader ? "fragmentShader" : "vertexShader");
        return;
    }
    const char* defines = shader->getString("defines", "");
    GLProgramState* programState = GLProgramState::getOrCreateWithShaders(vertexShader, fragmentShader, defines);
    if (!programState) {
        log("Material: shaders \"%s\" and \"%s\" do not build a program", vertexShader, fragmentShader);
        return;
    }
    pass->setGLProgramState(programState);

    shader->rewind();
    while (const char* property = shader->getNextProperty()) {
        // These three keys chose the program above; without the skip they would be passed on as
        // uniforms.
        if (sameText(property, "defines") || sameText(property, "vertexShader") ||
            sameText(property, "fragmentShader"))
            continue;
        parseUniform(programState, shader, property);
    }
    while (Properties* space = shader->getNextNamespace()) {
        if (sameText(space->getNamespace(), "sampler"))
            parseSampler(programState, space);
    }
}

void parsePass(Technique* technique, Properties* passProperties)
{
    Pass* pass = Pass::create(technique);
    if (!pass)
        return;
    // The pass joins the technique before its blocks are read, so it keeps its place in the order
    // even when its shader fails.
    technique->addPass(pass);
    passProperties->rewind();
    while (Properties* space = passProperties->getNextNamespace()) {
        if (sameText(space->getNamespace(), "shader")) {
            parseShader(pass, space);
        } else if (sameText(space->getNamespace(), "renderState")) {
            parseRenderState(pass->getStateBlock(), space);
        } else {
            // Any other block ends the pass; the cursor starts over for whoever reads the tree next.
            passProperties->rewind();
            break;
        }
    }
}

} // namespace

// ---- Creation

Material* Material::createWithFilename(const std::string& path)
{
    // The nothrow form yields null instead of an exception when memory runs out, and finishCreate
    // receives that result together with the init function to run.
    return detail::finishCreate(new (std::nothrow) Material(), &Material::initWithFile, path);
}

Material* Material::createWithProperties(Properties* materialProperties)
{
    return detail::finishCreate(new (std::nothrow) Material(), &Material::initWithProperties, materialProperties);
}

Material* Material::createWithGLStateProgram(GLProgramState* programState)
{
    return detail::finishCreate(new (std::nothrow) Material(), &Material::initWithGLProgramState, programState);
}

bool Material::initWithFile(const std::string& path)
{
    // Parsing writes into the state block, so a material without one is refused before any file is
    // looked up.
    if (!m_state)
        return false;
    // "file#ns/…" picks a block inside the file; only the file part goes through the lookup.
    const size_t hash = path.find('#');
    // Without a '#', find gives npos and substr(0, npos) is the whole path. "a.material#x/y"
    // splits into "a.material" and "#x/y"; the '#' stays with the fragment so that it can be
    // appended to the full path again.
    const std::string file = path.substr(0, hash);
    const std::string fragment = hash == std::string::npos ? std::string() : path.substr(hash);
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(file);
    if (fullPath.empty() || !files->isFileExist(fullPath)) {
        log("Material: \"%s\" not found", file.c_str());
        return false;
    }
    // The tree belongs to this function and is deleted on return, after parseProperties has
    // finished reading it.
    std::unique_ptr<Properties> properties(Properties::createNonRefCounted(fullPath + fragment));
    if (!properties) {
        log("Material: \"%s\" has no block \"%s\"", file.c_str(), fragment.c_str());
        return false;
    }
    return parseProperties(properties.get());
}

// The caller keeps ownership of the tree, but parsing moves its cursors.
bool Material::initWithProperties(Properties* materialProperties)
{
    return m_state && materialProperties && parseProperties(materialProperties);
}

bool Material::initWithGLProgramState(GLProgramState* state)
{
    if (!m_state)
        return false;
    Technique* technique = Technique::createWithGLProgramState(this, state);
    if (!technique)
        return false;
    addTechnique(technique);
    // An unretained pointer: the technique stays alive through its entry in m_techniques.
    m_currentTechnique = technique;
    return true;
}

Material::~Material()
{
    // Parents are not retained: a technique that outlives its material must not walk up into freed memory.
    for (Technique* technique : m_techniques) {
        // addTechnique leaves parents alone, so the list may hold a technique that belongs to
        // another material; that link must not be cut.
        if (technique->getParent() == this)
            technique->setParent(nullptr);
    }
}

bool Material::parseProperties(Properties* materialProperties)
{
    // A named namespace is the material block itself; an unnamed root (a whole file) holds it as its first child.
    Properties* block = materialProperties;
    if (std::strlen(materialProperties->getNamespace()) == 0) {
        materialProperties->rewind();
        block = materialProperties->getNextNamespace();
        // Puts the root's cursor back at the start; the block found is walked with its own cursor.
        materialProperties->rewind();
    }
    if (!block) {
        log("Material: the properties hold no material block");
        return false;
    }

    setName(block->getId());
    block->rewind();
    // Blocks that are neither technique nor renderState are passed over. A material block without
    // techniques still succeeds, and the current technique then stays null.
    while (Properties* space = block->getNextNamespace()) {
        if (sameText(space->getNamespace(), "technique")) {
            Technique* technique = Technique::create(this);
            if (!technique)
                continue;
            addTechnique(technique);
            // The first technique created becomes current, whatever its name.
            if (!m_currentTechnique)
                m_currentTechnique = technique;
            technique->setName(space->getId());
            space->rewind();
            while (Properties* child = space->getNextNamespace()) {
                if (sameText(child->getNamespace(), "pass"))
                    parsePass(technique, child);
                else if (sameText(child->getNamespace(), "renderState"))
                    parseRenderState(technique->getStateBlock(), child);
            }
        } else if (sameText(space->getNamespace(), "renderState")) {
            parseRenderState(getStateBlock(), space);
        }
    }
    return true;
}

// ---- Techniques

Material* Material::clone() const
{
    // Built by hand rather than through finishCreate, so until autorelease() below each failure
    // has to delete the object itself.
    auto* material = new (std::nothrow) Material();
    if (!material)
        return nullptr;
    if (!material->m_state) {
        delete material;
        return nullptr;
    }
    RenderState::cloneInto(material);
    for (Technique* technique : m_techniques) {
        if (Technique* copy = technique->clone()) {
            // Points the copy at the new material, so its render-state chain leads there and not
            // to the source. A technique that fails to clone is left out.
            copy->setParent(material);
            material->m_techniques.pushBack(copy);
        }
    }
    if (m_currentTechnique)
        material->m_currentTechnique = material->getTechniqueByName(m_currentTechnique->getName());
    material->autorelease();
    return material;
}

Technique* Material::getTechniqueByName(const std::string& name) const
{
    for (Technique* technique : m_techniques) {
        if (technique->getName() == name)
            return technique;
    }
    return nullptr;
}

Technique* Material::getTechniqueByIndex(int64_t index) const
{
    // The index is signed, so both ends are checked: with two techniques, 0 and 1 are valid while
    // -1 and 2 give null.
    if (index < 0 || index >= getTechniqueCount())
        return nullptr;
    return m_techniques.at(static_cast<size_t>(index));
}

void Material::addTechnique(Technique* technique)
{
    if (technique)
        m_techniques.pushBack(technique);
}

void Material::setTechnique(const std::string& techniqueName)
{
    if (Technique* technique = getTechniqueByName(techniqueName))
        m_currentTechnique = technique;
}

} // namespace gx
