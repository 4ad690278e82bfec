/*
 * Derives view and projection matrices from a scene node and prepares the GL target that the
 * camera draws into. The view is the inverse of the node's world transform; it and the
 * view-projection are cached and brought up to date when asked for, so the projecting and
 * unprojecting methods go through getViewProjectionMatrix. A camera enters its scene's list
 * through setScene, and changes to depth or frame buffer mark that list for sorting by render
 * order. Drawing is bracketed by apply and restore, which switch frame buffer and viewport and put
 * them back.
 */
#include "gx/scene/camera.h"

#include "gx/renderer/frame_buffer.h"
#include "gx/renderer/gl.h"
#include "gx/base/create_ref.h"
#include "gx/base/math/vec4.h"
#include "gx/director/director.h"
#include "gx/scene/camera_background_brush.h"
#include "gx/scene/scene.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace gx {

// Not retained; the destructor clears it when the visiting camera goes away.
Camera* Camera::s_visitingCamera = nullptr;
experimental::Viewport Camera::s_defaultViewport;

namespace {

// Screen cameras sort as if they drew into frame buffer 127: after the usual off-screen ones.
constexpr int kScreenRenderOrderBase = 127 << 8;

// The clip-space image of a world point; w is 0 for points on the eye plane.
Vec4 toClip(const Mat4& viewProjection, const Vec3& point)
{
    Vec4 clip(point.x, point.y, point.z, 1.0f);
    viewProjection.transformVector(&clip);
    return clip;
}

} // namespace

Camera* Camera::create()
{
    Camera* camera = detail::finishCreate(new (std::nothrow) Camera(), &Camera::initDefault);
    if (camera)
        camera->setDepth(0);
    return camera;
}

Camera* Camera::createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane)
{
    return detail::finishCreate(new (std::nothrow) Camera(), &Camera::initPerspective, fieldOfView, aspectRatio,
                              nearPlane, farPlane);
}

Camera* Camera::createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane)
{
    return detail::finishCreate(new (std::nothrow) Camera(), &Camera::initOrthographic, zoomX, zoomY, nearPlane,
                              farPlane);
}

Camera* Camera::getVisitingCamera()
{
    return s_visitingCamera;
}

void Camera::setVisitingCamera(Camera* camera)
{
    s_visitingCamera = camera;
}

Camera* Camera::getDefaultCamera()
{
    Scene* scene = Director::getInstance()->getRunningScene();
    return scene ? scene->getDefaultCamera() : nullptr;
}

const experimental::Viewport& Camera::getDefaultViewport()
{
    return s_defaultViewport;
}

void Camera::setDefaultViewport(const experimental::Viewport& viewport)
{
    s_defaultViewport = viewport;
}

Camera::Camera() = default;

Camera::~Camera()
{
    // A camera given a scene by hand, outside its tree, must not stay in that scene's list.
    setScene(nullptr);
    // Nor be answered as the visiting camera once a draw or touch callback freed it.
    if (s_visitingCamera == this)
        s_visitingCamera = nullptr;
    if (m_frameBuffer)
        m_frameBuffer->release();
    if (m_clearBrush)
        m_clearBrush->release();
}

// The 3D case sets the position before lookAt, which reads it. The plane z = 0 then lies zEye in
// front of the camera and the far plane half a window height behind it: with zEye 500 and height
// 600, at 800. Any other projection leaves the matrices as they were and still returns true.
bool Camera::initDefault()
{
    const Size& size = m_director->getWinSize();
    switch (m_director->getProjection()) {
    case Director::Projection::k2D:
        initOrthographic(size.width, size.height, -1024.0f, 1024.0f);
        setPosition3D(Vec3(0.0f, 0.0f, 0.0f));
        setRotation3D(Vec3(0.0f, 0.0f, 0.0f));
        break;
    case Director::Projection::k3D: {
        const float zEye = m_director->getZEye();
        initPerspective(60.0f, size.width / size.height, 10.0f, zEye + size.height / 2.0f);
        setPosition3D(Vec3(size.width / 2.0f, size.height / 2.0f, zEye));
        lookAt(Vec3(size.width / 2.0f, size.height / 2.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
        break;
    }
    default:
        break;
    }
    return true;
}

bool Camera::initPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane)
{
    m_fieldOfView = fieldOfView;
    m_aspectRatio = aspectRatio;
    m_nearPlane = nearPlane;
    m_farPlane = farPlane;
    Mat4::createPerspective(fieldOfView, aspectRatio, nearPlane, farPlane, &m_projection);
    m_viewProjectionDirty = true;
    m_type = Type::PERSPECTIVE;
    return true;
}

bool Camera::initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane)
{
    m_zoom[0] = zoomX;
    m_zoom[1] = zoomY;
    m_nearPlane = nearPlane;
    m_farPlane = farPlane;
    Mat4::createOrthographicOffCenter(0.0f, zoomX, 0.0f, zoomY, nearPlane, farPlane, &m_projection);
    m_viewProjectionDirty = true;
    m_type = Type::ORTHOGRAPHIC;
    return true;
}

void Camera::setDepth(int8_t depth)
{
    if (m_depth == depth)
        return;
    m_depth = depth;
    if (m_scene)
        m_scene->setCameraOrderDirty();
}

// Frame buffers are 256 apart and the depth spans -128 to 127, so cameras of different buffers
// never interleave: buffer 2 covers 384 to 639 and buffer 3 starts at 640.
int Camera::getRenderOrder() const
{
    const int base = m_frameBuffer ? static_cast<int>(m_frameBuffer->getFID()) << 8 : kScreenRenderOrderBase;
    return base + m_depth;
}

// The camera looks along its negative z axis, so zAxis points from the target back to the eye.
// From (0, 0, 10) towards the origin with up (0, 1, 0), the axes come out as x, y and z, which is
// no rotation. The position must differ from the target and up must not be parallel to the view
// direction, or a cross product has no length.
void Camera::lookAt(const Vec3& target, const Vec3& up)
{
    const Vec3 upAxis = up.getNormalized();
    const Vec3 zAxis = (getPosition3D() - target).getNormalized();
    const Vec3 xAxis = upAxis.cross(zAxis).getNormalized();
    const Vec3 yAxis = zAxis.cross(xAxis).getNormalized();
    Mat4 rotation;
    float* m = rotation.m;
    m[0] = xAxis.x;
    m[1] = xAxis.y;
    m[2] = xAxis.z;
    m[4] = yAxis.x;
    m[5] = yAxis.y;
    m[6] = yAxis.z;
    m[8] = zAxis.x;
    m[9] = zAxis.y;
    m[10] = zAxis.z;
    Quaternion quaternion(rotation);
    quaternion.normalize();
    setRotationQuat(quaternion);
}

// The world transform is fetched on each call, but the inversion runs only when its bytes differ
// from the cached ones. A change also marks the view-projection as outdated.
const Mat4& Camera::getViewMatrix() const
{
    const Mat4 viewInv = getNodeToWorldTransform();
    if (std::memcmp(viewInv.m, m_viewInv.m, sizeof viewInv.m) != 0) {
        m_viewProjectionDirty = true;
        m_viewInv = viewInv;
        m_view = viewInv.getInversed();
    }
    return m_view;
}

const Mat4& Camera::getViewProjectionMatrix() const
{
    // Called for its side effect: it sets the dirty flag if the node has moved, so it must come
    // before the test.
    getViewMatrix();
    if (m_viewProjectionDirty) {
        m_viewProjectionDirty = false;
        Mat4::multiply(m_projection, m_view, &m_viewProjection);
    }
    return m_viewProjection;
}

// Multiplies onto the current projection, so repeated calls add up; initPerspective or
// initOrthographic starts afresh.
void Camera::setAdditionalProjection(const Mat4& matrix)
{
    m_projection = matrix * m_projection;
    // The cached view-projection follows the projection, not only the camera's moves.
    m_viewProjectionDirty = true;
    getViewProjectionMatrix();
}

// Puts y 0 at the top, where projectGL has it at the bottom. In an 800 by 600 window, a point at
// (0.5, 0.5) after the division by w lands on (600, 150) here and on (600, 450) there.
Vec2 Camera::project(const Vec3& src) const
{
    const Size& size = Director::getInstance()->getWinSize();
    const Vec4 clip = toClip(getViewProjectionMatrix(), src);
    return Vec2((clip.x / clip.w + 1.0f) * 0.5f * size.width,
                (1.0f - (clip.y / clip.w + 1.0f) * 0.5f) * size.height);
}

Vec2 Camera::projectGL(const Vec3& src) const
{
    const Size& size = Director::getInstance()->getWinSize();
    const Vec4 clip = toClip(getViewProjectionMatrix(), src);
    return Vec2((clip.x / clip.w + 1.0f) * 0.5f * size.width, (clip.y / clip.w + 1.0f) * 0.5f * size.height);
}

Vec3 Camera::unproject(const Vec3& src) const
{
    Vec3 dst;
    unproject(Director::getInstance()->getWinSize(), &src, &dst);
    return dst;
}

void Camera::unproject(const Size& viewport, const Vec3* src, Vec3* dst) const
{
    if (!src || !dst || viewport.width == 0.0f || viewport.height == 0.0f)
        return;
    const Vec3 flipped(src->x, viewport.height - src->y, src->z);
    unprojectGL(viewport, &flipped, dst);
}

Vec3 Camera::unprojectGL(const Vec3& src) const
{
    Vec3 dst;
    unprojectGL(Director::getInstance()->getWinSize(), &src, &dst);
    return dst;
}

// Maps window position and depth from 0..1 to -1..1 and applies the inverse view-projection; z 0
// is the near plane and 1 the far one. Null pointers or an empty viewport leave dst untouched. The
// source is read before dst is written, so both may be the same vector.
void Camera::unprojectGL(const Size& viewport, const Vec3* src, Vec3* dst) const
{
    if (!src || !dst || viewport.width == 0.0f || viewport.height == 0.0f)
        return;
    Vec4 screen(src->x / viewport.width, src->y / viewport.height, src->z, 1.0f);
    screen.x = screen.x * 2.0f - 1.0f;
    screen.y = screen.y * 2.0f - 1.0f;
    screen.z = screen.z * 2.0f - 1.0f;
    getViewProjectionMatrix().getInversed().transformVector(&screen);
    if (screen.w != 0.0f) {
        screen.x /= screen.w;
        screen.y /= screen.w;
        screen.z /= screen.w;
    }
    dst->set(screen.x, screen.y, screen.z);
}

// The third row of the view matrix times the transform's translation, negated so that points ahead
// are positive: an unrotated camera at (0, 0, 10) gives the origin a depth of 10.
float Camera::getDepthInView(const Mat4& transform) const
{
    const Mat4& view = getViewMatrix();
    const float* v = view.m;
    const float* t = transform.m + 12;
    return -(v[2] * t[0] + v[6] * t[1] + v[10] * t[2] + v[14]);
}

// Neither side retains the other, so the camera must leave the list before it dies. Removal keeps
// the order of the rest; only an added camera asks for a new sort.
void Camera::setScene(Scene* scene)
{
    if (m_scene == scene)
        return;
    if (m_scene) {
        auto& cameras = m_scene->m_cameras;
        const auto found = std::find(cameras.begin(), cameras.end(), this);
        if (found != cameras.end())
            cameras.erase(found);
        m_scene = nullptr;
    }
    if (scene) {
        m_scene = scene;
        auto& cameras = scene->m_cameras;
        if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) {
            cameras.push_back(this);
            scene->setCameraOrderDirty();
        }
    }
}

void Camera::apply()
{
    m_viewProjectionUpdated = m_transformUpdated;
    applyFrameBufferObject();
    applyViewport();
}

// Pairs with apply. There is one slot for the saved viewport, so a second apply before this call
// would overwrite it.
void Camera::restore()
{
    restoreFrameBufferObject();
    restoreViewport();
}

void Camera::applyFrameBufferObject()
{
    if (m_frameBuffer)
        m_frameBuffer->applyFBO();
}

void Camera::restoreFrameBufferObject()
{
    if (m_frameBuffer)
        m_frameBuffer->restoreFBO();
}

// With a frame buffer, m_viewport holds fractions of its size: a width of 0.5 on 512 pixels gives
// 256. Without one, the shared default viewport is used as it is and m_viewport is ignored.
void Camera::applyViewport()
{
    glGetIntegerv(GL_VIEWPORT, m_oldViewport);
    if (m_frameBuffer) {
        const float width = static_cast<float>(m_frameBuffer->getWidth());
        const float height = static_cast<float>(m_frameBuffer->getHeight());
        glViewport(static_cast<GLint>(m_viewport.left * width), static_cast<GLint>(m_viewport.bottom * height),
                   static_cast<GLsizei>(m_viewport.width * width), static_cast<GLsizei>(m_viewport.height * height));
        return;
    }
    glViewport(static_cast<GLint>(s_defaultViewport.left), static_cast<GLint>(s_defaultViewport.bottom),
               static_cast<GLsizei>(s_defaultViewport.width), static_cast<GLsizei>(s_defaultViewport.height));
}

void Camera::restoreViewport()
{
    glViewport(m_oldViewport[0], m_oldViewport[1], m_oldViewport[2], m_oldViewport[3]);
}

void Camera::setFrameBufferObject(experimental::FrameBuffer* frameBuffer)
{
    // Retained before the old one is released, so that setting the same buffer again cannot free
    // it. setBackgroundBrush keeps the same order.
    if (frameBuffer)
        frameBuffer->retain();
    if (m_frameBuffer)
        m_frameBuffer->release();
    m_frameBuffer = frameBuffer;
    if (m_scene)
        m_scene->setCameraOrderDirty();
}

void Camera::setBackgroundBrush(CameraBackgroundBrush* brush)
{
    if (brush)
        brush->retain();
    if (m_clearBrush)
        m_clearBrush->release();
    m_clearBrush = brush;
}

bool Camera::isBrushValid() const
{
    return m_clearBrush && m_clearBrush->isValid();
}

void Camera::clearBackground()
{
    if (m_clearBrush)
        m_clearBrush->drawBackground(this);
}

void Camera::onEnter()
{
    if (!m_scene) {
        if (Scene* scene = getScene())
            setScene(scene);
    }
    Node::onEnter();
}

// Also drops a scene that was set by hand; the next onEnter takes the one from the tree.
void Camera::onExit()
{
    setScene(nullptr);
    Node::onExit();
}

void Camera::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Read before the node's visit clears it.
    m_viewProjectionUpdated = m_transformUpdated;
    Node::visit(renderer, parentTransform, parentFlags);
}

} // namespace gx
