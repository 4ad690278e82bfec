#include "gx/scene/node.h"

#include "gx/actions/action_manager.h"
#include "gx/events/event_dispatcher.h"
#include "gx/runtime/base/create_ref.h"
#include "gx/runtime/base/log.h"
#include "gx/runtime/base/math/math_util.h"
#include "gx/runtime/base/scheduler.h"
#include "gx/runtime/base/script_engine_manager.h"
#include "gx/runtime/base/script_engine_protocol.h"
#include "gx/runtime/base/script_event.h"
#include "gx/runtime/director.h"
#include "gx/runtime/internal/release_and_clear.h"
#include "gx/scene/camera.h"
#include "gx/scene/scene.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

namespace gx {

uint32_t Node::s_globalOrderOfArrival = 0;

namespace {
// Atomic only because nodes may be built off the main thread before they join a scene.
std::atomic<uint64_t> s_sceneOrderGeneration{0};
} // namespace

uint64_t detail::sceneOrderGeneration()
{
    return s_sceneOrderGeneration.load(std::memory_order_relaxed);
}

void detail::advanceSceneOrderGeneration()
{
    s_sceneOrderGeneration.fetch_add(1, std::memory_order_relaxed);
}
int Node::s_attachedNodeCount = 0;
int Node::s_scriptType = 1;

namespace {

bool nearlyEqual(const Vec2& a, const Vec2& b)
{
    return std::fabs(a.x - b.x) < FLT_EPSILON && std::fabs(a.y - b.y) < FLT_EPSILON;
}

// Local z-order in the high half, order of arrival in the low half, compared as one signed value.
int64_t sortKey(const Node* node, uint32_t orderOfArrival)
{
    const uint64_t high = static_cast<uint64_t>(static_cast<uint32_t>(node->getLocalZOrder())) << 32;
    return static_cast<int64_t>(high | orderOfArrival);
}

ScriptEngineProtocol* scriptEngine()
{
    return ScriptEngineManager::getInstance()->getScriptEngine();
}

} // namespace

Node* Node::create()
{
    return detail::finishCreate(new (std::nothrow) Node(), &Node::init);
}

int Node::getAttachedNodeCount()
{
    return s_attachedNodeCount;
}

Node::Node()
{
    m_director = Director::getInstance();
    m_scheduler = m_director->getScheduler();
    if (m_scheduler)
        m_scheduler->retain();
    m_actionManager = m_director->getActionManager();
    if (m_actionManager)
        m_actionManager->retain();
    m_eventDispatcher = m_director->getEventDispatcher();
    if (m_eventDispatcher)
        m_eventDispatcher->retain();
    ScriptEngineProtocol* engine = scriptEngine();
    s_scriptType = engine ? engine->getScriptType() : 0;
}

Node::~Node()
{
    if (m_updateScriptHandler != 0) {
        if (ScriptEngineProtocol* engine = scriptEngine())
            engine->removeScriptHandler(m_updateScriptHandler);
    }
    for (Node* child : m_children)
        child->m_parent = nullptr;
    if (!m_children.empty())
        detail::advanceSceneOrderGeneration();

    if (m_actionManager) {
        m_actionManager->removeAllActionsFromTarget(this);
        m_actionManager->release();
    }
    if (m_scheduler) {
        m_scheduler->unscheduleAllForTarget(this);
        m_scheduler->release();
    }
    // Before the memory goes, so the dispatcher never holds a dead node.
    if (m_eventDispatcher) {
        m_eventDispatcher->removeEventListenersForTarget(this, false);
        m_eventDispatcher->release();
    }
}

bool Node::init()
{
    return true;
}

std::string Node::getDescription() const
{
    char text[64];
    std::snprintf(text, sizeof text, "<Node | Tag = %d", m_tag);
    return text;
}

// ---- Order

void Node::setLocalZOrder(int localZOrder)
{
    if (getLocalZOrder() == localZOrder)
        return;
    _setLocalZOrder(localZOrder);
    if (m_parent)
        m_parent->reorderChild(this, localZOrder);
    if (m_eventDispatcher)
        m_eventDispatcher->setDirtyForNode(this);
}

void Node::setGlobalZOrder(float globalZOrder)
{
    if (m_globalZOrder == globalZOrder)
        return;
    m_globalZOrder = globalZOrder;
    detail::advanceSceneOrderGeneration();
    if (m_eventDispatcher)
        m_eventDispatcher->setDirtyForNode(this);
}

void Node::updateOrderOfArrival()
{
    m_orderOfArrival = ++s_globalOrderOfArrival;
    detail::advanceSceneOrderGeneration();
}

// ---- Placement

void Node::setTransformChanged()
{
    m_transformUpdated = true;
    m_transformDirty = true;
}

void Node::setScaleX(float scaleX)
{
    if (m_scaleX == scaleX)
        return;
    m_scaleX = scaleX;
    setTransformChanged();
}

void Node::setScaleY(float scaleY)
{
    if (m_scaleY == scaleY)
        return;
    m_scaleY = scaleY;
    setTransformChanged();
}

void Node::setScale(float scale)
{
    if (m_scaleX == scale && m_scaleY == scale)
        return;
    m_scaleX = m_scaleY = scale;
    setTransformChanged();
}

void Node::setScale(float scaleX, float scaleY)
{
    if (m_scaleX == scaleX && m_scaleY == scaleY)
        return;
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    setTransformChanged();
}

void Node::setPosition(const Vec2& position)
{
    setPosition(position.x, position.y);
}

void Node::setPosition(float x, float y)
{
    if (m_position.x == x && m_position.y == y)
        return;
    m_position.set(x, y);
    setTransformChanged();
}

void Node::setPositionZ(float positionZ)
{
    if (m_positionZ == positionZ)
        return;
    m_positionZ = positionZ;
    setTransformChanged();
}

void Node::setAnchorPoint(const Vec2& anchorPoint)
{
    if (nearlyEqual(anchorPoint, m_anchorPoint))
        return;
    m_anchorPoint = anchorPoint;
    m_anchorPointInPoints.set(m_contentSize.width * anchorPoint.x, m_contentSize.height * anchorPoint.y);
    setTransformChanged();
}

void Node::setContentSize(const Size& contentSize)
{
    if (contentSize.equals(m_contentSize))
        return;
    m_contentSize = contentSize;
    m_anchorPointInPoints.set(contentSize.width * m_anchorPoint.x, contentSize.height * m_anchorPoint.y);
    setTransformChanged();
    m_contentSizeDirty = true;
}

void Node::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    if (visible)
        setTransformChanged();
    markFrameDirty();
}

void Node::setRotation(float rotation)
{
    if (m_rotationZ_X == rotation)
        return;
    m_rotationZ_X = m_rotationZ_Y = rotation;
    setTransformChanged();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore)
{
    if (ignore == m_ignoreAnchorPointForPosition)
        return;
    m_ignoreAnchorPointForPosition = ignore;
    setTransformChanged();
}

void Node::setCameraMask(uint16_t mask, bool applyChildren)
{
    m_cameraMask = mask;
    if (applyChildren) {
        for (Node* child : m_children)
            child->setCameraMask(mask, applyChildren);
    }
}

// ---- Children

void Node::addChild(Node* child)
{
    addChild(child, child ? child->getLocalZOrder() : 0, child ? child->getName() : std::string());
}

void Node::addChild(Node* child, int localZOrder)
{
    addChild(child, localZOrder, child ? child->getName() : std::string());
}

void Node::addChild(Node* child, int localZOrder, int tag)
{
    addChildHelper(child, localZOrder, tag, std::string(), true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name)
{
    addChildHelper(child, localZOrder, INVALID_TAG, name, false);
}

void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag)
{
    GX_ASSERT(child != nullptr, "Node::addChild: child must not be null");
    GX_ASSERT(child == nullptr || child->m_parent == nullptr, "Node::addChild: child already has a parent");
    if (!child || child->m_parent)
        return;

    if (m_children.empty())
        m_children.reserve(4);
    m_transformUpdated = true;
    m_reorderChildDirty = true;
    m_children.pushBack(child);
    detail::advanceSceneOrderGeneration();
    child->_setLocalZOrder(localZOrder);
    if (setTag)
        child->setTag(tag);
    else
        child->setName(name);
    child->setParent(this);
    child->updateOrderOfArrival();

    if (m_running) {
        child->onEnter();
        // A child joining after the transition finished has nothing left to wait for.
        if (m_transitionFinished)
            child->onEnterTransitionDidFinish();
    }
}

Node* Node::getChildByTag(int tag) const
{
    for (Node* child : m_children) {
        if (child && child->m_tag == tag)
            return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const
{
    const size_t hash = std::hash<std::string>()(name);
    for (Node* child : m_children) {
        // The hash rules most children out before any text is compared.
        if (child && child->m_hashOfName == hash && child->m_name == name)
            return child;
    }
    return nullptr;
}

void Node::setName(const std::string& name)
{
    m_name = name;
    m_hashOfName = std::hash<std::string>()(name);
}

namespace {

// The one non-literal segment supported so far: what a trailing "/.." turns into.
constexpr const char* kAnyNameSegment = "[[:alnum:]]+";

bool segmentMatches(const std::string& segment, const std::string& name)
{
    if (segment == kAnyNameSegment) {
        return !name.empty() &&
               std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    }
    return segment == name;
}

} // namespace

void Node::enumerateChildren(const std::string& name, std::function<bool(Node* node)> callback) const
{
    std::string path = name;
    bool recursive = false;
    if (path.size() > 2 && path.compare(0, 2, "//") == 0) {
        recursive = true;
        path = path.substr(2);
    }
    if (path.size() > 3 && path.compare(path.size() - 3, 3, "/..") == 0)
        path = std::string(kAnyNameSegment) + "/" + path.substr(0, path.size() - 3);

    if (recursive)
        enumerateChildrenRecursively(path, callback);
    else
        enumerateChildrenMatching(path, callback);
}

bool Node::enumerateChildrenMatching(const std::string& path, const std::function<bool(Node*)>& callback) const
{
    const size_t slash = path.find('/');
    const std::string segment = path.substr(0, slash);
    const bool hasRest = slash != std::string::npos;
    const std::string rest = hasRest ? path.substr(slash + 1) : std::string();
    for (Node* child : m_children) {
        if (!segmentMatches(segment, child->getName()))
            continue;
        if (hasRest ? child->enumerateChildrenMatching(rest, callback) : callback(child))
            return true;
    }
    return false;
}

bool Node::enumerateChildrenRecursively(const std::string& path, const std::function<bool(Node*)>& callback) const
{
    if (enumerateChildrenMatching(path, callback))
        return true;
    for (Node* child : m_children) {
        if (child->enumerateChildrenRecursively(path, callback))
            return true;
    }
    return false;
}

void Node::setParent(Node* parent)
{
    m_parent = parent;
    detail::advanceSceneOrderGeneration();
    setTransformChanged();
}

Scene* Node::getScene() const
{
    if (!m_parent)
        return nullptr;
    const Node* root = m_parent;
    while (root->m_parent)
        root = root->m_parent;
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

void Node::removeFromParent()
{
    removeFromParentAndCleanup(true);
}

void Node::removeFromParentAndCleanup(bool cleanup)
{
    if (m_parent)
        m_parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup)
{
    if (m_children.empty() || !child)
        return;
    const std::ptrdiff_t index = m_children.getIndex(child);
    if (index < 0)
        return;
    detachChild(child, static_cast<size_t>(index), cleanup);
}

void Node::detachChild(Node* child, size_t index, bool doCleanup)
{
    if (m_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (doCleanup)
        child->cleanup();
    child->setParent(nullptr);
    m_children.erase(index);
    detail::advanceSceneOrderGeneration();
}

void Node::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanup)
{
    for (Node* child : m_children) {
        if (m_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup)
            child->cleanup();
        child->setParent(nullptr);
    }
    m_children.clear();
    detail::advanceSceneOrderGeneration();
}

void Node::reorderChild(Node* child, int localZOrder)
{
    if (!child)
        return;
    m_reorderChildDirty = true;
    detail::advanceSceneOrderGeneration();
    child->updateOrderOfArrival();
    child->_setLocalZOrder(localZOrder);
}

void Node::sortAllChildren()
{
    if (!m_reorderChildDirty)
        return;
    std::vector<Node*> order(m_children.begin(), m_children.end());
    // Keys are unique while the arrival counter has not wrapped, so the order is z-order, then arrival.
    std::sort(order.begin(), order.end(), [](const Node* a, const Node* b) {
        return sortKey(a, a->m_orderOfArrival) < sortKey(b, b->m_orderOfArrival);
    });
    Vector<Node*> sorted(order.size());
    for (Node* child : order)
        sorted.pushBack(child);
    // The sorted copy holds its own references before the old list lets go of its.
    m_children = std::move(sorted);
    m_reorderChildDirty = false;
    detail::advanceSceneOrderGeneration();
    if (m_eventDispatcher)
        m_eventDispatcher->setDirtyForNode(this);
}

// ---- Life cycle

void Node::sendNodeEvent(int action)
{
    if (s_scriptType == 1)
        ScriptEngineManager::sendNodeEvent(this, action);
}

bool Node::sendNodeEventFirst(int action)
{
    return s_scriptType == 2 && ScriptEngineManager::sendNodeEventUnlessFromScript(this, action);
}

void Node::onEnter()
{
    if (!m_running)
        ++s_attachedNodeCount;
    if (sendNodeEventFirst(kNodeOnEnter))
        return;
    m_transitionFinished = false;
    for (Node* child : m_children)
        child->onEnter();
    resume();
    m_running = true;
    sendNodeEvent(kNodeOnEnter);
    markFrameDirty();
}

void Node::onEnterTransitionDidFinish()
{
    if (sendNodeEventFirst(kNodeOnEnterTransitionDidFinish))
        return;
    m_transitionFinished = true;
    for (Node* child : m_children)
        child->onEnterTransitionDidFinish();
    sendNodeEvent(kNodeOnEnterTransitionDidFinish);
}

void Node::onExitTransitionDidStart()
{
    if (sendNodeEventFirst(kNodeOnExitTransitionDidStart))
        return;
    for (Node* child : m_children)
        child->onExitTransitionDidStart();
    sendNodeEvent(kNodeOnExitTransitionDidStart);
}

void Node::onExit()
{
    if (m_running)
        --s_attachedNodeCount;
    if (sendNodeEventFirst(kNodeOnExit))
        return;
    pause();
    m_running = false;
    for (Node* child : m_children)
        child->onExit();
    sendNodeEvent(kNodeOnExit);
    markFrameDirty();
}

void Node::cleanup()
{
    if (s_scriptType == 1)
        ScriptEngineManager::sendNodeEvent(this, kNodeOnCleanup);
    else if (sendNodeEventFirst(kNodeOnCleanup))
        return;
    stopAllActions();
    unscheduleAllCallbacks();
    for (Node* child : m_children)
        child->cleanup();
}

// ---- Services

void Node::setEventDispatcher(EventDispatcher* dispatcher)
{
    if (dispatcher == m_eventDispatcher)
        return;
    if (m_eventDispatcher)
        m_eventDispatcher->removeEventListenersForTarget(this, false);
    detail::setRetained(m_eventDispatcher, dispatcher);
}

void Node::setActionManager(ActionManager* actionManager)
{
    if (actionManager == m_actionManager)
        return;
    if (m_actionManager)
        m_actionManager->removeAllActionsFromTarget(this);
    detail::setRetained(m_actionManager, actionManager);
}

void Node::setScheduler(Scheduler* scheduler)
{
    if (scheduler == m_scheduler)
        return;
    if (m_scheduler)
        m_scheduler->unscheduleAllForTarget(this);
    detail::setRetained(m_scheduler, scheduler);
}

void Node::resume()
{
    if (m_scheduler)
        m_scheduler->resumeTarget(this);
    if (m_actionManager)
        m_actionManager->resumeTarget(this);
    if (m_eventDispatcher)
        m_eventDispatcher->resumeEventListenersForTarget(this, false);
}

void Node::pause()
{
    if (m_scheduler)
        m_scheduler->pauseTarget(this);
    if (m_actionManager)
        m_actionManager->pauseTarget(this);
    if (m_eventDispatcher)
        m_eventDispatcher->pauseEventListenersForTarget(this, false);
}

void Node::update(float delta)
{
    if (m_updateScriptHandler == 0)
        return;
    if (ScriptEngineProtocol* engine = scriptEngine()) {
        ScheduleEventData data{m_updateScriptHandler, delta, nullptr};
        ScriptEvent event{kScheduleEvent, &data};
        engine->sendEvent(&event);
    }
}

void Node::scheduleUpdate()
{
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority)
{
    if (m_scheduler)
        m_scheduler->scheduleUpdate(this, priority, !m_running);
}

void Node::scheduleUpdateWithPriorityLua(int handler, int priority)
{
    unscheduleUpdate();
    m_updateScriptHandler = handler;
    scheduleUpdateWithPriority(priority);
}

void Node::unscheduleUpdate()
{
    if (m_scheduler)
        m_scheduler->unscheduleUpdate(this);
    if (m_updateScriptHandler != 0) {
        if (ScriptEngineProtocol* engine = scriptEngine())
            engine->removeScriptHandler(m_updateScriptHandler);
        m_updateScriptHandler = 0;
    }
}

void Node::unscheduleAllCallbacks()
{
    if (m_scheduler)
        m_scheduler->unscheduleAllForTarget(this);
}

void Node::stopAllActions()
{
    if (m_actionManager)
        m_actionManager->removeAllActionsFromTarget(this);
}

void Node::markFrameDirty()
{
    if (m_director)
        m_director->setDirtyDraw();
}

// ---- Transforms

const Mat4& Node::getNodeToParentTransform() const
{
    if (!m_transformDirty)
        return m_transform;

    float x = m_position.x;
    float y = m_position.y;
    if (m_ignoreAnchorPointForPosition) {
        x += m_anchorPointInPoints.x;
        y += m_anchorPointInPoints.y;
    }

    // Rotation about Z, written with the skew-rotation mix; equal parts give the plain rotation.
    const float rx = -m_rotationZ_X * kDegreesToRadians;
    const float ry = -m_rotationZ_Y * kDegreesToRadians;
    Mat4 transform;
    float* m = transform.m;
    m[0] = std::cos(ry);
    m[1] = std::sin(ry);
    m[4] = -std::sin(rx);
    m[5] = std::cos(rx);
    m[12] = x;
    m[13] = y;
    m[14] = m_positionZ;

    if (m_scaleX != 1.0f) {
        m[0] *= m_scaleX;
        m[1] *= m_scaleX;
        m[2] *= m_scaleX;
    }
    if (m_scaleY != 1.0f) {
        m[4] *= m_scaleY;
        m[5] *= m_scaleY;
        m[6] *= m_scaleY;
    }

    if (m_anchorPointInPoints != Vec2::ZERO) {
        const float ax = -m_anchorPointInPoints.x;
        const float ay = -m_anchorPointInPoints.y;
        m[12] += m[0] * ax + m[4] * ay;
        m[13] += m[1] * ax + m[5] * ay;
        m[14] += m[2] * ax + m[6] * ay;
    }

    m_transform = transform;
    m_transformDirty = false;
    if (m_director)
        m_director->setDirtyDraw();
    return m_transform;
}

AffineTransform Node::getNodeToParentAffineTransform() const
{
    AffineTransform result;
    GLToCGAffine(getNodeToParentTransform().m, &result);
    return result;
}

Mat4 Node::getNodeToWorldTransform() const
{
    Mat4 result = getNodeToParentTransform();
    for (const Node* p = m_parent; p; p = p->m_parent)
        result = p->getNodeToParentTransform() * result;
    return result;
}

AffineTransform Node::getNodeToWorldAffineTransform() const
{
    AffineTransform result = getNodeToParentAffineTransform();
    for (const Node* p = m_parent; p; p = p->m_parent)
        result = AffineTransformConcat(result, p->getNodeToParentAffineTransform());
    return result;
}

bool Node::isVisitableByVisitingCamera() const
{
    const Camera* camera = Camera::getVisitingCamera();
    return !camera || (camera->getCameraFlag() & m_cameraMask) != 0;
}

// ---- Visiting

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags)
{
    uint32_t flags = parentFlags;
    flags |= m_transformUpdated ? kFlagsTransformDirty : 0;
    flags |= m_contentSizeDirty ? kFlagsContentSizeDirty : 0;
    if (flags & kFlagsDirtyMask)
        m_modelViewTransform = parentTransform * getNodeToParentTransform();
    if (m_transformUpdated || m_contentSizeDirty)
        markFrameDirty();
    m_transformUpdated = false;
    m_contentSizeDirty = false;
    return flags;
}

void Node::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/) {}

void Node::draw()
{
    draw(m_director->getRenderer(), m_modelViewTransform, kFlagsTransformDirty);
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!m_visible)
        return;

    const bool visibleByCamera = isVisitableByVisitingCamera();
    // A node the camera does not see keeps its transform state for the camera that does.
    const uint32_t flags = visibleByCamera ? processParentFlags(parentTransform, parentFlags) : parentFlags;
    m_director->pushMatrix(Director::MATRIX_STACK_TYPE::kModelView, m_modelViewTransform);

    if (!m_children.empty()) {
        sortAllChildren();
        size_t i = 0;
        for (; i < m_children.size(); ++i) {
            Node* child = m_children.at(i);
            if (!child || child->m_localZOrder >= 0)
                break;
            child->visit(renderer, m_modelViewTransform, flags);
        }
        if (visibleByCamera)
            draw(renderer, m_modelViewTransform, flags);
        for (; i < m_children.size(); ++i)
            m_children.at(i)->visit(renderer, m_modelViewTransform, flags);
    } else if (visibleByCamera) {
        draw(renderer, m_modelViewTransform, flags);
    }

    m_director->popMatrix(Director::MATRIX_STACK_TYPE::kModelView);
}

void Node::visit()
{
    // A copy: the visit pushes on the very stack this matrix lives in.
    const Mat4 parentTransform = m_director->getMatrix(Director::MATRIX_STACK_TYPE::kModelView);
    visit(m_director->getRenderer(), parentTransform, kFlagsTransformDirty);
}

} // namespace gx
