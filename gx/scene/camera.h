#pragma once
// gx::Camera: a node that decides how its scene is seen and which nodes it draws.

#include "gx/renderer/viewport.h"
#include "gx/runtime/base/math/mat4.h"
#include "gx/scene/node.h"

#include <cstdint>

namespace gx {

class Scene;

/** A projection, a view from the camera's own world transform, a depth ordering the cameras, and a camera flag. */
class Camera : public Node
{
public:
    /** Kind of projection. */
    enum class Type : int32_t
    {
        PERSPECTIVE = 1,
        ORTHOGRAPHIC = 2,
    };

    /** A camera set up for the director's projection, with depth 0; autoreleased. */
    static Camera* create();
    /** A perspective camera; autoreleased. */
    static Camera* createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    /** An orthographic camera over [0, zoomX] × [0, zoomY]; autoreleased. */
    static Camera* createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);

    /** The camera a scene is drawing through, or touches are delivered for; null otherwise. */
    static Camera* getVisitingCamera();
    /** Set by scenes and the event dispatcher around each camera pass. */
    static void setVisitingCamera(Camera* camera);
    /** The default camera of the running scene, or null. */
    static Camera* getDefaultCamera();
    /** The viewport, in pixels, that cameras without a frame buffer apply. */
    static const experimental::Viewport& getDefaultViewport();
    /** Stores the default viewport; no GL call is made. */
    static void setDefaultViewport(const experimental::Viewport& viewport);

    ~Camera() override;

    /** Sets the camera up for the director's projection (2D or 3D); true. */
    bool initDefault();
    bool initPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    bool initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);

    Type getType() const { return m_type; }
    float getNearPlane() const { return m_nearPlane; }
    float getFarPlane() const { return m_farPlane; }

    /** Bits compared with a node's camera mask. */
    uint32_t getCameraFlag() const { return m_cameraFlag; }
    void setCameraFlag(uint32_t flag) { m_cameraFlag = flag; }
    /** Orders screen cameras; a change re-sorts the scene's camera list. */
    void setDepth(int8_t depth);
    int8_t getDepth() const { return m_depth; }
    /** Sort key of the scene's cameras: 127 × 256 + depth for screen cameras. */
    int getRenderOrder() const;

    const Mat4& getProjectionMatrix() const { return m_projection; }
    /** The inverse of the camera's world transform. */
    const Mat4& getViewMatrix() const;
    /** Projection × view. */
    const Mat4& getViewProjectionMatrix() const;
    /** Whether the camera moved since the previous visit. */
    bool isViewProjectionUpdated() const { return m_viewProjectionUpdated; }
    /** A GL-space point (y up, z a depth in −1..1) back in world space, over the director's window size. */
    Vec3 unprojectGL(const Vec3& src) const;
    /** The same over the viewport size; dst receives the point. */
    void unprojectGL(const Size& viewport, const Vec3* src, Vec3* dst) const;
    /** Distance along the view direction to the translation of the transform. */
    float getDepthInView(const Mat4& transform) const;

    /** The scene whose camera list holds this camera; joins the new scene's list. */
    void setScene(Scene* scene);

    /** Applies the camera's viewport; the scene calls it before visiting through the camera. */
    void apply();
    /** Puts back the viewport found by apply. */
    void restore();
    /** Sets the viewport: the default one without a frame buffer. */
    void applyViewport();
    void restoreViewport();

    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    Camera();

private:
    Scene* m_scene = nullptr;
    Mat4 m_projection;
    mutable Mat4 m_view;
    mutable Mat4 m_viewInv;
    mutable Mat4 m_viewProjection;
    Type m_type = Type::ORTHOGRAPHIC;
    float m_fieldOfView = 0.0f;
    float m_zoom[2] = {0.0f, 0.0f};
    float m_aspectRatio = 0.0f;
    float m_nearPlane = 0.0f;
    float m_farPlane = 0.0f;
    mutable bool m_viewProjectionDirty = true;
    bool m_viewProjectionUpdated = false;
    uint32_t m_cameraFlag = 1;
    int8_t m_depth = -1;
    experimental::Viewport m_viewport;
    int m_oldViewport[4] = {0, 0, 0, 0};

    static Camera* s_visitingCamera;
    static experimental::Viewport s_defaultViewport;
};

} // namespace gx
