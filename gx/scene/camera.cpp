#include "gx/scene/camera.h"

#include "gx/renderer/gl.h"
#include "gx/runtime/base/create_ref.h"
#include "gx/runtime/base/math/vec4.h"
#include "gx/runtime/director.h"
#include "gx/scene/scene.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace gx {

Camera* Camera::s_visitingCamera = nullptr;
experimental::Viewport Camera::s_defaultViewport;

namespace {

// Screen cameras sort after every frame-buffer camera: the frame buffer's id would stand here.
constexpr int kScreenRenderOrderBase = 127 << 8;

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

Camera::~Camera() = default;

bool Camera::initDefault()
{
    const Size& size = m_director->getWinSize();
    switch (m_director->getProjection()) {
    case Director::Projection::k2D:
        initOrthographic(size.width, size.height, -1024.0f, 1024.0f);
        setPosition(0.0f, 0.0f);
        setPositionZ(0.0f);
        setRotation(0.0f);
        break;
    case Director::Projection::k3D: {
        const float zEye = m_director->getZEye();
        initPerspective(60.0f, size.width / size.height, 10.0f, zEye + size.height / 2.0f);
        // Looking straight down -Z with Y up: the eye's rotation is the identity.
        setPosition(size.width / 2.0f, size.height / 2.0f);
        setPositionZ(zEye);
        setRotation(0.0f);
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

int Camera::getRenderOrder() const
{
    return kScreenRenderOrderBase + m_depth;
}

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
    getViewMatrix();
    if (m_viewProjectionDirty) {
        m_viewProjectionDirty = false;
        Mat4::multiply(m_projection, m_view, &m_viewProjection);
    }
    return m_viewProjection;
}

Vec3 Camera::unprojectGL(const Vec3& src) const
{
    Vec3 dst;
    unprojectGL(Director::getInstance()->getWinSize(), &src, &dst);
    return dst;
}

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

float Camera::getDepthInView(const Mat4& transform) const
{
    const Mat4& view = getViewMatrix();
    const float* v = view.m;
    const float* t = transform.m + 12;
    return -(v[2] * t[0] + v[6] * t[1] + v[10] * t[2] + v[14]);
}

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
    applyViewport();
}

void Camera::restore()
{
    restoreViewport();
}

void Camera::applyViewport()
{
    glGetIntegerv(GL_VIEWPORT, m_oldViewport);
    glViewport(static_cast<GLint>(s_defaultViewport.left), static_cast<GLint>(s_defaultViewport.bottom),
               static_cast<GLsizei>(s_defaultViewport.width), static_cast<GLsizei>(s_defaultViewport.height));
}

void Camera::restoreViewport()
{
    glViewport(m_oldViewport[0], m_oldViewport[1], m_oldViewport[2], m_oldViewport[3]);
}

void Camera::onEnter()
{
    if (!m_scene) {
        if (Scene* scene = getScene())
            setScene(scene);
    }
    Node::onEnter();
}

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
