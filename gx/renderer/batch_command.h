#pragma once
// gx::BatchCommand: draws every quad of a texture atlas with one program, texture and blend function.

#include "gx/renderer/render_command.h"
#include "gx/base/color.h"
#include "gx/base/math/mat4.h"

#include <cstdint>

namespace gx {

class GLProgram;
class TextureAtlas;

/** Render command (type 3) for a texture atlas; nothing it points to is retained. */
class BatchCommand : public RenderCommand
{
public:
    BatchCommand();
    ~BatchCommand() override;

    /** Resets the command; the texture is the atlas's. */
    void init(float globalOrder, GLProgram* shader, BlendFunc blendType, TextureAtlas* textureAtlas,
              const Mat4& modelViewTransform, uint32_t flags);

    /** Uses the program with the model-view, binds the texture, sets the blend function and draws the atlas. */
    void execute();

    uint32_t getTextureID() const { return m_textureID; }
    GLProgram* getShader() const { return m_shader; }
    TextureAtlas* getTextureAtlas() const { return m_textureAtlas; }

private:
    uint32_t m_textureID = 0;
    GLProgram* m_shader = nullptr;
    BlendFunc m_blendType;
    TextureAtlas* m_textureAtlas = nullptr;
    Mat4 m_mv;
};

} // namespace gx
