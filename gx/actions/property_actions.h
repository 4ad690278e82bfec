#pragma once
// Interval actions that change one node property over time: rotation, position, skew, jumps, Bezier paths, scale,
// blinking, opacity and colour. "To" actions fix their change at start; "By" actions add theirs and can be reversed.

#include "gx/actions/action_interval.h"
#include "gx/base/color.h"
#include "gx/base/math/vec2.h"
#include "gx/base/math/vec3.h"

#include <cstdint>

namespace gx {

/** Turns the node to fixed angles the shorter way round. */
class RotateTo : public ActionInterval
{
public:
    /** Destination (angle, angle, 0): both rotation axes. */
    static RotateTo* create(float duration, float dstAngle);
    static RotateTo* create(float duration, float dstAngleX, float dstAngleY);
    /** Rotation about three axes (the 3D form). */
    static RotateTo* create(float duration, const Vec3& dstAngle3D);

    bool initWithDuration(float duration, float dstAngleX, float dstAngleY);
    bool initWithDuration(float duration, const Vec3& dstAngle3D);

    RotateTo* clone() const override;
    /** null: a fixed destination has no opposite. */
    RotateTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    bool m_is3D = false;
    Vec3 m_dstAngle;
    Vec3 m_startAngle;
    Vec3 m_diffAngle;
};

/** Turns the node by fixed angles. */
class RotateBy : public ActionInterval
{
public:
    static RotateBy* create(float duration, float deltaAngle);
    static RotateBy* create(float duration, float deltaAngleZ_X, float deltaAngleZ_Y);
    static RotateBy* create(float duration, const Vec3& deltaAngle3D);

    bool initWithDuration(float duration, float deltaAngleZ_X, float deltaAngleZ_Y);
    bool initWithDuration(float duration, const Vec3& deltaAngle3D);

    RotateBy* clone() const override;
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    bool m_is3D = false;
    Vec3 m_deltaAngle;
    Vec3 m_startAngle;
};

/** Moves the node by a fixed offset; moves made by others during the run are kept. */
class MoveBy : public ActionInterval
{
public:
    static MoveBy* create(float duration, const Vec2& deltaPosition);
    static MoveBy* create(float duration, const Vec3& deltaPosition);

    bool initWithDuration(float duration, const Vec3& deltaPosition);

    MoveBy* clone() const override;
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    Vec3 m_positionDelta;
    Vec3 m_startPosition;
    Vec3 m_previousPosition;
};

/** Moves the node to a position; a Vec2 position moves z to 0. */
class MoveTo : public MoveBy
{
public:
    static MoveTo* create(float duration, const Vec2& position);
    static MoveTo* create(float duration, const Vec3& position);

    bool initWithDuration(float duration, const Vec3& position);

    MoveTo* clone() const override;
    MoveTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    Vec3 m_endPosition;
};

/** Skews the node to fixed angles; the start skew x is reduced modulo 180, y modulo 360. */
class SkewTo : public ActionInterval
{
public:
    static SkewTo* create(float t, float sx, float sy);

    bool initWithDuration(float t, float sx, float sy);

    SkewTo* clone() const override;
    SkewTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    float m_skewX = 0.0f;
    float m_skewY = 0.0f;
    float m_startSkewX = 0.0f;
    float m_startSkewY = 0.0f;
    float m_endSkewX = 0.0f;
    float m_endSkewY = 0.0f;
    float m_deltaX = 0.0f;
    float m_deltaY = 0.0f;
};

/** Skews the node by fixed angles. */
class SkewBy : public SkewTo
{
public:
    static SkewBy* create(float t, float deltaSkewX, float deltaSkewY);

    bool initWithDuration(float t, float deltaSkewX, float deltaSkewY);

    SkewBy* clone() const override;
    SkewBy* reverse() const override;
    void startWithTarget(Node* target) override;
};

/** Moves the node by an offset in parabolic jumps of a height; moves made by others are kept. */
class JumpBy : public ActionInterval
{
public:
    /** null (logged) for a negative jump count. */
    static JumpBy* create(float duration, const Vec2& position, float height, int jumps);

    bool initWithDuration(float duration, const Vec2& position, float height, int jumps);

    JumpBy* clone() const override;
    JumpBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    Vec2 m_startPosition;
    Vec2 m_delta;
    float m_height = 0.0f;
    int m_jumps = 0;
    Vec2 m_previousPos;
};

/** Jumps the node to a position. */
class JumpTo : public JumpBy
{
public:
    static JumpTo* create(float duration, const Vec2& position, float height, int jumps);

    bool initWithDuration(float duration, const Vec2& position, float height, int jumps);

    JumpTo* clone() const override;
    JumpTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    Vec2 m_endPosition;
};

/** A cubic Bezier path: the end and two control points. */
struct gxBezierConfig
{
    Vec2 endPosition;
    Vec2 controlPoint_1;
    Vec2 controlPoint_2;
};

/** Moves the node along a Bezier path relative to its start; moves made by others are kept. */
class BezierBy : public ActionInterval
{
public:
    static BezierBy* create(float t, const gxBezierConfig& c);

    bool initWithDuration(float t, const gxBezierConfig& c);

    BezierBy* clone() const override;
    BezierBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    gxBezierConfig m_config;
    Vec2 m_startPosition;
    Vec2 m_previousPosition;
};

/** Moves the node along a Bezier path given in the parent's space. */
class BezierTo : public BezierBy
{
public:
    static BezierTo* create(float t, const gxBezierConfig& c);

    bool initWithDuration(float t, const gxBezierConfig& c);

    BezierTo* clone() const override;
    BezierTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    gxBezierConfig m_toConfig;
};

/** Scales the node to fixed factors. */
class ScaleTo : public ActionInterval
{
public:
    static ScaleTo* create(float duration, float s);
    /** The z scale goes towards 1. */
    static ScaleTo* create(float duration, float sx, float sy);
    static ScaleTo* create(float duration, float sx, float sy, float sz);

    bool initWithDuration(float duration, float sx, float sy, float sz);

    ScaleTo* clone() const override;
    ScaleTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    float m_scaleX = 0.0f;
    float m_scaleY = 0.0f;
    float m_scaleZ = 0.0f;
    float m_startScaleX = 0.0f;
    float m_startScaleY = 0.0f;
    float m_startScaleZ = 0.0f;
    float m_endScaleX = 0.0f;
    float m_endScaleY = 0.0f;
    float m_endScaleZ = 0.0f;
    float m_deltaX = 0.0f;
    float m_deltaY = 0.0f;
    float m_deltaZ = 0.0f;
};

/** Multiplies the node's scale by fixed factors. */
class ScaleBy : public ScaleTo
{
public:
    static ScaleBy* create(float duration, float s);
    static ScaleBy* create(float duration, float sx, float sy);
    static ScaleBy* create(float duration, float sx, float sy, float sz);

    ScaleBy* clone() const override;
    /** The reciprocal factors. */
    ScaleBy* reverse() const override;
    void startWithTarget(Node* target) override;
};

/** Hides and shows the node a number of times; at its stop the node gets back the visibility it had. */
class Blink : public ActionInterval
{
public:
    /** null (logged) for a negative count. */
    static Blink* create(float duration, int blinks);

    bool initWithDuration(float duration, int blinks);

    Blink* clone() const override;
    Blink* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float time) override;

protected:
    int m_times = 0;
    bool m_originalState = false;
};

/** Fades the node's opacity to a value (truncated toward zero each frame). */
class FadeTo : public ActionInterval
{
public:
    static FadeTo* create(float duration, uint8_t opacity);

    bool initWithDuration(float duration, uint8_t opacity);

    FadeTo* clone() const override;
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    /** The node's opacity at the last start. */
    uint8_t getFromOpacity() const { return m_fromOpacity; }

protected:
    uint8_t m_toOpacity = 0;
    uint8_t m_fromOpacity = 0;
};

/**
 * Fades up to 255, or, as the reverse of a FadeOut, up to where that fade started. The partner is retained, so a
 * script may keep the reverse and drop the original.
 */
class FadeIn : public FadeTo
{
public:
    static FadeIn* create(float d);

    FadeIn() = default;
    ~FadeIn() override;

    FadeIn* clone() const override;
    /** A FadeOut whose partner is this action. */
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

    void setReverseAction(FadeTo* ac);

protected:
    FadeTo* m_reverseAction = nullptr;
};

/** Fades down to 0, or, as the reverse of a FadeIn, down to where that fade started. */
class FadeOut : public FadeTo
{
public:
    static FadeOut* create(float d);

    FadeOut() = default;
    ~FadeOut() override;

    FadeOut* clone() const override;
    /** A FadeIn whose partner is this action. */
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

    void setReverseAction(FadeTo* ac);

protected:
    FadeTo* m_reverseAction = nullptr;
};

/** Tints the node to a colour (each channel truncated toward zero). */
class TintTo : public ActionInterval
{
public:
    static TintTo* create(float duration, uint8_t red, uint8_t green, uint8_t blue);
    static TintTo* create(float duration, const Color3B& color);

    bool initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue);

    TintTo* clone() const override;
    TintTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    Color3B m_to;
    Color3B m_from;
};

/** Adds signed amounts to the node's colour; channels wrap modulo 256 (200 + 100 gives 44). */
class TintBy : public ActionInterval
{
public:
    static TintBy* create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);

    bool initWithDuration(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);

    TintBy* clone() const override;
    TintBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    int16_t m_deltaR = 0;
    int16_t m_deltaG = 0;
    int16_t m_deltaB = 0;
    int16_t m_fromR = 0;
    int16_t m_fromG = 0;
    int16_t m_fromB = 0;
};

} // namespace gx
