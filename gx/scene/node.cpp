#include "gx/scene/node.h"

#include "gx/actions/action.h"
#include "gx/actions/action_manager.h"
#include "gx/events/event_dispatcher.h"
#include "gx/events/touch.h"
#include "gx/scene/draw_order_merger.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/renderer.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/base/math/math_util.h"
#include "gx/base/math/vec4.h"
#include "gx/base/scheduler.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/script_engine_protocol.h"
#include "gx/base/script_event.h"
#include "gx/director/director.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/camera.h"
#include "gx/scene/component_container.h"
#include "gx/scene/node_reach.h"
#include "gx/scene/scene.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <regex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// ---- Section index: statics and helpers · construction · order · placement · children · enumerateChildren ·
//      life cycle · services and scheduling · components · GL program · transforms · conversions · visiting · colour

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
bool Node::s_childIndexHintMode = false;

namespace {

constexpr float kRadiansToDegrees = 57.29578f;

bool nearlyEqual(const Vec2& a, const Vec2& b)
{
    return std::fabs(a.x - b.x) < FLT_EPSILON && std::fabs(a.y - b.y) < FLT_EPSILON;
}

bool nearlyEqual(const Size& a, const Size& b)
{
    return std::fabs(a.width - b.width) < FLT_EPSILON && std::fabs(a.height - b.height) < FLT_EPSILON;
}

// Local z-order in the high half, order of arrival in the low half, compared as one signed value.
int64_t sortKey(int localZOrder, uint32_t orderOfArrival)
{
    const uint64_t high = static_cast<uint64_t>(static_cast<uint32_t>(localZOrder)) << 32;
    return static_cast<int64_t>(high | orderOfArrival);
}

ScriptEngineProtocol* scriptEngine()
{
    return ScriptEngineManager::getInstance()->getScriptEngine();
}

uint8_t scaledChannel(uint8_t real, uint8_t parent)
{
    return static_cast<uint8_t>(static_cast<int>(real * parent / 255.0));
}

constexpr uint8_t kPendingColor = 1;
constexpr uint8_t kPendingOpacity = 2;

// Nodes with a re-cascade put off, in the order they were put off; a node that goes leaves a null behind.
std::vector<Node*> s_pendingCascades;
size_t s_pendingCascadesLive = 0;
// On while the list is being run: it may grow then, but its slots must stay where they are.
bool s_runningPendingCascades = false;

} // namespace

// ---- Construction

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
        // Removing the components unschedules the update again; the handler must not be released twice.
        m_updateScriptHandler = 0;
    }
    dropPendingCascade(kPendingColor | kPendingOpacity);
    // Program states bound to this node (shared ones outlive it) must not keep pointing at it.
    GLProgramState::nodeDestroyed(this);
    // Actions a script keeps (or started by hand) must not keep naming it either.
    Action::nodeDestroyed(this);
    // While the services are still held: a user object or program state may reach them as it goes.
    detail::releaseAndClear(m_userObject);
    detail::releaseAndClear(m_glProgramState);
    for (Node* child : m_children) {
        child->runPendingCascade();
        child->m_parent = nullptr;
    }
    if (!m_children.empty())
        detail::advanceSceneOrderGeneration();
    if (m_componentContainer) {
        removeAllComponents();
        delete m_componentContainer;
        m_componentContainer = nullptr;
    }

    if (m_actionManager)
        m_actionManager->removeAllActionsFromTarget(this);
    if (m_scheduler)
        m_scheduler->unscheduleAllForTarget(this);
    detail::releaseAndClear(m_actionManager);
    detail::releaseAndClear(m_scheduler);
    // Before the memory goes, so the dispatcher never holds a dead node.
    if (m_eventDispatcher) {
        m_eventDispatcher->removeEventListenersForTarget(this, false);
        detail::releaseAndClear(m_eventDispatcher);
    }
    delete[] m_additionalTransform;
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
    m_inverseDirty = true;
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

void Node::setScaleZ(float scaleZ)
{
    if (m_scaleZ == scaleZ)
        return;
    m_scaleZ = scaleZ;
    setTransformChanged();
}

void Node::setScale(float scale)
{
    if (m_scaleX == scale && m_scaleY == scale && m_scaleZ == scale)
        return;
    m_scaleX = m_scaleY = m_scaleZ = scale;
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
    m_usingNormalizedPosition = false;
}

void Node::getPosition(float* x, float* y) const
{
    if (x)
        *x = m_position.x;
    if (y)
        *y = m_position.y;
}

void Node::setPositionX(float x)
{
    setPosition(x, m_position.y);
}

void Node::setPositionY(float y)
{
    setPosition(m_position.x, y);
}

void Node::setPositionNormalized(const Vec2& position)
{
    if (nearlyEqual(position, m_normalizedPosition))
        return;
    m_normalizedPosition = position;
    m_usingNormalizedPosition = true;
    m_normalizedPositionDirty = true;
    setTransformChanged();
}

void Node::setPosition3D(const Vec3& position)
{
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

Vec3 Node::getPosition3D() const
{
    return Vec3(m_position.x, m_position.y, m_positionZ);
}

void Node::setPositionZ(float positionZ)
{
    if (m_positionZ == positionZ)
        return;
    setTransformChanged();
    m_positionZ = positionZ;
}

void Node::setSkewX(float skewX)
{
    if (m_skewX == skewX)
        return;
    m_skewX = skewX;
    setTransformChanged();
}

void Node::setSkewY(float skewY)
{
    if (m_skewY == skewY)
        return;
    m_skewY = skewY;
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
    if (nearlyEqual(contentSize, m_contentSize))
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

bool Node::isVisibleInGlobal() const
{
    for (const Node* node = this; node; node = node->m_parent) {
        if (!node->m_visible)
            return false;
    }
    return true;
}

void Node::setRotation(float rotation)
{
    if (m_rotationZ_X == rotation)
        return;
    m_rotationZ_X = m_rotationZ_Y = rotation;
    setTransformChanged();
    updateRotationQuat();
}

void Node::setRotation3D(const Vec3& rotation)
{
    if (m_rotationX == rotation.x && m_rotationY == rotation.y && m_rotationZ_X == rotation.z)
        return;
    setTransformChanged();
    m_rotationX = rotation.x;
    m_rotationY = rotation.y;
    m_rotationZ_X = m_rotationZ_Y = rotation.z;
    updateRotationQuat();
}

Vec3 Node::getRotation3D() const
{
    return Vec3(m_rotationX, m_rotationY, m_rotationZ_X);
}

void Node::setRotationQuat(const Quaternion& quat)
{
    m_rotationQuat = quat;
    updateRotation3D();
    setTransformChanged();
}

void Node::setRotationSkewX(float rotationX)
{
    if (m_rotationZ_X == rotationX)
        return;
    m_rotationZ_X = rotationX;
    setTransformChanged();
    updateRotationQuat();
}

void Node::setRotationSkewY(float rotationY)
{
    if (m_rotationZ_Y == rotationY)
        return;
    m_rotationZ_Y = rotationY;
    setTransformChanged();
    updateRotationQuat();
}

void Node::updateRotationQuat()
{
    // Unequal Z parts are a skew-rotation: the matrix mixes them in, so the quaternion carries no Z turn.
    const float halfRadX = m_rotationX * kDegreesToRadians / 2.0f;
    const float halfRadY = m_rotationY * kDegreesToRadians / 2.0f;
    const float halfRadZ = m_rotationZ_X == m_rotationZ_Y ? -m_rotationZ_X * kDegreesToRadians / 2.0f : 0.0f;
    const float cx = std::cos(halfRadX), sx = std::sin(halfRadX);
    const float cy = std::cos(halfRadY), sy = std::sin(halfRadY);
    const float cz = std::cos(halfRadZ), sz = std::sin(halfRadZ);
    m_rotationQuat.x = sx * cy * cz - cx * sy * sz;
    m_rotationQuat.y = cx * sy * cz + sx * cy * sz;
    m_rotationQuat.z = cx * cy * sz - sx * sy * cz;
    m_rotationQuat.w = cx * cy * cz + sx * sy * sz;
}

void Node::updateRotation3D()
{
    const float x = m_rotationQuat.x, y = m_rotationQuat.y, z = m_rotationQuat.z, w = m_rotationQuat.w;
    m_rotationX = std::atan2(2.0f * (w * x + y * z), 1.0f - 2.0f * (x * x + y * y)) * kRadiansToDegrees;
    const float sinY = std::clamp(2.0f * (w * y - z * x), -1.0f, 1.0f);
    m_rotationY = std::asin(sinY) * kRadiansToDegrees;
    m_rotationZ_X = -std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (y * y + z * z)) * kRadiansToDegrees;
    m_rotationZ_Y = m_rotationZ_X;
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

bool Node::isSelfOrAncestor(const Node* node) const
{
    for (const Node* p = this; p; p = p->m_parent) {
        if (p == node)
            return true;
    }
    return false;
}

bool reachesThrough(const Node* node, const Node* target,
                    const std::function<void(const Node*, std::vector<const Node*>&)>& more)
{
    std::vector<const Node*> pending{node};
    std::unordered_set<const Node*> seen;
    while (!pending.empty()) {
        const Node* next = pending.back();
        pending.pop_back();
        if (next == target)
            return true;
        if (!next || !seen.insert(next).second)
            continue;
        pending.insert(pending.end(), next->getChildren().begin(), next->getChildren().end());
        more(next, pending);
    }
    return false;
}

void Node::appendTreeChildren(std::vector<Node*>& out) const
{
    out.insert(out.end(), m_children.begin(), m_children.end());
}

void Node::noteChildJoined(const Node* child)
{
    // Stops where a node is tall enough already and knows of the links: a leaf joining a tree costs one step.
    const bool links = child->m_linksBeyondChildren;
    int levels = child->m_treeLevels + 1;
    for (Node* node = this; node; node = node->m_parent, ++levels) {
        const bool taller = node->m_treeLevels < levels;
        const bool linked = links && !node->m_linksBeyondChildren;
        if (!taller && !linked)
            return;
        if (taller)
            node->m_treeLevels = static_cast<uint16_t>(std::min(levels, 0xFFFF));
        node->m_linksBeyondChildren = node->m_linksBeyondChildren || links;
    }
}

int Node::levelsOfTree(const Node* child, int room, bool trustKept) const
{
    // Depth first, no further than one level past the room. A node holding no link of another kind below it counts
    // the levels kept for it when they may be trusted; a node reached again is walked again only when reached
    // deeper down, so nodes shared through links are not walked once for every way to them.
    struct Reached
    {
        const Node* node;
        int level;
    };
    std::vector<Reached> pending{{child, 1}};
    std::unordered_map<const Node*, int> deepestReached;
    std::vector<Node*> below;
    int levels = 0;
    while (!pending.empty()) {
        const Reached reached = pending.back();
        pending.pop_back();
        const Node* node = reached.node;
        if (trustKept && !node->m_linksBeyondChildren) {
            levels = std::max(levels, reached.level - 1 + node->m_treeLevels);
            continue;
        }
        levels = std::max(levels, reached.level);
        if (reached.level > room)
            continue;
        below.clear();
        node->appendTreeChildren(below);
        for (Node* next : below) {
            // A node this one is not the parent of may lead back here through its own tree: it does when it is
            // this node or above it. (Below a node that does not, children lead nowhere above this node.)
            if (next->m_parent != node && isSelfOrAncestor(next))
                return -1;
            int& deepest = deepestReached[next];
            if (deepest >= reached.level + 1)
                continue;
            deepest = reached.level + 1;
            pending.push_back({next, reached.level + 1});
        }
    }
    return levels;
}

size_t Node::countNodesBelow(size_t limit) const
{
    size_t count = 0;
    std::vector<Node*> pending;
    appendTreeChildren(pending);
    while (!pending.empty() && count < limit) {
        const Node* node = pending.back();
        pending.pop_back();
        ++count;
        node->appendTreeChildren(pending);
    }
    return count;
}

bool Node::hasRoomBelow(const Node* child, const char* function) const
{
    if (!child)
        return true;
    // Levels from the root down to this node; a child among them would lead its tree back here.
    int above = 0;
    bool leadsBack = false;
    for (const Node* node = this; node; node = node->m_parent) {
        ++above;
        leadsBack = leadsBack || node == child;
    }
    const int room = kMaxTreeDepth - above;
    // A tree of children alone is not walked: the levels kept for it are enough.
    int levels = child->m_treeLevels;
    if (leadsBack)
        levels = -1;
    else if (child->m_linksBeyondChildren)
        levels = levelsOfTree(child, room, true);
    // The levels kept may be more than the tree has now (children went): counted afresh before refusing.
    if (levels > room) {
        levels = levelsOfTree(child, room, false);
        if (levels >= 0 && levels <= room)
            child->m_treeLevels = static_cast<uint16_t>(levels);
    }
    if (levels < 0) {
        // A link that would make the walks endless is a failed check: a script sees it as a Lua error.
        const std::string message =
            std::string(function) + ": the child's tree leads back to this node; the child is not added";
        GX_ASSERT(false, message.c_str());
        return false;
    }
    if (levels <= room)
        return true;
    log("%s: the tree would be deeper than %d levels; the child is not added", function, kMaxTreeDepth);
    return false;
}

void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag)
{
    // A node in two lists, or in its own subtree, would be released twice or visited forever.
    GX_ASSERT(child != nullptr, "Node::addChild: child must not be null");
    if (!child)
        return;
    GX_ASSERT(child->m_parent == nullptr, "Node::addChild: child already has a parent");
    if (child->m_parent)
        return;
    GX_ASSERT(!isSelfOrAncestor(child), "Node::addChild: a node cannot be added to itself or its subtree");
    if (isSelfOrAncestor(child) || !hasRoomBelow(child, "Node::addChild"))
        return;

    if (m_children.empty())
        m_children.reserve(4);
    m_transformUpdated = true;
    m_reorderChildDirty = true;
    m_children.pushBack(child);
    child->m_slotInParent = m_children.slotCount() - 1;
    detail::advanceSceneOrderGeneration();
    child->_setLocalZOrder(localZOrder);
    if (setTag)
        child->setTag(tag);
    else
        child->setName(name);
    child->setParent(this);
    noteChildJoined(child);
    child->updateOrderOfArrival();

    if (m_running) {
        child->onEnter();
        // A child joining after the transition finished has nothing left to wait for.
        if (m_transitionFinished)
            child->onEnterTransitionDidFinish();
    }
    if (m_cascadeColorEnabled || m_cascadeOpacityEnabled)
        cascadeIntoAddedChild(child);
}

Node* Node::getChildByTag(int tag) const
{
    for (size_t i = 0; i < m_children.size(); ++i) {
        Node* child = m_children.at(i);
        if (child && child->m_tag == tag) {
            if (s_childIndexHintMode)
                child->setUserData(reinterpret_cast<void*>(static_cast<intptr_t>(i)));
            return child;
        }
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const
{
    const size_t hash = std::hash<std::string>()(name);
    for (size_t i = 0; i < m_children.size(); ++i) {
        Node* child = m_children.at(i);
        // The hash rules most children out before any text is compared.
        if (child && child->m_hashOfName == hash && child->m_name == name) {
            if (s_childIndexHintMode)
                child->setUserData(reinterpret_cast<void*>(static_cast<intptr_t>(i)));
            return child;
        }
    }
    return nullptr;
}

void Node::setName(const std::string& name)
{
    m_name = name;
    m_hashOfName = std::hash<std::string>()(name);
}

void Node::setUserObject(Ref* userObject)
{
    detail::setRetained(m_userObject, userObject);
}

void Node::setParent(Node* parent)
{
    // A parent chain through the node itself would make every walk to the root endless.
    GX_ASSERT(!parent || !parent->isSelfOrAncestor(this), "Node::setParent: a node cannot be its own ancestor");
    if (parent && parent->isSelfOrAncestor(this))
        return;
    // A put-off re-cascade reads the parent: it runs against the one the node had when it was put off.
    if (m_parent && parent != m_parent)
        runPendingCascade();
    m_parent = parent;
    detail::advanceSceneOrderGeneration();
    setTransformChanged();
}

bool Node::holdsChild(const Node* child) const
{
    return child && m_children.contains(child);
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
    std::ptrdiff_t slot = -1;
    if (s_childIndexHintMode) {
        // The finder's hint is only a guess: it is checked against the list before it is used.
        const auto hint = reinterpret_cast<intptr_t>(child->getUserData());
        child->setUserData(nullptr);
        if (hint >= 0 && m_children.slotAt(static_cast<size_t>(hint)) == child)
            slot = hint;
    }
    if (slot < 0)
        slot = findChildSlot(child);
    if (slot < 0)
        return;
    detachChild(child, static_cast<size_t>(slot), cleanup);
}

std::ptrdiff_t Node::findChildSlot(const Node* child)
{
    // Removals leave their slots until the list is next read, so the hints of a run of removals stay true; after
    // a read moved the slots, one renumbering serves the whole next run.
    if (m_children.slotAt(child->m_slotInParent) == child)
        return static_cast<std::ptrdiff_t>(child->m_slotInParent);
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children.at(i)->m_slotInParent = i;
    if (m_children.slotAt(child->m_slotInParent) == child)
        return static_cast<std::ptrdiff_t>(child->m_slotInParent);
    return -1;
}

void Node::removeChildByTag(int tag, bool cleanup)
{
    const bool outerMode = s_childIndexHintMode;
    s_childIndexHintMode = true;
    if (Node* child = getChildByTag(tag))
        removeChild(child, cleanup);
    s_childIndexHintMode = outerMode;
}

void Node::removeChildByName(const std::string& name, bool cleanup)
{
    const bool outerMode = s_childIndexHintMode;
    s_childIndexHintMode = true;
    if (Node* child = getChildByName(name))
        removeChild(child, cleanup);
    s_childIndexHintMode = outerMode;
}

void Node::detachChild(Node* child, size_t slot, bool doCleanup)
{
    // Exit calls reach scripts, which may change this list: find the child again before erasing it.
    child->retain();
    if (m_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (doCleanup)
        child->cleanup();
    child->setParent(nullptr);
    std::ptrdiff_t found = static_cast<std::ptrdiff_t>(slot);
    if (m_children.slotAt(slot) != child)
        found = findChildSlot(child);
    // Its slot goes at the next read of the list: removing children one by one costs no shift each.
    if (found >= 0)
        m_children.eraseLater(static_cast<size_t>(found));
    detail::advanceSceneOrderGeneration();
    child->release();
}

void Node::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanup)
{
    if (m_children.empty())
        return;
    // A retained copy: exit and cleanup calls reach scripts, which may change the list under the walk.
    const Vector<Node*> children = m_children;
    for (Node* child : children) {
        if (child->m_parent != this)
            continue;
        if (m_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup)
            child->cleanup();
        child->setParent(nullptr);
    }
    // Children added by those calls leave too, without a parent pointer into this node.
    for (Node* child : m_children) {
        if (child->m_parent == this) {
            child->runPendingCascade();
            child->m_parent = nullptr;
        }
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

void Node::sortNodeOrder(std::vector<Node*>& order)
{
    // Keys are unique while the arrival counter has not wrapped, so the order is z-order, then arrival.
    std::sort(order.begin(), order.end(), [](const Node* a, const Node* b) {
        return sortKey(a->m_localZOrder, a->m_orderOfArrival) < sortKey(b->m_localZOrder, b->m_orderOfArrival);
    });
}

void Node::sortNodes(Vector<Node*>& nodes)
{
    std::vector<Node*> order(nodes.begin(), nodes.end());
    sortNodeOrder(order);
    Vector<Node*> sorted(order.size());
    for (Node* node : order)
        sorted.pushBack(node);
    // The sorted copy holds its own references before the old list lets go of its.
    nodes = std::move(sorted);
}

void Node::sortAllChildren()
{
    if (!m_reorderChildDirty)
        return;
    m_reorderChildDirty = false;
    // Children added in order (a loaded tree) are in place already: the listeners below keep their order, and
    // marking them anew at every level of a deep tree would walk it once a level.
    const bool inOrder = std::is_sorted(m_children.begin(), m_children.end(), [](const Node* a, const Node* b) {
        return sortKey(a->m_localZOrder, a->m_orderOfArrival) < sortKey(b->m_localZOrder, b->m_orderOfArrival);
    });
    if (inOrder)
        return;
    sortNodes(m_children);
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children.at(i)->m_slotInParent = i;
    detail::advanceSceneOrderGeneration();
    if (m_eventDispatcher)
        m_eventDispatcher->setDirtyForNode(this);
}

namespace {

// Calls f for each child there when the walk begins that is still a child of parent when its turn comes, until f
// returns true. The walk reads a copy: f reaches callbacks and scripts, which may add or remove any child.
template <class F>
bool anyChildStillThere(const Node* parent, const Vector<Node*>& list, F f)
{
    if (list.empty())
        return false;
    const Vector<Node*> children = list;
    for (Node* child : children) {
        if (child->getParent() == parent && f(child))
            return true;
    }
    return false;
}

} // namespace

bool Node::enumerateChildren(bool recursive, const std::function<bool(Node* node)>& callback) const
{
    return anyChildStillThere(this, m_children, [&](Node* child) {
        return callback(child) || (recursive && child->enumerateChildren(true, callback));
    });
}

// ---- enumerateChildren (name path)

namespace {

// One segment of a name path: a plain name compared as text, or a pattern.
struct PathSegment
{
    std::string text;
    bool literal = true;
    std::regex pattern;
};

bool hasPatternCharacters(const std::string& text)
{
    return text.find_first_of("^$\\.*+?()[]{}|") != std::string::npos;
}

std::regex::flag_type patternFlags()
{
#if defined(__GLIBCXX__)
    // This standard library can match without backtracking, so no pattern costs more than polynomial time.
    return std::regex::ECMAScript | std::regex_constants::__polynomial;
#else
    return std::regex::ECMAScript;
#endif
}

bool segmentMatches(const PathSegment& segment, const std::string& name)
{
    if (segment.literal)
        return segment.text == name;
    // Long names are where a pattern can spend its time; scripts name nodes far shorter than this.
    if (name.size() > Node::kMaxMatchedNameLength)
        return false;
    try {
        return std::regex_match(name, segment.pattern);
    } catch (const std::regex_error& error) {
        log("Node::enumerateChildren: pattern \"%s\" failed: %s", segment.text.c_str(), error.what());
        return false;
    }
}

// The path match of one node: children whose names match segment i, then the rest of the path below them.
bool matchPath(const Node* node, const std::vector<PathSegment>& segments, size_t i,
               const std::function<bool(Node*)>& callback)
{
    const bool last = i + 1 == segments.size();
    return anyChildStillThere(node, node->getChildren(), [&](Node* child) {
        if (!segmentMatches(segments[i], child->getName()))
            return false;
        return last ? callback(child) : matchPath(child, segments, i + 1, callback);
    });
}

bool matchPathRecursively(const Node* node, const std::vector<PathSegment>& segments,
                          const std::function<bool(Node*)>& callback)
{
    if (matchPath(node, segments, 0, callback))
        return true;
    return anyChildStillThere(node, node->getChildren(),
                              [&](Node* child) { return matchPathRecursively(child, segments, callback); });
}

} // namespace

void Node::enumerateChildren(const std::string& name, std::function<bool(Node* node)> callback) const
{
    if (!callback)
        return;
    if (name.size() > kMaxNamePatternLength) {
        log("Node::enumerateChildren: a name of %zu characters is longer than %zu; nothing matches", name.size(),
            kMaxNamePatternLength);
        return;
    }
    std::string path = name;
    bool recursive = false;
    if (path.size() > 2 && path.compare(0, 2, "//") == 0) {
        recursive = true;
        path.erase(0, 2);
    }
    if (path.size() > 3 && path.compare(path.size() - 3, 3, "/..") == 0)
        path = "[[:alnum:]]+/" + path.substr(0, path.size() - 3);

    // Split once and compile each pattern once, not at every node the search visits.
    std::vector<PathSegment> segments;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        PathSegment segment;
        segment.text = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        segments.push_back(std::move(segment));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    for (PathSegment& segment : segments) {
        if (!hasPatternCharacters(segment.text))
            continue;
        segment.literal = false;
        try {
            segment.pattern = std::regex(segment.text, patternFlags());
        } catch (const std::regex_error& error) {
            // No node can match a path with an invalid segment.
            log("Node::enumerateChildren: invalid pattern \"%s\": %s", segment.text.c_str(), error.what());
            return;
        }
    }

    if (recursive)
        matchPathRecursively(this, segments, callback);
    else
        matchPath(this, segments, 0, callback);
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

namespace {

// Calls f for every child still attached to parent, as the child enumeration walks them.
template <class F>
void forEachChild(Node* parent, const Vector<Node*>& list, F f)
{
    anyChildStillThere(parent, list, [&f](Node* child) {
        f(child);
        return false;
    });
}

} // namespace

void Node::onEnter()
{
    if (!m_running)
        ++s_attachedNodeCount;
    if (sendNodeEventFirst(kNodeOnEnter))
        return;
    if (m_onEnterCallback)
        m_onEnterCallback();
    if (m_componentContainer && !m_componentContainer->isEmpty())
        m_componentContainer->onEnter();
    m_transitionFinished = false;
    forEachChild(this, m_children, [](Node* child) { child->onEnter(); });
    resume();
    m_running = true;
    sendNodeEvent(kNodeOnEnter);
    markFrameDirty();
}

void Node::onEnterTransitionDidFinish()
{
    if (sendNodeEventFirst(kNodeOnEnterTransitionDidFinish))
        return;
    if (m_onEnterTransitionDidFinishCallback)
        m_onEnterTransitionDidFinishCallback();
    m_transitionFinished = true;
    forEachChild(this, m_children, [](Node* child) { child->onEnterTransitionDidFinish(); });
    sendNodeEvent(kNodeOnEnterTransitionDidFinish);
}

void Node::onExitTransitionDidStart()
{
    if (sendNodeEventFirst(kNodeOnExitTransitionDidStart))
        return;
    if (m_onExitTransitionDidStartCallback)
        m_onExitTransitionDidStartCallback();
    forEachChild(this, m_children, [](Node* child) { child->onExitTransitionDidStart(); });
    sendNodeEvent(kNodeOnExitTransitionDidStart);
}

void Node::onExit()
{
    if (m_running)
        --s_attachedNodeCount;
    if (sendNodeEventFirst(kNodeOnExit))
        return;
    if (m_onExitCallback)
        m_onExitCallback();
    if (m_componentContainer && !m_componentContainer->isEmpty())
        m_componentContainer->onExit();
    pause();
    m_running = false;
    forEachChild(this, m_children, [](Node* child) { child->onExit(); });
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
    forEachChild(this, m_children, [](Node* child) { child->cleanup(); });
}

// ---- Services and scheduling

void Node::setEventDispatcher(EventDispatcher* dispatcher)
{
    if (dispatcher == m_eventDispatcher)
        return;
    if (!dispatcher) {
        log("Node::setEventDispatcher: a node needs an event dispatcher; null refused");
        return;
    }
    if (m_eventDispatcher)
        m_eventDispatcher->removeEventListenersForTarget(this, false);
    detail::setRetained(m_eventDispatcher, dispatcher);
}

void Node::setActionManager(ActionManager* actionManager)
{
    if (actionManager == m_actionManager)
        return;
    if (!actionManager) {
        log("Node::setActionManager: a node needs an action manager; null refused");
        return;
    }
    if (m_actionManager)
        m_actionManager->removeAllActionsFromTarget(this);
    detail::setRetained(m_actionManager, actionManager);
}

void Node::setScheduler(Scheduler* scheduler)
{
    if (scheduler == m_scheduler)
        return;
    if (!scheduler) {
        log("Node::setScheduler: a node needs a scheduler; null refused");
        return;
    }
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
    if (m_updateScriptHandler != 0) {
        if (ScriptEngineProtocol* engine = scriptEngine()) {
            ScheduleEventData data{m_updateScriptHandler, delta, nullptr};
            ScriptEvent event{kScheduleEvent, &data};
            engine->sendEvent(&event);
        }
    }
    if (m_componentContainer && !m_componentContainer->isEmpty())
        m_componentContainer->visit(delta);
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

void Node::schedule(ScheduleSelector selector)
{
    schedule(selector, 0.0f, kRepeatForever, 0.0f);
}

void Node::schedule(ScheduleSelector selector, float interval)
{
    schedule(selector, interval, kRepeatForever, 0.0f);
}

void Node::schedule(ScheduleSelector selector, float interval, unsigned int repeat, float delay)
{
    if (m_scheduler)
        m_scheduler->schedule(selector, this, interval, repeat, delay, !m_running);
}

void Node::unschedule(ScheduleSelector selector)
{
    if (selector && m_scheduler)
        m_scheduler->unschedule(selector, this);
}

bool Node::isScheduled(const std::string& key) const
{
    return m_scheduler && m_scheduler->isScheduled(key, this);
}

void Node::unscheduleAllCallbacks()
{
    if (m_scheduler)
        m_scheduler->unscheduleAllForTarget(this);
}

Action* Node::runAction(Action* action)
{
    if (m_actionManager)
        m_actionManager->addAction(action, this, !m_running);
    return action;
}

void Node::stopAllActions()
{
    if (m_actionManager)
        m_actionManager->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action)
{
    if (m_actionManager)
        m_actionManager->removeAction(action);
}

void Node::stopActionByTag(int tag)
{
    if (m_actionManager)
        m_actionManager->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag)
{
    if (m_actionManager)
        m_actionManager->removeAllActionsByTag(tag, this);
}

void Node::stopActionsByFlags(unsigned int flags)
{
    if (m_actionManager)
        m_actionManager->removeActionsByFlags(flags, this);
}

Action* Node::getActionByTag(int tag)
{
    return m_actionManager ? m_actionManager->getActionByTag(tag, this) : nullptr;
}

ssize_t Node::getNumberOfRunningActions() const
{
    return m_actionManager ? m_actionManager->getNumberOfRunningActionsInTarget(this) : 0;
}

size_t Node::getNumberOfRunningActionsByTag(int tag) const
{
    return m_actionManager ? m_actionManager->getNumberOfRunningActionsInTargetByTag(this, tag) : 0;
}

// ---- Components

bool Node::addComponent(Component* component)
{
    if (!m_componentContainer)
        m_componentContainer = new ComponentContainer(this);
    // Components are driven by the node's per-frame update, which the scheduler holds paused until it runs.
    scheduleUpdate();
    return m_componentContainer->add(component);
}

bool Node::removeComponent(const std::string& name)
{
    return m_componentContainer && m_componentContainer->remove(name);
}

bool Node::removeComponent(Component* component)
{
    return m_componentContainer && m_componentContainer->remove(component);
}

void Node::removeAllComponents()
{
    if (m_componentContainer)
        m_componentContainer->removeAll();
}

Component* Node::getComponent(const std::string& name) const
{
    return m_componentContainer ? m_componentContainer->get(name) : nullptr;
}

void Node::markFrameDirty() const
{
    if (m_director)
        m_director->setDirtyDraw();
}

// ---- GL program

void Node::setGLProgramState(GLProgramState* glProgramState)
{
    if (glProgramState == m_glProgramState)
        return;
    detail::setRetained(m_glProgramState, glProgramState);
    if (m_glProgramState)
        m_glProgramState->setNodeBinding(this);
}

void Node::setGLProgram(GLProgram* glProgram)
{
    if (!glProgram) {
        log("Node::setGLProgram: a program state needs a program; null refused");
        return;
    }
    if (m_glProgramState && m_glProgramState->getGLProgram() == glProgram)
        return;
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgram(glProgram);
    if (!state) {
        log("Node::setGLProgram: no program state for the program");
        return;
    }
    detail::setRetained(m_glProgramState, state);
    m_glProgramState->setNodeBinding(this);
}

GLProgram* Node::getGLProgram() const
{
    return m_glProgramState ? m_glProgramState->getGLProgram() : nullptr;
}

// ---- Transforms

const Mat4& Node::getNodeToParentTransform() const
{
    if (m_transformDirty) {
        float x = m_position.x;
        float y = m_position.y;
        if (m_ignoreAnchorPointForPosition) {
            x += m_anchorPointInPoints.x;
            y += m_anchorPointInPoints.y;
        }

        // Most 2D nodes never turn: the identity is what the quaternion would give, without computing it.
        Mat4 rotation;
        if (!m_rotationQuat.isIdentity())
            Mat4::createRotation(m_rotationQuat, &rotation);
        float* r = rotation.m;
        if (m_rotationZ_X != m_rotationZ_Y) {
            // Skew-rotation: the X and Y axes turn by their own angles.
            const float radX = -m_rotationZ_X * kDegreesToRadians;
            const float radY = -m_rotationZ_Y * kDegreesToRadians;
            const float cx = std::cos(radX), sx = std::sin(radX);
            const float cy = std::cos(radY), sy = std::sin(radY);
            for (int column : {0, 4, 8}) {
                const float first = r[column];
                const float second = r[column + 1];
                r[column] = cy * first - sx * second;
                r[column + 1] = sy * first + cx * second;
            }
        }

        // Translation × rotation: the rotation has no translation of its own, so the product is the rotation with
        // the position in its last column; no 4 × 4 product per moved node.
        Mat4 transform = rotation;
        float* m = transform.m;
        m[12] = x;
        m[13] = y;
        m[14] = m_positionZ;

        // Scale and anchor touch single elements: cheaper than two more matrix products.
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
        if (m_scaleZ != 1.0f) {
            m[8] *= m_scaleZ;
            m[9] *= m_scaleZ;
            m[10] *= m_scaleZ;
        }

        if (m_skewX != 0.0f || m_skewY != 0.0f) {
            Mat4 skew;
            skew.m[1] = std::tan(m_skewY * kDegreesToRadians);
            skew.m[4] = std::tan(m_skewX * kDegreesToRadians);
            transform = transform * skew;
        }

        if (m_anchorPointInPoints != Vec2::ZERO) {
            const float ax = -m_anchorPointInPoints.x;
            const float ay = -m_anchorPointInPoints.y;
            m[12] += m[0] * ax + m[4] * ay;
            m[13] += m[1] * ax + m[5] * ay;
            m[14] += m[2] * ax + m[6] * ay;
        }
        m_transform = transform;
    }

    if (m_additionalTransform) {
        if (m_transformDirty)
            m_additionalTransform[1] = m_transform;
        if (m_transformUpdated)
            m_transform = m_additionalTransform[1] * m_additionalTransform[0];
    }
    if (m_transformDirty || m_additionalTransformDirty)
        markFrameDirty();
    m_transformDirty = false;
    m_additionalTransformDirty = false;
    return m_transform;
}

AffineTransform Node::getNodeToParentAffineTransform() const
{
    AffineTransform result;
    GLToCGAffine(getNodeToParentTransform().m, &result);
    return result;
}

Mat4 Node::getNodeToParentTransform(Node* ancestor) const
{
    Mat4 result = getNodeToParentTransform();
    for (const Node* p = m_parent; p && p != ancestor; p = p->m_parent)
        result = p->getNodeToParentTransform() * result;
    return result;
}

AffineTransform Node::getNodeToParentAffineTransform(Node* ancestor) const
{
    AffineTransform result = getNodeToParentAffineTransform();
    for (const Node* p = m_parent; p && p != ancestor; p = p->m_parent)
        result = AffineTransformConcat(result, p->getNodeToParentAffineTransform());
    return result;
}

void Node::setNodeToParentTransform(const Mat4& transform)
{
    m_transform = transform;
    m_transformDirty = false;
    m_transformUpdated = true;
    // The inverse of the old transform would otherwise outlive it.
    m_inverseDirty = true;
    if (m_additionalTransform)
        m_additionalTransform[1] = transform;
}

const Mat4& Node::getParentToNodeTransform() const
{
    if (m_inverseDirty) {
        m_inverse = getNodeToParentTransform().getInversed();
        m_inverseDirty = false;
    }
    return m_inverse;
}

AffineTransform Node::getParentToNodeAffineTransform() const
{
    AffineTransform result;
    GLToCGAffine(getParentToNodeTransform().m, &result);
    return result;
}

Mat4 Node::getNodeToWorldTransform() const
{
    return getNodeToParentTransform(nullptr);
}

AffineTransform Node::getNodeToWorldAffineTransform() const
{
    return getNodeToParentAffineTransform(nullptr);
}

Mat4 Node::getWorldToNodeTransform() const
{
    return getNodeToWorldTransform().getInversed();
}

AffineTransform Node::getWorldToNodeAffineTransform() const
{
    return AffineTransformInvert(getNodeToWorldAffineTransform());
}

void Node::setAdditionalTransform(const Mat4* additionalTransform)
{
    if (additionalTransform) {
        if (!m_additionalTransform) {
            m_additionalTransform = new Mat4[2];
            m_additionalTransform[1] = m_transform;
        }
        m_additionalTransform[0] = *additionalTransform;
    } else if (m_additionalTransform) {
        m_transform = m_additionalTransform[1];
        delete[] m_additionalTransform;
        m_additionalTransform = nullptr;
    }
    m_inverseDirty = true;
    m_additionalTransformDirty = true;
    m_transformUpdated = true;
}

void Node::setAdditionalTransform(const Mat4& additionalTransform)
{
    setAdditionalTransform(&additionalTransform);
}

void Node::setAdditionalTransform(const AffineTransform& additionalTransform)
{
    Mat4 matrix;
    CGAffineToGL(additionalTransform, matrix.m);
    setAdditionalTransform(&matrix);
}

void Node::updateTransform()
{
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children.at(i)->updateTransform();
}

// ---- Conversions

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const
{
    return PointApplyTransform(worldPoint, getWorldToNodeTransform());
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const
{
    return PointApplyTransform(nodePoint, getNodeToWorldTransform());
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const
{
    return convertToNodeSpace(worldPoint) - m_anchorPointInPoints;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const
{
    return convertToWorldSpace(nodePoint + m_anchorPointInPoints);
}

Vec2 Node::convertTouchToNodeSpace(Touch* touch) const
{
    if (!touch) {
        log("Node::convertTouchToNodeSpace: no touch");
        return Vec2::ZERO;
    }
    return convertToNodeSpace(touch->getLocation());
}

Vec2 Node::convertTouchToNodeSpaceAR(Touch* touch) const
{
    if (!touch) {
        log("Node::convertTouchToNodeSpaceAR: no touch");
        return Vec2::ZERO;
    }
    return convertToNodeSpaceAR(touch->getLocation());
}

Rect Node::getBoundingBox() const
{
    const Rect rect(0.0f, 0.0f, m_contentSize.width, m_contentSize.height);
    return RectApplyAffineTransform(rect, getNodeToParentAffineTransform());
}

bool isScreenPointInRect(const Vec2& point, const Camera* camera, const Mat4& worldToLocal, const Rect& rect,
                         Vec3* outHit)
{
    if (!camera || rect.size.width <= 0.0f || rect.size.height <= 0.0f)
        return false;
    Vec3 nearPoint = camera->unprojectGL(Vec3(point.x, point.y, -1.0f));
    Vec3 farPoint = camera->unprojectGL(Vec3(point.x, point.y, 1.0f));
    worldToLocal.transformPoint(&nearPoint);
    worldToLocal.transformPoint(&farPoint);
    const Vec3 direction = farPoint - nearPoint;

    const Vec3 a(rect.origin.x, rect.origin.y, 0.0f);
    const Vec3 b = Vec3(rect.origin.x + rect.size.width, rect.origin.y, 0.0f) - a;
    const Vec3 c = Vec3(rect.origin.x, rect.origin.y + rect.size.height, 0.0f) - a;
    const Vec3 normal = b.cross(c);
    const float along = normal.dot(direction);
    if (along == 0.0f)
        return false;
    const float t = (normal.dot(a) - normal.dot(nearPoint)) / along;
    const Vec3 hit = nearPoint + direction * t;
    if (outHit)
        *outHit = hit;
    return rect.containsPoint(Vec2(hit.x, hit.y));
}

bool Node::isVisitableByVisitingCamera() const
{
    const Camera* camera = Camera::getVisitingCamera();
    return !camera || (camera->getCameraFlag() & m_cameraMask) != 0;
}

// ---- Visiting

namespace {

// Whether the transform keeps z = 0 planes flat and has no perspective: the form of every transform a 2D node
// tree builds (position, 2D rotation and skew, scale, z position).
bool isAffine2D(const float* m)
{
    return m[2] == 0.0f && m[3] == 0.0f && m[6] == 0.0f && m[7] == 0.0f && m[8] == 0.0f && m[9] == 0.0f &&
           m[10] == 1.0f && m[11] == 0.0f && m[15] == 1.0f;
}

} // namespace

void Node::multiplyTransforms(const Mat4& parent, const Mat4& local, Mat4* outProduct)
{
    const float* a = parent.m;
    const float* b = local.m;
    if (!isAffine2D(a) || !isAffine2D(b)) {
        Mat4::multiply(parent, local, outProduct);
        return;
    }
    // The full product's terms that are not products with the zeros above, summed in the same order: 12
    // multiplications instead of 64, the same values.
    float* r = outProduct->m;
    const float r0 = a[0] * b[0] + a[4] * b[1];
    const float r1 = a[1] * b[0] + a[5] * b[1];
    const float r4 = a[0] * b[4] + a[4] * b[5];
    const float r5 = a[1] * b[4] + a[5] * b[5];
    const float r12 = a[0] * b[12] + a[4] * b[13] + a[12];
    const float r13 = a[1] * b[12] + a[5] * b[13] + a[13];
    const float r14 = b[14] + a[14];
    r[0] = r0;
    r[1] = r1;
    r[2] = 0.0f;
    r[3] = 0.0f;
    r[4] = r4;
    r[5] = r5;
    r[6] = 0.0f;
    r[7] = 0.0f;
    r[8] = 0.0f;
    r[9] = 0.0f;
    r[10] = 1.0f;
    r[11] = 0.0f;
    r[12] = r12;
    r[13] = r13;
    r[14] = r14;
    r[15] = 1.0f;
}

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags)
{
    runPendingCascades();
    // Without a parent there is no size to take a fraction of; the position waits for a parent.
    if (m_usingNormalizedPosition && m_parent &&
        ((parentFlags & kFlagsContentSizeDirty) != 0 || m_normalizedPositionDirty)) {
        const Size& size = m_parent->getContentSize();
        m_position.set(m_normalizedPosition.x * size.width, m_normalizedPosition.y * size.height);
        setTransformChanged();
        m_normalizedPositionDirty = false;
    }

    // A camera that does not see the node leaves its flags for the camera that does.
    if (!isVisitableByVisitingCamera())
        return parentFlags;

    uint32_t flags = parentFlags;
    flags |= m_transformUpdated ? kFlagsTransformDirty : 0;
    flags |= m_contentSizeDirty ? kFlagsContentSizeDirty : 0;
    if (flags & kFlagsDirtyMask)
        multiplyTransforms(parentTransform, getNodeToParentTransform(), &m_modelViewTransform);
    if (m_transformUpdated || m_contentSizeDirty)
        markFrameDirty();
    m_transformUpdated = false;
    m_contentSizeDirty = false;
    return flags;
}

void Node::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/) {}

void Node::draw()
{
    Renderer* renderer = m_director->getRenderer();
    // A script's drawing kept while the application is inactive keeps what drew it.
    if (renderer)
        renderer->holdForDrawing(this);
    draw(renderer, m_modelViewTransform, kFlagsTransformDirty);
}

void Node::drawOrRecord(DrawOrderMerger* batching, Renderer* renderer, uint32_t flags)
{
    if (batching->isRecording())
        batching->recordDraw(this, flags);
    else
        draw(renderer, m_modelViewTransform, flags);
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!m_visible)
        return;

    DrawOrderMerger* batching = DrawOrderMerger::getInstance();
    batching->beginVisit(this);
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    m_director->pushMatrix(Director::MATRIX_STACK_TYPE::kModelView, m_modelViewTransform);
    const bool visibleByCamera = isVisitableByVisitingCamera();
    visitChildrenAround(renderer, flags, [&]() {
        if (visibleByCamera)
            drawOrRecord(batching, renderer, flags);
    });

    m_director->popMatrix(Director::MATRIX_STACK_TYPE::kModelView);
    batching->endVisit(this);
}

void Node::visit()
{
    Renderer* renderer = m_director->getRenderer();
    // A script's drawing kept while the application is inactive keeps the tree it visited.
    if (renderer)
        renderer->holdForDrawing(this);
    // A copy: the visit pushes on the very stack this matrix lives in.
    const Mat4 parentTransform = m_director->getMatrix(Director::MATRIX_STACK_TYPE::kModelView);
    visit(renderer, parentTransform, kFlagsTransformDirty);
}

// ---- Colour and opacity

void Node::setOpacity(uint8_t opacity)
{
    m_displayedOpacity = m_realOpacity = opacity;
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity)
{
    // This pass reaches every child, so a put-off one has nothing left to do.
    if (m_cascadeOpacityEnabled)
        dropPendingCascade(kPendingOpacity);
    m_displayedOpacity = scaledChannel(m_realOpacity, parentOpacity);
    updateColor();
    if (m_cascadeOpacityEnabled) {
        for (size_t i = 0; i < m_children.size(); ++i)
            m_children.at(i)->updateDisplayedOpacity(m_displayedOpacity);
    }
}

void Node::setCascadeOpacityEnabled(bool cascadeOpacityEnabled)
{
    if (m_cascadeOpacityEnabled == cascadeOpacityEnabled)
        return;
    runPendingCascade();
    m_cascadeOpacityEnabled = cascadeOpacityEnabled;
    if (cascadeOpacityEnabled)
        updateCascadeOpacity();
    else
        disableCascadeOpacity();
}

void Node::updateCascadeOpacity()
{
    uint8_t parentOpacity = 255;
    if (m_parent && m_parent->isCascadeOpacityEnabled())
        parentOpacity = m_parent->getDisplayedOpacity();
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity()
{
    runPendingCascade();
    m_displayedOpacity = m_realOpacity;
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children.at(i)->updateDisplayedOpacity(255);
}

void Node::setColor(const Color3B& color)
{
    m_displayedColor = m_realColor = color;
    updateCascadeColor();
}

void Node::updateDisplayedColor(const Color3B& parentColor)
{
    if (m_cascadeColorEnabled)
        dropPendingCascade(kPendingColor);
    m_displayedColor.r = scaledChannel(m_realColor.r, parentColor.r);
    m_displayedColor.g = scaledChannel(m_realColor.g, parentColor.g);
    m_displayedColor.b = scaledChannel(m_realColor.b, parentColor.b);
    updateColor();
    if (m_cascadeColorEnabled) {
        for (size_t i = 0; i < m_children.size(); ++i)
            m_children.at(i)->updateDisplayedColor(m_displayedColor);
    }
}

void Node::setCascadeColorEnabled(bool cascadeColorEnabled)
{
    if (m_cascadeColorEnabled == cascadeColorEnabled)
        return;
    runPendingCascade();
    m_cascadeColorEnabled = cascadeColorEnabled;
    if (cascadeColorEnabled)
        updateCascadeColor();
    else
        disableCascadeColor();
}

void Node::updateCascadeColor()
{
    Color3B parentColor = Color3B::WHITE;
    if (m_parent && m_parent->isCascadeColorEnabled())
        parentColor = m_parent->getDisplayedColor();
    updateDisplayedColor(parentColor);
}

void Node::disableCascadeColor()
{
    runPendingCascade();
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children.at(i)->updateDisplayedColor(Color3B::WHITE);
}

void Node::updateColor()
{
    markFrameDirty();
}

// ---- Re-cascades put off by adding children
//
// Re-running this node's cascade over every child at each add makes filling a cascading container quadratic.
// The new child takes its values at once; the rest of the pass runs once before the next visit, or earlier
// when this node's cascade state or parent changes. While every value was set through the setters the other
// children already hold what the pass gives them, so only when their updateColor runs changes.

void Node::cascadeIntoAddedChild(Node* child)
{
    const Color3B parentColor =
        m_parent && m_parent->isCascadeColorEnabled() ? m_parent->getDisplayedColor() : Color3B::WHITE;
    const uint8_t parentOpacity =
        m_parent && m_parent->isCascadeOpacityEnabled() ? m_parent->getDisplayedOpacity() : 255;
    const bool colorFollows = m_displayedColor.r == scaledChannel(m_realColor.r, parentColor.r) &&
                              m_displayedColor.g == scaledChannel(m_realColor.g, parentColor.g) &&
                              m_displayedColor.b == scaledChannel(m_realColor.b, parentColor.b);
    const bool opacityFollows = m_displayedOpacity == scaledChannel(m_realOpacity, parentOpacity);
    // Values kept from an earlier parent change with the pass: run it now, as the child would see it.
    if (m_cascadeColorEnabled) {
        if (colorFollows) {
            child->updateDisplayedColor(m_displayedColor);
            deferCascade(kPendingColor);
        } else {
            updateCascadeColor();
        }
    }
    if (m_cascadeOpacityEnabled) {
        if (opacityFollows) {
            child->updateDisplayedOpacity(m_displayedOpacity);
            deferCascade(kPendingOpacity);
        } else {
            updateCascadeOpacity();
        }
    }
}

void Node::deferCascade(uint8_t kinds)
{
    m_pendingCascades |= kinds;
    if (m_pendingCascadeSlot >= 0)
        return;
    // Drop the holes left by nodes that went, so the list stays in proportion to the nodes waiting.
    if (!s_runningPendingCascades && s_pendingCascades.size() >= 64 &&
        s_pendingCascadesLive * 2 < s_pendingCascades.size()) {
        size_t kept = 0;
        for (Node* node : s_pendingCascades) {
            if (!node)
                continue;
            node->m_pendingCascadeSlot = static_cast<int>(kept);
            s_pendingCascades[kept++] = node;
        }
        s_pendingCascades.resize(kept);
    }
    m_pendingCascadeSlot = static_cast<int>(s_pendingCascades.size());
    s_pendingCascades.push_back(this);
    ++s_pendingCascadesLive;
}

void Node::dropPendingCascade(uint8_t kinds)
{
    m_pendingCascades &= static_cast<uint8_t>(~kinds);
    if (m_pendingCascades != 0 || m_pendingCascadeSlot < 0)
        return;
    s_pendingCascades[static_cast<size_t>(m_pendingCascadeSlot)] = nullptr;
    m_pendingCascadeSlot = -1;
    --s_pendingCascadesLive;
}

void Node::runPendingCascade()
{
    if (m_pendingCascades == 0)
        return;
    const uint8_t kinds = m_pendingCascades;
    dropPendingCascade(kinds);
    // Colour first, then opacity, as the add would have run them.
    if ((kinds & kPendingColor) != 0)
        updateCascadeColor();
    if ((kinds & kPendingOpacity) != 0)
        updateCascadeOpacity();
}

void Node::runPendingCascades()
{
    if (s_runningPendingCascades)
        return;
    if (s_pendingCascadesLive == 0) {
        s_pendingCascades.clear();
        return;
    }
    s_runningPendingCascades = true;
    // The size is read again each step: a pass may put off another.
    for (size_t i = 0; i < s_pendingCascades.size(); ++i) {
        if (Node* node = s_pendingCascades[i])
            node->runPendingCascade();
    }
    s_pendingCascades.clear();
    s_runningPendingCascades = false;
}

} // namespace gx
