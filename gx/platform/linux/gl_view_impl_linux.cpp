#include "gx/platform/gl_view_impl.h"

#include "gx/platform/gx_director_caller.h"
#include "gx/platform/linux/gx_eagl_view_linux.h"
#include "gx/runtime/director.h"
#include "gx/runtime/log.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace gx {

namespace {

// The 24-bit depth with 8-bit stencil format, and the 16-bit depth format views start with.
constexpr uint32_t kDepth24Stencil8 = 0x88F0;
constexpr uint32_t kDepthComponent16 = 0x81A5;

std::string s_pixelFormat = kEAGLColorFormatRGB565;
uint32_t s_depthFormat = kDepthComponent16;
int s_multisamplingCount = 0;

GXEAGLView* platformView(void* eaglView)
{
    return static_cast<GXEAGLView*>(eaglView);
}

} // namespace

// ---- Surface formats

void GLViewImpl::convertAttrs()
{
    const GLContextAttrs attrs = getGLContextAttrs();
    if (attrs.redBits == 8 && attrs.greenBits == 8 && attrs.blueBits == 8 && attrs.alphaBits == 8)
        s_pixelFormat = kEAGLColorFormatRGBA8;
    else if (attrs.redBits == 5 && attrs.greenBits == 6 && attrs.blueBits == 5 && attrs.alphaBits == 0)
        s_pixelFormat = kEAGLColorFormatRGB565;

    if (attrs.depthBits == 24 && attrs.stencilBits == 8)
        s_depthFormat = kDepth24Stencil8;
    else if (attrs.depthBits == 0 && attrs.stencilBits == 0)
        s_depthFormat = 0;

    s_multisamplingCount = attrs.multisamplingCount;
}

const std::string& GLViewImpl::getPixelFormat()
{
    return s_pixelFormat;
}

uint32_t GLViewImpl::getDepthFormat()
{
    return s_depthFormat;
}

int GLViewImpl::getMultisamplingCount()
{
    return s_multisamplingCount;
}

// ---- Creation

GLViewImpl* GLViewImpl::createWithEAGLView(void* eaglView)
{
    if (!eaglView) {
        gx::log("GLViewImpl::createWithEAGLView: no platform view");
        return nullptr;
    }
    GLViewImpl* view = new GLViewImpl();
    view->adoptEAGLView(eaglView);
    view->autorelease();
    return view;
}

GLViewImpl* GLViewImpl::create(const std::string& viewName)
{
    return createWithFullScreen(viewName);
}

GLViewImpl* GLViewImpl::createWithFullScreen(const std::string& viewName)
{
    return createWithRect(viewName, GXMainScreen::getBounds());
}

GLViewImpl* GLViewImpl::createWithRect(const std::string& /*viewName*/, const Rect& rect, float /*frameZoomFactor*/)
{
    convertAttrs();
    GLViewImpl* view = new GLViewImpl();
    std::unique_ptr<GXEAGLView> eaglView =
        GXEAGLView::viewWithFrame(rect, s_pixelFormat, s_depthFormat, false, nullptr, false, 0);
    if (eaglView) {
        eaglView->setMultipleTouchEnabled(true);
        view->adoptEAGLView(eaglView.release());
    } else {
        // The view stays without a surface: isOpenGLReady says so, and presenting does nothing.
        gx::log("GLViewImpl::createWithRect: no GL surface on this machine");
    }
    view->autorelease();
    return view;
}

void GLViewImpl::adoptEAGLView(void* eaglView)
{
    m_eaglView = eaglView;
    const GXEAGLView* platform = platformView(eaglView);
    m_frameSize = Size(static_cast<float>(platform->getWidth()), static_cast<float>(platform->getHeight()));
    m_designResolutionSize = m_frameSize;
}

GLViewImpl::~GLViewImpl()
{
    delete platformView(m_eaglView);
}

// ---- Surface operations

void GLViewImpl::end()
{
    GXDirectorCaller::destroy();
    // Nothing else holds the platform view on this target: taking it off the screen destroys it.
    delete platformView(m_eaglView);
    m_eaglView = nullptr;
    release();
}

bool GLViewImpl::isOpenGLReady()
{
    return m_eaglView != nullptr;
}

void GLViewImpl::swapBuffers()
{
    if (GXEAGLView* view = platformView(m_eaglView))
        view->swapBuffers();
}

void GLViewImpl::setIMEKeyboardState(bool open)
{
    GXEAGLView* view = platformView(m_eaglView);
    if (!view)
        return;
    if (open)
        view->showKeyboard();
    else
        view->hideKeyboard();
}

bool GLViewImpl::setContentScaleFactor(float scaleFactor)
{
    // Touches and the viewport divide by these scales.
    if (!(std::isfinite(scaleFactor) && scaleFactor > 0.0f)) {
        gx::log("GLViewImpl::setContentScaleFactor: refused factor %g", scaleFactor);
        return false;
    }
    m_scaleX = m_scaleY = scaleFactor;
    if (GXEAGLView* view = platformView(m_eaglView))
        view->setNeedsLayout();
    return true;
}

float GLViewImpl::getContentScaleFactor() const
{
    const GXEAGLView* view = platformView(m_eaglView);
    return view ? view->getContentScaleFactor() : 1.0f;
}

bool GLViewImpl::isRetinaDisplay() const
{
    return getContentScaleFactor() == 2.0f;
}

void* GLViewImpl::getEAGLView() const
{
    return m_eaglView;
}

Rect GLViewImpl::getSafeAreaRect() const
{
    const GXEAGLView* view = platformView(m_eaglView);
    if (!view)
        return GLView::getSafeAreaRect();

    const float scale = view->getContentScaleFactor();
    const GXEdgeInsets& insets = view->getSafeAreaInsets();
    const float top = insets.top * scale;
    const float left = insets.left * scale;
    const float bottom = insets.bottom * scale;
    const float right = insets.right * scale;

    // Corners in pixels, top-left origin, then in design units.
    Vec2 leftBottom(left, m_frameSize.height - bottom);
    Vec2 rightTop(m_frameSize.width - right, top);
    leftBottom.x = (leftBottom.x - m_viewPortRect.origin.x) / m_scaleX;
    leftBottom.y = (leftBottom.y - m_viewPortRect.origin.y) / m_scaleY;
    rightTop.x = (rightTop.x - m_viewPortRect.origin.x) / m_scaleX;
    rightTop.y = (rightTop.y - m_viewPortRect.origin.y) / m_scaleY;

    // Keep the corners inside the design area.
    leftBottom.x = std::max(leftBottom.x, 0.0f);
    leftBottom.y = std::min(leftBottom.y, m_designResolutionSize.height);
    rightTop.x = std::min(rightTop.x, m_designResolutionSize.width);
    rightTop.y = std::max(rightTop.y, 0.0f);

    Director* director = Director::getInstance();
    leftBottom = director->convertToGL(leftBottom);
    rightTop = director->convertToGL(rightTop);
    return Rect(leftBottom.x, leftBottom.y, rightTop.x - leftBottom.x, rightTop.y - leftBottom.y);
}

} // namespace gx
