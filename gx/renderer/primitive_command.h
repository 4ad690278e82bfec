#pragma once
// gx::PrimitiveCommand: draws one primitive (vertex data, optional indices) with a texture, blend and program state.

#include "gx/renderer/render_command.h"
#include "gx/base/color.h"
#include "gx/base/math/mat4.h"

#include <cstdint>

namespace gx {

class GLProgramState;
class Primitive;

/** Render command (type 6) for a primitive; nothing it points to is retained. */
class PrimitiveCommand : public RenderCommand
{
public:
    PrimitiveCommand();
    ~PrimitiveCommand() override;

    /** Resets the command; texture, blend and program state are stored when any of them changed. */
    void init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState, BlendFunc blendType,
              Primitive* primitive, const Mat4& mv, uint32_t flags);

    /** Binds the texture, sets the blend function, applies the program state and draws the primitive; the
     *  renderer counts the draw. */
    void execute() const;

    uint32_t getMaterialID() const { return m_materialID; }
    uint32_t getTextureID() const { return m_textureID; }
    GLProgramState* getGLProgramState() const { return m_glProgramState; }
    BlendFunc getBlendType() const { return m_blendType; }
    Primitive* getPrimitive() const { return m_primitive; }
    const Mat4& getModelView() const { return m_mv; }

private:
    uint32_t m_materialID = 0;
    uint32_t m_textureID = 0;
    GLProgramState* m_glProgramState = nullptr;
    BlendFunc m_blendType;
    Primitive* m_primitive = nullptr;
    Mat4 m_mv;
};

} // namespace gx
