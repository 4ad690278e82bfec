#pragma once
// gx::Event: the base of every event the dispatcher delivers.

#include "gx/base/ref.h"

#include <cstdint>

namespace gx {

class Node;

/** Base of all events; the type code picks the listeners the dispatcher offers it to. */
class Event : public Ref
{
public:
    /** Kinds of event; codes outside 0 to 6 are carried but reach only listeners filed under "__invalid". */
    enum class Type : std::int32_t
    {
        TOUCH = 0,
        KEYBOARD = 1,
        ACCELERATION = 2,
        MOUSE = 3,
        FOCUS = 4,
        GAME_CONTROLLER = 5,
        CUSTOM = 6,
    };

    /** An event of the given type, not stopped, without a current target. */
    explicit Event(Type type);
    ~Event() override;

    /** The type code given at construction. */
    Type getType() const { return m_type; }

    /** Stops the dispatcher from offering the event to further listeners. */
    void stopPropagation() { m_isStopped = true; }
    /** Whether a callback has stopped the event. */
    bool isStopped() const { return m_isStopped; }

    /** The node of the listener being called (null for a fixed-priority listener); not counted. */
    Node* getCurrentTarget() const { return m_currentTarget; }
    /** Stored by the dispatcher before each callback. */
    void setCurrentTarget(Node* target) { m_currentTarget = target; }

private:
    Type m_type;
    bool m_isStopped = false;
    Node* m_currentTarget = nullptr;
};

} // namespace gx
