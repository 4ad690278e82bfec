#pragma once
// gx::EventDispatcher: files every event listener by ID and priority and delivers every event to them.

#include "gx/events/event_listener.h"
#include "gx/base/ref.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gx {

class Event;
class EventCustom;
class EventListenerCustom;
class EventTouch;
class Node;
class Touch;

/**
 * Registry and deliverer of events. Removals, and filings made while an event is delivered, take effect in the
 * cleanup that the dispatcher's own "director_after_draw" listener runs after every drawn frame.
 */
class EventDispatcher : public Ref
{
public:
    /** Which lists of one listener ID need sorting; OR-ed. */
    enum class DirtyFlag : std::int32_t
    {
        NONE = 0,
        FIXED_PRIORITY = 1,
        SCENE_GRAPH_PRIORITY = 2,
        ALL = FIXED_PRIORITY | SCENE_GRAPH_PRIORITY,
    };

    /** The listeners of one ID: a fixed-priority list and a scene-graph list (defined with the dispatcher). */
    class EventListenerVector;

    /** A disabled dispatcher (both switches off) holding only its own after-draw listener. */
    EventDispatcher();
    ~EventDispatcher() override;

    /** Files the listener bound to the node, ordered by the node's place in the scene; null input and a node of
     *  another dispatcher are refused. It is paused while the node does not run or its listeners are paused,
     *  whether it is new, filed again or moved from another node. */
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    /** Files the listener with a non-zero priority, lower first; null and priority 0 are refused. */
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    /** Creates a custom listener and files it with priority 1; returns it (autoreleased) even when not filed. */
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    /** Unregisters and unbinds the listener now; it leaves the lists at the next cleanup. Null does nothing. */
    void removeEventListener(EventListener* listener);
    /** Removes every listener of a touch, keyboard, mouse or acceleration type; other types do nothing. */
    void removeEventListenersForType(EventListener::Type listenerType);
    /** Removes every listener of the event name (for "director_after_draw", all but the dispatcher's own). */
    void removeCustomEventListeners(const std::string& customEventName);
    /** Removes the listeners bound to the node, and to its descendants when recursive. */
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    /** Removes every listener except those of the internal IDs and the dispatcher's own after-draw listener. */
    void removeAllEventListeners();

    /** Pauses the node's listeners (and its descendants' when recursive), and those filed for it until it
     *  resumes. */
    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    /** Resumes the node's listeners (and its descendants' when recursive) and marks their order for a resort. */
    void resumeEventListenersForTarget(Node* target, bool recursive = false);

    /** Changes the priority of a listener filed with a fixed priority; others, null and 0 are left alone. */
    void setPriority(EventListener* listener, int fixedPriority);
    /** Whether the ID has an entry (it keeps one until the cleanup after its last listener is removed). */
    bool hasEventListener(const EventListener::ListenerID& listenerID) const;

    /** Sets both the enabled and the input switch. */
    void setEnabled(bool isEnabled);
    /** While off, nothing is delivered. */
    bool isEnabled() const { return m_isEnabled; }
    /** The input switch alone; while off, only custom events are delivered. */
    void setInputEnabled(bool isEnabled) { m_isInputEnabled = isEnabled; }
    /** Whether input events (all but custom ones) are delivered. */
    bool isInputEnabled() const { return m_isInputEnabled; }

    /** Delivers one event, synchronously, in priority order until a listener stops it; the event is borrowed. */
    void dispatchEvent(Event* event);
    /** Builds a custom event with that name and payload for the call and delivers it. */
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

    /** Records that the order of the node's subtree may have changed; the listeners resort on their next event. */
    void setDirtyForNode(Node* node);

    /**
     * For the GL view when its touch table forgets live touches: delivers them as one cancelled touch event, then
     * drops them from every one-by-one listener's claimed touches. The caller keeps them alive during the call.
     */
    void cancelForgottenTouches(const std::vector<Touch*>& touches);

    /** Applies the deferred filings and removals now; refused while an event is being delivered. */
    void updateListeners();

private:
    using ListenerList = std::vector<EventListener*>;
    class ReleaseLater;

    // ---- Filing
    bool acceptsListener(EventListener* listener) const;
    void unbindHeldListener(EventListener* listener);
    void addEventListener(EventListener* listener);
    void forceAddEventListener(EventListener* listener);
    void bindFiledListener(EventListener* listener);
    void refileInPlace(EventListener* listener);
    void takeOutOfLists(EventListener* listener);
    void forgetIfUnheld(EventListener* listener);
    void setDirty(const EventListener::ListenerID& listenerID, DirtyFlag flag);
    void associateNodeAndEventListener(Node* node, EventListener* listener);
    void dissociateNodeAndEventListener(Node* node, EventListener* listener);

    // ---- Removal and pausing
    void removeEventListenersForListenerID(const EventListener::ListenerID& listenerID);
    // The listeners filed under the ID, and those waiting to be filed under an ID that matches; each in one pass.
    void removeFiledListeners(const EventListener::ListenerID& listenerID, ReleaseLater& releases);
    void removePendingListeners(const std::function<bool(const EventListener::ListenerID&)>& matches,
                                ReleaseLater& releases);
    void setPausedForTarget(Node* target, bool paused, bool recursive);

    // ---- Ordering
    void updateDirtyFlagForSceneGraph();
    void sortEventListeners(const EventListener::ListenerID& listenerID);
    void sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID);
    void sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID, Node* rootNode);
    void visitTarget(Node* node);
    void assignNodePriorities(Node* rootNode);
    EventListenerVector* getListeners(const EventListener::ListenerID& listenerID) const;

    // ---- Delivery (the steps return true to stop the delivery)
    void dispatchTouchEvent(EventTouch* event);
    template <class Step>
    void dispatchEventToListeners(EventListenerVector* listeners, const Step& onEvent);
    template <class Step>
    void dispatchTouchEventToListeners(EventListenerVector* listeners, const Step& onEvent);

    // ---- Cleanup
    void applyDeferredChanges();
    // Files a retained listener for the after-draw cleanup to add.
    void deferAdd(EventListener* listener);
    void cleanToRemovedListeners();

    std::unordered_map<EventListener::ListenerID, std::unique_ptr<EventListenerVector>> m_listenerMap;
    std::unordered_map<EventListener::ListenerID, DirtyFlag> m_priorityDirtyFlagMap;
    std::unordered_map<Node*, std::unique_ptr<ListenerList>> m_nodeListenersMap;
    // Scratch of one scene-graph sort, empty between sorts: the marked nodes in visiting order with their global
    // z-order, then the listeners with their nodes' numbers. Kept to reuse their storage.
    std::vector<std::pair<float, Node*>> m_globalZOrderNodes;
    std::vector<std::pair<std::intptr_t, EventListener*>> m_sortKeys;
    std::vector<Node*> m_markedNodes;
    ListenerList m_toAddedListeners;
    ListenerList m_toRemovedListeners;
    std::set<Node*> m_dirtyNodes;
    int m_inDispatch = 0;
    bool m_isEnabled = false;
    bool m_isInputEnabled = false;
    int m_nodePriorityIndex = 0;
    std::set<std::string> m_internalCustomListenerIDs;
    EventListenerCustom* m_afterDrawListener = nullptr;
};

} // namespace gx
