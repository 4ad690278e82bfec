#pragma once
// gx::TrianglesCommand: indexed triangles with one texture, blend function and program state; the renderer merges
// neighbours of equal material into one draw.

#include "gx/renderer/render_command.h"
#include "gx/base/color.h"
#include "gx/base/math/mat4.h"

#include <cstdint>

namespace gx {

class GLProgramState;
class Texture2D;
struct V3F_C4B_T2F;

/** Render command (type 7) drawing triangles through the renderer's shared vertex and index buffers. */
class TrianglesCommand : public RenderCommand
{
public:
    /** Geometry handed to init; the owner keeps the arrays alive until the frame is rendered. */
    struct Triangles
    {
        V3F_C4B_T2F* verts = nullptr;
        unsigned short* indices = nullptr;
        int vertCount = 0;
        int indexCount = 0;
    };

    TrianglesCommand();
    ~TrianglesCommand() override;

    /** Resets the command; an index count that is not a multiple of 3 loses its remainder. The material id is
     *  recomputed only when the texture, blend or program state changed. */
    void init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState, BlendFunc blendType,
              const Triangles& triangles, const Mat4& mv, uint32_t flags);
    /** As above with the texture's name, and its alpha texture drawn on unit 1. */
    void init(float globalOrder, Texture2D* texture, GLProgramState* glProgramState, BlendFunc blendType,
              const Triangles& triangles, const Mat4& mv, uint32_t flags);

    /** Points the command at its geometry's new place after the owner's storage moved; counts are kept. */
    void relocate(V3F_C4B_T2F* verts, unsigned short* indices)
    {
        m_triangles.verts = verts;
        m_triangles.indices = indices;
    }

    /** Binds the textures, sets the blend function and applies the program state; called before each draw. */
    void applyMaterial() const;

    /** Equal ids draw alike: a hash of program state, texture and blend function. */
    uint32_t getMaterialID() const { return m_materialID; }
    uint32_t getTextureID() const { return m_textureID; }
    uint32_t getAlphaTextureID() const { return m_alphaTextureID; }
    /** The texture init was given (null for a bare name): not held, its owner keeps it until the command is drawn. */
    Texture2D* getTexture() const { return m_texture; }
    GLProgramState* getGLProgramState() const { return m_glProgramState; }
    BlendFunc getBlendType() const { return m_blendType; }
    const Triangles& getTriangles() const { return m_triangles; }
    const V3F_C4B_T2F* getVertices() const { return m_triangles.verts; }
    const unsigned short* getIndices() const { return m_triangles.indices; }
    int getVertexCount() const { return m_triangles.vertCount; }
    int getIndexCount() const { return m_triangles.indexCount; }
    const Mat4& getModelView() const { return m_mv; }

protected:
    /** XXH32 of the program-state pointer, texture name and blend pair. */
    void computeMaterialId();

    uint32_t m_materialID = 0;
    uint32_t m_textureID = 0;
    GLProgramState* m_glProgramState = nullptr;
    BlendFunc m_blendType;
    Triangles m_triangles;
    Mat4 m_mv;
    uint32_t m_alphaTextureID = 0;
    Texture2D* m_texture = nullptr;
};

} // namespace gx
