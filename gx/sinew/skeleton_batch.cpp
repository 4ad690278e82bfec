#include "gx/sinew/skeleton_batch.h"

#include "gx/sinew/batch_thread_pool.h"
#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_custom.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/base/log.h"
#include "gx/base/math/math_util.h"
#include "gx/director/director.h"

#include <cstddef>

namespace sinew {

namespace {

const char* const kVertexShader = R"(attribute vec4 a_position;
attribute vec4 a_color;
attribute vec4 a_color2;
attribute vec2 a_texCoords;
#ifdef GL_ES
varying lowp vec4 v_light;
varying lowp vec4 v_dark;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_light;
varying vec4 v_dark;
varying vec2 v_texCoord;
#endif
void main() {
    v_light = a_color;
    v_dark = a_color2;
    v_texCoord = a_texCoords;
    gl_Position = GX_PMatrix * a_position;
}
)";

// The dark colour's alpha says whether the texture is premultiplied (1) or not (0).
#define SINEW_TWO_COLOR_FRAGMENT(alphaLine)                                                                      \
    "#ifdef GL_ES\nprecision lowp float;\n#endif\n"                                                               \
    "varying vec4 v_light;\nvarying vec4 v_dark;\nvarying vec2 v_texCoord;\n"                                     \
    "void main() {\n"                                                                                             \
    "    vec4 texColor = texture2D(GX_Texture0, v_texCoord);\n" alphaLine                                        \
    "    float alpha = texColor.a * v_light.a;\n"                                                                 \
    "    gl_FragColor.a = alpha;\n"                                                                               \
    "    gl_FragColor.rgb = ((texColor.a - 1.0) * v_dark.a + 1.0 - texColor.rgb) * v_dark.rgb + texColor.rgb * "  \
    "v_light.rgb;\n"                                                                                              \
    "}\n"

const char* const kFragmentShader = SINEW_TWO_COLOR_FRAGMENT("");
const char* const kAlphaFragmentShader =
    SINEW_TWO_COLOR_FRAGMENT("    texColor.a = texture2D(GX_Texture1, v_texCoord).a;\n");

SkeletonTwoColorBatch* s_twoColorBatch = nullptr;

gx::GLProgramState* makeProgramState(const char* fragmentShader)
{
    gx::GLProgram* program = gx::GLProgram::createWithByteArrays(kVertexShader, fragmentShader);
    if (program == nullptr) {
        gx::log("sinew: the two-colour shaders do not build; two-colour slots draw nothing");
        return nullptr;
    }
    gx::GLProgramState* state = gx::GLProgramState::getOrCreateWithGLProgram(program);
    if (state != nullptr)
        state->retain();
    return state;
}

/** Refuses what the batch buffers cannot hold, with the renderer's rule for its own buffers. */
bool fitsBuffers(int vertexCount, int indexCount)
{
    if (vertexCount >= 0 && indexCount >= 0 && vertexCount <= SkeletonTwoColorBatch::kMaxVertices &&
        indexCount <= SkeletonTwoColorBatch::kMaxVertices)
        return true;
    gx::log("sinew: a two-colour command of %d vertices and %d indices does not fit the batch buffers (%d); it is not "
            "drawn",
            vertexCount, indexCount, SkeletonTwoColorBatch::kMaxVertices);
    return false;
}

} // namespace

// ---- Plain commands

SkeletonBatch* SkeletonBatch::getInstance()
{
    static SkeletonBatch instance;
    return &instance;
}

gx::TrianglesCommand* SkeletonBatch::addCommand(BatchThreadPool* pool, gx::Renderer* renderer, float globalOrder,
                                                gx::Texture2D* texture, gx::GLProgramState* glProgramState,
                                                gx::BlendFunc blendType,
                                                const gx::TrianglesCommand::Triangles& triangles, const gx::Mat4& mv,
                                                uint32_t flags)
{
    gx::TrianglesCommand* command = pool->nextFreeCommand();
    command->init(globalOrder, texture, glProgramState, blendType, triangles, mv, flags);
    renderer->addCommand(command);
    return command;
}

gx::TrianglesCommand* SkeletonBatch::addPreparedCommand(BatchThreadPool* pool, gx::Renderer*, float globalOrder,
                                                        gx::Texture2D* texture, gx::GLProgramState* glProgramState,
                                                        gx::BlendFunc blendType,
                                                        const gx::TrianglesCommand::Triangles& triangles,
                                                        const gx::Mat4& mv, uint32_t flags)
{
    gx::TrianglesCommand* command = pool->nextFreeCommand();
    command->init(globalOrder, texture, glProgramState, blendType, triangles, mv, flags);
    pool->addPreparedCommand(command);
    return command;
}

// ---- Two-colour commands

SkeletonTwoColorBatch* SkeletonTwoColorBatch::getInstance()
{
    if (s_twoColorBatch == nullptr)
        s_twoColorBatch = new SkeletonTwoColorBatch();
    return s_twoColorBatch;
}

void SkeletonTwoColorBatch::destroyInstance()
{
    delete s_twoColorBatch;
    s_twoColorBatch = nullptr;
}

SkeletonTwoColorBatch::SkeletonTwoColorBatch()
    : m_vertices(new TwoColorVertex[kMaxVertices]), m_indices(new unsigned short[kMaxVertices])
{
    gx::EventDispatcher* dispatcher = gx::Director::getInstance()->getEventDispatcher();
    if (dispatcher != nullptr) {
        m_afterDrawListener =
            dispatcher->addCustomEventListener("director_after_draw", [this](gx::EventCustom*) { endFrame(); });
        // The programs and buffers belong to the context the reset gives up; the next use makes them afresh.
        m_resetListener = dispatcher->addCustomEventListener("director_reset", [](gx::EventCustom*) {
            destroyInstance();
        });
    }
    m_programState = makeProgramState(kFragmentShader);
    m_alphaProgramState = makeProgramState(kAlphaFragmentShader);
    glGenBuffers(1, &m_vertexBuffer);
    glGenBuffers(1, &m_indexBuffer);
    if (m_programState != nullptr) {
        const gx::GLProgram* program = m_programState->getGLProgram();
        m_positionLocation = program->getAttribLocation("a_position");
        m_colorLocation = program->getAttribLocation("a_color");
        m_color2Location = program->getAttribLocation("a_color2");
        m_texCoordsLocation = program->getAttribLocation("a_texCoords");
    }
}

SkeletonTwoColorBatch::~SkeletonTwoColorBatch()
{
    gx::EventDispatcher* dispatcher = gx::Director::getInstance()->getEventDispatcher();
    if (dispatcher != nullptr) {
        dispatcher->removeEventListener(m_afterDrawListener);
        dispatcher->removeEventListener(m_resetListener);
    }
    if (m_programState != nullptr)
        m_programState->release();
    if (m_alphaProgramState != nullptr)
        m_alphaProgramState->release();
    glDeleteBuffers(1, &m_vertexBuffer);
    glDeleteBuffers(1, &m_indexBuffer);
    delete[] m_vertices;
    delete[] m_indices;
}

TwoColorTrianglesCommand* SkeletonTwoColorBatch::addCommand(BatchThreadPool* pool, gx::Renderer* renderer,
                                                            float globalOrder, gx::Texture2D* texture,
                                                            gx::GLProgramState* glProgramState,
                                                            gx::BlendFunc blendType,
                                                            const TwoColorTrianglesCommand::Triangles& triangles,
                                                            const gx::Mat4& mv, uint32_t flags)
{
    TwoColorTrianglesCommand* command = pool->nextFreeTwoColorCommand();
    command->init(globalOrder, texture, glProgramState, blendType, triangles, mv, flags);
    renderer->addCommand(command);
    return command;
}

TwoColorTrianglesCommand* SkeletonTwoColorBatch::addPreparedCommand(
    BatchThreadPool* pool, gx::Renderer*, float globalOrder, gx::Texture2D* texture,
    gx::GLProgramState* glProgramState, gx::BlendFunc blendType, const TwoColorTrianglesCommand::Triangles& triangles,
    const gx::Mat4& mv, uint32_t flags)
{
    TwoColorTrianglesCommand* command = pool->nextFreeTwoColorCommand();
    command->init(globalOrder, texture, glProgramState, blendType, triangles, mv, flags);
    pool->addPreparedCommand(command);
    return command;
}

gx::GLProgramState* SkeletonTwoColorBatch::getTwoColorTintProgramState(bool alphaTexture) const
{
    return alphaTexture ? m_alphaProgramState : m_programState;
}

gx::GLProgramState* SkeletonTwoColorBatch::getTwoColorTintProgramState(gx::Texture2D* texture) const
{
    return getTwoColorTintProgramState(texture != nullptr && texture->getAlphaTextureName() != 0);
}

bool SkeletonTwoColorBatch::isTwoColorTintProgramState(const gx::GLProgramState* state) const
{
    return state != nullptr && (state == m_programState || state == m_alphaProgramState);
}

void SkeletonTwoColorBatch::batch(TwoColorTrianglesCommand* command)
{
    const TwoColorTrianglesCommand::Triangles& triangles = command->getTriangles();
    if (!fitsBuffers(triangles.vertCount, triangles.indexCount) ||
        (triangles.vertCount > 0 && triangles.verts == nullptr) ||
        (triangles.indexCount > 0 && triangles.indices == nullptr))
        return;
    if (m_verticesUsed + triangles.vertCount >= kMaxVertices || m_indicesUsed + triangles.indexCount >= kMaxVertices)
        flush(m_lastCommand);
    if (m_lastCommand != nullptr &&
        (m_lastCommand->getMaterialID() != command->getMaterialID() || m_lastCommand->isSkipBatching()))
        flush(m_lastCommand);

    const float* m = command->getModelView().m;
    TwoColorVertex* out = m_vertices + m_verticesUsed;
    for (int i = 0; i < triangles.vertCount; ++i) {
        out[i] = triangles.verts[i];
        const gx::Vec3& p = triangles.verts[i].position;
        float world[4];
        gx::MathUtil::transformVec4(m, p.x, p.y, p.z, 1.0f, world);
        out[i].position = gx::Vec3(world[0], world[1], world[2]);
    }
    unsigned short* indices = m_indices + m_indicesUsed;
    for (int i = 0; i < triangles.indexCount; ++i)
        indices[i] = static_cast<unsigned short>(triangles.indices[i] + m_verticesUsed);
    m_verticesUsed += triangles.vertCount;
    m_indicesUsed += triangles.indexCount;

    if (command->isForceFlush() || command->isSkipBatching())
        flush(command);
    m_lastCommand = command;
}

void SkeletonTwoColorBatch::flush(TwoColorTrianglesCommand* command)
{
    if (command == nullptr)
        return;
    if (m_indicesUsed > 0 && m_programState != nullptr) {
        command->useMaterial();
        glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(TwoColorVertex)) * m_verticesUsed, m_vertices,
                     GL_DYNAMIC_DRAW);
        uint32_t attributes = 0;
        for (int location : {m_positionLocation, m_colorLocation, m_color2Location, m_texCoordsLocation})
            if (location >= 0 && location < 32)
                attributes |= 1u << location;
        gx::GL::enableVertexAttribs(attributes);
        const auto stride = static_cast<GLsizei>(sizeof(TwoColorVertex));
        const auto pointer = [stride](int location, GLint size, GLenum type, GLboolean normalised, size_t offset) {
            if (location >= 0)
                glVertexAttribPointer(static_cast<GLuint>(location), size, type, normalised, stride,
                                      reinterpret_cast<const void*>(offset));
        };
        pointer(m_positionLocation, 3, GL_FLOAT, GL_FALSE, offsetof(TwoColorVertex, position));
        pointer(m_colorLocation, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(TwoColorVertex, color));
        pointer(m_color2Location, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(TwoColorVertex, color2));
        pointer(m_texCoordsLocation, 2, GL_FLOAT, GL_FALSE, offsetof(TwoColorVertex, texCoords));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(unsigned short)) * m_indicesUsed,
                     m_indices, GL_STATIC_DRAW);
        glDrawElements(GL_TRIANGLES, m_indicesUsed, GL_UNSIGNED_SHORT, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gx::Renderer* renderer = gx::Director::getInstance()->getRenderer();
        if (renderer != nullptr) {
            renderer->addDrawnBatches(1);
            renderer->addDrawnVertices(static_cast<size_t>(m_indicesUsed));
        }
    }
    m_verticesUsed = 0;
    m_indicesUsed = 0;
    ++m_flushes;
}

void SkeletonTwoColorBatch::endFrame()
{
    m_verticesUsed = 0;
    m_indicesUsed = 0;
    m_flushes = 0;
    m_lastCommand = nullptr;
}

} // namespace sinew
