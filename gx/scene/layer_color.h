#pragma once
// gx::LayerColor, gx::LayerGradient and gx::LayerRadialGradient: layers that fill their content rectangle with
// a colour, a linear gradient or a radial gradient.

#include "gx/renderer/custom_command.h"
#include "gx/base/color.h"
#include "gx/base/math/vec2.h"
#include "gx/base/math/vec3.h"
#include "gx/scene/blend_protocol.h"
#include "gx/scene/layer.h"

namespace gx {

/** Fills its content rectangle with its displayed colour and opacity, one custom command per frame. */
class LayerColor : public Layer, public BlendProtocol
{
public:
    /** Transparent black over the window size. */
    static LayerColor* create();
    /** The colour over the window size as it is now (later window changes are not followed). */
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);

    ~LayerColor() override;

    /** "<LayerColor | Tag = %d>". */
    std::string getDescription() const override;
    bool init() override;
    bool initWithColor(const Color4B& color);
    bool initWithColor(const Color4B& color, float width, float height);

    void changeWidthAndHeight(float width, float height);
    void changeWidth(float width);
    void changeHeight(float height);

    void setBlendFunc(const BlendFunc& blendFunc) override { m_blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return m_blendFunc; }

    void setContentSize(const Size& size) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    /** Every corner takes the displayed colour and opacity. */
    void updateColor() override;

    /** Uninitialised; scripts' `new` makes one. */
    LayerColor();

protected:

    void onDraw(Renderer* renderer, const Mat4& transform, uint32_t flags);

    BlendFunc m_blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    // Corners in node space: (0, 0), (w, 0), (0, h), (w, h), and their colours in the same order.
    Vec2 m_squareVertices[4];
    Color4F m_squareColors[4];
    CustomCommand m_customCommand;
    // The corners after the model-view transform, written by draw for the command to read.
    Vec3 m_noMVPVertices[4];
};

/** A colour layer whose corners run from a start to an end colour along a vector. */
class LayerGradient : public LayerColor
{
public:
    /** Opaque black to opaque black, downwards. */
    static LayerGradient* create();
    /** Downwards, vector (0, -1). */
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& vector);

    /** "<LayerGradient | Tag = %d>". */
    std::string getDescription() const override;
    bool init() override;
    bool initWithColor(const Color4B& start, const Color4B& end);
    /** The start colour's alpha becomes the start opacity; the node's opacity stays 255. */
    bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector);

    /** The node's colour. */
    void setStartColor(const Color3B& color);
    const Color3B& getStartColor() const { return m_realColor; }
    void setEndColor(const Color3B& color);
    const Color3B& getEndColor() const { return m_endColor; }
    void setStartOpacity(uint8_t opacity);
    uint8_t getStartOpacity() const { return m_startOpacity; }
    void setEndOpacity(uint8_t opacity);
    uint8_t getEndOpacity() const { return m_endOpacity; }
    /** Direction from start to end; (0, 0) gives the flat colour. */
    void setVector(const Vec2& vector);
    const Vec2& getVector() const { return m_alongVector; }
    /** Stretches the gradient so that any direction reaches the full colours in the corners. */
    void setCompressedInterpolation(bool compressed);
    bool isCompressedInterpolation() const { return m_compressedInterpolation; }

    void updateColor() override;

    /** Uninitialised; scripts' `new` makes one. */
    LayerGradient();

protected:

    Color3B m_endColor;
    uint8_t m_startOpacity = 255;
    uint8_t m_endOpacity = 255;
    Vec2 m_alongVector{0.0f, -1.0f};
    bool m_compressedInterpolation = true;
};

/**
 * Fills its rectangle through a program that gives the start colour out to expand × radius from the centre,
 * blends to the end colour at the radius and leaves everything beyond it transparent.
 */
class LayerRadialGradient : public Layer
{
public:
    /** Opaque black, radius 0, centre (0, 0), expand 0: nothing shows. */
    static LayerRadialGradient* create();
    static LayerRadialGradient* create(const Color4B& startColor, const Color4B& endColor, float radius,
                                       const Vec2& center, float expand);

    ~LayerRadialGradient() override;

    bool initWithColor(const Color4B& startColor, const Color4B& endColor, float radius, const Vec2& center,
                       float expand);

    void setStartOpacity(uint8_t opacity);
    uint8_t getStartOpacity() const { return m_startColor.a; }
    void setEndOpacity(uint8_t opacity);
    uint8_t getEndOpacity() const { return m_endColor.a; }
    void setStartColor(const Color4B& color);
    /** Also sets the start opacity to 255. */
    void setStartColor(const Color3B& color);
    const Color4B& getStartColor() const { return m_startColor; }
    Color3B getStartColor3B() const { return Color3B(m_startColor); }
    void setEndColor(const Color4B& color);
    /** Also sets the end opacity to 255. */
    void setEndColor(const Color3B& color);
    const Color4B& getEndColor() const { return m_endColor; }
    Color3B getEndColor3B() const { return Color3B(m_endColor); }
    void setRadius(float radius) { m_radius = radius; }
    float getRadius() const { return m_radius; }
    /** In node space. */
    void setCenter(const Vec2& center) { m_center = center; }
    const Vec2& getCenter() const { return m_center; }
    /** Fraction of the radius filled with the start colour. */
    void setExpand(float expand) { m_expand = expand; }
    float getExpand() const { return m_expand; }
    void setBlendFunc(const BlendFunc& blendFunc) { m_blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return m_blendFunc; }

    void setContentSize(const Size& size) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

    /** Not initialised: draws nothing until initWithColor. */
    LayerRadialGradient();

protected:

    void onDraw(Renderer* renderer, const Mat4& transform, uint32_t flags);

    Color4B m_startColor{0, 0, 0, 255};
    Color4F m_startColorRend{0.0f, 0.0f, 0.0f, 1.0f};
    Color4B m_endColor{0, 0, 0, 255};
    Color4F m_endColorRend{0.0f, 0.0f, 0.0f, 1.0f};
    Vec2 m_center;
    float m_radius = 0.0f;
    float m_expand = 0.0f;
    Vec2 m_vertices[4];
    CustomCommand m_customCommand;
    // -1 until looked up: GL ignores uniforms set there.
    int32_t m_startColorLocation = -1;
    int32_t m_endColorLocation = -1;
    int32_t m_centerLocation = -1;
    int32_t m_radiusLocation = -1;
    int32_t m_expandLocation = -1;
    BlendFunc m_blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
};

} // namespace gx
