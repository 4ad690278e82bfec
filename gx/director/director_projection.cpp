// Director: start-up settings, the GL view, projections, coordinate conversions and the matrix stacks.
#include "gx/director/director.h"

#include "gx/director/configuration.h"

#include "gx/events/event_dispatcher.h"
#include "gx/platform/gl_view.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/image.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/base/log.h"
#include "gx/base/math/vec3.h"
#include "gx/base/math/vec4.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/node.h"

#include <cmath>
#include <string>

namespace gx {

namespace {

// tan(30°) × 2: the 60° field of view puts the eye this far, in window heights, from the z = 0 plane.
constexpr float kZEyeDivisor = 1.1547005f;

// Looks up one setting and falls back when the key is absent or holds a NONE value, so an empty
// entry counts as no entry. The result is returned by value and stays valid whatever later happens
// to the map.
Value settingOr(const ValueMap& settings, const char* key, Value fallback)
{
    const auto it = settings.find(key);
    if (it == settings.end() || it->second.getType() == Value::Type::NONE)
        return fallback;
    return it->second;
}

} // namespace

// ---- Settings and GL view

void Director::setDefaultValues()
{
    // Keys the configuration does not hold keep their defaults.
    ValueMap settings;
    if (Configuration* conf = Configuration::getInstance()) {
        for (const char* key : {"gx.fps", "gx.display_fps", "gx.gl.projection", "gx.texture.pixel_format_for_png",
                                "gx.texture.pvrv2_has_alpha_premultiplied"}) {
            Value value = conf->getValue(key);
            // NONE marks a key without a value. Skipping it keeps the map limited to real
            // overrides, and applyDefaultValues supplies the rest.
            if (value.getType() != Value::Type::NONE)
                settings[key] = std::move(value);
        }
    }
    applyDefaultValues(settings);
}

// Turns the settings into start-up state. The projection mode is only recorded here. The matrices
// are built later, when setGLDefaultValues passes m_projection to setProjection.
void Director::applyDefaultValues(const ValueMap& settings)
{
    double fps = settingOr(settings, "gx.fps", Value(60)).asDouble();
    // The negated test also catches NaN, which fails every comparison. Zero would make the
    // interval below infinite, and an infinite rate would make it zero, so all of these fall back
    // to 60.
    if (!(fps > 0.0) || std::isinf(fps)) {
        GX_ASSERT(false, "Director: \"gx.fps\" must be a positive number");
        fps = 60.0;
    }
    // Seconds per frame: 60 gives about 0.0167 and 30 gives about 0.0333. The saved interval and
    // the sinew interval start from the same value.
    m_animationInterval = static_cast<float>(1.0 / fps);
    m_oldAnimationInterval = m_animationInterval;
    m_sinewInterval = m_animationInterval;

    m_displayStats = settingOr(settings, "gx.display_fps", Value(false)).asBool();

    const std::string projection = settingOr(settings, "gx.gl.projection", Value("3d")).asString();
    // A string that matches none of the three names leaves m_projection as it was. The pixel
    // format names below are handled the same way.
    if (projection == "3d")
        m_projection = Projection::k3D;
    else if (projection == "2d")
        m_projection = Projection::k2D;
    else if (projection == "custom")
        m_projection = Projection::kCustom;

    const std::string pixelFormat =
        settingOr(settings, "gx.texture.pixel_format_for_png", Value("rgba8888")).asString();
    if (pixelFormat == "rgba8888")
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
    else if (pixelFormat == "rgba4444")
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    else if (pixelFormat == "rgba5551")
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGB5A1);

    Image::setPVRImagesHavePremultipliedAlpha(
        settingOr(settings, "gx.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool());
}

// Installs the view and brings up the state that depends on it. Null is refused and the current
// view stays. Passing the view already installed does nothing, so the GL defaults are not applied
// again.
void Director::setOpenGLView(GLView* glView)
{
    if (!glView) {
        GX_ASSERT(false, "Director::setOpenGLView: the view should not be null");
        return;
    }
    if (glView == m_glView)
        return;

    Configuration::getInstance()->gatherGPUInfo();
    detail::setRetained(m_glView, glView);

    // The size has to be read before setGLDefaultValues, because that ends in setProjection, which
    // computes its matrices from m_winSizeInPoints and gives up when a side is zero.
    m_winSizeInPoints = m_glView->getDesignResolutionSize();
    // Makes the next showStats call rebuild the statistics labels and their texture.
    m_isStatusLabelUpdated = true;
    setGLDefaultValues();
    if (m_renderer)
        m_renderer->initGLView();
    if (m_eventDispatcher)
        m_eventDispatcher->setEnabled(true);
}

void Director::onDesignResolutionChanged()
{
    if (m_glView)
        m_winSizeInPoints = m_glView->getDesignResolutionSize();
    m_isStatusLabelUpdated = true;
    // The mode is unchanged, but its viewport and matrices were computed from the old size.
    // Setting it again recomputes them and dispatches the projection event.
    setProjection(m_projection);
}

void Director::setGLDefaultValues()
{
    setAlphaBlending(true);
    setDepthTest(false);
    setProjection(m_projection);
}

void Director::setAlphaBlending(bool on)
{
    // Premultiplied blending expects colours that were already multiplied by their alpha.
    const BlendFunc blend = on ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::DISABLE;
    GL::blendFunc(blend.src, blend.dst);
}

void Director::setDepthTest(bool on)
{
    // Without a renderer the request is dropped, not remembered, so it has to be repeated once a
    // renderer exists. setClearColor behaves the same way.
    if (m_renderer)
        m_renderer->setDepthTest(on);
}

void Director::setClearColor(const Color4F& clearColor)
{
    if (m_renderer)
        m_renderer->setClearColor(clearColor);
}

Color4F Director::getClearColor() const
{
    return m_renderer ? m_renderer->getClearColor() : Color4F(0.0f, 0.0f, 0.0f, 1.0f);
}

void Director::setContentScaleFactor(float scaleFactor)
{
    // Only a real change triggers a rebuild of the statistics labels, whose scale and row spacing
    // are both divided by this factor.
    if (scaleFactor != m_contentScaleFactor) {
        m_contentScaleFactor = scaleFactor;
        m_isStatusLabelUpdated = true;
    }
}

void Director::setViewport()
{
    if (m_glView)
        m_glView->setViewPortInPoints(0.0f, 0.0f, m_winSizeInPoints.width, m_winSizeInPoints.height);
}

// Replaces the node that is kept outside the scene. The director holds one reference to it, and
// null just removes the current node.
void Director::setNotificationNode(Node* node)
{
    // Retained first: re-installing the current node must not destroy it on the way.
    if (node)
        node->retain();
    // The outgoing node goes through the full exit sequence while it is still referenced. The
    // release comes last because it may destroy the node.
    if (m_notificationNode) {
        m_notificationNode->onExitTransitionDidStart();
        m_notificationNode->onExit();
        m_notificationNode->cleanup();
        m_notificationNode->release();
    }
    // Stored before the enter callbacks run, so code called from them already finds the new node
    // installed.
    m_notificationNode = node;
    if (node) {
        node->onEnter();
        node->onEnterTransitionDidFinish();
    }
}

// ---- Projection and coordinates

void Director::setProjection(Projection projection)
{
    // A zero side would lead to a division by zero in the aspect ratio. The early return also
    // skips storing the mode and dispatching the event, so a call made before the size is known
    // has no effect.
    const Size size = m_winSizeInPoints;
    if (size.width == 0.0f || size.height == 0.0f)
        return;

    setViewport();

    switch (projection) {
    case Projection::k2D: {
        Mat4 orthographic;
        // One unit equals one point, with the origin at the bottom left and y pointing up. The
        // depth range covers z from -1024 to 1024.
        Mat4::createOrthographicOffCenter(0.0f, size.width, 0.0f, size.height, -1024.0f, 1024.0f, &orthographic);
        loadMatrix(MATRIX_STACK_TYPE::kProjection, orthographic);
        loadIdentityMatrix(MATRIX_STACK_TYPE::kModelView);
        break;
    }
    case Projection::k3D: {
        // With a height of 640 the eye sits about 554.3 from the z = 0 plane. There the 60 degree
        // view is exactly 640 high, so content at z = 0 has the same size and place as in the 2D
        // projection.
        const float zEye = getZEye();
        Mat4 perspective;
        Mat4 lookAt;
        // The far plane lies half a window height behind z = 0. At height 640 that is about 874.3
        // from the eye, so content is clipped once it lies deeper than z = -320. On the near side,
        // content closer than 10 units to the eye is clipped.
        Mat4::createPerspective(60.0f, size.width / size.height, 10.0f, zEye + size.height / 2.0f, &perspective);
        const Vec3 eye(size.width / 2.0f, size.height / 2.0f, zEye);
        const Vec3 center(size.width / 2.0f, size.height / 2.0f, 0.0f);
        const Vec3 up(0.0f, 1.0f, 0.0f);
        Mat4::createLookAt(eye, center, up, &lookAt);
        // The camera transform is folded into the projection matrix and applied to points first.
        // That is why the model-view stack can start from identity in 3D as well as in 2D.
        loadMatrix(MATRIX_STACK_TYPE::kProjection, perspective * lookAt);
        loadIdentityMatrix(MATRIX_STACK_TYPE::kModelView);
        break;
    }
    default:
        // Custom (and unknown) projections are set up by whoever asked for them.
        break;
    }

    // Stored before the event goes out, so listeners that query the projection see the new mode.
    // Custom mode reaches this point too, with the viewport set but no matrix loaded.
    m_projection = projection;
    dispatchDirectorEvent(m_eventProjectionChanged);
}

float Director::getZEye() const
{
    return m_winSizeInPoints.height / kZEyeDivisor;
}

// Converts a point with its origin at the top left and y down into world coordinates on the z = 0
// plane, by running it backwards through the current projection and model-view matrices.
Vec2 Director::convertToGL(const Vec2& uiPoint)
{
    // Without a view (before one is installed, after a crash dump) there is no screen to convert from.
    if (!m_glView)
        return uiPoint;
    const Size glSize = m_glView->getDesignResolutionSize();
    if (glSize.width == 0.0f || glSize.height == 0.0f)
        return uiPoint;

    // Elements 14 and 15 of the product, read below, are the z and w that the origin is
    // transformed to. Their quotient stands for the whole plane as long as z = 0 faces the camera,
    // as it does after setProjection.
    const Mat4 transform = getMatrix(MATRIX_STACK_TYPE::kProjection) * getMatrix(MATRIX_STACK_TYPE::kModelView);
    const Mat4 inverse = transform.getInversed();

    // Depth of the scene's z = 0 plane in clip space.
    const float zClip = transform.m[14] / transform.m[15];
    // Maps the point to the range -1 to 1 and flips y. In a 960 by 640 design, (480, 160) becomes
    // (0, 0.5), which the inverse takes to (480, 480) under the standard projections.
    Vec4 clip(2.0f * uiPoint.x / glSize.width - 1.0f, 1.0f - 2.0f * uiPoint.y / glSize.height, zClip, 1.0f);
    inverse.transformVector(&clip);
    // The inverse of a perspective matrix leaves w different from 1, so the division is needed to
    // get real coordinates.
    return Vec2(clip.x / clip.w, clip.y / clip.w);
}

// The reverse of convertToGL for points at z = 0. In a 960 by 640 design, (480, 480) projects to
// (0, 0.5) and comes back as (480, 160).
Vec2 Director::convertToUI(const Vec2& glPoint)
{
    if (!m_glView)
        return glPoint;
    const Size glSize = m_glView->getDesignResolutionSize();

    const Mat4 transform = getMatrix(MATRIX_STACK_TYPE::kProjection) * getMatrix(MATRIX_STACK_TYPE::kModelView);
    Vec4 clip(glPoint.x, glPoint.y, 0.0f, 1.0f);
    transform.transformVector(&clip);
    // The perspective division must come before the mapping below, which expects coordinates from
    // -1 to 1.
    clip.x /= clip.w;
    clip.y /= clip.w;
    clip.z /= clip.w;
    return Vec2(glSize.width * (clip.x * 0.5f + 0.5f), glSize.height * (-clip.y * 0.5f + 0.5f));
}

Size Director::getWinSizeInPixels() const
{
    return Size(m_winSizeInPoints.width * m_contentScaleFactor, m_winSizeInPoints.height * m_contentScaleFactor);
}

Size Director::getVisibleSize() const
{
    return m_glView ? m_glView->getVisibleSize() : Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const
{
    return m_glView ? m_glView->getVisibleOrigin() : Vec2::ZERO;
}

Rect Director::getSafeAreaRect() const
{
    return m_glView ? m_glView->getSafeAreaRect() : Rect::ZERO;
}

// ---- Matrix stacks

MatrixStack* Director::stackFor(MATRIX_STACK_TYPE type)
{
    switch (type) {
    case MATRIX_STACK_TYPE::kModelView:
        return &m_modelViewMatrixStack;
    case MATRIX_STACK_TYPE::kProjection:
        // The type-based calls work on projection stack 0. Other projection stacks are reached
        // through the calls that take an index.
        return projectionStackAt(0);
    case MATRIX_STACK_TYPE::kTexture:
        return &m_textureMatrixStack;
    }
    return nullptr;
}

// The pointer leads into the vector's own storage. initProjectionMatrixStack invalidates it, so
// use it at once and do not keep it.
MatrixStack* Director::projectionStackAt(size_t index)
{
    if (index >= m_projectionMatrixStackList.size()) {
        GX_ASSERT(false, "Director: projection stack index out of range");
        return nullptr;
    }
    return &m_projectionMatrixStackList[index];
}

void Director::pushMatrix(MATRIX_STACK_TYPE type)
{
    // Duplicates the top, so later loads and multiplications change the copy and the matching
    // popMatrix brings the earlier matrix back.
    if (MatrixStack* stack = stackFor(type))
        stack->pushTop();
}

void Director::pushMatrix(MATRIX_STACK_TYPE type, const Mat4& matrix)
{
    if (MatrixStack* stack = stackFor(type))
        stack->push(matrix);
}

void Director::popMatrix(MATRIX_STACK_TYPE type)
{
    if (MatrixStack* stack = stackFor(type))
        stack->pop();
}

void Director::loadIdentityMatrix(MATRIX_STACK_TYPE type)
{
    if (MatrixStack* stack = stackFor(type))
        stack->loadTop(Mat4::IDENTITY);
}

void Director::loadMatrix(MATRIX_STACK_TYPE type, const Mat4& matrix)
{
    if (MatrixStack* stack = stackFor(type))
        stack->loadTop(matrix);
}

void Director::multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& matrix)
{
    if (MatrixStack* stack = stackFor(type))
        stack->multiplyTop(matrix);
}

// Returns a reference, so copy the matrix if its value must survive later stack changes. A type
// outside the enum reads the model-view stack here, while the modifying calls ignore it.
const Mat4& Director::getMatrix(MATRIX_STACK_TYPE type) const
{
    if (type == MATRIX_STACK_TYPE::kProjection)
        return getProjectionMatrix(0);
    if (type == MATRIX_STACK_TYPE::kTexture)
        return m_textureMatrixStack.top();
    return m_modelViewMatrixStack.top();
}

void Director::pushProjectionMatrix(size_t index)
{
    if (MatrixStack* stack = projectionStackAt(index))
        stack->pushTop();
}

void Director::popProjectionMatrix(size_t index)
{
    if (MatrixStack* stack = projectionStackAt(index))
        stack->pop();
}

void Director::loadProjectionIdentityMatrix(size_t index)
{
    if (MatrixStack* stack = projectionStackAt(index))
        stack->loadTop(Mat4::IDENTITY);
}

void Director::loadProjectionMatrix(const Mat4& matrix, size_t index)
{
    if (MatrixStack* stack = projectionStackAt(index))
        stack->loadTop(matrix);
}

void Director::multiplyProjectionMatrix(const Mat4& matrix, size_t index)
{
    if (MatrixStack* stack = projectionStackAt(index))
        stack->multiplyTop(matrix);
}

const Mat4& Director::getProjectionMatrix(size_t index) const
{
    if (index >= m_projectionMatrixStackList.size()) {
        GX_ASSERT(false, "Director: projection stack index out of range");
        return Mat4::IDENTITY;
    }
    return m_projectionMatrixStackList[index].top();
}

// Rebuilds the list with the given number of stacks and discards everything pushed or loaded
// before. Each stack gets an identity matrix, so there is a top to read or overwrite.
void Director::initProjectionMatrixStack(size_t stackCount)
{
    m_projectionMatrixStackList.clear();
    m_projectionMatrixStackList.resize(stackCount);
    for (MatrixStack& stack : m_projectionMatrixStackList)
        stack.push(Mat4::IDENTITY);
}

void Director::resetMatrixStack()
{
    initMatrixStack();
}

void Director::initMatrixStack()
{
    m_modelViewMatrixStack.clear();
    m_textureMatrixStack.clear();
    m_modelViewMatrixStack.push(Mat4::IDENTITY);
    // Goes back to a single projection stack, dropping extra ones. It holds identity until
    // setProjection or a load call fills it.
    initProjectionMatrixStack(1);
    m_textureMatrixStack.push(Mat4::IDENTITY);
}

// ---- kmGL* calls on the model-view stack

void kmGLPushMatrix()
{
    Director::getInstance()->pushMatrix(Director::MATRIX_STACK_TYPE::kModelView);
}

void kmGLPopMatrix()
{
    Director::getInstance()->popMatrix(Director::MATRIX_STACK_TYPE::kModelView);
}

void kmGLLoadMatrix(const Mat4& matrix)
{
    Director::getInstance()->loadMatrix(Director::MATRIX_STACK_TYPE::kModelView, matrix);
}

void kmGLTranslatef(float x, float y, float z)
{
    Mat4 translation;
    Mat4::createTranslation(x, y, z, &translation);
    // Changes the top of the model-view stack in place. Bracket it with kmGLPushMatrix and
    // kmGLPopMatrix to keep the translation from affecting later drawing.
    Director::getInstance()->multiplyMatrix(Director::MATRIX_STACK_TYPE::kModelView, translation);
}

} // namespace gx
