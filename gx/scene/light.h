#pragma once
// gx::BaseLight and its kinds (direction, point, spot, ambient): light sources described by nodes for 3D lighting.

#include "gx/scene/node.h"

#include <cstdint>

namespace gx {

/**
 * A light: the node's colour is its colour and its placement gives its position and direction. While it is in a
 * running scene it is listed in that scene's lights (Scene::getLights).
 */
class BaseLight : public Node
{
public:
    /** Kinds, as getLightType returns them. */
    enum class LightType : int32_t
    {
        DIRECTIONAL = 0,
        POINT = 1,
        SPOT = 2,
        AMBIENT = 3,
    };

    virtual LightType getLightType() const = 0;

    void setIntensity(float intensity) { m_intensity = intensity; }
    float getIntensity() const { return m_intensity; }
    /** Bit set of the light groups the light belongs to (1: the first). */
    void setLightFlag(int32_t flag) { m_lightFlag = flag; }
    int32_t getLightFlag() const { return m_lightFlag; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }

    /** Joins the scene's light list (once), then enters. */
    void onEnter() override;
    /** Leaves the scene's light list, then exits. */
    void onExit() override;

protected:
    BaseLight() = default;
    /** Turns the node so that its negative local Z axis points along the direction. */
    void setRotationFromDirection(const Vec3& direction);

    float m_intensity = 1.0f;
    int32_t m_lightFlag = 1;
    bool m_enabled = true;
};

/** Parallel rays along the node's facing. */
class DirectionLight : public BaseLight
{
public:
    /** Autoreleased; null only when allocation fails. */
    static DirectionLight* create(const Vec3& direction, const Color3B& color);

    LightType getLightType() const override { return LightType::DIRECTIONAL; }
    void setDirection(const Vec3& direction) { setRotationFromDirection(direction); }
    /** The negated local Z axis, in the parent's space. */
    Vec3 getDirection() const;
    /** The negated local Z axis, in world space. */
    Vec3 getDirectionInWorld() const;

    /** A light as its constructor leaves it (intensity 1, flag 1, enabled); scripts' new() makes one. */
    DirectionLight() = default;

protected:
    bool initWithDirection(const Vec3& direction, const Color3B& color);
};

/** Light from the node's position, reaching as far as its range. */
class PointLight : public BaseLight
{
public:
    static PointLight* create(const Vec3& position, const Color3B& color, float range);

    LightType getLightType() const override { return LightType::POINT; }
    void setRange(float range) { m_range = range; }
    float getRange() const { return m_range; }

    /** A light as its constructor leaves it (intensity 1, flag 1, enabled); scripts' new() makes one. */
    PointLight() = default;

protected:
    bool initWithPosition(const Vec3& position, const Color3B& color, float range);

    float m_range = 0.0f;
};

/** A cone of light from the node's position along its facing; angles in radians. */
class SpotLight : public BaseLight
{
public:
    static SpotLight* create(const Vec3& direction, const Vec3& position, const Color3B& color, float innerAngle,
                             float outerAngle, float range);

    LightType getLightType() const override { return LightType::SPOT; }
    void setDirection(const Vec3& direction) { setRotationFromDirection(direction); }
    Vec3 getDirection() const;
    Vec3 getDirectionInWorld() const;
    void setRange(float range) { m_range = range; }
    float getRange() const { return m_range; }
    /** Stores the angle and its cosine. */
    void setInnerAngle(float angle);
    float getInnerAngle() const { return m_innerAngle; }
    float getCosInnerAngle() const { return m_cosInnerAngle; }
    /** Stores the angle and its cosine. */
    void setOuterAngle(float angle);
    float getOuterAngle() const { return m_outerAngle; }
    float getCosOuterAngle() const { return m_cosOuterAngle; }

    /** A light as its constructor leaves it (intensity 1, flag 1, enabled); scripts' new() makes one. */
    SpotLight() = default;

protected:
    bool initWithCone(const Vec3& direction, const Vec3& position, const Color3B& color, float innerAngle,
                      float outerAngle, float range);

    float m_range = 0.0f;
    float m_innerAngle = 0.0f;
    float m_cosInnerAngle = 0.0f;
    float m_outerAngle = 0.0f;
    float m_cosOuterAngle = 0.0f;
};

/** Light of one colour from everywhere. */
class AmbientLight : public BaseLight
{
public:
    static AmbientLight* create(const Color3B& color);

    LightType getLightType() const override { return LightType::AMBIENT; }

    /** A light as its constructor leaves it (intensity 1, flag 1, enabled); scripts' new() makes one. */
    AmbientLight() = default;

protected:
    bool initWithColor(const Color3B& color);
};

} // namespace gx
