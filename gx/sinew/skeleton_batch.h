#pragma once
// sinew::SkeletonBatch and sinew::SkeletonTwoColorBatch: hand out the commands skeleton nodes draw with.
//
// Plain commands are the engine's triangles commands, which the renderer batches by itself. Two-colour commands
// are custom commands whose callback appends their triangles to the two-colour batch's own buffers; each run of
// equal materials is drawn by one GL call.

#include "gx/sinew/two_color_triangles_command.h"
#include "gx/renderer/triangles_command.h"

#include <cstdint>

namespace gx {
class EventListenerCustom;
class GLProgram;
class GLProgramState;
class Renderer;
class Texture2D;
} // namespace gx

namespace sinew {

class BatchThreadPool;

class SkeletonBatch
{
public:
    static SkeletonBatch* getInstance();

    /** A command of the pool, initialised and queued on the renderer. */
    gx::TrianglesCommand* addCommand(BatchThreadPool* pool, gx::Renderer* renderer, float globalOrder,
                                     gx::Texture2D* texture, gx::GLProgramState* glProgramState,
                                     gx::BlendFunc blendType, const gx::TrianglesCommand::Triangles& triangles,
                                     const gx::Mat4& mv, uint32_t flags);
    /** As addCommand, but kept in the pool's prepared list for a later frame. */
    gx::TrianglesCommand* addPreparedCommand(BatchThreadPool* pool, gx::Renderer* renderer, float globalOrder,
                                             gx::Texture2D* texture, gx::GLProgramState* glProgramState,
                                             gx::BlendFunc blendType,
                                             const gx::TrianglesCommand::Triangles& triangles, const gx::Mat4& mv,
                                             uint32_t flags);

private:
    SkeletonBatch() = default;
};

class SkeletonTwoColorBatch
{
public:
    /** Each buffer holds this many vertices, and as many indices. */
    static constexpr int kMaxVertices = 64000;

    /** Made on first use with the current GL context; a director reset destroys it with the context's objects. */
    static SkeletonTwoColorBatch* getInstance();
    static void destroyInstance();

    TwoColorTrianglesCommand* addCommand(BatchThreadPool* pool, gx::Renderer* renderer, float globalOrder,
                                         gx::Texture2D* texture, gx::GLProgramState* glProgramState,
                                         gx::BlendFunc blendType, const TwoColorTrianglesCommand::Triangles& triangles,
                                         const gx::Mat4& mv, uint32_t flags);
    TwoColorTrianglesCommand* addPreparedCommand(BatchThreadPool* pool, gx::Renderer* renderer, float globalOrder,
                                                 gx::Texture2D* texture, gx::GLProgramState* glProgramState,
                                                 gx::BlendFunc blendType,
                                                 const TwoColorTrianglesCommand::Triangles& triangles,
                                                 const gx::Mat4& mv, uint32_t flags);

    /** The program state that reads alpha from a second texture on unit 1 when alphaTexture is set. */
    gx::GLProgramState* getTwoColorTintProgramState(bool alphaTexture) const;
    /** The alpha-texture program state for a texture that has an alpha texture, else the plain one. */
    gx::GLProgramState* getTwoColorTintProgramState(gx::Texture2D* texture) const;
    /** Whether the state is one of the batch's two. */
    bool isTwoColorTintProgramState(const gx::GLProgramState* state) const;

    /** Appends the command's triangles, drawing first what a change of material or a full buffer requires. */
    void batch(TwoColorTrianglesCommand* command);
    /** Draws what the buffers hold with the command's material; nothing for null. */
    void flush(TwoColorTrianglesCommand* command);
    /** Forgets the frame: buffers empty, no last command, no flushes counted. */
    void endFrame();

    int getVerticesUsed() const { return m_verticesUsed; }
    int getIndicesUsed() const { return m_indicesUsed; }
    int getFlushes() const { return m_flushes; }

private:
    SkeletonTwoColorBatch();
    ~SkeletonTwoColorBatch();
    SkeletonTwoColorBatch(const SkeletonTwoColorBatch&) = delete;
    SkeletonTwoColorBatch& operator=(const SkeletonTwoColorBatch&) = delete;

    gx::GLProgramState* m_programState = nullptr;
    gx::GLProgramState* m_alphaProgramState = nullptr;
    uint32_t m_vertexBuffer = 0;
    uint32_t m_indexBuffer = 0;
    TwoColorVertex* m_vertices;
    unsigned short* m_indices;
    int m_verticesUsed = 0;
    int m_indicesUsed = 0;
    int m_positionLocation = -1;
    int m_colorLocation = -1;
    int m_color2Location = -1;
    int m_texCoordsLocation = -1;
    TwoColorTrianglesCommand* m_lastCommand = nullptr;
    int m_flushes = 0;
    gx::EventListenerCustom* m_afterDrawListener = nullptr;
    gx::EventListenerCustom* m_resetListener = nullptr;
};

} // namespace sinew
