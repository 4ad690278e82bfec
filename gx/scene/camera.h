#pragma once
// gx::Camera: a node that decides how its scene is seen and which nodes it draws.

#include "gx/renderer/viewport.h"
#include "gx/base/math/mat4.h"
#include "gx/base/math/vec3.h"
#include "gx/scene/node.h"

#include <cstdint>

namespace gx {

class CameraBackgroundBrush;
class Scene;

namespace experimental {
class FrameBuffer;
}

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
    /** Sort key of the scene's cameras: the frame buffer's id × 256 + depth, or 127 × 256 + depth on screen. */
    int getRenderOrder() const;

    /** Turns the camera towards the target, up giving the roll. */
    virtual void lookAt(const Vec3& target, const Vec3& up = Vec3(0.0f, 1.0f, 0.0f));

    const Mat4& getProjectionMatrix() const { return m_projection; }
    /** The inverse of the camera's world transform. */
    const Mat4& getViewMatrix() const;
    /** Projection × view. */
    const Mat4& getViewProjectionMatrix() const;
    /** Whether the camera moved since the previous visit. */
    bool isViewProjectionUpdated() const { return m_viewProjectionUpdated; }
    /** The projection becomes matrix × projection (per-eye projections of the scene's pass). */
    void setAdditionalProjection(const Mat4& matrix);

    /** A world point on screen, top-left origin, over the director's window size. A point that the projection sends
     *  to clip w = 0 (on the eye plane) gives non-finite coordinates. */
    Vec2 project(const Vec3& src) const;
    /** The same with the GL bottom-left origin. */
    Vec2 projectGL(const Vec3& src) const;
    /** A screen point (top-left origin, z a depth in 0..1) back in world space, over the director's window size. */
    Vec3 unproject(const Vec3& src) const;
    /** The same over the viewport size; dst receives the point. */
    void unproject(const Size& viewport, const Vec3* src, Vec3* dst) const;
    /** A GL-space point (bottom-left origin, z a depth in 0..1) back in world space, over the director's window
     *  size. */
    Vec3 unprojectGL(const Vec3& src) const;
    /** The same over the viewport size; dst receives the point. */
    void unprojectGL(const Size& viewport, const Vec3* src, Vec3* dst) const;
    /** Distance along the view direction to the translation of the transform. */
    float getDepthInView(const Mat4& transform) const;

    /** The scene whose camera list holds this camera; joins the new scene's list. */
    void setScene(Scene* scene);

    /** Binds the frame buffer and sets the viewport; the scene calls it before visiting through the camera. */
    void apply();
    /** Puts back the frame buffer and the viewport found by apply. */
    void restore();
    void applyFrameBufferObject();
    void restoreFrameBufferObject();
    /** Sets the viewport: the camera's fractions of its frame buffer, or the default viewport on screen. */
    void applyViewport();
    void restoreViewport();

    /** The frame buffer the camera renders into (retained), or null for the screen. */
    void setFrameBufferObject(experimental::FrameBuffer* frameBuffer);
    experimental::FrameBuffer* getFrameBufferObject() const { return m_frameBuffer; }
    /** Fractions of the frame buffer's size; unused on screen. */
    void setViewport(const experimental::Viewport& viewport) { m_viewport = viewport; }
    const experimental::Viewport& getViewport() const { return m_viewport; }

    /** The brush that clears the background (retained); null clears nothing. */
    void setBackgroundBrush(CameraBackgroundBrush* brush);
    CameraBackgroundBrush* getBackgroundBrush() const { return m_clearBrush; }
    /** Whether there is a brush and it can draw. */
    bool isBrushValid() const;
    /** Clears what the camera covers with its brush. */
    void clearBackground();

    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    /** A camera as its constructor leaves it, without initDefault; scripts' gx.Camera:new() makes one. */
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
    CameraBackgroundBrush* m_clearBrush = nullptr;
    experimental::Viewport m_viewport;
    experimental::FrameBuffer* m_frameBuffer = nullptr;
    int m_oldViewport[4] = {0, 0, 0, 0};

    static Camera* s_visitingCamera;
    static experimental::Viewport s_defaultViewport;
};

} // namespace gx
