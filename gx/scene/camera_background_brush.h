#pragma once
// gx::CameraBackgroundBrush and its kinds: what clears a camera's background before the scene is drawn through it
// (nothing, a fixed depth, a colour at a depth, or a cube-mapped sky box).

#include "gx/renderer/vertex_types.h"
#include "gx/base/color.h"
#include "gx/base/ref.h"

#include <cstdint>
#include <string>

namespace gx {

class Camera;
class CameraBackgroundColorBrush;
class CameraBackgroundDepthBrush;
class CameraBackgroundSkyBoxBrush;
class GLProgramState;
class TextureCube;

/** The base brush clears nothing; the depth, colour and sky-box kinds derive from it. */
class CameraBackgroundBrush : public Ref
{
public:
    /** Kinds, as getBrushType returns them. */
    enum class BrushType
    {
        NONE = 0,
        DEPTH = 1,
        COLOR = 2,
        SKYBOX = 3,
    };

    /** A brush that clears nothing; autoreleased. */
    static CameraBackgroundBrush* createNoneBrush();
    /** CameraBackgroundColorBrush::create. */
    static CameraBackgroundColorBrush* createColorBrush(const Color4F& color, float depth);
    /** CameraBackgroundDepthBrush::create. */
    static CameraBackgroundDepthBrush* createDepthBrush(float depth = 0.0f);
    /** CameraBackgroundSkyBoxBrush::create with the six faces (+X, −X, +Y, −Y, +Z, −Z). */
    static CameraBackgroundSkyBoxBrush* createSkyboxBrush(const std::string& positive_x,
                                                          const std::string& negative_x,
                                                          const std::string& positive_y,
                                                          const std::string& negative_y,
                                                          const std::string& positive_z,
                                                          const std::string& negative_z);

    ~CameraBackgroundBrush() override;

    virtual BrushType getBrushType() const { return BrushType::NONE; }
    /** Clears what the camera covers; called by the scene before each pass through the camera. */
    virtual void drawBackground(Camera* camera);
    /** Whether the brush draws (a deactivated sky box does not). */
    virtual bool isValid() { return true; }
    virtual bool init() { return true; }

    /** A brush before init (scripts' new()): it draws nothing. Prefer the create functions. */
    CameraBackgroundBrush() = default;

protected:

    // Retained.
    GLProgramState* m_glProgramState = nullptr;
};

/** Writes one depth over the whole viewport, leaving the colour alone; GL's depth state is put back after. */
class CameraBackgroundDepthBrush : public CameraBackgroundBrush
{
public:
    /** Autoreleased; null when init fails (no camera-clear program). */
    static CameraBackgroundDepthBrush* create(float depth);

    ~CameraBackgroundDepthBrush() override;

    /** Depth in clip space: −1 near, 1 far. */
    void setDepth(float depth) { m_depth = depth; }
    float getDepth() const { return m_depth; }

    BrushType getBrushType() const override { return BrushType::DEPTH; }
    void drawBackground(Camera* camera) override;
    /** Takes the camera-clear program and builds the full-viewport quad's buffers. */
    bool init() override;

    /** Draws nothing until init. */
    CameraBackgroundDepthBrush() = default;

protected:

    float m_depth = 0.0f;
    // Whether the colour channels are written.
    bool m_clearColor = false;
    // Clip-space corners: top-left, bottom-left, top-right, bottom-right.
    V3F_C4B_T2F_Quad m_quad{};
    uint32_t m_vao = 0;
    uint32_t m_vertexBuffer = 0;
    uint32_t m_indexBuffer = 0;
};

/** The depth brush painting a colour too (blended by its alpha). */
class CameraBackgroundColorBrush : public CameraBackgroundDepthBrush
{
public:
    /** Autoreleased; null when init fails. */
    static CameraBackgroundColorBrush* create(const Color4F& color, float depth);

    /** Every corner takes the colour (components × 255, truncated). */
    void setColor(const Color4F& color);

    BrushType getBrushType() const override { return BrushType::COLOR; }
    void drawBackground(Camera* camera) override;
    bool init() override;

    /** Draws nothing until init. */
    CameraBackgroundColorBrush() = default;

protected:

    Color4F m_color{0.0f, 0.0f, 0.0f, 0.0f};
};

/** Draws a cube-mapped box around the camera, turned by the camera's rotation only. */
class CameraBackgroundSkyBoxBrush : public CameraBackgroundBrush
{
public:
    /** A sky box of the six faces; null when the cube texture cannot be made. Autoreleased. */
    static CameraBackgroundSkyBoxBrush* create(const std::string& positive_x, const std::string& negative_x,
                                               const std::string& positive_y, const std::string& negative_y,
                                               const std::string& positive_z, const std::string& negative_z);
    /** A sky box without texture; autoreleased. */
    static CameraBackgroundSkyBoxBrush* create();

    ~CameraBackgroundSkyBoxBrush() override;

    /** Retains the cube and hands it to the program as "u_Env". */
    void setTexture(TextureCube* texture);
    TextureCube* getTexture() const { return m_texture; }

    void setActived(bool actived) { m_actived = actived; }
    bool isActived() const { return m_actived; }
    /** Stored for callers; the brush does not read it. */
    void setTextureValid(bool valid) { m_textureValid = valid; }

    BrushType getBrushType() const override { return BrushType::SKYBOX; }
    void drawBackground(Camera* camera) override;
    bool isValid() override { return m_actived; }
    bool init() override;

    /** Draws nothing until init. */
    CameraBackgroundSkyBoxBrush() = default;

protected:

private:
    void initBuffer();

    uint32_t m_vao = 0;
    uint32_t m_vertexBuffer = 0;
    uint32_t m_indexBuffer = 0;
    TextureCube* m_texture = nullptr;
    bool m_actived = true;
    bool m_textureValid = true;
};

} // namespace gx
