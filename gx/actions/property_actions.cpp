/*
 * Animates node properties over time: rotation, position, skew, scale, visibility, opacity and
 * colour. The create functions store the wanted values through initWithDuration, startWithTarget
 * reads the node's current state, and update sets the property from both and the progress it is
 * given. startWithTarget therefore has to run before update. The To classes hold an absolute end,
 * turn it into a difference at start and return null from reverse; the By classes hold a relative
 * change and build their reverse from it. Position actions also carry along moves that other code
 * makes during the run.
 */
#include "gx/actions/property_actions.h"

#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/node.h"

#include <cmath>

namespace gx {
namespace {

// The remainder keeps the angle's sign: 720 → 0, −30 → −30.
float reduceAngle(float angle, float period)
{
    return angle > 0.0f ? std::fmod(angle, period) : std::fmod(angle, -period);
}

// The shorter way round; exactly ±180 is kept.
float shorterTurn(float difference)
{
    // At most one full turn is added or taken away: 270 becomes -90 and -270 becomes 90, while 800
    // becomes 440 and not 80.
    if (difference > 180.0f)
        difference -= 360.0f;
    if (difference < -180.0f)
        difference += 360.0f;
    return difference;
}

// start + (target − start) × t, the difference as an integer, the sum truncated toward zero; the low byte.
uint8_t blendByte(int start, int difference, float t)
{
    // The step through int matters: a float outside the byte range cast straight to uint8_t is
    // undefined, while int to uint8_t wraps modulo 256. Start 10 with difference 5 at t = 0.5
    // gives 12.5, so 12; start 250 with difference 20 at t = 1 gives 270, so 14.
    return static_cast<uint8_t>(static_cast<int>(static_cast<float>(start) + static_cast<float>(difference) * t));
}

} // namespace

// ---- RotateTo

RotateTo* RotateTo::create(float duration, float dstAngle)
{
    // One angle drives both the x and the y part, so the two stay equal if they start equal.
    return create(duration, dstAngle, dstAngle);
}

RotateTo* RotateTo::create(float duration, float dstAngleX, float dstAngleY)
{
    return detail::createWith<RotateTo>(
        [&](RotateTo* a) { return a->initWithDuration(duration, dstAngleX, dstAngleY); });
}

RotateTo* RotateTo::create(float duration, const Vec3& dstAngle3D)
{
    return detail::createWith<RotateTo>([&](RotateTo* a) { return a->initWithDuration(duration, dstAngle3D); });
}

bool RotateTo::initWithDuration(float duration, float dstAngleX, float dstAngleY)
{
    ActionInterval::initWithDuration(duration);
    m_dstAngle = Vec3(dstAngleX, dstAngleY, 0.0f);
    // The flag decides which node angles startWithTarget reads and update writes, and which create
    // overload clone calls.
    m_is3D = false;
    return true;
}

bool RotateTo::initWithDuration(float duration, const Vec3& dstAngle3D)
{
    ActionInterval::initWithDuration(duration);
    m_dstAngle = dstAngle3D;
    m_is3D = true;
    return true;
}

RotateTo* RotateTo::clone() const
{
    // The copy gets the destination, not the angles taken from the current target, so it can start
    // on another node.
    return m_is3D ? create(m_duration, m_dstAngle) : create(m_duration, m_dstAngle.x, m_dstAngle.y);
}

// The action stores where to go, not a change that could be undone, so callers get null and have
// to test for it.
RotateTo* RotateTo::reverse() const
{
    return nullptr;
}

// Reduces the node's angle to less than one turn, then picks the shorter way to the destination.
// From 350 to 10 the difference is -340, which becomes 20; a start of 710 is first reduced to 350
// and gets the same 20.
void RotateTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    if (m_is3D) {
        m_startAngle = target->getRotation3D();
    } else {
        // In the flat form z is not read from the node, and update does not write it either.
        m_startAngle.x = target->getRotationSkewX();
        m_startAngle.y = target->getRotationSkewY();
    }
    m_startAngle.x = reduceAngle(m_startAngle.x, 360.0f);
    m_startAngle.y = reduceAngle(m_startAngle.y, 360.0f);
    m_startAngle.z = reduceAngle(m_startAngle.z, 360.0f);
    m_diffAngle.x = shorterTurn(m_dstAngle.x - m_startAngle.x);
    m_diffAngle.y = shorterTurn(m_dstAngle.y - m_startAngle.y);
    m_diffAngle.z = shorterTurn(m_dstAngle.z - m_startAngle.z);
}

// At time 1 the node stands at start plus difference, which can be a full turn away from the
// stored destination: 350 + 20 leaves it at 370 for a destination of 10.
void RotateTo::update(float time)
{
    if (!m_target)
        return;
    if (m_is3D) {
        m_target->setRotation3D(m_startAngle + m_diffAngle * time);
    } else {
        m_target->setRotationSkewX(m_startAngle.x + m_diffAngle.x * time);
        m_target->setRotationSkewY(m_startAngle.y + m_diffAngle.y * time);
    }
}

// ---- RotateBy

RotateBy* RotateBy::create(float duration, float deltaAngle)
{
    return create(duration, deltaAngle, deltaAngle);
}

RotateBy* RotateBy::create(float duration, float deltaAngleZ_X, float deltaAngleZ_Y)
{
    return detail::createWith<RotateBy>(
        [&](RotateBy* a) { return a->initWithDuration(duration, deltaAngleZ_X, deltaAngleZ_Y); });
}

RotateBy* RotateBy::create(float duration, const Vec3& deltaAngle3D)
{
    return detail::createWith<RotateBy>([&](RotateBy* a) { return a->initWithDuration(duration, deltaAngle3D); });
}

bool RotateBy::initWithDuration(float duration, float deltaAngleZ_X, float deltaAngleZ_Y)
{
    ActionInterval::initWithDuration(duration);
    m_deltaAngle = Vec3(deltaAngleZ_X, deltaAngleZ_Y, 0.0f);
    m_is3D = false;
    return true;
}

bool RotateBy::initWithDuration(float duration, const Vec3& deltaAngle3D)
{
    ActionInterval::initWithDuration(duration);
    m_deltaAngle = deltaAngle3D;
    m_is3D = true;
    return true;
}

RotateBy* RotateBy::clone() const
{
    return m_is3D ? create(m_duration, m_deltaAngle) : create(m_duration, m_deltaAngle.x, m_deltaAngle.y);
}

// Negating the change undoes the turn from wherever the new action starts; the overload follows
// m_is3D as in clone.
RotateBy* RotateBy::reverse() const
{
    return m_is3D ? create(m_duration, -m_deltaAngle) : create(m_duration, -m_deltaAngle.x, -m_deltaAngle.y);
}

// The angle is neither reduced nor shortened here, unlike in RotateTo, so a change of 720 makes
// two full turns.
void RotateBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    if (m_is3D) {
        m_startAngle = target->getRotation3D();
    } else {
        m_startAngle.x = target->getRotationSkewX();
        m_startAngle.y = target->getRotationSkewY();
    }
}

// Each call computes from the stored start angle and not from the last frame, so rounding does not
// pile up, but a rotation set by other code during the run is overwritten.
void RotateBy::update(float time)
{
    if (!m_target)
        return;
    if (m_is3D) {
        m_target->setRotation3D(m_startAngle + m_deltaAngle * time);
    } else {
        m_target->setRotationSkewX(m_startAngle.x + m_deltaAngle.x * time);
        m_target->setRotationSkewY(m_startAngle.y + m_deltaAngle.y * time);
    }
}

// ---- MoveBy, MoveTo

MoveBy* MoveBy::create(float duration, const Vec2& deltaPosition)
{
    // A z change of 0 leaves the node's depth as it is.
    return create(duration, Vec3(deltaPosition.x, deltaPosition.y, 0.0f));
}

MoveBy* MoveBy::create(float duration, const Vec3& deltaPosition)
{
    return detail::createWith<MoveBy>([&](MoveBy* a) { return a->initWithDuration(duration, deltaPosition); });
}

bool MoveBy::initWithDuration(float duration, const Vec3& deltaPosition)
{
    ActionInterval::initWithDuration(duration);
    m_positionDelta = deltaPosition;
    return true;
}

MoveBy* MoveBy::clone() const
{
    return create(m_duration, m_positionDelta);
}

MoveBy* MoveBy::reverse() const
{
    return create(m_duration, -m_positionDelta);
}

void MoveBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    // Both begin equal, so the first update finds an outside move only if one really happened
    // after the start.
    m_previousPosition = m_startPosition = target->getPosition3D();
}

void MoveBy::update(float time)
{
    if (!m_target)
        return;
    // A move made by anything else since the last update is kept.
    const Vec3 current = m_target->getPosition3D();
    // The outside move shifts the start. With start 0, delta 100 and 50 written last, a node found
    // at 53 moves the start to 3, so time 0.6 gives 63.
    m_startPosition = m_startPosition + (current - m_previousPosition);
    const Vec3 newPos = m_startPosition + m_positionDelta * time;
    m_target->setPosition3D(newPos);
    // The next update measures outside moves against this value, so it has to be the position just
    // written.
    m_previousPosition = newPos;
}

MoveTo* MoveTo::create(float duration, const Vec2& position)
{
    return create(duration, Vec3(position.x, position.y, 0.0f));
}

MoveTo* MoveTo::create(float duration, const Vec3& position)
{
    return detail::createWith<MoveTo>([&](MoveTo* a) { return a->initWithDuration(duration, position); });
}

// Only the end is stored here; m_positionDelta, which MoveBy::update works with, is filled in by
// startWithTarget.
bool MoveTo::initWithDuration(float duration, const Vec3& position)
{
    ActionInterval::initWithDuration(duration);
    m_endPosition = position;
    return true;
}

// Copies the absolute end and not the difference derived for the current target, so the copy can
// start from another position.
MoveTo* MoveTo::clone() const
{
    return create(m_duration, m_endPosition);
}

MoveTo* MoveTo::reverse() const
{
    return nullptr;
}

void MoveTo::startWithTarget(Node* target)
{
    MoveBy::startWithTarget(target);
    // Worked out anew at each start. As MoveBy::update keeps outside moves, a node pushed by 3
    // during the run ends 3 past m_endPosition.
    if (target)
        m_positionDelta = m_endPosition - target->getPosition3D();
}

// ---- SkewTo, SkewBy

SkewTo* SkewTo::create(float t, float sx, float sy)
{
    return detail::createWith<SkewTo>([&](SkewTo* a) { return a->initWithDuration(t, sx, sy); });
}

bool SkewTo::initWithDuration(float t, float sx, float sy)
{
    ActionInterval::initWithDuration(t);
    m_endSkewX = sx;
    m_endSkewY = sy;
    return true;
}

SkewTo* SkewTo::clone() const
{
    return create(m_duration, m_endSkewX, m_endSkewY);
}

SkewTo* SkewTo::reverse() const
{
    return nullptr;
}

void SkewTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    // x is reduced within 180 and y within 360: a start skew of 200 counts as 20 on x but stays
    // 200 on y.
    m_startSkewX = reduceAngle(target->getSkewX(), 180.0f);
    m_deltaX = shorterTurn(m_endSkewX - m_startSkewX);
    m_startSkewY = reduceAngle(target->getSkewY(), 360.0f);
    m_deltaY = shorterTurn(m_endSkewY - m_startSkewY);
}

void SkewTo::update(float time)
{
    if (!m_target)
        return;
    m_target->setSkewX(m_startSkewX + m_deltaX * time);
    m_target->setSkewY(m_startSkewY + m_deltaY * time);
}

SkewBy* SkewBy::create(float t, float deltaSkewX, float deltaSkewY)
{
    return detail::createWith<SkewBy>([&](SkewBy* a) { return a->initWithDuration(t, deltaSkewX, deltaSkewY); });
}

// SkewTo's init puts the changes into the end fields for now, and startWithTarget replaces them
// with real end values. m_skewX and m_skewY keep the changes unaltered for clone and reverse.
bool SkewBy::initWithDuration(float t, float deltaSkewX, float deltaSkewY)
{
    SkewTo::initWithDuration(t, deltaSkewX, deltaSkewY);
    m_skewX = deltaSkewX;
    m_skewY = deltaSkewY;
    return true;
}

SkewBy* SkewBy::clone() const
{
    return create(m_duration, m_skewX, m_skewY);
}

SkewBy* SkewBy::reverse() const
{
    return create(m_duration, -m_skewX, -m_skewY);
}

// SkewTo::startWithTarget has to run first: it sets the start skews, but also differences by the
// shorter way, which are then overwritten. A change of 270 therefore stays 270 instead of becoming
// -90.
void SkewBy::startWithTarget(Node* target)
{
    SkewTo::startWithTarget(target);
    m_deltaX = m_skewX;
    m_deltaY = m_skewY;
    m_endSkewX = m_startSkewX + m_deltaX;
    m_endSkewY = m_startSkewY + m_deltaY;
}

// ---- JumpBy, JumpTo

JumpBy* JumpBy::create(float duration, const Vec2& position, float height, int jumps)
{
    return detail::createWith<JumpBy>(
        [&](JumpBy* a) { return a->initWithDuration(duration, position, height, jumps); });
}

bool JumpBy::initWithDuration(float duration, const Vec2& position, float height, int jumps)
{
    // 0 is allowed: the bounce is then 0 throughout and the node moves in a straight line. A
    // negative count fails before a field is set.
    if (jumps < 0) {
        log("JumpBy::initWithDuration error: Number of jumps must be >= 0");
        return false;
    }
    ActionInterval::initWithDuration(duration);
    m_delta = position;
    m_height = height;
    m_jumps = jumps;
    return true;
}

JumpBy* JumpBy::clone() const
{
    return create(m_duration, m_delta, m_height, m_jumps);
}

JumpBy* JumpBy::reverse() const
{
    // The height keeps its sign, so the way back bounces in the same direction as the way out.
    return create(m_duration, -m_delta, m_height, m_jumps);
}

void JumpBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    m_previousPos = m_startPosition = target->getPosition();
}

// Adds one parabola per jump to a straight move. frac runs from 0 towards 1 within a jump, and 4 ×
// frac × (1 - frac) peaks at 1 in its middle: with 2 jumps, time 0.25 gives frac = 0.5 and the
// full height. At time 1 frac is 0, so the bounce is gone and only the whole of m_delta remains.
void JumpBy::update(float time)
{
    if (!m_target)
        return;
    const float frac = std::fmod(time * static_cast<float>(m_jumps), 1.0f);
    const float y = m_height * 4.0f * frac * (1.0f - frac) + m_delta.y * time;
    const float x = m_delta.x * time;
    const Vec2 current = m_target->getPosition();
    // As in MoveBy::update, the gap between the position found and the one last written goes into
    // the start.
    m_startPosition = m_startPosition + (current - m_previousPos);
    const Vec2 newPos = m_startPosition + Vec2(x, y);
    m_target->setPosition(newPos);
    m_previousPos = newPos;
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps)
{
    return detail::createWith<JumpTo>(
        [&](JumpTo* a) { return a->initWithDuration(duration, position, height, jumps); });
}

// m_delta is not set here, as the way to go depends on where the node is at the start.
bool JumpTo::initWithDuration(float duration, const Vec2& position, float height, int jumps)
{
    if (jumps < 0) {
        log("JumpTo::initWithDuration error:Number of jumps must be >= 0");
        return false;
    }
    ActionInterval::initWithDuration(duration);
    m_endPosition = position;
    m_height = height;
    m_jumps = jumps;
    return true;
}

JumpTo* JumpTo::clone() const
{
    // m_endPosition goes into the copy, since m_delta belongs to one particular start.
    return create(m_duration, m_endPosition, m_height, m_jumps);
}

JumpTo* JumpTo::reverse() const
{
    return nullptr;
}

void JumpTo::startWithTarget(Node* target)
{
    JumpBy::startWithTarget(target);
    // JumpBy::startWithTarget has to store the node's position first. From (10, 0) to an end of
    // (100, 0) the offset is (90, 0).
    m_delta = m_endPosition - m_startPosition;
}

// ---- BezierBy, BezierTo

namespace {

// A cubic Bezier curve along one axis. Its first point is 0 because the values are offsets from
// the start position, which is why the first term adds nothing. At t = 0.5 the weights are 0.375,
// 0.375 and 0.125, so c1 = 10, c2 = 20 and end = 40 give 16.25. At t = 1 only end is left.
float bezierAt(float c1, float c2, float end, float t)
{
    const float u = 1.0f - t;
    return std::pow(u, 3.0f) * 0.0f + 3.0f * t * u * u * c1 + 3.0f * t * t * u * c2 + std::pow(t, 3.0f) * end;
}

} // namespace

BezierBy* BezierBy::create(float t, const gxBezierConfig& c)
{
    return detail::createWith<BezierBy>([&](BezierBy* a) { return a->initWithDuration(t, c); });
}

bool BezierBy::initWithDuration(float t, const gxBezierConfig& c)
{
    ActionInterval::initWithDuration(t);
    m_config = c;
    return true;
}

BezierBy* BezierBy::clone() const
{
    return create(m_duration, m_config);
}

// Runs the same curve backward: the control points swap places and are measured from the old end.
// On one axis, control points 20 and 70 with end 100 become -30 and -80 with end -100.
BezierBy* BezierBy::reverse() const
{
    gxBezierConfig r;
    r.endPosition = -m_config.endPosition;
    r.controlPoint_1 = m_config.controlPoint_2 - m_config.endPosition;
    r.controlPoint_2 = m_config.controlPoint_1 - m_config.endPosition;
    return create(m_duration, r);
}

void BezierBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    m_previousPosition = m_startPosition = target->getPosition();
}

// The curve yields an offset, which is added to a start that follows outside moves as in
// MoveBy::update.
void BezierBy::update(float time)
{
    if (!m_target)
        return;
    const float x = bezierAt(m_config.controlPoint_1.x, m_config.controlPoint_2.x, m_config.endPosition.x, time);
    const float y = bezierAt(m_config.controlPoint_1.y, m_config.controlPoint_2.y, m_config.endPosition.y, time);
    const Vec2 current = m_target->getPosition();
    m_startPosition = m_startPosition + (current - m_previousPosition);
    const Vec2 newPos = m_startPosition + Vec2(x, y);
    m_target->setPosition(newPos);
    m_previousPosition = newPos;
}

BezierTo* BezierTo::create(float t, const gxBezierConfig& c)
{
    return detail::createWith<BezierTo>([&](BezierTo* a) { return a->initWithDuration(t, c); });
}

bool BezierTo::initWithDuration(float t, const gxBezierConfig& c)
{
    ActionInterval::initWithDuration(t);
    // The absolute points are kept apart from m_config, which startWithTarget overwrites with
    // offsets; clone and a second start need the originals.
    m_toConfig = c;
    return true;
}

BezierTo* BezierTo::clone() const
{
    return create(m_duration, m_toConfig);
}

BezierTo* BezierTo::reverse() const
{
    return nullptr;
}

// BezierBy::startWithTarget has to store m_startPosition first; subtracting it turns the absolute
// points into the offsets that BezierBy::update expects.
void BezierTo::startWithTarget(Node* target)
{
    BezierBy::startWithTarget(target);
    m_config.controlPoint_1 = m_toConfig.controlPoint_1 - m_startPosition;
    m_config.controlPoint_2 = m_toConfig.controlPoint_2 - m_startPosition;
    m_config.endPosition = m_toConfig.endPosition - m_startPosition;
}

// ---- ScaleTo, ScaleBy

ScaleTo* ScaleTo::create(float duration, float s)
{
    return create(duration, s, s, s);
}

// With two values the z end is 1, so a node with another z scale is brought to 1.
ScaleTo* ScaleTo::create(float duration, float sx, float sy)
{
    return create(duration, sx, sy, 1.0f);
}

ScaleTo* ScaleTo::create(float duration, float sx, float sy, float sz)
{
    return detail::createWith<ScaleTo>([&](ScaleTo* a) { return a->initWithDuration(duration, sx, sy, sz); });
}

bool ScaleTo::initWithDuration(float duration, float sx, float sy, float sz)
{
    ActionInterval::initWithDuration(duration);
    m_endScaleX = sx;
    m_endScaleY = sy;
    m_endScaleZ = sz;
    return true;
}

ScaleTo* ScaleTo::clone() const
{
    return create(m_duration, m_endScaleX, m_endScaleY, m_endScaleZ);
}

ScaleTo* ScaleTo::reverse() const
{
    return nullptr;
}

// The change is linear, so a scale passes through 0 when start and end differ in sign: from -1 to
// 1 it is 0 at half time.
void ScaleTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    m_startScaleX = target->getScaleX();
    m_startScaleY = target->getScaleY();
    m_startScaleZ = target->getScaleZ();
    m_deltaX = m_endScaleX - m_startScaleX;
    m_deltaY = m_endScaleY - m_startScaleY;
    m_deltaZ = m_endScaleZ - m_startScaleZ;
}

void ScaleTo::update(float time)
{
    if (!m_target)
        return;
    m_target->setScaleX(m_startScaleX + m_deltaX * time);
    m_target->setScaleY(m_startScaleY + m_deltaY * time);
    m_target->setScaleZ(m_startScaleZ + m_deltaZ * time);
}

ScaleBy* ScaleBy::create(float duration, float s)
{
    return create(duration, s, s, s);
}

// The values are factors here, so 1 for z leaves the z scale alone.
ScaleBy* ScaleBy::create(float duration, float sx, float sy)
{
    return create(duration, sx, sy, 1.0f);
}

ScaleBy* ScaleBy::create(float duration, float sx, float sy, float sz)
{
    return detail::createWith<ScaleBy>([&](ScaleBy* a) { return a->initWithDuration(duration, sx, sy, sz); });
}

// The end fields hold factors in this class and startWithTarget leaves them as they are, so a copy
// made during a run gets the same factors.
ScaleBy* ScaleBy::clone() const
{
    return create(m_duration, m_endScaleX, m_endScaleY, m_endScaleZ);
}

// Factors are inverted and not negated: 2 becomes 0.5. A factor has to be nonzero for its inverse
// to be finite.
ScaleBy* ScaleBy::reverse() const
{
    return create(m_duration, 1.0f / m_endScaleX, 1.0f / m_endScaleY, 1.0f / m_endScaleZ);
}

// Replaces the differences from ScaleTo::startWithTarget, which took the factor for an end value.
// Start 3 with factor 2 gives 3 × 2 - 3 = 3, so the node ends at 6.
void ScaleBy::startWithTarget(Node* target)
{
    ScaleTo::startWithTarget(target);
    m_deltaX = m_startScaleX * m_endScaleX - m_startScaleX;
    m_deltaY = m_startScaleY * m_endScaleY - m_startScaleY;
    m_deltaZ = m_startScaleZ * m_endScaleZ - m_startScaleZ;
}

// ---- Blink

Blink* Blink::create(float duration, int blinks)
{
    return detail::createWith<Blink>([&](Blink* a) { return a->initWithDuration(duration, blinks); });
}

bool Blink::initWithDuration(float duration, int blinks)
{
    if (blinks < 0) {
        log("Blink::initWithDuration error:blinks should be >= 0");
        return false;
    }
    ActionInterval::initWithDuration(duration);
    m_times = blinks;
    return true;
}

Blink* Blink::clone() const
{
    return create(m_duration, m_times);
}

// Blinking has no direction, so the reverse is built just like a clone.
Blink* Blink::reverse() const
{
    return create(m_duration, m_times);
}

void Blink::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target)
        m_originalState = target->isVisible();
}

// Restores the visibility before the base stop runs, so this does not depend on what that does
// with m_target. A blink that is cut short also leaves the node as it was at the start.
void Blink::stop()
{
    if (m_target)
        m_target->setVisible(m_originalState);
    ActionInterval::stop();
}

void Blink::update(float time)
{
    // A last call at time 1 must not write: with 1 blink, fmod(1, 1) is 0 and the node would be
    // hidden.
    if (!m_target || isDone())
        return;
    // With 0 blinks the slice is infinite: hidden until the stop restores the visibility.
    const float slice = 1.0f / static_cast<float>(m_times);
    // Each slice begins hidden and ends visible. With 2 blinks the slice is 0.5: time 0.1 is
    // hidden, 0.3 is visible, and 0.6 leaves 0.1 and is hidden again.
    const float m = std::fmod(time, slice);
    m_target->setVisible(m > slice / 2.0f);
}

// ---- FadeTo, FadeIn, FadeOut

FadeTo* FadeTo::create(float duration, uint8_t opacity)
{
    return detail::createWith<FadeTo>([&](FadeTo* a) { return a->initWithDuration(duration, opacity); });
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity)
{
    ActionInterval::initWithDuration(duration);
    m_toOpacity = opacity;
    return true;
}

FadeTo* FadeTo::clone() const
{
    return create(m_duration, m_toOpacity);
}

FadeTo* FadeTo::reverse() const
{
    return nullptr;
}

void FadeTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target)
        m_fromOpacity = target->getOpacity();
}

void FadeTo::update(float time)
{
    // int lets the difference go negative: from 255 to 0 it is -255, and half time gives 127.5,
    // cut to 127.
    if (m_target)
        m_target->setOpacity(blendByte(m_fromOpacity, int{m_toOpacity} - int{m_fromOpacity}, time));
}

FadeIn* FadeIn::create(float d)
{
    return detail::createWith<FadeIn>([&](FadeIn* a) { return a->initWithDuration(d, 255); });
}

// m_reverseAction holds a counted reference, which is given back here.
FadeIn::~FadeIn()
{
    if (m_reverseAction)
        m_reverseAction->release();
}

// The copy has no link to a reverse action, so it fades to 255.
FadeIn* FadeIn::clone() const
{
    return create(m_duration);
}

// Links the new fade-out to this action, so that it can go back to the opacity this one started
// from. The cast is needed because setReverseAction takes a non-const pointer.
FadeTo* FadeIn::reverse() const
{
    FadeOut* action = FadeOut::create(m_duration);
    if (action)
        action->setReverseAction(const_cast<FadeIn*>(this));
    return action;
}

void FadeIn::setReverseAction(FadeTo* ac)
{
    detail::setRetained(m_reverseAction, ac);
}

// The end is read at start and not in reverse, because the linked action learns its opening
// opacity only in its own startWithTarget. If a FadeOut began at 80, its reverse fades in to 80
// and not to 255.
void FadeIn::startWithTarget(Node* target)
{
    m_toOpacity = m_reverseAction ? m_reverseAction->getFromOpacity() : 255;
    FadeTo::startWithTarget(target);
}

FadeOut* FadeOut::create(float d)
{
    return detail::createWith<FadeOut>([&](FadeOut* a) { return a->initWithDuration(d, 0); });
}

FadeOut::~FadeOut()
{
    if (m_reverseAction)
        m_reverseAction->release();
}

FadeOut* FadeOut::clone() const
{
    return create(m_duration);
}

// The mirror of FadeIn::reverse: the fade-in keeps this action linked to learn where it began.
FadeTo* FadeOut::reverse() const
{
    FadeIn* action = FadeIn::create(m_duration);
    if (action)
        action->setReverseAction(const_cast<FadeOut*>(this));
    return action;
}

void FadeOut::setReverseAction(FadeTo* ac)
{
    detail::setRetained(m_reverseAction, ac);
}

// A FadeOut made by reversing a fade-in that began at 30 ends at 30; 0 applies only without a
// link.
void FadeOut::startWithTarget(Node* target)
{
    m_toOpacity = m_reverseAction ? m_reverseAction->getFromOpacity() : 0;
    FadeTo::startWithTarget(target);
}

// ---- TintTo, TintBy

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue)
{
    return detail::createWith<TintTo>([&](TintTo* a) { return a->initWithDuration(duration, red, green, blue); });
}

TintTo* TintTo::create(float duration, const Color3B& color)
{
    return create(duration, color.r, color.g, color.b);
}

bool TintTo::initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue)
{
    ActionInterval::initWithDuration(duration);
    m_to = Color3B(red, green, blue);
    return true;
}

TintTo* TintTo::clone() const
{
    return create(m_duration, m_to.r, m_to.g, m_to.b);
}

TintTo* TintTo::reverse() const
{
    return nullptr;
}

void TintTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target)
        m_from = target->getColor();
}

// Both ends are bytes, so for a time within 0..1 each channel stays between them and nothing
// wraps.
void TintTo::update(float time)
{
    if (!m_target)
        return;
    m_target->setColor(Color3B(blendByte(m_from.r, int{m_to.r} - int{m_from.r}, time),
                               blendByte(m_from.g, int{m_to.g} - int{m_from.g}, time),
                               blendByte(m_from.b, int{m_to.b} - int{m_from.b}, time)));
}

// The signed 16-bit changes allow darkening as well as steps larger than one byte.
TintBy* TintBy::create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue)
{
    return detail::createWith<TintBy>(
        [&](TintBy* a) { return a->initWithDuration(duration, deltaRed, deltaGreen, deltaBlue); });
}

bool TintBy::initWithDuration(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue)
{
    ActionInterval::initWithDuration(duration);
    m_deltaR = deltaRed;
    m_deltaG = deltaGreen;
    m_deltaB = deltaBlue;
    return true;
}

TintBy* TintBy::clone() const
{
    return create(m_duration, m_deltaR, m_deltaG, m_deltaB);
}

// Negating an int16_t yields an int, hence the casts back. As channels wrap, the reverse still
// returns to the first colour: 250 + 20 shows as 14, and 14 - 20 = -6 shows as 250.
TintBy* TintBy::reverse() const
{
    return create(m_duration, static_cast<int16_t>(-m_deltaR), static_cast<int16_t>(-m_deltaG),
                  static_cast<int16_t>(-m_deltaB));
}

// The colour is read once, so update does not add to its own output.
void TintBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    const Color3B color = target->getColor();
    m_fromR = color.r;
    m_fromG = color.g;
    m_fromB = color.b;
}

// A change of -20 from 10 gives -10 at time 1, which shows as 246. A colour set by other code
// during the run is overwritten.
void TintBy::update(float time)
{
    if (!m_target)
        return;
    // No clamping: each channel wraps modulo 256.
    m_target->setColor(Color3B(blendByte(m_fromR, m_deltaR, time), blendByte(m_fromG, m_deltaG, time),
                               blendByte(m_fromB, m_deltaB, time)));
}

} // namespace gx
