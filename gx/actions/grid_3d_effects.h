#pragma once
// The continuous-mesh grid effects: Waves3D, FlipX3D, FlipY3D, Lens3D, Ripple3D, Shaky3D, Liquid, Waves, Twirl.

#include "gx/actions/grid_action.h"
#include "gx/base/math/vec2.h"

namespace gx {

/** Waves along the diagonal, moving the mesh in z; not flat even at progress 0. */
class Waves3D : public Grid3DAction
{
public:
    static Waves3D* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);

    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    float getAmplitude() const { return m_amplitude; }
    void setAmplitude(float amplitude) { m_amplitude = amplitude; }
    float getAmplitudeRate() const { return m_amplitudeRate; }
    void setAmplitudeRate(float amplitudeRate) { m_amplitudeRate = amplitudeRate; }

    Waves3D* clone() const override;
    void update(float t) override;

protected:
    unsigned int m_waves = 0;
    float m_amplitude = 0.0f;
    float m_amplitudeRate = 1.0f;
};

/** Turns the picture over about its vertical axis; the grid is always 1 × 1. */
class FlipX3D : public Grid3DAction
{
public:
    static FlipX3D* create(float duration);

    /** A 1 × 1 grid. */
    bool initWithDuration(float duration);
    /** false unless the grid size is exactly 1 × 1. */
    virtual bool initWithSize(const Size& gridSize, float duration);

    FlipX3D* clone() const override;
    void update(float t) override;
};

/** Turns the picture over about its horizontal axis; the grid is always 1 × 1. */
class FlipY3D : public FlipX3D
{
public:
    static FlipY3D* create(float duration);

    FlipY3D* clone() const override;
    void update(float t) override;
};

/** A lens over a circle: points inside it rise in z (sink when concave). Recomputed only while dirty. */
class Lens3D : public Grid3DAction
{
public:
    static Lens3D* create(float duration, const Size& gridSize, const Vec2& position, float radius);

    /** Lens effect 0.7, convex, dirty. */
    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius);
    float getLensEffect() const { return m_lensEffect; }
    /** Takes effect when the position next changes. */
    void setLensEffect(float lensEffect) { m_lensEffect = lensEffect; }
    /** Takes effect when the position next changes. */
    void setConcave(bool concave) { m_concave = concave; }
    const Vec2& getPosition() const { return m_position; }
    /** A different position marks the lens dirty. */
    void setPosition(const Vec2& position);

    Lens3D* clone() const override;
    void update(float t) override;

protected:
    Vec2 m_position;
    float m_radius = 0.0f;
    float m_lensEffect = 0.7f;
    bool m_concave = false;
    bool m_dirty = true;
};

/** Circular waves in z inside the radius, fading towards it. */
class Ripple3D : public Grid3DAction
{
public:
    static Ripple3D* create(float duration, const Size& gridSize, const Vec2& position, float radius,
                            unsigned int waves, float amplitude);

    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius,
                          unsigned int waves, float amplitude);
    const Vec2& getPosition() const { return m_position; }
    void setPosition(const Vec2& position) { m_position = position; }
    float getAmplitude() const { return m_amplitude; }
    void setAmplitude(float amplitude) { m_amplitude = amplitude; }
    float getAmplitudeRate() const { return m_amplitudeRate; }
    void setAmplitudeRate(float amplitudeRate) { m_amplitudeRate = amplitudeRate; }

    Ripple3D* clone() const override;
    void update(float t) override;

protected:
    Vec2 m_position;
    float m_radius = 0.0f;
    unsigned int m_waves = 0;
    float m_amplitude = 0.0f;
    float m_amplitudeRate = 1.0f;
};

/** Every point jitters by up to range around its rest position, drawing from rand(); range ≤ 0 keeps it still. */
class Shaky3D : public Grid3DAction
{
public:
    static Shaky3D* create(float duration, const Size& gridSize, int range, bool shakeZ);

    bool initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ);

    Shaky3D* clone() const override;
    void update(float t) override;

protected:
    int m_randrange = 0;
    bool m_shakeZ = false;
};

/** Inner points sway in x and y; the border stays. */
class Liquid : public Grid3DAction
{
public:
    static Liquid* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);

    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    float getAmplitude() const { return m_amplitude; }
    void setAmplitude(float amplitude) { m_amplitude = amplitude; }
    float getAmplitudeRate() const { return m_amplitudeRate; }
    void setAmplitudeRate(float amplitudeRate) { m_amplitudeRate = amplitudeRate; }

    Liquid* clone() const override;
    void update(float t) override;

protected:
    unsigned int m_waves = 0;
    float m_amplitude = 0.0f;
    float m_amplitudeRate = 1.0f;
};

/** Waves in x and/or y; with both, the y wave follows the already displaced x. */
class Waves : public Grid3DAction
{
public:
    /** displaceY moves points in y (by their x), displaceX in x (by their y). */
    static Waves* create(float duration, const Size& gridSize, unsigned int waves, float amplitude, bool displaceY,
                         bool displaceX);

    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude, bool displaceY,
                          bool displaceX);
    float getAmplitude() const { return m_amplitude; }
    void setAmplitude(float amplitude) { m_amplitude = amplitude; }
    float getAmplitudeRate() const { return m_amplitudeRate; }
    void setAmplitudeRate(float amplitudeRate) { m_amplitudeRate = amplitudeRate; }

    Waves* clone() const override;
    void update(float t) override;

protected:
    unsigned int m_waves = 0;
    float m_amplitude = 0.0f;
    float m_amplitudeRate = 1.0f;
    bool m_displaceX = false;
    bool m_displaceY = false;
};

/** Twists the mesh about a position, more the further a point is from the grid's centre in cells. */
class Twirl : public Grid3DAction
{
public:
    static Twirl* create(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls,
                         float amplitude);

    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls,
                          float amplitude);
    const Vec2& getPosition() const { return m_position; }
    void setPosition(const Vec2& position) { m_position = position; }
    float getAmplitude() const { return m_amplitude; }
    void setAmplitude(float amplitude) { m_amplitude = amplitude; }
    float getAmplitudeRate() const { return m_amplitudeRate; }
    void setAmplitudeRate(float amplitudeRate) { m_amplitudeRate = amplitudeRate; }

    Twirl* clone() const override;
    void update(float t) override;

protected:
    Vec2 m_position;
    unsigned int m_twirls = 0;
    float m_amplitude = 0.0f;
    float m_amplitudeRate = 1.0f;
};

} // namespace gx
