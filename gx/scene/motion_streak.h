#pragma once
// gx::MotionStreak: a fading textured ribbon that follows a moving head position.

#include "gx/renderer/custom_command.h"
#include "gx/renderer/vertex_types.h"
#include "gx/base/color.h"
#include "gx/base/math/vec2.h"
#include "gx/scene/node.h"
#include "gx/scene/texture_protocol.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gx {

class Texture2D;

/**
 * Turns points[offset .. offset + count − 1] of a polyline into strip vertices, two per point (stroke wide),
 * written at vertices[2i] and [2i + 1]; pairs whose strip would twist against the previous point are swapped.
 * Nothing when offset + count ≤ 1.
 */
void gxVertexLineToPolygon(const Vec2* points, float stroke, Vec2* vertices, unsigned int offset,
                           unsigned int count);

/**
 * Every frame the streak ages its points (each loses 1 / fade of its life per second and fades with it), drops
 * the dead ones and appends the head position when it moved far enough, then draws the polyline as a triangle
 * strip of the given stroke. The node itself stays at the origin: its position setters and getters read and write
 * the head. Nothing moves before a head position was set, and fewer than two points draw nothing.
 */
class MotionStreak : public Node, public TextureProtocol
{
public:
    /** Most points a streak holds, whatever its fade time and the frame interval. */
    static constexpr unsigned int kMaxPoints = 1u << 16;

    /** A streak whose points live fade seconds, with the image file's texture; autoreleased, or null. */
    static MotionStreak* create(float fade, float minSeg, float stroke, const Color3B& color,
                                const std::string& path);
    /** As above with a texture; autoreleased, or null. */
    static MotionStreak* create(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture);

    ~MotionStreak() override;

    /** Adds the image to the texture cache and continues with the texture form. */
    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color, const std::string& path);
    /**
     * Capacity = fade ÷ the director's frame interval + 2 points (at most kMaxPoints); a minimum segment of −1
     * means stroke ÷ 5. False (logged) for a fade that is not a positive number of seconds.
     */
    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture);

    /** Sets the colour and recolours every current point, keeping its fading alpha. */
    void tintWithColor(const Color3B& color);
    /** Forgets every point. */
    void reset();

    bool isFastMode() const { return m_fastMode; }
    /** Fast mode computes only the newest segment's strip per new point. */
    void setFastMode(bool fastMode) { m_fastMode = fastMode; }
    bool isStartingPositionInitialized() const { return m_startingPositionInitialized; }
    void setStartingPositionInitialized(bool initialized) { m_startingPositionInitialized = initialized; }
    float getStroke() const { return m_stroke; }
    void setStroke(float stroke) { m_stroke = stroke; }

    // The head position: every setter also marks the starting position as set.
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    const Vec2& getPosition() const override { return m_positionR; }
    void getPosition(float* x, float* y) const override;
    void setPositionX(float x) override;
    float getPositionX() const override { return m_positionR.x; }
    void setPositionY(float y) override;
    float getPositionY() const override { return m_positionR.y; }
    Vec3 getPosition3D() const override;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void update(float delta) override;

    /** Always 0: the points carry their own alpha. */
    uint8_t getOpacity() const override { return 0; }
    /** Ignored. */
    void setOpacity(uint8_t /*opacity*/) override {}
    /** Ignored. */
    void setOpacityModifyRGB(bool /*value*/) override {}
    bool isOpacityModifyRGB() const override { return false; }
    /** "<MotionStreak | Tag = %d>". */
    std::string getDescription() const override;

    Texture2D* getTexture() const override { return m_texture; }
    /** Retains the texture (null allowed) and releases the previous one. */
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { m_blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return m_blendFunc; }

    /** Not initialised: no point buffers until initWithFade. */
    MotionStreak();

protected:
    /** Draws the strip with the node's program. */
    void onDraw(const Mat4& transform, uint32_t flags);

    bool m_fastMode = false;
    bool m_startingPositionInitialized = false;
    Texture2D* m_texture = nullptr;
    BlendFunc m_blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    Vec2 m_positionR;
    float m_stroke = 0.0f;
    float m_fadeDelta = 1.0f;
    // Squared: compared with squared distances.
    float m_minSeg = 0.0f;
    unsigned int m_maxPoints = 0;
    unsigned int m_nuPoints = 0;
    unsigned int m_previousNuPoints = 0;
    // Oldest point first; each point owns two strip vertices, two colours (RGBA) and two texture coordinates.
    std::vector<Vec2> m_pointVertexes;
    std::vector<float> m_pointState;
    std::vector<Vec2> m_vertices;
    std::vector<uint8_t> m_colorPointer;
    std::vector<Tex2F> m_texCoords;
    CustomCommand m_customCommand;

private:
    MotionStreak(const MotionStreak&) = delete;
    MotionStreak& operator=(const MotionStreak&) = delete;
};

} // namespace gx
