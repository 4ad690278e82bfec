#include "gx/scene/light.h"

#include "gx/base/create_ref.h"
#include "gx/scene/scene.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace gx {

namespace {

constexpr float kDegreesPerRadian = 57.29578f;

// The negated third column: the direction the node's negative local Z axis points in.
Vec3 negatedZAxis(const Mat4& m)
{
    return Vec3(-m.m[8], -m.m[9], -m.m[10]);
}

} // namespace

// ---- BaseLight

void BaseLight::onEnter()
{
    if (Scene* scene = getScene()) {
        std::vector<BaseLight*>& lights = scene->m_lights;
        if (std::find(lights.begin(), lights.end(), this) == lights.end())
            lights.push_back(this);
    }
    Node::onEnter();
}

void BaseLight::onExit()
{
    if (Scene* scene = getScene()) {
        std::vector<BaseLight*>& lights = scene->m_lights;
        const auto found = std::find(lights.begin(), lights.end(), this);
        if (found != lights.end())
            lights.erase(found);
    }
    Node::onExit();
}

void BaseLight::setRotationFromDirection(const Vec3& direction)
{
    const float horizontal = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    const float rotationY = std::atan2(-direction.x, -direction.z) * kDegreesPerRadian;
    const float rotationX = -std::atan2(-direction.y, horizontal) * kDegreesPerRadian;
    setRotation3D(Vec3(rotationX, rotationY, 0.0f));
}

// ---- DirectionLight

DirectionLight* DirectionLight::create(const Vec3& direction, const Color3B& color)
{
    return detail::finishCreate(new (std::nothrow) DirectionLight(), &DirectionLight::initWithDirection, direction,
                                color);
}

bool DirectionLight::initWithDirection(const Vec3& direction, const Color3B& color)
{
    setRotationFromDirection(direction);
    setColor(color);
    return true;
}

Vec3 DirectionLight::getDirection() const
{
    return negatedZAxis(getNodeToParentTransform());
}

Vec3 DirectionLight::getDirectionInWorld() const
{
    return negatedZAxis(getNodeToWorldTransform());
}

// ---- PointLight

PointLight* PointLight::create(const Vec3& position, const Color3B& color, float range)
{
    return detail::finishCreate(new (std::nothrow) PointLight(), &PointLight::initWithPosition, position, color,
                                range);
}

bool PointLight::initWithPosition(const Vec3& position, const Color3B& color, float range)
{
    setPosition3D(position);
    setColor(color);
    m_range = range;
    return true;
}

// ---- SpotLight

SpotLight* SpotLight::create(const Vec3& direction, const Vec3& position, const Color3B& color, float innerAngle,
                             float outerAngle, float range)
{
    return detail::finishCreate(new (std::nothrow) SpotLight(), &SpotLight::initWithCone, direction, position, color,
                                innerAngle, outerAngle, range);
}

bool SpotLight::initWithCone(const Vec3& direction, const Vec3& position, const Color3B& color, float innerAngle,
                             float outerAngle, float range)
{
    setRotationFromDirection(direction);
    setPosition3D(position);
    setColor(color);
    setInnerAngle(innerAngle);
    setOuterAngle(outerAngle);
    m_range = range;
    return true;
}

void SpotLight::setInnerAngle(float angle)
{
    m_innerAngle = angle;
    m_cosInnerAngle = std::cos(angle);
}

void SpotLight::setOuterAngle(float angle)
{
    m_outerAngle = angle;
    m_cosOuterAngle = std::cos(angle);
}

Vec3 SpotLight::getDirection() const
{
    return negatedZAxis(getNodeToParentTransform());
}

Vec3 SpotLight::getDirectionInWorld() const
{
    return negatedZAxis(getNodeToWorldTransform());
}

// ---- AmbientLight

AmbientLight* AmbientLight::create(const Color3B& color)
{
    return detail::finishCreate(new (std::nothrow) AmbientLight(), &AmbientLight::initWithColor, color);
}

bool AmbientLight::initWithColor(const Color3B& color)
{
    setColor(color);
    return true;
}

} // namespace gx
