/*
 * Turns a node by keeping an eye, a center and an up vector and putting the look-at matrix built
 * from them on the node as its additional transform. A changed vector takes effect through
 * applyLookAt, which needs the target given at the start. OrbitCamera computes the eye from a
 * radius and two angles: starting it settles the initial values, and each update moves the eye and
 * applies the matrix. It must therefore be started before it is updated.
 */
#include "gx/actions/action_camera.h"

#include "gx/base/create_ref.h"
#include "gx/base/math/mat4.h"
#include "gx/scene/node.h"

#include <cfloat>
#include <cmath>
#include <new>

namespace gx {
namespace {
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;
constexpr float kPi = 3.14159265358979323846f;
} // namespace

// The eye sits a tiny step away from the center because a look-at view needs two distinct points
// to have a direction.
ActionCamera::ActionCamera() : m_center(0.0f, 0.0f, 0.0f), m_eye(0.0f, 0.0f, FLT_EPSILON), m_up(0.0f, 1.0f, 0.0f) {}

ActionCamera::~ActionCamera() = default;

void ActionCamera::setEye(const Vec3& eye)
{
    m_eye = eye;
    applyLookAt();
}

void ActionCamera::setEye(float x, float y, float z)
{
    setEye(Vec3(x, y, z));
}

void ActionCamera::setCenter(const Vec3& center)
{
    m_center = center;
    applyLookAt();
}

void ActionCamera::setUp(const Vec3& up)
{
    m_up = up;
    applyLookAt();
}

ActionCamera* ActionCamera::clone() const
{
    auto* action = new (std::nothrow) ActionCamera();
    if (action)
        action->autorelease();
    return action;
}

ActionInterval* ActionCamera::reverse() const
{
    // ReverseTime holds its own clone.
    return ReverseTime::create(const_cast<ActionCamera*>(this));
}

void ActionCamera::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
}

void ActionCamera::applyLookAt()
{
    // The target is also null after stop and once its node is destroyed; the setters then only
    // store.
    if (!m_target)
        return;
    Mat4 lookAt;
    Mat4::createLookAt(m_eye, m_center, m_up, &lookAt);
    const Vec2 anchor = m_target->getAnchorPointInPoints();
    const bool shifted = !(anchor.x == 0.0f && anchor.y == 0.0f);
    Mat4 m;
    if (shifted) {
        Mat4 t;
        Mat4::createTranslation(anchor.x, anchor.y, 0.0f, &t);
        m = m * t;
    }
    m = m * lookAt;
    if (shifted) {
        Mat4 t;
        Mat4::createTranslation(-anchor.x, -anchor.y, 0.0f, &t);
        m = m * t;
    }
    m_target->setAdditionalTransform(&m);
}

OrbitCamera* OrbitCamera::create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX)
{
    return detail::finishCreate(new (std::nothrow) OrbitCamera(), &OrbitCamera::initWithDuration, t, radius,
                                deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX);
}

OrbitCamera::~OrbitCamera() = default;

bool OrbitCamera::initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                   float angleX, float deltaAngleX)
{
    if (!ActionInterval::initWithDuration(t))
        return false;
    m_radius = radius;
    m_deltaRadius = deltaRadius;
    m_angleZ = angleZ;
    m_deltaAngleZ = deltaAngleZ;
    m_angleX = angleX;
    m_deltaAngleX = deltaAngleX;
    // Only the deltas are converted here: the start angles may be NaN until startWithTarget fills
    // them in.
    m_radDeltaZ = deltaAngleZ * kDegToRad;
    m_radDeltaX = deltaAngleX * kDegToRad;
    return true;
}

OrbitCamera* OrbitCamera::clone() const
{
    return create(m_duration, m_radius, m_deltaRadius, m_angleZ, m_deltaAngleZ, m_angleX, m_deltaAngleX);
}

void OrbitCamera::sphericalRadius(float* newRadius, float* zenith, float* azimuth)
{
    const float x = m_eye.x - m_center.x;
    const float y = m_eye.y - m_center.y;
    const float z = m_eye.z - m_center.z;
    float r = std::sqrt(x * x + y * y + z * z);
    float s = std::sqrt(x * x + y * y);
    // An eye on the z axis would give 0 / 0 below, so a zero divisor is raised to FLT_EPSILON. The
    // initial eye yields radius 1 and both angles 0.
    if (s == 0.0f)
        s = FLT_EPSILON;
    if (r == 0.0f)
        r = FLT_EPSILON;
    if (zenith)
        *zenith = std::acos(z / r);
    // asin covers only -90 to 90 degrees, so negative x is mirrored: x = -1, y = 1 gives 180 - 45
    // = 135 degrees.
    if (azimuth)
        *azimuth = x < 0.0f ? kPi - std::asin(y / s) : std::asin(y / s);
    if (newRadius)
        *newRadius = r / FLT_EPSILON;
}

void OrbitCamera::startWithTarget(Node* target)
{
    ActionCamera::startWithTarget(target);
    float r = 0.0f, zenith = 0.0f, azimuth = 0.0f;
    sphericalRadius(&r, &zenith, &azimuth);
    // The measured values replace NaN for good: a later start, or a clone made after this one,
    // reuses these numbers.
    if (std::isnan(m_radius))
        m_radius = r;
    if (std::isnan(m_angleZ))
        m_angleZ = zenith * kRadToDeg;
    if (std::isnan(m_angleX))
        m_angleX = azimuth * kRadToDeg;
    m_radZ = m_angleZ * kDegToRad;
    m_radX = m_angleX * kDegToRad;
}

void OrbitCamera::update(float t)
{
    const float r = (m_radius + m_deltaRadius * t) * FLT_EPSILON;
    const float za = m_radZ + m_radDeltaZ * t;
    const float xa = m_radX + m_radDeltaX * t;
    m_eye = Vec3(m_center.x + std::sin(za) * std::cos(xa) * r, m_center.y + std::sin(za) * std::sin(xa) * r,
                 m_center.z + std::cos(za) * r);
    applyLookAt();
}

} // namespace gx
