#include "gx/events/event_dispatcher.h"

#include "gx/base/turn.h"
#include "gx/events/event_custom.h"
#include "gx/events/event_listener_custom.h"
#include "gx/events/event_listener_touch.h"
#include "gx/events/event_touch.h"
#include "gx/events/internal/event_listener_vector.h"
#include "gx/events/internal/listener_ids.h"
#include "gx/events/touch.h"
#include "gx/base/log.h"
#include "gx/base/vector.h"
#include "gx/director/director.h"
#include "gx/scene/camera.h"
#include "gx/scene/node.h"
#include "gx/scene/scene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>

namespace gx {

namespace {

constexpr std::size_t kReservedDeferred = 50;
constexpr const char* kAfterDrawEventName = "director_after_draw";

// Node user-data word while listeners are ordered: bit 0 marks a node carrying a listener of the ID being
// sorted, bit 1 one with such a descendant; during numbering the word is the node's visit number; 0 otherwise.
constexpr std::intptr_t kMarkListener = 1;
constexpr std::intptr_t kMarkDescendant = 2;

std::intptr_t userWord(const Node* node)
{
    return reinterpret_cast<std::intptr_t>(const_cast<Node*>(node)->getUserData());
}

void setUserWord(Node* node, std::intptr_t word)
{
    node->setUserData(reinterpret_cast<void*>(word));
}

bool hasFlag(EventDispatcher::DirtyFlag flags, EventDispatcher::DirtyFlag flag)
{
    return (static_cast<std::int32_t>(flags) & static_cast<std::int32_t>(flag)) != 0;
}

EventDispatcher::DirtyFlag withFlag(EventDispatcher::DirtyFlag flags, EventDispatcher::DirtyFlag flag)
{
    return static_cast<EventDispatcher::DirtyFlag>(static_cast<std::int32_t>(flags) | static_cast<std::int32_t>(flag));
}

const std::string& oneByOneID()
{
    static const std::string s_id(EventListenerTouchOneByOne::kListenerID);
    return s_id;
}

const std::string& allAtOnceID()
{
    static const std::string s_id(EventListenerTouchAllAtOnce::kListenerID);
    return s_id;
}

// The ID of the listeners offered an event of a type other than touch and custom.
const std::string& listenerIDForType(Event::Type type)
{
    static const std::string s_keyboard(detail::kKeyboardListenerID);
    static const std::string s_acceleration(detail::kAccelerationListenerID);
    static const std::string s_mouse(detail::kMouseListenerID);
    static const std::string s_focus(detail::kFocusListenerID);
    static const std::string s_controller(detail::kControllerListenerID);
    static const std::string s_invalid(detail::kInvalidListenerID);
    switch (type) {
    case Event::Type::KEYBOARD:
        return s_keyboard;
    case Event::Type::ACCELERATION:
        return s_acceleration;
    case Event::Type::MOUSE:
        return s_mouse;
    case Event::Type::FOCUS:
        return s_focus;
    case Event::Type::GAME_CONTROLLER:
        return s_controller;
    default:
        return s_invalid;
    }
}

bool isEligible(const EventListener* listener)
{
    return listener->isEnabled() && !listener->isPaused() && listener->isRegistered();
}

void markFrameDirty()
{
    Director::getInstance()->setDirtyDraw();
}

Scene* runningScene()
{
    return Director::getInstance()->getRunningScene();
}

// Counts one delivery level for as long as the delivery runs.
class DispatchGuard
{
public:
    explicit DispatchGuard(int& count) : m_count(count) { ++m_count; }
    ~DispatchGuard() { --m_count; }

private:
    int& m_count;
};

// Puts back the event's current target when a delivery ends: outside a delivery an event names no node, which
// could die while a script still holds the event.
class TargetRestore
{
public:
    explicit TargetRestore(Event* event) : m_event(event), m_target(event->getCurrentTarget()) {}
    ~TargetRestore() { m_event->setCurrentTarget(m_target); }
    TargetRestore(const TargetRestore&) = delete;
    TargetRestore& operator=(const TargetRestore&) = delete;

private:
    Event* m_event;
    Node* m_target;
};

// Names the listener's node as the event's current target while the listener's callback runs. The delivery's turn
// keeps the node alive through the callback; one it let go no longer names it once the callback is done, as a
// script may keep the event past the turn.
class CurrentTarget
{
public:
    CurrentTarget(Event* event, Node* node) : m_event(event), m_node(node) { m_event->setCurrentTarget(m_node); }
    ~CurrentTarget()
    {
        if (m_node && m_node->getReferenceCount() == 0 && m_event->getCurrentTarget() == m_node)
            m_event->setCurrentTarget(nullptr);
    }
    CurrentTarget(const CurrentTarget&) = delete;
    CurrentTarget& operator=(const CurrentTarget&) = delete;

private:
    Event* m_event;
    Node* m_node;
};

} // namespace

// Releases listeners when the operation that dropped them is done, so that a destructor run by a release
// never finds the dispatcher's lists half changed.
class EventDispatcher::ReleaseLater
{
public:
    ReleaseLater() = default;
    ReleaseLater(const ReleaseLater&) = delete;
    ReleaseLater& operator=(const ReleaseLater&) = delete;
    ~ReleaseLater()
    {
        for (EventListener* listener : m_listeners)
            listener->release();
    }
    void add(EventListener* listener) { m_listeners.push_back(listener); }

private:
    std::vector<EventListener*> m_listeners;
};

// ---- Construction

EventDispatcher::EventDispatcher()
{
    m_toAddedListeners.reserve(kReservedDeferred);
    m_toRemovedListeners.reserve(kReservedDeferred);

    // Scripts deliver these themselves; their listeners survive removeAllEventListeners.
    m_internalCustomListenerIDs.insert("event_come_to_foreground");
    m_internalCustomListenerIDs.insert("event_come_to_background");
    m_internalCustomListenerIDs.insert("event_renderer_recreated");

    // Filed first, so it runs before every other priority-1 listener of the name.
    m_afterDrawListener = addCustomEventListener(kAfterDrawEventName, [this](EventCustom*) {
        // Nested in another delivery, the cleanup waits for a frame where it is not: the next one is drawn.
        if (m_inDispatch > 1) {
            markFrameDirty();
            return;
        }
        applyDeferredChanges();
    });
}

EventDispatcher::~EventDispatcher()
{
    // From here on the after-draw listener is removed like any other.
    if (m_afterDrawListener) {
        removeEventListener(m_afterDrawListener);
        m_afterDrawListener = nullptr;
    }
    m_internalCustomListenerIDs.clear();
    removeAllEventListeners();

    ReleaseLater releases;
    for (EventListener* listener : m_toAddedListeners) {
        listener->m_isPendingAdd = false;
        listener->m_listing = EventListener::Listing::NONE;
        listener->m_dispatcher = nullptr;
        releases.add(listener);
    }
    m_toAddedListeners.clear();
    for (EventListener* listener : m_toRemovedListeners)
        releases.add(listener);
    m_toRemovedListeners.clear();
    for (auto& entry : m_listenerMap) {
        for (ListenerList* list : {entry.second->getFixedPriorityListeners(),
                                   entry.second->getSceneGraphPriorityListeners()}) {
            if (!list)
                continue;
            for (EventListener* listener : *list) {
                listener->m_listing = EventListener::Listing::NONE;
                listener->m_dispatcher = nullptr;
                releases.add(listener);
            }
        }
    }
    m_listenerMap.clear();
    m_nodeListenersMap.clear();
}

// ---- Filing

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node)
{
    if (!listener || !node) {
        GX_ASSERT(false, "EventDispatcher::addEventListenerWithSceneGraphPriority: listener and node must not be null");
        return;
    }
    // A node tells only its own dispatcher that it pauses, resumes or dies: another would keep its pointer.
    if (node->getEventDispatcher() != this) {
        GX_ASSERT(false, "EventDispatcher::addEventListenerWithSceneGraphPriority: the node belongs to another "
                         "dispatcher");
        return;
    }
    if (!acceptsListener(listener) || !listener->checkAvailable())
        return;
    unbindHeldListener(listener);
    listener->setAssociatedNode(node);
    listener->setFixedPriority(0);
    listener->setRegistered(true);
    addEventListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority)
{
    if (!listener) {
        GX_ASSERT(false, "EventDispatcher::addEventListenerWithFixedPriority: listener must not be null");
        return;
    }
    if (fixedPriority == 0) {
        GX_ASSERT(false, "EventDispatcher::addEventListenerWithFixedPriority: priority 0 is reserved for node-bound "
                         "listeners");
        return;
    }
    if (!acceptsListener(listener) || !listener->checkAvailable())
        return;
    unbindHeldListener(listener);
    listener->setAssociatedNode(nullptr);
    listener->setFixedPriority(fixedPriority);
    listener->setRegistered(true);
    listener->setPaused(false);
    addEventListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback)
{
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    if (listener)
        addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

bool EventDispatcher::acceptsListener(EventListener* listener) const
{
    if (listener->m_dispatcher && listener->m_dispatcher != this) {
        GX_ASSERT(false, "EventDispatcher: the listener is held by another dispatcher");
        return false;
    }
    return true;
}

void EventDispatcher::unbindHeldListener(EventListener* listener)
{
    // A listed listener is bound to its node; a new filing may name another node or none.
    if (listener->m_dispatcher == this && listener->m_listing != EventListener::Listing::NONE &&
        listener->getAssociatedNode())
        dissociateNodeAndEventListener(listener->getAssociatedNode(), listener);
}

void EventDispatcher::addEventListener(EventListener* listener)
{
    listener->m_dispatcher = this;

    // A listener waiting in the to-be-added list already has its entry and its retain; its fields are new.
    if (listener->m_isPendingAdd)
        return;

    // Still in its ID's lists (perhaps removed but not yet cleaned up): keep the one entry and the one retain.
    if (listener->m_listing != EventListener::Listing::NONE) {
        const bool wantsFixed = listener->getFixedPriority() != 0;
        const bool isFixed = listener->m_listing == EventListener::Listing::FIXED;
        if (m_inDispatch == 0 || wantsFixed == isFixed) {
            refileInPlace(listener);
            return;
        }
        // Moving between lists would shift entries under the running delivery; the cleanup does it.
        listener->retain();
        deferAdd(listener);
        return;
    }

    listener->retain();
    if (m_inDispatch == 0) {
        forceAddEventListener(listener);
    } else {
        deferAdd(listener);
    }
}

void EventDispatcher::forceAddEventListener(EventListener* listener)
{
    const EventListener::ListenerID& listenerID = listener->getListenerID();
    auto it = m_listenerMap.find(listenerID);
    if (it == m_listenerMap.end()) {
        std::unique_ptr<EventListenerVector> listeners(new (std::nothrow) EventListenerVector());
        if (listeners)
            it = m_listenerMap.emplace(listenerID, std::move(listeners)).first;
    }
    if (it == m_listenerMap.end() || !it->second->push_back(listener)) {
        GX_ASSERT(false, "EventDispatcher: out of memory while filing a listener");
        listener->setRegistered(false);
        listener->m_listing = EventListener::Listing::NONE;
        forgetIfUnheld(listener);
        listener->release();
        return;
    }
    listener->m_listing =
        listener->getFixedPriority() != 0 ? EventListener::Listing::FIXED : EventListener::Listing::SCENE_GRAPH;
    bindFiledListener(listener);
}

void EventDispatcher::bindFiledListener(EventListener* listener)
{
    if (listener->getFixedPriority() != 0) {
        setDirty(listener->getListenerID(), DirtyFlag::FIXED_PRIORITY);
        return;
    }
    setDirty(listener->getListenerID(), DirtyFlag::SCENE_GRAPH_PRIORITY);
    Node* node = listener->getAssociatedNode();
    if (!node)
        return;
    associateNodeAndEventListener(node, listener);
    // It takes the state of the node it is filed for now, not of the one it was filed for before: a node that left
    // the scene paused it. A node that runs but was paused (a game layer under a pause menu) keeps it paused.
    listener->setPaused(!node->isRunning() || node->m_eventListenersPaused);
}

void EventDispatcher::refileInPlace(EventListener* listener)
{
    const bool wantsFixed = listener->getFixedPriority() != 0;
    const bool isFixed = listener->m_listing == EventListener::Listing::FIXED;
    if (wantsFixed == isFixed) {
        bindFiledListener(listener);
        return;
    }
    takeOutOfLists(listener);
    EventListenerVector* listeners = getListeners(listener->getListenerID());
    if (!listeners || !listeners->push_back(listener)) {
        GX_ASSERT(false, "EventDispatcher: out of memory while filing a listener");
        listener->setRegistered(false);
        forgetIfUnheld(listener);
        listener->release();
        return;
    }
    listener->m_listing = wantsFixed ? EventListener::Listing::FIXED : EventListener::Listing::SCENE_GRAPH;
    bindFiledListener(listener);
}

void EventDispatcher::takeOutOfLists(EventListener* listener)
{
    EventListenerVector* listeners = getListeners(listener->getListenerID());
    const bool isFixed = listener->m_listing == EventListener::Listing::FIXED;
    listener->m_listing = EventListener::Listing::NONE;
    if (!listeners)
        return;
    ListenerList* list =
        isFixed ? listeners->getFixedPriorityListeners() : listeners->getSceneGraphPriorityListeners();
    if (!list)
        return;
    auto it = std::find(list->begin(), list->end(), listener);
    if (it != list->end())
        list->erase(it);
    if (isFixed)
        listeners->setGt0Index(listeners->countLeadingNegatives());
}

void EventDispatcher::forgetIfUnheld(EventListener* listener)
{
    if (listener->m_listing == EventListener::Listing::NONE && !listener->m_isPendingAdd)
        listener->m_dispatcher = nullptr;
}

void EventDispatcher::setDirty(const EventListener::ListenerID& listenerID, DirtyFlag flag)
{
    auto it = m_priorityDirtyFlagMap.find(listenerID);
    if (it == m_priorityDirtyFlagMap.end())
        m_priorityDirtyFlagMap.emplace(listenerID, flag);
    else
        it->second = withFlag(it->second, flag);
}

void EventDispatcher::associateNodeAndEventListener(Node* node, EventListener* listener)
{
    std::unique_ptr<ListenerList>& listeners = m_nodeListenersMap[node];
    if (!listeners)
        listeners.reset(new ListenerList());
    listeners->push_back(listener);
    setUserWord(node, 0);
}

void EventDispatcher::dissociateNodeAndEventListener(Node* node, EventListener* listener)
{
    auto it = m_nodeListenersMap.find(node);
    if (it == m_nodeListenersMap.end())
        return;
    ListenerList& listeners = *it->second;
    auto found = std::find(listeners.begin(), listeners.end(), listener);
    if (found != listeners.end())
        listeners.erase(found);
    if (listeners.empty())
        m_nodeListenersMap.erase(it);
}

// ---- Removal

void EventDispatcher::removeEventListener(EventListener* listener)
{
    if (!listener)
        return;
    if (!acceptsListener(listener))
        return;
    // Each request holds one reference until the cleanup that applies it.
    listener->retain();
    listener->setRegistered(false);
    if (Node* node = listener->getAssociatedNode()) {
        dissociateNodeAndEventListener(node, listener);
        listener->setAssociatedNode(nullptr);
    }
    m_toRemovedListeners.push_back(listener);
    // The after-draw cleanup applies it: the next frame is drawn, idle or not. The after-draw listener itself goes
    // only with this dispatcher, maybe after the director.
    if (listener != m_afterDrawListener)
        markFrameDirty();
}

void EventDispatcher::deferAdd(EventListener* listener)
{
    listener->m_isPendingAdd = true;
    m_toAddedListeners.push_back(listener);
    // Filed by the after-draw cleanup, so the next frame is drawn: the events until then would reach no one.
    markFrameDirty();
}

void EventDispatcher::removeEventListenersForType(EventListener::Type listenerType)
{
    switch (listenerType) {
    case EventListener::Type::TOUCH_ONE_BY_ONE:
        removeEventListenersForListenerID(oneByOneID());
        break;
    case EventListener::Type::TOUCH_ALL_AT_ONCE:
        removeEventListenersForListenerID(allAtOnceID());
        break;
    case EventListener::Type::KEYBOARD:
        removeEventListenersForListenerID(detail::kKeyboardListenerID);
        break;
    case EventListener::Type::MOUSE:
        removeEventListenersForListenerID(detail::kMouseListenerID);
        break;
    case EventListener::Type::ACCELERATION:
        removeEventListenersForListenerID(detail::kAccelerationListenerID);
        break;
    default:
        break;
    }
}

void EventDispatcher::removeCustomEventListeners(const std::string& customEventName)
{
    removeEventListenersForListenerID(customEventName);
}

void EventDispatcher::removeEventListenersForListenerID(const EventListener::ListenerID& listenerID)
{
    ReleaseLater releases;
    removeFiledListeners(listenerID, releases);
    removePendingListeners([&listenerID](const EventListener::ListenerID& id) { return id == listenerID; }, releases);
}

void EventDispatcher::removeFiledListeners(const EventListener::ListenerID& listenerID, ReleaseLater& releases)
{
    auto it = m_listenerMap.find(listenerID);
    if (it == m_listenerMap.end())
        return;
    EventListenerVector* listeners = it->second.get();
    bool keepsAfterDraw = false;
    // One pass that keeps what stays in place, so removing every listener of a list costs its length.
    auto removeFrom = [&](ListenerList* list) {
        if (!list)
            return;
        auto keep = list->begin();
        for (EventListener* listener : *list) {
            if (listener == m_afterDrawListener) {
                keepsAfterDraw = true;
                *keep++ = listener;
                continue;
            }
            listener->setRegistered(false);
            if (Node* node = listener->getAssociatedNode()) {
                dissociateNodeAndEventListener(node, listener);
                listener->setAssociatedNode(nullptr);
            }
            // During a delivery the entry stays, unregistered, until a cleanup filters the list.
            if (m_inDispatch != 0) {
                *keep++ = listener;
                continue;
            }
            listener->m_listing = EventListener::Listing::NONE;
            forgetIfUnheld(listener);
            releases.add(listener);
        }
        list->erase(keep, list->end());
    };
    removeFrom(listeners->getSceneGraphPriorityListeners());
    removeFrom(listeners->getFixedPriorityListeners());
    if (m_inDispatch == 0)
        listeners->setGt0Index(listeners->countLeadingNegatives());
    m_priorityDirtyFlagMap.erase(listenerID);
    if (m_inDispatch == 0 && !keepsAfterDraw)
        m_listenerMap.erase(it);
}

void EventDispatcher::removePendingListeners(const std::function<bool(const EventListener::ListenerID&)>& matches,
                                             ReleaseLater& releases)
{
    auto keep = m_toAddedListeners.begin();
    for (EventListener* listener : m_toAddedListeners) {
        if (!matches(listener->getListenerID())) {
            *keep++ = listener;
            continue;
        }
        listener->setRegistered(false);
        listener->m_isPendingAdd = false;
        forgetIfUnheld(listener);
        releases.add(listener);
    }
    m_toAddedListeners.erase(keep, m_toAddedListeners.end());
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive)
{
    if (!target) {
        GX_ASSERT(false, "EventDispatcher::removeEventListenersForTarget: node must not be null");
        return;
    }
    m_dirtyNodes.erase(target);

    auto it = m_nodeListenersMap.find(target);
    if (it != m_nodeListenersMap.end()) {
        // Removing edits the node's list, so walk a copy.
        const ListenerList listeners = *it->second;
        for (EventListener* listener : listeners)
            removeEventListener(listener);
    }

    ReleaseLater releases;
    for (std::size_t i = 0; i < m_toAddedListeners.size();) {
        EventListener* listener = m_toAddedListeners[i];
        if (listener->getAssociatedNode() != target) {
            ++i;
            continue;
        }
        // A pending move of a listed listener: its list entry has to go too.
        if (listener->m_listing != EventListener::Listing::NONE)
            removeEventListener(listener);
        listener->setAssociatedNode(nullptr);
        listener->setRegistered(false);
        m_toAddedListeners.erase(m_toAddedListeners.begin() + static_cast<std::ptrdiff_t>(i));
        listener->m_isPendingAdd = false;
        forgetIfUnheld(listener);
        releases.add(listener);
    }

    if (recursive) {
        const auto& children = target->getChildren();
        for (std::size_t i = 0; i < children.size(); ++i)
            removeEventListenersForTarget(children.at(i), true);
    }
}

void EventDispatcher::removeAllEventListeners()
{
    std::unordered_set<EventListener::ListenerID> listenerIDs;
    listenerIDs.reserve(m_listenerMap.size());
    for (const auto& entry : m_listenerMap) {
        if (m_internalCustomListenerIDs.count(entry.first) == 0)
            listenerIDs.insert(entry.first);
    }
    ReleaseLater releases;
    for (const EventListener::ListenerID& listenerID : listenerIDs)
        removeFiledListeners(listenerID, releases);
    // Listeners waiting to be filed go too, also under IDs that have no entry yet, in one pass.
    removePendingListeners(
        [this](const EventListener::ListenerID& id) { return m_internalCustomListenerIDs.count(id) == 0; },
        releases);
}

// ---- Pausing

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive)
{
    if (!target) {
        GX_ASSERT(false, "EventDispatcher::pauseEventListenersForTarget: node must not be null");
        return;
    }
    setPausedForTarget(target, true, recursive);
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive)
{
    if (!target) {
        GX_ASSERT(false, "EventDispatcher::resumeEventListenersForTarget: node must not be null");
        return;
    }
    setPausedForTarget(target, false, recursive);
}

void EventDispatcher::setPausedForTarget(Node* target, bool paused, bool recursive)
{
    if (target->getEventDispatcher() == this)
        target->m_eventListenersPaused = paused;
    auto it = m_nodeListenersMap.find(target);
    if (it != m_nodeListenersMap.end()) {
        for (EventListener* listener : *it->second)
            listener->setPaused(paused);
    }
    for (EventListener* listener : m_toAddedListeners) {
        if (listener->getAssociatedNode() == target)
            listener->setPaused(paused);
    }
    // Resumed listeners take their place in the order again. Only the target's own: the nodes below resume on
    // their own (each node resumes as it enters), and marking their trees at every level would walk a deep tree
    // once a level.
    if (!paused) {
        markFrameDirty();
        if (it != m_nodeListenersMap.end())
            m_dirtyNodes.insert(target);
    }
    if (recursive) {
        const auto& children = target->getChildren();
        for (std::size_t i = 0; i < children.size(); ++i)
            setPausedForTarget(children.at(i), paused, true);
    }
}

// ---- Priorities and switches

void EventDispatcher::setPriority(EventListener* listener, int fixedPriority)
{
    if (!listener)
        return;
    if (fixedPriority == 0) {
        GX_ASSERT(false, "EventDispatcher::setPriority: priority 0 is reserved for node-bound listeners");
        return;
    }
    // Only an entry of a fixed list of this dispatcher changes.
    if (listener->m_dispatcher != this || listener->m_listing != EventListener::Listing::FIXED)
        return;
    if (listener->getFixedPriority() != fixedPriority) {
        listener->setFixedPriority(fixedPriority);
        setDirty(listener->getListenerID(), DirtyFlag::FIXED_PRIORITY);
    }
}

bool EventDispatcher::hasEventListener(const EventListener::ListenerID& listenerID) const
{
    return m_listenerMap.count(listenerID) != 0;
}

void EventDispatcher::setEnabled(bool isEnabled)
{
    m_isEnabled = isEnabled;
    m_isInputEnabled = isEnabled;
}

// ---- Ordering

void EventDispatcher::setDirtyForNode(Node* node)
{
    if (!node) {
        GX_ASSERT(false, "EventDispatcher::setDirtyForNode: node must not be null");
        return;
    }
    markFrameDirty();
    setUserWord(node, 0);
    if (m_nodeListenersMap.count(node) != 0)
        m_dirtyNodes.insert(node);
    const auto& children = node->getChildren();
    for (std::size_t i = 0; i < children.size(); ++i)
        setDirtyForNode(children.at(i));
}

void EventDispatcher::updateDirtyFlagForSceneGraph()
{
    if (m_dirtyNodes.empty())
        return;
    const EventListener::ListenerID* lastID = nullptr;
    for (Node* node : m_dirtyNodes) {
        auto it = m_nodeListenersMap.find(node);
        if (it == m_nodeListenersMap.end())
            continue;
        for (EventListener* listener : *it->second) {
            const EventListener::ListenerID& listenerID = listener->getListenerID();
            if (lastID && *lastID == listenerID)
                continue;
            lastID = &listenerID;
            setDirty(listenerID, DirtyFlag::SCENE_GRAPH_PRIORITY);
        }
    }
    m_dirtyNodes.clear();
}

void EventDispatcher::sortEventListeners(const EventListener::ListenerID& listenerID)
{
    auto it = m_priorityDirtyFlagMap.find(listenerID);
    if (it == m_priorityDirtyFlagMap.end() || it->second == DirtyFlag::NONE)
        return;
    const DirtyFlag flags = it->second;
    it->second = DirtyFlag::NONE;

    if (hasFlag(flags, DirtyFlag::FIXED_PRIORITY))
        sortEventListenersOfFixedPriority(listenerID);

    if (hasFlag(flags, DirtyFlag::SCENE_GRAPH_PRIORITY)) {
        if (Scene* scene = runningScene())
            sortEventListenersOfSceneGraphPriority(listenerID, scene);
        else
            m_priorityDirtyFlagMap[listenerID] = DirtyFlag::SCENE_GRAPH_PRIORITY;
    }
}

void EventDispatcher::sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID)
{
    EventListenerVector* listeners = getListeners(listenerID);
    if (!listeners)
        return;
    ListenerList* fixed = listeners->getFixedPriorityListeners();
    if (!fixed)
        return;
    std::stable_sort(fixed->begin(), fixed->end(), [](const EventListener* a, const EventListener* b) {
        return a->getFixedPriority() < b->getFixedPriority();
    });
    listeners->setGt0Index(listeners->countLeadingNegatives());
}

void EventDispatcher::sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID,
                                                             Node* rootNode)
{
    EventListenerVector* listeners = getListeners(listenerID);
    if (!listeners)
        return;
    ListenerList* sceneGraph = listeners->getSceneGraphPriorityListeners();
    if (!sceneGraph)
        return;

    // A node marked dirty whose order did not change (the common case) needs no walk: when nothing the order
    // is made of changed since the last sort, this one would find the list as it is. The scene order is taken
    // before the walk, so a reorder the walk itself makes brings the next sort back here.
    const uint64_t sceneOrder = detail::sceneOrderGeneration();
    EventListenerVector::SortedSceneGraph& last = listeners->getSortedSceneGraph();
    if (last.valid && last.sceneOrder == sceneOrder && last.root == rootNode &&
        last.listeners.size() == sceneGraph->size() &&
        std::equal(sceneGraph->begin(), sceneGraph->end(), last.listeners.begin(),
                   [](const EventListener* listener, const std::pair<EventListener*, Node*>& kept) {
                       return listener == kept.first && listener->getAssociatedNode() == kept.second;
                   }))
        return;

    m_nodePriorityIndex = 0;
    m_globalZOrderNodes.clear();
    m_markedNodes.clear();

    // Every mark is cleared again below, so a parent found marked as holding a listener below it was marked
    // in this pass together with all its ancestors: the climb stops there.
    for (EventListener* listener : *sceneGraph) {
        Node* node = listener->getAssociatedNode();
        if (!node)
            continue;
        if (userWord(node) == 0)
            m_markedNodes.push_back(node);
        setUserWord(node, kMarkListener);
        for (Node* parent = node->getParent(); parent; parent = parent->getParent()) {
            const std::intptr_t parentWord = userWord(parent);
            if (parentWord & kMarkDescendant)
                break;
            if (parentWord == 0)
                m_markedNodes.push_back(parent);
            setUserWord(parent, parentWord | kMarkDescendant);
        }
    }

    assignNodePriorities(rootNode);

    // The frontmost node of the highest global z-order carries the highest number and comes first. A listener
    // without a node counts 0; one whose node the visit did not reach counts the mark left on it.
    m_sortKeys.clear();
    m_sortKeys.reserve(sceneGraph->size());
    for (EventListener* listener : *sceneGraph) {
        const Node* node = listener->getAssociatedNode();
        m_sortKeys.emplace_back(node ? userWord(node) : 0, listener);
    }
    // Mostly the order has not changed; then the list stays as it is.
    auto descending = [](const auto& a, const auto& b) { return a.first > b.first; };
    if (!std::is_sorted(m_sortKeys.begin(), m_sortKeys.end(), descending)) {
        std::stable_sort(m_sortKeys.begin(), m_sortKeys.end(), descending);
        for (std::size_t i = 0; i < m_sortKeys.size(); ++i)
            (*sceneGraph)[i] = m_sortKeys[i].second;
    }
    m_sortKeys.clear();

    // The numbered nodes and those the visit did not reach (outside the scene, or in a subtree a reorder
    // cleared) hold no word afterwards.
    for (const auto& entry : m_globalZOrderNodes)
        setUserWord(entry.second, 0);
    m_globalZOrderNodes.clear();
    for (Node* node : m_markedNodes)
        setUserWord(node, 0);
    m_markedNodes.clear();

    last.valid = true;
    last.sceneOrder = sceneOrder;
    last.root = rootNode;
    last.listeners.clear();
    for (EventListener* listener : *sceneGraph)
        last.listeners.emplace_back(listener, listener->getAssociatedNode());
}

void EventDispatcher::assignNodePriorities(Node* rootNode)
{
    visitTarget(rootNode);

    // Lower global z-orders first, visiting order within one; NaN counts as above every number.
    auto ascending = [](const auto& a, const auto& b) {
        if (std::isnan(a.first))
            return false;
        return std::isnan(b.first) || a.first < b.first;
    };
    // Most scenes use one global z-order: nothing to sort.
    if (!std::is_sorted(m_globalZOrderNodes.begin(), m_globalZOrderNodes.end(), ascending))
        std::stable_sort(m_globalZOrderNodes.begin(), m_globalZOrderNodes.end(), ascending);
    for (const auto& entry : m_globalZOrderNodes)
        setUserWord(entry.second, ++m_nodePriorityIndex);
}

void EventDispatcher::visitTarget(Node* node)
{
    // A real reorder calls setDirtyForNode on the node, which clears the marks of its whole subtree: that
    // subtree sits out this numbering and its listener IDs resort at their next event.
    node->sortAllChildren();

    const std::intptr_t flags = userWord(node);
    setUserWord(node, 0);

    const auto& children = node->getChildren();
    if (children.empty()) {
        if (flags & kMarkListener)
            m_globalZOrderNodes.emplace_back(node->getGlobalZOrder(), node);
        return;
    }

    // Children behind the node (negative local z-order) come first, then the node, then the rest.
    std::size_t i = 0;
    for (; i < children.size(); ++i) {
        Node* child = children.at(i);
        if (!child || child->getLocalZOrder() >= 0)
            break;
        if (userWord(child) != 0)
            visitTarget(child);
    }

    if (flags & kMarkListener)
        m_globalZOrderNodes.emplace_back(node->getGlobalZOrder(), node);

    for (; i < children.size(); ++i) {
        Node* child = children.at(i);
        if (child && userWord(child) != 0)
            visitTarget(child);
    }
}

EventDispatcher::EventListenerVector* EventDispatcher::getListeners(const EventListener::ListenerID& listenerID) const
{
    auto it = m_listenerMap.find(listenerID);
    return it != m_listenerMap.end() ? it->second.get() : nullptr;
}

// ---- Delivery

void EventDispatcher::dispatchEvent(Event* event)
{
    // A delivery calls out: it is a turn of its own when nothing outside opened one (a platform event).
    const Turn turn;
    if (!event) {
        GX_ASSERT(false, "EventDispatcher::dispatchEvent: event must not be null");
        return;
    }
    if (!m_isEnabled)
        return;
    if (!m_isInputEnabled && event->getType() != Event::Type::CUSTOM)
        return;

    DispatchGuard guard(m_inDispatch);
    TargetRestore target(event);

    if (event->getType() == Event::Type::TOUCH) {
        // A script can make a plain event with the touch code; only a real touch event has touches.
        auto* touchEvent = dynamic_cast<EventTouch*>(event);
        if (!touchEvent) {
            GX_ASSERT(false, "EventDispatcher::dispatchEvent: a touch-type event must be an EventTouch");
            return;
        }
        updateDirtyFlagForSceneGraph();
        dispatchTouchEvent(touchEvent);
        markFrameDirty();
        return;
    }

    // A player's key, like a touch, usually changes what the screen shows.
    if (event->getType() == Event::Type::KEYBOARD)
        markFrameDirty();

    const EventListener::ListenerID* listenerID = nullptr;
    if (event->getType() == Event::Type::CUSTOM) {
        auto* customEvent = dynamic_cast<EventCustom*>(event);
        if (!customEvent) {
            GX_ASSERT(false, "EventDispatcher::dispatchEvent: a custom-type event must be an EventCustom");
            return;
        }
        listenerID = &customEvent->getEventName();
    } else {
        listenerID = &listenerIDForType(event->getType());
    }

    EventListenerVector* listeners = getListeners(*listenerID);
    if (!listeners)
        return;
    ListenerList* sceneGraph = listeners->getSceneGraphPriorityListeners();
    if (sceneGraph && !sceneGraph->empty())
        updateDirtyFlagForSceneGraph();
    sortEventListeners(*listenerID);

    auto onEvent = [event](EventListener* listener) {
        const CurrentTarget target(event, listener->getAssociatedNode());
        if (listener->getCallback())
            listener->getCallback()(event);
        return event->isStopped();
    };
    if (event->getType() == Event::Type::MOUSE)
        dispatchTouchEventToListeners(listeners, onEvent);
    else
        dispatchEventToListeners(listeners, onEvent);
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData)
{
    EventCustom event(eventName);
    event.setUserData(optionalUserData);
    dispatchEvent(&event);
}

namespace {

// Walks the negative-priority head of the fixed list, re-reading the list and the split index after each call
// (the after-draw cleanup may shorten the list it runs in). Returns true when a step stopped the delivery.
template <class Vec, class Step>
bool dispatchNegativeFixed(Vec* listeners, std::size_t& position, const Step& onEvent)
{
    for (;; ++position) {
        auto* fixed = listeners->getFixedPriorityListeners();
        if (!fixed || position >= fixed->size() ||
            static_cast<std::ptrdiff_t>(position) >= listeners->getGt0Index())
            return false;
        EventListener* listener = (*fixed)[position];
        if (isEligible(listener) && onEvent(listener))
            return true;
    }
}

// Walks the rest of the fixed list up to its size at the start of this phase; listeners filed meanwhile wait.
template <class Vec, class Step>
bool dispatchPositiveFixed(Vec* listeners, std::size_t position, const Step& onEvent)
{
    auto* fixed = listeners->getFixedPriorityListeners();
    if (!fixed)
        return false;
    const std::size_t size = fixed->size();
    for (; position < size; ++position) {
        fixed = listeners->getFixedPriorityListeners();
        if (!fixed || position >= fixed->size())
            return false;
        EventListener* listener = (*fixed)[position];
        if (isEligible(listener) && onEvent(listener))
            return true;
    }
    return false;
}

} // namespace

template <class Step>
void EventDispatcher::dispatchEventToListeners(EventListenerVector* listeners, const Step& onEvent)
{
    std::size_t position = 0;
    if (dispatchNegativeFixed(listeners, position, onEvent))
        return;

    for (std::size_t i = 0;; ++i) {
        ListenerList* sceneGraph = listeners->getSceneGraphPriorityListeners();
        if (!sceneGraph || i >= sceneGraph->size())
            break;
        EventListener* listener = (*sceneGraph)[i];
        if (isEligible(listener) && onEvent(listener))
            return;
    }

    dispatchPositiveFixed(listeners, position, onEvent);
}

template <class Step>
void EventDispatcher::dispatchTouchEventToListeners(EventListenerVector* listeners, const Step& onEvent)
{
    std::size_t position = 0;
    if (dispatchNegativeFixed(listeners, position, onEvent))
        return;

    Scene* scene = runningScene();
    ListenerList* sceneGraph = listeners->getSceneGraphPriorityListeners();
    if (scene && sceneGraph) {
        std::vector<EventListener*> snapshot;
        snapshot.reserve(sceneGraph->size());
        for (EventListener* listener : *sceneGraph) {
            if (isEligible(listener))
                snapshot.push_back(listener);
        }

        // The copy holds each camera, so a callback that removes one cannot free it under this loop.
        Vector<Camera*> cameras;
        for (Camera* camera : scene->getCameras())
            cameras.pushBack(camera);

        // A dispatch nested in a callback hands the outer pass its camera back.
        Camera* outerCamera = Camera::getVisitingCamera();
        bool stopped = false;
        for (auto it = cameras.rbegin(); it != cameras.rend() && !stopped; ++it) {
            Camera* camera = *it;
            if (!camera->isVisible())
                continue;
            Camera::setVisitingCamera(camera);
            const std::uint32_t cameraFlag = camera->getCameraFlag();
            for (EventListener* listener : snapshot) {
                Node* node = listener->getAssociatedNode();
                if (!node || (node->getCameraMask() & cameraFlag) == 0)
                    continue;
                if (onEvent(listener)) {
                    stopped = true;
                    break;
                }
            }
        }
        Camera::setVisitingCamera(outerCamera);
        if (stopped)
            return;
    }

    dispatchPositiveFixed(listeners, position, onEvent);
}

void EventDispatcher::dispatchTouchEvent(EventTouch* event)
{
    sortEventListeners(oneByOneID());
    sortEventListeners(allAtOnceID());

    EventListenerVector* oneByOneListeners = getListeners(oneByOneID());
    EventListenerVector* allAtOnceListeners = getListeners(allAtOnceID());
    if (!oneByOneListeners && !allAtOnceListeners)
        return;

    const bool editsRemaining = oneByOneListeners && allAtOnceListeners;
    std::vector<Touch*> remainingTouches(event->getTouches());
    const EventTouch::EventCode code = event->getEventCode();

    if (oneByOneListeners) {
        std::size_t remainingIndex = 0;
        // By position: a callback may replace the event's touches.
        for (std::size_t t = 0; t < event->getTouches().size(); ++t) {
            Touch* touch = event->getTouches()[t];
            bool isSwallowed = false;

            auto onTouchEvent = [&](EventListener* baseListener) -> bool {
                // A listener of another kind filed under this ID is not one to call here.
                if (baseListener->getType() != EventListener::Type::TOUCH_ONE_BY_ONE ||
                    !baseListener->isRegistered())
                    return false;
                auto* listener = static_cast<EventListenerTouchOneByOne*>(baseListener);
                const CurrentTarget target(event, listener->getAssociatedNode());

                bool isClaimed = false;
                if (code == EventTouch::EventCode::BEGAN) {
                    if (listener->onTouchBegan) {
                        isClaimed = listener->onTouchBegan(touch, event);
                        // One entry per touch: a second claim (another camera) must not outlive the ending.
                        if (isClaimed && listener->isRegistered() && !listener->m_claimedTouches.contains(touch))
                            listener->m_claimedTouches.pushBack(touch);
                    }
                } else if (listener->m_claimedTouches.contains(touch)) {
                    // A code outside the four phases (a script can set one) claims nothing.
                    switch (code) {
                    case EventTouch::EventCode::MOVED:
                        isClaimed = true;
                        if (listener->onTouchMoved)
                            listener->onTouchMoved(touch, event);
                        break;
                    case EventTouch::EventCode::ENDED:
                    case EventTouch::EventCode::CANCELLED: {
                        isClaimed = true;
                        const auto& callback = code == EventTouch::EventCode::ENDED ? listener->onTouchEnded
                                                                                     : listener->onTouchCancelled;
                        if (callback)
                            callback(touch, event);
                        // Dropped even when the callback unregistered the listener: an ended touch stays
                        // claimed by no one.
                        const std::ptrdiff_t index = listener->m_claimedTouches.getIndex(touch);
                        if (index >= 0)
                            listener->m_claimedTouches.erase(static_cast<std::size_t>(index));
                        break;
                    }
                    default:
                        break;
                    }
                }

                if (!isClaimed)
                    return event->isStopped();
                if (event->isStopped())
                    return true;
                if (listener->isRegistered() && listener->isSwallowTouches()) {
                    if (editsRemaining && remainingIndex < remainingTouches.size()) {
                        remainingTouches.erase(remainingTouches.begin() + static_cast<std::ptrdiff_t>(remainingIndex));
                        isSwallowed = true;
                    }
                    return true;
                }
                return false;
            };

            dispatchTouchEventToListeners(oneByOneListeners, onTouchEvent);
            if (event->isStopped())
                return;
            if (!isSwallowed)
                ++remainingIndex;
        }
    }

    if (allAtOnceListeners && !remainingTouches.empty()) {
        auto onTouchesEvent = [&](EventListener* baseListener) -> bool {
            if (baseListener->getType() != EventListener::Type::TOUCH_ALL_AT_ONCE || !baseListener->isRegistered())
                return false;
            auto* listener = static_cast<EventListenerTouchAllAtOnce*>(baseListener);
            const CurrentTarget target(event, listener->getAssociatedNode());
            const EventListenerTouchAllAtOnce::TouchesCallback* callback = nullptr;
            switch (code) {
            case EventTouch::EventCode::BEGAN:
                callback = &listener->onTouchesBegan;
                break;
            case EventTouch::EventCode::MOVED:
                callback = &listener->onTouchesMoved;
                break;
            case EventTouch::EventCode::ENDED:
                callback = &listener->onTouchesEnded;
                break;
            case EventTouch::EventCode::CANCELLED:
                callback = &listener->onTouchesCancelled;
                break;
            default:
                break;
            }
            if (callback && *callback)
                (*callback)(remainingTouches, event);
            return event->isStopped();
        };
        dispatchTouchEventToListeners(allAtOnceListeners, onTouchesEvent);
    }
}

void EventDispatcher::cancelForgottenTouches(const std::vector<Touch*>& touches)
{
    EventTouch event;
    event.setEventCode(EventTouch::EventCode::CANCELLED);
    for (Touch* touch : touches) {
        if (touch)
            event.addTouch(touch);
    }
    if (event.getTouches().empty())
        return;
    dispatchEvent(&event);

    // Whatever the delivery reached (input may be off), no listener held here keeps a forgotten touch claimed.
    auto forget = [&event](EventListener* baseListener) {
        if (baseListener->getType() != EventListener::Type::TOUCH_ONE_BY_ONE)
            return;
        auto* listener = static_cast<EventListenerTouchOneByOne*>(baseListener);
        for (Touch* touch : event.getTouches()) {
            for (std::ptrdiff_t index = listener->m_claimedTouches.getIndex(touch); index >= 0;
                 index = listener->m_claimedTouches.getIndex(touch))
                listener->m_claimedTouches.erase(static_cast<std::size_t>(index));
        }
    };
    if (EventListenerVector* listeners = getListeners(oneByOneID())) {
        for (ListenerList* list :
             {listeners->getFixedPriorityListeners(), listeners->getSceneGraphPriorityListeners()}) {
            if (!list)
                continue;
            for (EventListener* listener : *list)
                forget(listener);
        }
    }
    for (EventListener* listener : m_toAddedListeners)
        forget(listener);
}

// ---- Cleanup

void EventDispatcher::updateListeners()
{
    if (m_inDispatch > 0) {
        GX_ASSERT(false, "EventDispatcher::updateListeners: not during a delivery");
        return;
    }
    applyDeferredChanges();
}

void EventDispatcher::applyDeferredChanges()
{
    ReleaseLater releases;

    if (!m_toAddedListeners.empty()) {
        ListenerList pending;
        pending.swap(m_toAddedListeners);
        m_toAddedListeners.reserve(kReservedDeferred);
        for (EventListener* listener : pending) {
            listener->m_isPendingAdd = false;
            if (!listener->isRegistered()) {
                forgetIfUnheld(listener);
                releases.add(listener);
            } else if (listener->m_listing != EventListener::Listing::NONE) {
                // A move between lists asked for during a delivery; the list entry keeps its own retain.
                refileInPlace(listener);
                releases.add(listener);
            } else {
                forceAddEventListener(listener);
            }
        }
    }

    if (m_toRemovedListeners.empty())
        return;

    cleanToRemovedListeners();

    for (auto it = m_listenerMap.begin(); it != m_listenerMap.end();) {
        if (it->second->empty()) {
            m_priorityDirtyFlagMap.erase(it->first);
            it = m_listenerMap.erase(it);
        } else {
            ++it;
        }
    }
}

void EventDispatcher::cleanToRemovedListeners()
{
    ReleaseLater releases;
    ListenerList removed;
    removed.swap(m_toRemovedListeners);
    m_toRemovedListeners.reserve(kReservedDeferred);

    std::vector<std::pair<EventListener::ListenerID, std::unique_ptr<EventListenerVector>>> kept;

    auto filter = [&](ListenerList* list) {
        bool changed = false;
        auto keep = list->begin();
        for (EventListener* listener : *list) {
            if (listener->isRegistered()) {
                *keep++ = listener;
                continue;
            }
            changed = true;
            listener->m_listing = EventListener::Listing::NONE;
            forgetIfUnheld(listener);
            releases.add(listener);
        }
        list->erase(keep, list->end());
        return changed;
    };

    for (EventListener* listener : removed) {
        if (!listener)
            continue;
        auto it = m_listenerMap.find(listener->getListenerID());
        if (it == m_listenerMap.end())
            continue;
        EventListenerVector* listeners = it->second.get();

        if (ListenerList* sceneGraph = listeners->getSceneGraphPriorityListeners()) {
            filter(sceneGraph);
            if (sceneGraph->empty())
                listeners->clearSceneGraphPriorityListeners();
        }
        if (ListenerList* fixed = listeners->getFixedPriorityListeners()) {
            if (filter(fixed)) {
                if (fixed->empty())
                    listeners->clearFixedPriorityListeners();
                else
                    listeners->setGt0Index(listeners->countLeadingNegatives());
            }
        }

        std::unique_ptr<EventListenerVector> owned = std::move(it->second);
        EventListener::ListenerID listenerID = it->first;
        m_listenerMap.erase(it);
        if (!owned->empty())
            kept.emplace_back(std::move(listenerID), std::move(owned));
        else
            m_priorityDirtyFlagMap.erase(listenerID);
    }

    for (auto& entry : kept)
        m_listenerMap.emplace(std::move(entry.first), std::move(entry.second));

    for (EventListener* listener : removed) {
        if (listener)
            releases.add(listener);
    }
}

} // namespace gx
