/*
 * Paints what lies behind a camera's scene: a full-viewport quad writing one depth and, for the
 * colour kind, a colour, or a cube-mapped box around the eye. Brushes are built in two steps: init
 * obtains a program state and fills GL buffers, then create applies the caller's depth, colour or
 * cube. Drawing sets GL state, applies the program and issues one indexed draw, through a vertex
 * array where supported, otherwise with buffers and attributes bound by hand. The quad puts the
 * earlier depth state back, while the box leaves its own in force. Each brush owns its buffers;
 * program states and cubes are reference counted.
 */
#include "gx/scene/camera_background_brush.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_cache.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/render_state.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_cube.h"
#include "gx/base/create_ref.h"
#include "gx/base/math/mat4.h"
#include "gx/base/math/vec4.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/camera.h"

#include <cstddef>
#include <new>

namespace gx {

namespace {

// Indices follow the corner order of the quad in memory: 0 top-left, 1 bottom-left, 2 top-right, 3
// bottom-right. The triangles 0-1-2 and 3-2-1 share the diagonal from bottom-left to top-right, so
// together they cover the viewport.
constexpr GLushort kQuadIndices[6] = {0, 1, 2, 3, 2, 1};

// The eight corners of the sky box and its twelve triangles, two per face.
constexpr float kBoxVertices[8 * 3] = {
    1, -1, 1, 1, 1, 1, -1, 1, 1, -1, -1, 1, 1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1, -1,
};
// Eight corners fit in byte indices, so the draw call must name GL_UNSIGNED_BYTE, unlike the quad
// with its 16-bit indices.
constexpr GLubyte kBoxIndices[36] = {
    2, 1, 0, 3, 2, 0, // front
    1, 5, 4, 1, 4, 0, // right
    4, 5, 6, 4, 6, 7, // back
    7, 6, 2, 7, 2, 3, // left
    2, 6, 5, 2, 5, 1, // top
    3, 7, 4, 3, 4, 0, // bottom
};

// Describes the quad's interleaved vertices to GL. The offsets are relative to the buffer bound to
// GL_ARRAY_BUFFER at the time of the call, so the vertex buffer has to be bound first.
void setQuadPointers()
{
    constexpr GLsizei stride = sizeof(V3F_C4B_T2F);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, vertices)));
    // GL_TRUE normalizes the colour bytes, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, texCoords)));
}

// Frees the names that are not zero and zeroes them through the references. That lets it run on a
// brush that never got buffers, and lets init run again without leaking the earlier ones. Like any
// GL call it needs a current context.
void deleteBuffers(uint32_t& vao, uint32_t& vertexBuffer, uint32_t& indexBuffer)
{
    for (uint32_t* buffer : {&vertexBuffer, &indexBuffer}) {
        if (*buffer != 0)
            glDeleteBuffers(1, buffer);
        *buffer = 0;
    }
    if (vao != 0) {
        // The array is unbound before it is deleted, so no binding made through GL::bindVAO still
        // names it.
        GL::bindVAO(0);
        glext::deleteVertexArraysOES(1, &vao);
    }
    vao = 0;
}

// Components outside 0 to 1 (or NaN) would not fit a byte; they are held to the nearest end.
GLubyte toByte(float component)
{
    // Written as a negated comparison because any comparison with NaN is false: NaN lands here and
    // gives 0, where a plain "component <= 0" would let it through to the cast.
    if (!(component > 0.0f))
        return 0;
    // The fraction is dropped: 0.5 gives 127.5 and so 127. Testing for 1 first keeps larger values
    // out of the cast, which is undefined when the result does not fit the type.
    return component >= 1.0f ? 255 : static_cast<GLubyte>(component * 255.0f);
}

} // namespace

// ---- CameraBackgroundBrush

CameraBackgroundBrush* CameraBackgroundBrush::createNoneBrush()
{
    return detail::finishCreate(new (std::nothrow) CameraBackgroundBrush(), &CameraBackgroundBrush::init);
}

CameraBackgroundColorBrush* CameraBackgroundBrush::createColorBrush(const Color4F& color, float depth)
{
    return CameraBackgroundColorBrush::create(color, depth);
}

CameraBackgroundDepthBrush* CameraBackgroundBrush::createDepthBrush(float depth)
{
    return CameraBackgroundDepthBrush::create(depth);
}

CameraBackgroundSkyBoxBrush* CameraBackgroundBrush::createSkyboxBrush(const std::string& positive_x,
                                                                      const std::string& negative_x,
                                                                      const std::string& positive_y,
                                                                      const std::string& negative_y,
                                                                      const std::string& positive_z,
                                                                      const std::string& negative_z)
{
    return CameraBackgroundSkyBoxBrush::create(positive_x, negative_x, positive_y, negative_y, positive_z,
                                               negative_z);
}

CameraBackgroundBrush::~CameraBackgroundBrush()
{
    // Still null for the plain brush, and for the other kinds when init has not succeeded.
    if (m_glProgramState)
        m_glProgramState->release();
}

void CameraBackgroundBrush::drawBackground(Camera* /*camera*/) {}

// ---- CameraBackgroundDepthBrush

CameraBackgroundDepthBrush* CameraBackgroundDepthBrush::create(float depth)
{
    CameraBackgroundDepthBrush* brush =
        detail::finishCreate(new (std::nothrow) CameraBackgroundDepthBrush(), &CameraBackgroundDepthBrush::init);
    if (brush)
        brush->setDepth(depth);
    return brush;
}

CameraBackgroundDepthBrush::~CameraBackgroundDepthBrush()
{
    deleteBuffers(m_vao, m_vertexBuffer, m_indexBuffer);
}

// Can run more than once: the old program state and buffers are replaced. When no program state is
// available it returns false before changing any member.
bool CameraBackgroundDepthBrush::init()
{
    GLProgramCache* programs = GLProgramCache::getInstance();
    GLProgram* program = programs ? programs->getGLProgram(GLProgram::kShaderCameraClear) : nullptr;
    GLProgramState* state = program ? GLProgramState::getOrCreateWithGLProgram(program) : nullptr;
    if (!state)
        return false;
    // Retained before the old state is released, because a second init may be handed the very same
    // object, which the release could otherwise destroy.
    state->retain();
    if (m_glProgramState)
        m_glProgramState->release();
    m_glProgramState = state;

    // A placeholder colour: the depth brush masks colour writes, and the colour brush overwrites
    // these corners in setColor.
    const Color4B black(0, 0, 0, 1);
    // Positions are already clip-space corners from -1 to 1, so the quad needs no camera matrix;
    // drawBackground applies the identity.
    m_quad.tl = {Vec3(-1, 1, 0), black, Tex2F(0, 1)};
    m_quad.bl = {Vec3(-1, -1, 0), black, Tex2F(0, 0)};
    m_quad.tr = {Vec3(1, 1, 0), black, Tex2F(1, 1)};
    m_quad.br = {Vec3(1, -1, 0), black, Tex2F(1, 0)};

    deleteBuffers(m_vao, m_vertexBuffer, m_indexBuffer);
    const bool useVAO = Configuration::getInstance()->supportsShareableVAO();
    if (useVAO) {
        glext::genVertexArraysOES(1, &m_vao);
        // Bound before the index buffer, since a vertex array records the element buffer bound
        // while it is current.
        GL::bindVAO(m_vao);
    }
    glGenBuffers(1, &m_vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(m_quad), &m_quad, GL_STATIC_DRAW);
    glGenBuffers(1, &m_indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kQuadIndices), kQuadIndices, GL_STATIC_DRAW);
    // m_vao is still 0 without vertex array support. Nothing is recorded then, and drawBackground
    // sets the attributes on each draw.
    if (m_vao != 0) {
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        setQuadPointers();
        // The vertex array is released before the index buffer is unbound below; the other way
        // round, it would record element buffer 0 and the draw would have no indices.
        GL::bindVAO(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

void CameraBackgroundDepthBrush::drawBackground(Camera* /*camera*/)
{
    // A brush made by its constructor alone has no program nor buffers yet.
    if (!m_glProgramState)
        return;
    // Only this flag separates a depth-only pass from one that also paints: with it false, the
    // quad's colours never reach the frame buffer.
    const GLboolean writeColor = m_clearColor ? GL_TRUE : GL_FALSE;
    glColorMask(writeColor, writeColor, writeColor, writeColor);
    glStencilMask(0);

    // The depth test, function and write mask are read back here so that the end of the method can
    // restore them.
    const GLboolean depthTestWasOn = glIsEnabled(GL_DEPTH_TEST);
    GLint oldDepthFunction = GL_LESS;
    glGetIntegerv(GL_DEPTH_FUNC, &oldDepthFunction);
    GLboolean oldDepthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &oldDepthWrite);
    glDepthMask(GL_TRUE);
    // GL writes no depth while the depth test is disabled, so the test is switched on and
    // GL_ALWAYS lets every fragment pass, whatever depth is already stored.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);

    // Passed as a uniform on each draw, so setDepth takes effect without touching the vertex
    // buffer.
    m_glProgramState->setUniformFloat("depth", m_depth);
    m_glProgramState->apply(Mat4::IDENTITY);

    if (m_vao != 0) {
        GL::bindVAO(m_vao);
        // With an element buffer bound, the null pointer is a byte offset of 0 into it.
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        GL::bindVAO(0);
    } else {
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR |
                                GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
        glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
        setQuadPointers();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    if (!depthTestWasOn)
        glDisable(GL_DEPTH_TEST);
    glDepthFunc(static_cast<GLenum>(oldDepthFunction));
    if (!oldDepthWrite)
        glDepthMask(GL_FALSE);
    glStencilMask(0xFFFFF);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// ---- CameraBackgroundColorBrush

CameraBackgroundColorBrush* CameraBackgroundColorBrush::create(const Color4F& color, float depth)
{
    CameraBackgroundColorBrush* brush =
        detail::finishCreate(new (std::nothrow) CameraBackgroundColorBrush(), &CameraBackgroundColorBrush::init);
    if (brush) {
        // Set after init, which fills the corners with its own colour and would overwrite this
        // one.
        brush->setColor(color);
        brush->setDepth(depth);
    }
    return brush;
}

bool CameraBackgroundColorBrush::init()
{
    if (!CameraBackgroundDepthBrush::init())
        return false;
    // Makes the inherited drawBackground open the colour mask.
    m_clearColor = true;
    return true;
}

// Keeps the float colour, converts it to bytes for the four corners and uploads the whole quad
// again. Before init there is no buffer, so only the members change.
void CameraBackgroundColorBrush::setColor(const Color4F& color)
{
    m_color = color;
    const Color4B bytes(toByte(color.r), toByte(color.g), toByte(color.b), toByte(color.a));
    m_quad.tl.colors = bytes;
    m_quad.bl.colors = bytes;
    m_quad.tr.colors = bytes;
    m_quad.br.colors = bytes;
    if (m_vertexBuffer != 0) {
        glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof(m_quad), &m_quad, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

void CameraBackgroundColorBrush::drawBackground(Camera* camera)
{
    // Weights the new colour by its alpha and the old one by the rest: alpha 0.25 means a quarter
    // of the brush's colour and three quarters of what was there.
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    CameraBackgroundDepthBrush::drawBackground(camera);
}

// ---- CameraBackgroundSkyBoxBrush

CameraBackgroundSkyBoxBrush* CameraBackgroundSkyBoxBrush::create(const std::string& positive_x,
                                                                 const std::string& negative_x,
                                                                 const std::string& positive_y,
                                                                 const std::string& negative_y,
                                                                 const std::string& positive_z,
                                                                 const std::string& negative_z)
{
    // The cube is made first, so a failure returns null before any brush or GL buffer exists.
    TextureCube* texture =
        TextureCube::create(positive_x, negative_x, positive_y, negative_y, positive_z, negative_z);
    if (!texture)
        return nullptr;
    // Clamping stops linear filtering at a face's border from blending in texels of its opposite
    // edge.
    texture->setTexParameters({GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE});
    CameraBackgroundSkyBoxBrush* brush =
        detail::finishCreate(new (std::nothrow) CameraBackgroundSkyBoxBrush(), &CameraBackgroundSkyBoxBrush::init);
    if (brush)
        brush->setTexture(texture);
    return brush;
}

CameraBackgroundSkyBoxBrush* CameraBackgroundSkyBoxBrush::create()
{
    return detail::finishCreate(new (std::nothrow) CameraBackgroundSkyBoxBrush(),
                                &CameraBackgroundSkyBoxBrush::init);
}

CameraBackgroundSkyBoxBrush::~CameraBackgroundSkyBoxBrush()
{
    if (m_texture)
        m_texture->release();
    deleteBuffers(m_vao, m_vertexBuffer, m_indexBuffer);
}

bool CameraBackgroundSkyBoxBrush::init()
{
    GLProgramCache* programs = GLProgramCache::getInstance();
    GLProgram* program = programs ? programs->getGLProgram(GLProgram::kShader3DSkybox) : nullptr;
    // A state created for this brush, since it will carry the brush's own cube and camera
    // rotation.
    GLProgramState* state = program ? GLProgramState::create(program) : nullptr;
    if (!state)
        return false;
    // Tightly packed positions, 12 bytes apart, starting at offset 0 of whichever vertex buffer is
    // bound when the attributes are applied.
    state->setVertexAttribPointer("a_position", 3, GL_FLOAT, false, 3 * sizeof(float), nullptr);
    state->retain();
    if (m_glProgramState)
        m_glProgramState->release();
    m_glProgramState = state;
    // Comes after the assignment above, because initBuffer applies the attributes through
    // m_glProgramState.
    initBuffer();
    return true;
}

void CameraBackgroundSkyBoxBrush::initBuffer()
{
    deleteBuffers(m_vao, m_vertexBuffer, m_indexBuffer);
    if (Configuration::getInstance()->supportsShareableVAO()) {
        glext::genVertexArraysOES(1, &m_vao);
        GL::bindVAO(m_vao);
    }
    glGenBuffers(1, &m_vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kBoxVertices), kBoxVertices, GL_STATIC_DRAW);
    glGenBuffers(1, &m_indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kBoxIndices), kBoxIndices, GL_STATIC_DRAW);
    if (m_vao != 0) {
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        // Records the position layout in the vertex array, so it must run while both the array and
        // m_vertexBuffer are bound.
        m_glProgramState->applyAttributes(false);
        GL::bindVAO(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Call it after init, as create does: the uniform is set only when a program state exists, and
// init does not pass on a cube already held.
void CameraBackgroundSkyBoxBrush::setTexture(TextureCube* texture)
{
    detail::setRetained(m_texture, texture);
    if (m_texture && m_glProgramState)
        m_glProgramState->setUniformTexture("u_Env", m_texture);
}

void CameraBackgroundSkyBoxBrush::drawBackground(Camera* camera)
{
    // A brush made by its constructor alone has no program nor buffers yet.
    if (!m_actived || !m_glProgramState)
        return;

    // Only the camera's rotation turns the box: it stays centred on the eye.
    Mat4 cameraRotation = camera ? camera->getNodeToWorldTransform() : Mat4::IDENTITY;
    // Elements 12 to 14 hold the translation of the column-major matrix: a camera at (5, 2, 9) is
    // treated as if at the origin, with its rotation kept.
    cameraRotation.m[12] = 0.0f;
    cameraRotation.m[13] = 0.0f;
    cameraRotation.m[14] = 0.0f;
    m_glProgramState->setUniformVec4("u_color", Vec4(1, 1, 1, 1));
    m_glProgramState->setUniformMat4("u_cameraRot", cameraRotation);
    m_glProgramState->apply(Mat4::IDENTITY);

    // The depth and cull state set here stays; the mirror learns of it.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    // The box passes the depth test against anything already drawn, and its depth is written too.
    glDepthFunc(GL_ALWAYS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    // These six values have to match the GL calls just above; change them together.
    if (RenderState::StateBlock* mirror = RenderState::StateBlock::defaultState()) {
        mirror->setDepthTest(true);
        mirror->setDepthWrite(true);
        mirror->setDepthFunction(GL_ALWAYS);
        mirror->setCullFace(true);
        mirror->setCullFaceSide(GL_BACK);
        mirror->setBlend(false);
    }

    if (m_vao != 0) {
        GL::bindVAO(m_vao);
    } else {
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
        glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
        // Same layout as the one given to the program state in init, with the offset counted from
        // the buffer bound on the line before.
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    }
    glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_BYTE, nullptr);
    if (m_vao != 0) {
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        // Counts the box's eight distinct corners, not the 36 indices drawn.
        renderer->addDrawnVertices(8);
    }
}

} // namespace gx
