#pragma once
// The listeners of one listener ID, as the dispatcher files them: a fixed-priority list and a scene-graph list.

#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace gx {

/**
 * Both lists are made on first use with room for 100. The split index counts the leading negative-priority
 * entries of the fixed list once it is sorted; delivery runs those, then the scene-graph list, then the rest.
 */
class EventDispatcher::EventListenerVector
{
public:
    static constexpr std::size_t kReservedListeners = 100;

    ListenerList* getFixedPriorityListeners() const { return m_fixedListeners.get(); }
    ListenerList* getSceneGraphPriorityListeners() const { return m_sceneGraphListeners.get(); }

    /** What the last scene-graph sort ordered, and the scene order it saw: while the scene-graph list, its
     *  listeners' nodes, the root and the scene order stay the same, sorting again changes nothing. */
    struct SortedSceneGraph {
        bool valid = false;
        uint64_t sceneOrder = 0;
        Node* root = nullptr;
        std::vector<std::pair<EventListener*, Node*>> listeners;
    };
    SortedSceneGraph& getSortedSceneGraph() { return m_sortedSceneGraph; }

    std::ptrdiff_t getGt0Index() const { return m_gt0Index; }
    void setGt0Index(std::ptrdiff_t index) { m_gt0Index = index; }

    /** Appends to the fixed list for a non-zero priority, else to the scene-graph list; false when out of memory. */
    bool push_back(EventListener* listener)
    {
        std::unique_ptr<ListenerList>& list =
            listener->getFixedPriority() != 0 ? m_fixedListeners : m_sceneGraphListeners;
        if (!list) {
            list.reset(new (std::nothrow) ListenerList());
            if (!list)
                return false;
            list->reserve(kReservedListeners);
        }
        list->push_back(listener);
        return true;
    }

    /** The number of leading negative-priority entries of the fixed list. */
    std::ptrdiff_t countLeadingNegatives() const
    {
        std::ptrdiff_t count = 0;
        if (m_fixedListeners) {
            for (EventListener* listener : *m_fixedListeners) {
                if (listener->getFixedPriority() >= 0)
                    break;
                ++count;
            }
        }
        return count;
    }

    void clearFixedPriorityListeners()
    {
        m_fixedListeners.reset();
        m_gt0Index = 0;
    }
    void clearSceneGraphPriorityListeners() { m_sceneGraphListeners.reset(); }

    bool empty() const
    {
        return (!m_sceneGraphListeners || m_sceneGraphListeners->empty()) &&
               (!m_fixedListeners || m_fixedListeners->empty());
    }

private:
    std::unique_ptr<ListenerList> m_fixedListeners;
    std::unique_ptr<ListenerList> m_sceneGraphListeners;
    std::ptrdiff_t m_gt0Index = 0;
    SortedSceneGraph m_sortedSceneGraph;
};

} // namespace gx
