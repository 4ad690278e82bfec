/*
 * Runs the view that ties the rendering surface, touch input and keyboard notices to the director
 * and its GL view. A new view gets its renderer first, then its scale and a first layout pass;
 * later changes of size or scale only mark the layout as stale until layoutIfNeeded() resizes the
 * surface. Touches go through a filter that withholds those begun on a shown text view, and the
 * rest are scaled to pixels for the GL view. Keyboard notices keep a flag that new touches
 * consult, and the latest will-show notice is stored for replay.
 */
#include "gx/platform/linux/gx_eagl_view_linux.h"

#include "gx/platform/gl_view.h"
#include "gx/platform/keyboard_geometry.h"
#include "gx/platform/linux/gx_es2_renderer_linux.h"
#include "gx/platform/linux/gx_input_view_linux.h"
#include "gx/platform/native_text_input.h"
#include "gx/renderer/gl.h"
#include "gx/base/log.h"
#include "gx/director/director.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace gx {

namespace {

// Selects both the filtering rule in ownTouches() and the GL view's handler in forwardTouches().
enum TouchPhase
{
    kTouchBegan,
    kTouchMoved,
    kTouchEnded,
    kTouchCancelled,
};

// Views copy the scale when they are created, so a later GXMainScreen::set() leaves existing views
// as they are.
Size s_mainScreenSize(1136.0f, 640.0f);
float s_mainScreenScale = 1.0f;

bool isPositiveFinite(float value)
{
    return std::isfinite(value) && value > 0.0f;
}

// Zero width or height passes, so a view may have no area, and the conversions to surface
// coordinates check for that themselves. A negative origin passes too, which the upward shift for
// the keyboard needs.
bool isUsableFrame(const Rect& frame)
{
    return std::isfinite(frame.origin.x) && std::isfinite(frame.origin.y) && std::isfinite(frame.size.width) &&
           std::isfinite(frame.size.height) && frame.size.width >= 0.0f && frame.size.height >= 0.0f;
}

// Pixels from points: the bounds' size truncated, times the scale, truncated again.
int drawablePixels(float points, float scale)
{
    // The inner cast drops fractions of a point before scaling: 100.8 points at scale 2 give 100 ×
    // 2 = 200 pixels, not 201.
    return static_cast<int>(static_cast<float>(static_cast<int>(points)) * scale);
}

} // namespace

// ---- Main screen

Rect GXMainScreen::getBounds()
{
    return Rect(0.0f, 0.0f, s_mainScreenSize.width, s_mainScreenSize.height);
}

float GXMainScreen::getScale()
{
    return s_mainScreenScale;
}

void GXMainScreen::set(const Size& sizeInPoints, float scale)
{
    // All three values are checked before either variable is written, so a refused call keeps the
    // old size and scale together.
    if (!isPositiveFinite(sizeInPoints.width) || !isPositiveFinite(sizeInPoints.height) || !isPositiveFinite(scale)) {
        gx::log("GXMainScreen::set: refused %g x %g points at scale %g", sizeInPoints.width, sizeInPoints.height,
                scale);
        return;
    }
    s_mainScreenSize = sizeInPoints;
    s_mainScreenScale = scale;
}

// ---- Creation

std::unique_ptr<GXEAGLView> GXEAGLView::viewWithFrame(const Rect& frame, const std::string& pixelFormat,
                                                      uint32_t depthFormat, bool preserveBackbuffer,
                                                      const GXEAGLContext* sharegroup, bool multiSampling,
                                                      unsigned int numberOfSamples)
{
    std::unique_ptr<GXEAGLView> view(new GXEAGLView());
    // An unusable frame becomes an empty one instead of failing the creation; a null result comes
    // only from a renderer that could not be created.
    view->m_frame = isUsableFrame(frame) ? frame : Rect::ZERO;
    view->m_textInputView.reset(new GXInputView(view->m_frame));
    // The surface setup below reads these fields, so they are filled in first.
    view->m_pixelformat = pixelFormat;
    view->m_depthFormat = depthFormat;
    view->m_multiSampling = multiSampling;
    view->m_requestedSamples = numberOfSamples;
    view->m_preserveBackbuffer = preserveBackbuffer;

    if (!view->setupSurfaceWithSharegroup(sharegroup))
        return nullptr;

    view->m_originalRect = view->m_frame;
    view->m_keyboardShowNotification.reset();
    // Must precede the layout pass, which multiplies the frame by this factor to size the surface.
    view->m_contentScaleFactor = GXMainScreen::getScale();
    // What the window does for a view it shows: notifications start, then the first layout pass sizes the surface.
    view->didMoveToWindow();
    view->setNeedsLayout();
    view->layoutIfNeeded();
    return view;
}

bool GXEAGLView::setupSurfaceWithSharegroup(const GXEAGLContext* sharegroup)
{
    // Only describes the drawable for now; the renderer receives the layer in layoutSubviews(),
    // once its pixel size is filled in.
    m_layer.opaque = true;
    m_layer.retainedBacking = m_preserveBackbuffer;
    m_layer.colorFormat = m_pixelformat;

    m_renderer = GXES2Renderer::create(m_depthFormat, convertPixelFormat(m_pixelformat), sharegroup,
                                       m_multiSampling, m_requestedSamples);
    if (!m_renderer) {
        detail::reportSurfaceFailure("GXEAGLView-ios", 208, "OpenGL ES 2.O is required.");
        return false;
    }
    m_context = m_renderer->context();
    // The renderer settles what the driver offers.
    m_multiSampling = m_renderer->isMultiSampling();
    m_discardFramebufferSupported = m_renderer->isDiscardFramebufferSupported();
    detail::printGLError("GXEAGLView::setupSurfaceWithSharegroup", 220);
    return true;
}

GXEAGLView::~GXEAGLView()
{
    // The text views outlive the view they were shown in.
    const std::vector<NativeTextInput*> subviews = std::move(m_subviews);
    // With the list moved out, a removeSubview() call made during the loop edits the emptied
    // member and not the list being walked.
    m_subviews.clear();
    for (NativeTextInput* view : subviews)
        view->removeFromSuperview();
}

// Null and views already listed are ignored, so a view is held at most once. The pointers are not
// owned: the destructor detaches the views but does not delete them.
void GXEAGLView::addSubview(NativeTextInput* view)
{
    if (view && std::find(m_subviews.begin(), m_subviews.end(), view) == m_subviews.end())
        m_subviews.push_back(view);
}

void GXEAGLView::removeSubview(NativeTextInput* view)
{
    m_subviews.erase(std::remove(m_subviews.begin(), m_subviews.end(), view), m_subviews.end());
}

uint32_t GXEAGLView::convertPixelFormat(const std::string& pixelFormat)
{
    // Any string other than the RGB565 name, an unknown one included, selects RGBA8.
    return pixelFormat == kEAGLColorFormatRGB565 ? GL_RGB565 : GL_RGBA8_OES;
}

// ---- Surface

int GXEAGLView::getWidth() const
{
    return drawablePixels(m_frame.size.width, m_contentScaleFactor);
}

int GXEAGLView::getHeight() const
{
    return drawablePixels(m_frame.size.height, m_contentScaleFactor);
}

void GXEAGLView::swapBuffers()
{
    // Depth is cleared before it is read again, so the driver need not keep it past the frame.
    if (m_discardFramebufferSupported && m_depthFormat) {
        const uint32_t attachments[] = {GL_DEPTH_ATTACHMENT};
        m_renderer->discardFramebuffer(GL_FRAMEBUFFER, 1, attachments);
    }
    // Presenting comes last, because the discard hint above concerns the frame that was just
    // drawn.
    m_context->presentRenderbuffer();
}

// Works out the pixel size from frame and scale, has the renderer resize, then reads back the size
// it reports. That size, not the requested one, is what the conversions to surface coordinates
// use.
void GXEAGLView::layoutSubviews()
{
    Director* director = Director::getInstance();
    if (!director->isValid())
        return;
    m_layer.drawableWidth = getWidth();
    m_layer.drawableHeight = getHeight();
    m_renderer->resizeFromLayer(m_layer);
    m_size = m_renderer->backingSize();
    // A frame drawn at once avoids showing the resized surface empty.
    if (std::this_thread::get_id() == director->getMainThreadId())
        director->drawScene();
}

void GXEAGLView::layoutIfNeeded()
{
    // While the director is not valid the flag stays set, so the pass is postponed and not lost.
    if (!m_needsLayout || !Director::getInstance()->isValid())
        return;
    // Cleared before the pass: a nested layoutIfNeeded() then finds nothing to do, and a
    // setNeedsLayout() made during the drawing survives for the next pass.
    m_needsLayout = false;
    layoutSubviews();
}

Vec2 GXEAGLView::convertPointFromViewToSurface(const Vec2& point) const
{
    const Rect bounds = getBounds();
    // A view without area has no surface to map onto.
    if (!(bounds.size.width > 0.0f && bounds.size.height > 0.0f))
        return Vec2::ZERO;
    // With bounds of 568 x 320 at the origin and a surface of 1136 x 640, the point (142, 80) lies
    // a quarter of the way along both axes and maps to (284, 160).
    return Vec2((point.x - bounds.origin.x) / bounds.size.width * m_size.width,
                (point.y - bounds.origin.y) / bounds.size.height * m_size.height);
}

Rect GXEAGLView::convertRectFromViewToSurface(const Rect& rect) const
{
    const Rect bounds = getBounds();
    if (!(bounds.size.width > 0.0f && bounds.size.height > 0.0f))
        return Rect::ZERO;
    // Only the position is taken relative to the bounds' origin; width and height are lengths and
    // are just scaled.
    return Rect((rect.origin.x - bounds.origin.x) / bounds.size.width * m_size.width,
                (rect.origin.y - bounds.origin.y) / bounds.size.height * m_size.height,
                rect.size.width * m_size.width / bounds.size.width,
                rect.size.height * m_size.height / bounds.size.height);
}

// ---- Touches

void GXEAGLView::touchesBegan(int count, const GXTouchPoint touches[])
{
    GXTouchPoint own[kMaxTouchesPerCall];
    const int n = ownTouches(kTouchBegan, count, touches, own);
    if (n == 0)
        return;
    // Reached only when a touch is left for this view, so a tap on a text view does not close the
    // keyboard. Closing comes before forwarding, so the GL view hears of the touch after the edit
    // box was asked to resign.
    if (m_isKeyboardShown)
        closeKeyboardOpenedByEditBox();
    forwardTouches(kTouchBegan, n, own);
}

void GXEAGLView::touchesMoved(int count, const GXTouchPoint touches[])
{
    GXTouchPoint own[kMaxTouchesPerCall];
    forwardTouches(kTouchMoved, ownTouches(kTouchMoved, count, touches, own), own);
}

void GXEAGLView::touchesEnded(int count, const GXTouchPoint touches[])
{
    GXTouchPoint own[kMaxTouchesPerCall];
    forwardTouches(kTouchEnded, ownTouches(kTouchEnded, count, touches, own), own);
}

void GXEAGLView::touchesCancelled(int count, const GXTouchPoint touches[])
{
    GXTouchPoint own[kMaxTouchesPerCall];
    forwardTouches(kTouchCancelled, ownTouches(kTouchCancelled, count, touches, own), own);
}

// Hidden text views let touches through. Touch and frame are compared as they come, before the
// content scale is applied.
bool GXEAGLView::landsOnShownSubview(const GXTouchPoint& touch) const
{
    for (const NativeTextInput* view : m_subviews) {
        if (!view->isHidden() && view->getFrame().containsPoint(Vec2(touch.x, touch.y)))
            return true;
    }
    return false;
}

// Copies the touches meant for this view into own and returns their number. Who gets a touch is
// settled when it begins and holds until it ends or is cancelled: one that began on a text view
// stays withheld after sliding off it, and one that began outside is still forwarded while over
// it. At most kMaxTouchesPerCall touches are read, which is the size the callers give own.
int GXEAGLView::ownTouches(int phase, int count, const GXTouchPoint touches[], GXTouchPoint own[])
{
    if (!touches || count <= 0)
        return 0;
    int kept = 0;
    for (int i = 0; i < std::min(count, kMaxTouchesPerCall); ++i) {
        const GXTouchPoint& touch = touches[i];
        auto taken = std::find(m_subviewTouches.begin(), m_subviewTouches.end(), touch.id);
        // A new touch under an id an unfinished one had starts afresh.
        if (phase == kTouchBegan && taken != m_subviewTouches.end()) {
            m_subviewTouches.erase(taken);
            // The erase made the iterator invalid; end() makes the checks below treat the id as
            // unknown.
            taken = m_subviewTouches.end();
        }
        if (phase == kTouchBegan && landsOnShownSubview(touch)) {
            m_subviewTouches.push_back(touch.id);
            continue;
        }
        if (taken != m_subviewTouches.end()) {
            // A move keeps the id on the list. The end or cancel releases it, and that last report
            // is withheld as well.
            if (phase == kTouchEnded || phase == kTouchCancelled)
                m_subviewTouches.erase(taken);
            continue;
        }
        // Kept touches are packed: if the second of three is withheld, the first and third land at
        // 0 and 1 and the result is 2.
        own[kept++] = touch;
    }
    return kept;
}

void GXEAGLView::forwardTouches(int phase, int count, const GXTouchPoint touches[])
{
    GLView* glView = Director::getInstance()->getOpenGLView();
    // The count is zero when the filter withheld everything, and the GL view is then not called at
    // all.
    if (!glView || !touches || count <= 0)
        return;

    intptr_t ids[kMaxTouchesPerCall] = {};
    float xs[kMaxTouchesPerCall] = {};
    float ys[kMaxTouchesPerCall] = {};
    float forces[kMaxTouchesPerCall] = {};
    float maxForces[kMaxTouchesPerCall] = {};
    const int n = std::min(count, kMaxTouchesPerCall);
    // Splits the touches into the parallel arrays the GL view takes and turns points into pixels:
    // (100, 50) at scale 2 becomes (200, 100).
    for (int i = 0; i < n; ++i) {
        ids[i] = touches[i].id;
        xs[i] = touches[i].x * m_contentScaleFactor;
        ys[i] = touches[i].y * m_contentScaleFactor;
        forces[i] = touches[i].force;
        maxForces[i] = touches[i].maximumPossibleForce;
    }

    switch (phase) {
    case kTouchBegan:
        glView->handleTouchesBegin(n, ids, xs, ys);
        break;
    case kTouchMoved:
        glView->handleTouchesMove(n, ids, xs, ys, forces, maxForces);
        break;
    case kTouchEnded:
        glView->handleTouchesEnd(n, ids, xs, ys);
        break;
    default:
        glView->handleTouchesCancel(n, ids, xs, ys);
        break;
    }
}

// ---- Keyboard

void GXEAGLView::showKeyboard()
{
    if (m_textInputView)
        m_textInputView->showInView(this);
}

void GXEAGLView::hideKeyboard()
{
    if (m_textInputView)
        m_textInputView->hideKeyboard();
}

void GXEAGLView::didMoveToWindow()
{
    // Allows doAnimationWhenAnotherEditBeClicked() to replay the stored notice.
    m_observingKeyboard = true;
}

// Converts the notice's frames to design coordinates, dispatches them under the matching phase and
// returns the same info. Without a GL view, the view port and its scales keep the defaults of
// ViewScaling.
IMEKeyboardNotificationInfo GXEAGLView::onUIKeyboardNotification(const GXKeyboardNotification& notification)
{
    ViewScaling scaling;
    scaling.contentScaleFactor = m_contentScaleFactor;
    if (GLView* glView = Director::getInstance()->getOpenGLView()) {
        scaling.viewPortOrigin = glView->getViewPortRect().origin;
        scaling.scaleX = glView->getScaleX();
        scaling.scaleY = glView->getScaleY();
    }
    // Every supported system reports portrait to the view.
    const KeyboardFrames frames = convertKeyboardFramesToDesign({notification.beginFrame, notification.endFrame},
                                                                m_frame.size, InterfaceOrientation::PORTRAIT,
                                                                scaling);
    IMEKeyboardNotificationInfo info{frames.begin, frames.end, static_cast<float>(notification.duration)};
    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    switch (notification.name) {
    case GXKeyboardNotification::Name::WillShow:
        // Kept for an edit box that begins editing while the keyboard shows.
        m_keyboardShowNotification = notification;
        dispatcher->dispatchKeyboardWillShow(info);
        break;
    case GXKeyboardNotification::Name::DidShow:
        // Set before the dispatch, so code that runs in response already finds the keyboard shown;
        // DidHide clears it in the same order. The two will phases leave the flag alone.
        m_isKeyboardShown = true;
        dispatcher->dispatchKeyboardDidShow(info);
        break;
    case GXKeyboardNotification::Name::WillHide:
        dispatcher->dispatchKeyboardWillHide(info);
        break;
    case GXKeyboardNotification::Name::DidHide:
        m_isKeyboardShown = false;
        dispatcher->dispatchKeyboardDidHide(info);
        break;
    }
    return info;
}

void GXEAGLView::closeKeyboardOpenedByEditBox()
{
    // Resigning may end an edit that takes the view out of the list.
    const std::vector<NativeTextInput*> subviews = m_subviews;
    for (NativeTextInput* view : subviews) {
        // The live list is searched first, so a view that left it during the loop is not touched
        // through the copy.
        if (std::find(m_subviews.begin(), m_subviews.end(), view) != m_subviews.end() && view->isFirstResponder())
            view->resignFirstResponder();
    }
}

void GXEAGLView::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance)
{
    // No animation on this target: the view takes its end position at once.
    (void)duration;
    // The negated test also turns a NaN into zero, and a zero distance puts the view back in its
    // original place.
    if (!(distance > 0.0f))
        distance = 0.0f;
    const GLView* glView = Director::getInstance()->getOpenGLView();
    const float scaleY = glView ? glView->getScaleY() : 1.0f;
    // Design units times the view's scale give pixels, and dividing by the content scale gives
    // points: 300 at scaleY 1.5 and content scale 2 is 225.
    distance = distance * scaleY / m_contentScaleFactor;

    // Portrait: the view moves up by the distance.
    Rect frame = m_originalRect;
    // Measured from the original rectangle, so repeated calls do not add up: moving by 225 twice
    // still leaves the view 225 above its start.
    frame.origin.y -= distance;
    setFrame(frame);
}

void GXEAGLView::doAnimationWhenAnotherEditBeClicked()
{
    // Nothing happens until a first will-show notice has been stored. The replay takes the same
    // WillShow path, so the keyboard listeners are told again and the notice stays stored.
    if (m_keyboardShowNotification && m_observingKeyboard)
        onUIKeyboardNotification(*m_keyboardShowNotification);
}

// ---- Properties

void GXEAGLView::setFrame(const Rect& frame)
{
    if (!isUsableFrame(frame)) {
        gx::log("GXEAGLView::setFrame: refused a negative or non-finite frame");
        return;
    }
    // A pure move, such as the shift for the keyboard, leaves the surface's pixel size alone and
    // needs no layout pass.
    const bool resized = !frame.size.equals(m_frame.size);
    m_frame = frame;
    if (resized)
        setNeedsLayout();
}

void GXEAGLView::setContentScaleFactor(float scale)
{
    if (!isPositiveFinite(scale)) {
        gx::log("GXEAGLView::setContentScaleFactor: refused scale %g", scale);
        return;
    }
    // Compared before the new value is stored. The factor enters the pixel size, so a change makes
    // the layout stale; the resize itself waits for layoutIfNeeded().
    if (scale != m_contentScaleFactor)
        setNeedsLayout();
    m_contentScaleFactor = scale;
}

} // namespace gx
