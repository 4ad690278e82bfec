/*
 * Builds the engine's view around a GXEAGLView and forwards surface work to it. Requested context
 * attributes become file-wide format settings, which createWithRect hands to the platform view it
 * makes; adoptEAGLView then stores that view and takes its size. The stored pointer is null when
 * no surface could be made and after end, so the operations that call through it test it first.
 */
#include "gx/platform/gl_view_impl.h"

#include "gx/platform/gx_director_caller.h"
#include "gx/platform/keyboard_geometry.h"
#include "gx/platform/linux/gx_eagl_view_linux.h"
#include "gx/renderer/gl.h"
#include "gx/base/log.h"
#include "gx/director/director.h"

#include <cmath>
#include <memory>

namespace gx {

namespace {

// Shared by all views, not kept per view: a convertAttrs call changes what the getters report for
// views that already exist.
std::string s_pixelFormat = kEAGLColorFormatRGB565;
uint32_t s_depthFormat = GL_DEPTH_COMPONENT16;
int s_multisamplingCount = 0;

GXEAGLView* platformView(void* eaglView)
{
    // A static_cast from void* neither checks nor adjusts the pointer, so what goes in must have
    // been a GXEAGLView pointer when it was converted.
    return static_cast<GXEAGLView*>(eaglView);
}

} // namespace

// ---- Surface formats

void GLViewImpl::convertAttrs()
{
    // Combinations that match no branch keep the current setting. On a first call, 8/8/8 colour
    // with 0 alpha leaves RGB565 in place, and 24 depth bits without stencil leave the 16-bit
    // depth format.
    const GLContextAttrs attrs = getGLContextAttrs();
    if (attrs.redBits == 8 && attrs.greenBits == 8 && attrs.blueBits == 8 && attrs.alphaBits == 8)
        s_pixelFormat = kEAGLColorFormatRGBA8;
    else if (attrs.redBits == 5 && attrs.greenBits == 6 && attrs.blueBits == 5 && attrs.alphaBits == 0)
        s_pixelFormat = kEAGLColorFormatRGB565;

    if (attrs.depthBits == 24 && attrs.stencilBits == 8)
        s_depthFormat = GL_DEPTH24_STENCIL8_OES;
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
    // From here the new view owns the platform view and deletes it in end or the destructor, so
    // the caller must not delete it as well.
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
    // Has to come before viewWithFrame, which is given the formats this call sets.
    convertAttrs();
    GLViewImpl* view = new GLViewImpl();
    std::unique_ptr<GXEAGLView> eaglView =
        GXEAGLView::viewWithFrame(rect, s_pixelFormat, s_depthFormat, false, nullptr, false, 0);
    if (eaglView) {
        eaglView->setMultipleTouchEnabled(true);
        // release() hands ownership to m_eaglView; with get() the unique_ptr would destroy the
        // platform view at the end of this function and leave the member dangling.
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
    // Overwrites the pointer without deleting an earlier one, so this suits a view that holds none
    // yet. The argument must not be null, since its size is read at once.
    m_eaglView = eaglView;
    const GXEAGLView* platform = platformView(eaglView);
    m_frameSize = Size(static_cast<float>(platform->getWidth()), static_cast<float>(platform->getHeight()));
    // Design and frame sizes start out equal, so one design unit is one frame unit until a design
    // resolution is set.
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
    // The destructor deletes this pointer too; null turns that second delete into a no-op.
    m_eaglView = nullptr;
    // Stays last because it may destroy this object, after which no member may be touched.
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
    // Reached only with a finite factor above zero; a refused one leaves both scales as they were.
    // getContentScaleFactor does not read these scales but asks the platform view.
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
    // The exact comparison works because 2 has an exact float form; factors such as 1.5 or 3 give
    // false, as does the 1 reported without a platform view.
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

    const GXEdgeInsets& insets = view->getSafeAreaInsets();
    // Filled by position, so the order here must follow the member order of ViewScaling.
    const ViewScaling scaling{view->getContentScaleFactor(), m_viewPortRect.origin, m_scaleX, m_scaleY};
    const SafeAreaCorners corners = safeAreaCornersInDesign(insets.top, insets.left, insets.bottom, insets.right,
                                                            m_frameSize, m_designResolutionSize, scaling);

    Director* director = Director::getInstance();
    const Vec2 leftBottom = director->convertToGL(corners.leftBottom);
    const Vec2 rightTop = director->convertToGL(corners.rightTop);
    // The size is the difference of the converted corners: (20, 10) and (940, 600) give origin
    // (20, 10) and size 920 by 590. Subtracting before convertToGL would treat a size as a point.
    return Rect(leftBottom.x, leftBottom.y, rightTop.x - leftBottom.x, rightTop.y - leftBottom.y);
}

} // namespace gx
