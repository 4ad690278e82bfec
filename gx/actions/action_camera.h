#pragma once
// gx::ActionCamera and gx::OrbitCamera: turn a node in 3D by putting a look-at view on it as its additional transform.

#include "gx/actions/action_interval.h"
#include "gx/base/math/vec3.h"

namespace gx {

/**
 * Holds an eye, a center and an up vector; every setter puts the look-at matrix (about the target's anchor point)
 * on the target at once. Before the action has a target the setters only store. It has no update of its own.
 */
class ActionCamera : public ActionInterval
{
public:
    ActionCamera();
    ~ActionCamera() override;

    void setEye(const Vec3& eye);
    void setEye(float x, float y, float z);
    const Vec3& getEye() const { return m_eye; }
    void setCenter(const Vec3& center);
    const Vec3& getCenter() const { return m_center; }
    void setUp(const Vec3& up);
    const Vec3& getUp() const { return m_up; }

    /** A fresh camera action in its initial state (duration 0): nothing of this one is copied. */
    ActionCamera* clone() const override;
    /** A ReverseTime around a clone of this action. */
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    /** Sets target's additional transform to T(anchor) · lookAt · T(−anchor); no-op without a target. */
    void applyLookAt();

    Vec3 m_center;
    Vec3 m_eye;
    Vec3 m_up;
};

/** Moves the eye over a sphere around the center. Radii are in units of FLT_EPSILON, angles in degrees. */
class OrbitCamera : public ActionCamera
{
public:
    /** NaN for radius, angleZ or angleX means: continue from where the eye is at the first start. */
    static OrbitCamera* create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                               float angleX, float deltaAngleX);

    OrbitCamera() = default;
    ~OrbitCamera() override;

    bool initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ, float angleX,
                          float deltaAngleX);
    /** The eye relative to the center: radius (in FLT_EPSILON units), zenith and azimuth (radians). */
    void sphericalRadius(float* newRadius, float* zenith, float* azimuth);

    OrbitCamera* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float m_radius = 0.0f;
    float m_deltaRadius = 0.0f;
    float m_angleZ = 0.0f;
    float m_deltaAngleZ = 0.0f;
    float m_angleX = 0.0f;
    float m_deltaAngleX = 0.0f;
    float m_radZ = 0.0f;
    float m_radDeltaZ = 0.0f;
    float m_radX = 0.0f;
    float m_radDeltaX = 0.0f;
};

} // namespace gx
