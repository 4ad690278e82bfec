#include "gx/platform/gl_view.h"

#include "gx/base/turn.h"
#include "gx/events/event_dispatcher.h"
#include "gx/events/event_touch.h"
#include "gx/events/touch.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/viewport.h"
#include "gx/base/math/mat4.h"
#include "gx/director/director.h"
#include "gx/scene/camera.h"
#include "gx/scene/scene.h"
#include "gx/base/math/saturating_cast.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <optional>

namespace gx {

namespace {

// Touch table, shared by every view; main thread only. Slot i holds one reference to its touch while bit i of
// the mask is set; the id map and the slots always change together.
Touch* s_touches[GLView::kMaxTouches] = {};
unsigned int s_touchesMask = 0;
std::map<intptr_t, int> s_touchIdToSlot;

static_assert(GLView::kMaxTouches == EventTouch::kMaxTouches, "one event must carry the whole table");

// Float to int by truncation toward zero, like a C cast, but NaN gives 0 and out-of-range values saturate
// (a plain cast of those is undefined).
int truncateToInt(float value)
{
    return saturatingCast<int>(value);
}

bool isPositiveFinite(float value)
{
    return std::isfinite(value) && value > 0.0f;
}

// Raw frame pixels to design units, origin still at the top left.
Vec2 toViewPoint(const GLView& view, float x, float y)
{
    const Rect& viewPort = view.getViewPortRect();
    return Vec2((x - viewPort.origin.x) / view.getScaleX(), (y - viewPort.origin.y) / view.getScaleY());
}

EventDispatcher* touchDispatcher()
{
    return Director::getInstance()->getEventDispatcher();
}

void releaseTouches(const std::vector<Touch*>& touches, int referencesEach)
{
    for (Touch* touch : touches) {
        for (int i = 0; i < referencesEach; ++i)
            touch->release();
    }
}

// Delivers the batch (nothing when empty), then gives back the references taken for it.
void deliverTouches(EventTouch& event, EventTouch::EventCode code, int referencesEach)
{
    if (event.getTouches().empty())
        return;
    event.setEventCode(code);
    if (EventDispatcher* dispatcher = touchDispatcher())
        dispatcher->dispatchEvent(&event);
    releaseTouches(event.getTouches(), referencesEach);
}

bool batchHolds(const EventTouch& event, const Touch* touch)
{
    const std::vector<Touch*>& touches = event.getTouches();
    return std::find(touches.begin(), touches.end(), touch) != touches.end();
}

// Empties a full table. Listeners may still list the forgotten touches as claimed, and those touches will never
// see an end, so they are cancelled through the dispatcher while the table's references keep them alive.
void resetTouchTable()
{
    std::vector<Touch*> forgotten;
    forgotten.reserve(GLView::kMaxTouches);
    for (Touch*& slot : s_touches) {
        if (slot) {
            forgotten.push_back(slot);
            slot = nullptr;
        }
    }
    s_touchesMask = 0;
    s_touchIdToSlot.clear();

    if (!forgotten.empty()) {
        if (EventDispatcher* dispatcher = touchDispatcher())
            dispatcher->cancelForgottenTouches(forgotten);
    }
    releaseTouches(forgotten, 1);
}

// The lowest free slot, its bit set; -1 when all are taken.
int takeFreeSlot()
{
    for (int i = 0; i < GLView::kMaxTouches; ++i) {
        const unsigned int bit = 1u << i;
        if (!(s_touchesMask & bit)) {
            s_touchesMask |= bit;
            return i;
        }
    }
    return -1;
}

// The end and cancel handlers: the touches leave the table as they join the batch.
void finishTouches(const GLView& view, EventTouch::EventCode code, int num, const intptr_t ids[], const float xs[],
                   const float ys[])
{
    if (num <= 0 || !ids || !xs || !ys)
        return;

    EventTouch event;
    for (int i = 0; i < num; ++i) {
        const auto found = s_touchIdToSlot.find(ids[i]);
        if (found == s_touchIdToSlot.end())
            continue;
        const int slot = found->second;
        Touch* touch = s_touches[slot];
        if (!touch) {
            // The map and the table change together, so this cannot happen; give back what was taken and stop.
            GX_ASSERT(false, "GLView: touch id maps to an empty slot");
            releaseTouches(event.getTouches(), 2);
            return;
        }
        const Vec2 point = toViewPoint(view, xs[i], ys[i]);
        touch->setTouchInfo(slot, point.x, point.y);
        // The event's reference; the table's passes to the batch and both go after delivery.
        touch->retain();
        event.addTouch(touch);

        s_touches[slot] = nullptr;
        s_touchesMask &= ~(1u << slot);
        s_touchIdToSlot.erase(found);
    }
    deliverTouches(event, code, 2);
}

} // namespace

GLContextAttrs GLView::s_glContextAttrs;

GLView::GLView() = default;

GLView::~GLView() = default;

bool GLView::windowShouldClose()
{
    return false;
}

void GLView::pollInputEvents()
{
    pollEvents();
}

void GLView::pollEvents() {}

const Size& GLView::getFrameSize() const
{
    return m_frameSize;
}

void GLView::setFrameSize(float width, float height)
{
    // A negative, NaN or infinite frame would poison the design size it seeds and every scale derived from it.
    if (!std::isfinite(width) || !std::isfinite(height) || width < 0.0f || height < 0.0f)
        return;
    m_frameSize = Size(width, height);
    if (m_designResolutionSize.equals(Size::ZERO))
        m_designResolutionSize = m_frameSize;
}

void GLView::setFrameZoomFactor(float) {}

float GLView::getFrameZoomFactor() const
{
    return 1.0f;
}

void GLView::setCursor(const std::string&, Vec2) {}

void GLView::setDefaultCursor() {}

void GLView::setCursorVisible(bool) {}

int GLView::getRetinaFactor() const
{
    return 1;
}

bool GLView::setContentScaleFactor(float)
{
    return false;
}

float GLView::getContentScaleFactor() const
{
    return 1.0f;
}

bool GLView::isRetinaDisplay() const
{
    return false;
}

void* GLView::getEAGLView() const
{
    return nullptr;
}

Size GLView::getVisibleSize() const
{
    if (m_resolutionPolicy == ResolutionPolicy::NO_BORDER)
        return Size(m_frameSize.width / m_scaleX, m_frameSize.height / m_scaleY);
    return m_designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const
{
    if (m_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        return Vec2((m_designResolutionSize.width - m_frameSize.width / m_scaleX) * 0.5f,
                    (m_designResolutionSize.height - m_frameSize.height / m_scaleY) * 0.5f);
    }
    return Vec2::ZERO;
}

Rect GLView::getVisibleRect() const
{
    const Size size = getVisibleSize();
    const Vec2 origin = getVisibleOrigin();
    return Rect(origin, size);
}

Rect GLView::getSafeAreaRect() const
{
    return getVisibleRect();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy)
{
    // Zero is ignored as before; negative and non-finite sizes are refused too, since they would be stored
    // (and read by the director) without ever producing scales.
    if (!isPositiveFinite(width) || !isPositiveFinite(height))
        return;
    m_designResolutionSize = Size(width, height);
    m_resolutionPolicy = resolutionPolicy;
    updateDesignResolutionSize();
}

const Size& GLView::getDesignResolutionSize() const
{
    return m_designResolutionSize;
}

void GLView::updateDesignResolutionSize()
{
    if (!(m_frameSize.width > 0.0f && m_frameSize.height > 0.0f && m_designResolutionSize.width > 0.0f &&
          m_designResolutionSize.height > 0.0f))
        return;

    m_scaleX = m_frameSize.width / m_designResolutionSize.width;
    m_scaleY = m_frameSize.height / m_designResolutionSize.height;

    switch (m_resolutionPolicy) {
    case ResolutionPolicy::NO_BORDER:
        m_scaleX = m_scaleY = std::max(m_scaleX, m_scaleY);
        break;
    case ResolutionPolicy::SHOW_ALL:
        m_scaleX = m_scaleY = std::min(m_scaleX, m_scaleY);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        m_scaleX = m_scaleY;
        m_designResolutionSize.width = std::ceil(m_frameSize.width / m_scaleX);
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        m_scaleY = m_scaleX;
        m_designResolutionSize.height = std::ceil(m_frameSize.height / m_scaleY);
        break;
    default:
        break;
    }

    const float viewPortW = m_designResolutionSize.width * m_scaleX;
    const float viewPortH = m_designResolutionSize.height * m_scaleY;
    m_viewPortRect.setRect((m_frameSize.width - viewPortW) / 2.0f, (m_frameSize.height - viewPortH) / 2.0f,
                           viewPortW, viewPortH);

    Director::getInstance()->onDesignResolutionChanged();

    glViewport(0, 0, static_cast<GLsizei>(truncateToInt(m_frameSize.width)),
               static_cast<GLsizei>(truncateToInt(m_frameSize.height)));
}

void GLView::setViewPortInPoints(float x, float y, float w, float h)
{
    const experimental::Viewport viewport(x * m_scaleX + m_viewPortRect.origin.x,
                                          y * m_scaleY + m_viewPortRect.origin.y, w * m_scaleX, h * m_scaleY);
    Camera::setDefaultViewport(viewport);
}

void GLView::setScissorInPoints(float x, float y, float w, float h)
{
    glScissor(truncateToInt(x * m_scaleX + m_viewPortRect.origin.x),
              truncateToInt(y * m_scaleY + m_viewPortRect.origin.y), truncateToInt(w * m_scaleX),
              truncateToInt(h * m_scaleY));
}

bool GLView::isScissorEnabled()
{
    return glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
}

Rect GLView::getScissorRect() const
{
    GLfloat box[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_SCISSOR_BOX, box);
    return Rect((box[0] - m_viewPortRect.origin.x) / m_scaleX, (box[1] - m_viewPortRect.origin.y) / m_scaleY,
                box[2] / m_scaleX, box[3] / m_scaleY);
}

void GLView::setViewName(const std::string& viewName)
{
    m_viewName = viewName;
}

void GLView::handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[])
{
    const Turn turn;
    if (num <= 0 || !ids || !xs || !ys)
        return;

    // Optional so that a batch flushed before a table reset can be followed by a fresh event.
    std::optional<EventTouch> event;
    event.emplace();
    for (int i = 0; i < num; ++i) {
        if (s_touchIdToSlot.count(ids[i]))
            continue;

        int slot = takeFreeSlot();
        if (slot < 0) {
            // Touches of this call that the reset is about to forget must be seen as began before they are
            // cancelled; otherwise a listener could claim them after the cancel and keep them forever.
            deliverTouches(*event, EventTouch::EventCode::BEGAN, 1);
            event.emplace();
            resetTouchTable();
            slot = takeFreeSlot();
        }

        Touch* touch = new Touch();
        s_touches[slot] = touch;
        const Vec2 point = toViewPoint(*this, xs[i], ys[i]);
        touch->setTouchInfo(slot, point.x, point.y);
        s_touchIdToSlot[ids[i]] = slot;
        touch->retain();
        event->addTouch(touch);
    }
    deliverTouches(*event, EventTouch::EventCode::BEGAN, 1);
}

void GLView::handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[])
{
    handleTouchesMove(num, ids, xs, ys, nullptr, nullptr);
}

void GLView::handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[],
                               const float forces[], const float maxForces[])
{
    const Turn turn;
    if (num <= 0 || !ids || !xs || !ys)
        return;

    EventTouch event;
    for (int i = 0; i < num; ++i) {
        const auto found = s_touchIdToSlot.find(ids[i]);
        if (found == s_touchIdToSlot.end())
            continue;
        Touch* touch = s_touches[found->second];
        if (!touch) {
            GX_ASSERT(false, "GLView: touch id maps to an empty slot");
            releaseTouches(event.getTouches(), 1);
            return;
        }
        const Vec2 point = toViewPoint(*this, xs[i], ys[i]);
        touch->setTouchInfo(found->second, point.x, point.y, forces ? forces[i] : 0.0f,
                            maxForces ? maxForces[i] : 0.0f);
        // An id repeated in one call moves the touch again but is listed once.
        if (batchHolds(event, touch))
            continue;
        touch->retain();
        event.addTouch(touch);
    }
    deliverTouches(event, EventTouch::EventCode::MOVED, 1);
}

void GLView::handleTouchesEnd(int num, const intptr_t ids[], const float xs[], const float ys[])
{
    const Turn turn;
    finishTouches(*this, EventTouch::EventCode::ENDED, num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, const intptr_t ids[], const float xs[], const float ys[])
{
    const Turn turn;
    finishTouches(*this, EventTouch::EventCode::CANCELLED, num, ids, xs, ys);
}

void GLView::setIcon(const std::string&) {}

void GLView::setIcon(const std::vector<std::string>&) {}

void GLView::setDefaultIcon() {}

void GLView::closeVSync() {}

std::vector<Touch*> GLView::getAllTouches() const
{
    std::vector<Touch*> touches;
    for (int i = 0; i < kMaxTouches; ++i) {
        if ((s_touchesMask & (1u << i)) && s_touches[i])
            touches.push_back(s_touches[i]);
    }
    return touches;
}

void GLView::renderScene(Scene* scene, Renderer* renderer)
{
    if (!scene || !renderer)
        return;
    scene->render(renderer, Mat4::IDENTITY, nullptr);
}

void GLView::setGLContextAttrs(const GLContextAttrs& glContextAttrs)
{
    s_glContextAttrs = glContextAttrs;
}

GLContextAttrs GLView::getGLContextAttrs()
{
    return s_glContextAttrs;
}

} // namespace gx
