#pragma once
// studio::TriggerObj: one trigger of a studio scene: the events it waits for, its conditions and its actions.

#include "gx/base/ref.h"

#include <rapidjson/fwd.h>

#include <cstdint>
#include <vector>

namespace gx {
class EventListenerCustom;
}

namespace studio {

class BaseTriggerAction;
class BaseTriggerCondition;
class BinaryDocument;
struct BinaryNode;

/**
 * Waits for custom events named by the decimal text of its event ids; on each it runs its actions when a condition
 * holds (or when it has none). Conditions and actions come from the object factory by class name and are used only
 * when they derive from the required base. Listeners capture the object, so whoever drops a trigger calls removeAll
 * first. Main thread only.
 */
class TriggerObj : public gx::Ref
{
public:
    /** A new autoreleased trigger, or null when init fails. */
    static TriggerObj* create();

    TriggerObj() = default;
    ~TriggerObj() override;

    virtual bool init();
    /** True without conditions; otherwise true as soon as one condition detects (the later ones are not asked). */
    virtual bool detect();
    /** Runs every action in order. */
    virtual void done();
    /** Lets the conditions and actions go and unregisters every listener. */
    virtual void removeAll();
    /** Reads one element of a scene's "Triggers" array. */
    virtual void serialize(const rapidjson::Value& value);
    /** Reads one trigger node of binary studio data; no position past a node's last child is read. */
    virtual void serialize(const BinaryDocument* loader, const BinaryNode* node);

    unsigned int getId() const { return m_id; }

    size_t conditionCount() const { return m_conditions.size(); }
    size_t actionCount() const { return m_actions.size(); }
    size_t listenerCount() const { return m_listeners.size(); }

private:
    /** Listens for the event named by the id; negative ids are ignored. */
    void listenTo(int eventId);
    /** The callback of every listener. */
    void fire();

    std::vector<BaseTriggerCondition*> m_conditions;
    std::vector<BaseTriggerAction*> m_actions;
    std::vector<gx::EventListenerCustom*> m_listeners;
    uint32_t m_id = UINT32_MAX;
};

} // namespace studio
