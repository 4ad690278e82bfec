#pragma once
// sinew::TwoColorTrianglesCommand: triangles tinted with a light and a dark colour, drawn by the two-colour batch.

#include "gx/renderer/custom_command.h"
#include "gx/renderer/vertex_types.h"
#include "gx/base/color.h"
#include "gx/base/math/mat4.h"

#include <cstdint>

namespace gx {
class GLProgram;
class GLProgramState;
class Texture2D;
} // namespace gx

namespace sinew {

/** A vertex of 28 bytes: position, light colour, dark colour (its alpha: 255 premultiplied, 0 not), texture point. */
struct TwoColorVertex {
    gx::Vec3 position;
    gx::Color4B color;
    gx::Color4B color2;
    gx::Tex2F texCoords;
};
static_assert(sizeof(TwoColorVertex) == 28, "the two-colour shaders read 28-byte vertices");

/** A custom command whose triangles the two-colour batch appends to its own buffers. */
class TwoColorTrianglesCommand : public gx::CustomCommand
{
public:
    struct Triangles {
        TwoColorVertex* verts = nullptr;
        unsigned short* indices = nullptr;
        int vertCount = 0;
        int indexCount = 0;
    };

    TwoColorTrianglesCommand();

    /** Resets the command; the material id is recomputed only when the texture, blend or program changed. */
    void init(float globalOrder, gx::Texture2D* texture, gx::GLProgramState* glProgramState, gx::BlendFunc blendType,
              const Triangles& triangles, const gx::Mat4& mv, uint32_t flags);
    /** What the renderer runs at the command's place: hands it to the two-colour batch. */
    void draw();
    /** Binds the texture (and its alpha texture on unit 1), sets the blend function and applies the program. */
    void useMaterial() const;
    /** Points the command at its geometry's new place after the owner's storage moved; counts are kept. */
    void relocate(TwoColorVertex* verts, unsigned short* indices);

    /** Sum of program, textures and blend names; 0 for a program state with uniforms of its own. */
    uint32_t getMaterialID() const { return m_materialID; }
    uint32_t getTextureID() const { return m_textureID; }
    uint32_t getAlphaTextureID() const { return m_alphaTextureID; }
    gx::GLProgramState* getGLProgramState() const { return m_glProgramState; }
    gx::BlendFunc getBlendType() const { return m_blendType; }
    const Triangles& getTriangles() const { return m_triangles; }
    const gx::Mat4& getModelView() const { return m_mv; }
    /** Whether the batch draws what it holds right after this command. */
    bool isForceFlush() const { return m_forceFlush; }
    void setForceFlush(bool forceFlush) { m_forceFlush = forceFlush; }

private:
    uint32_t m_materialID = 0;
    uint32_t m_textureID = 0;
    gx::GLProgramState* m_glProgramState = nullptr;
    gx::GLProgram* m_glProgram = nullptr;
    gx::BlendFunc m_blendType;
    Triangles m_triangles;
    gx::Mat4 m_mv;
    uint32_t m_alphaTextureID = 0;
    bool m_forceFlush = false;
};

} // namespace sinew
