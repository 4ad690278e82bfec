#pragma once
// studio::TriggerMng: reads the triggers of studio scene files and keeps them, or hands them to the script engine.

#include <rapidjson/fwd.h>

#include <string>
#include <unordered_map>

namespace gx {
class EventDispatcher;
class EventListener;
}

namespace studio {

class BinaryDocument;
class TriggerObj;
struct BinaryNode;

/**
 * With a script engine installed, a scene's triggers go to the engine's configuration hook (type 1) as compact
 * JSON text, once per scene that has any, and nothing is built here. Without one, each trigger becomes a TriggerObj
 * kept under its id until removeAll. Main thread only.
 */
class TriggerMng
{
public:
    /** The shared manager, made on first use; it holds the director's event dispatcher. */
    static TriggerMng* getInstance();
    /** Deletes the shared manager, dropping every trigger. */
    static void destroyInstance();

    /** Reads the "Triggers" array of a scene document. */
    void parse(const rapidjson::Value& document);
    /** Reads the trigger array of a binary scene: child 13 of the root node. */
    void parse(const BinaryDocument* loader, const BinaryNode* root);
    /** Drops every trigger, after its removeAll. */
    void removeAll();

    /** The trigger stored under the id, or null. */
    TriggerObj* getTriggerObj(unsigned int id) const;
    size_t triggerCount() const { return m_triggers.size(); }

    /** The binary trigger array as the JSON text scripts get: one object per trigger, numbers typed from text. */
    static std::string buildJson(const BinaryDocument* loader, const BinaryNode* triggers);

    void addEventListenerWithFixedPriority(gx::EventListener* listener, int fixedPriority);
    void removeEventListener(gx::EventListener* listener);

private:
    TriggerMng();
    ~TriggerMng();
    TriggerMng(const TriggerMng&) = delete;
    TriggerMng& operator=(const TriggerMng&) = delete;

    /** Keeps the trigger under its id; a second one with a known id is let go (after its removeAll). */
    void store(TriggerObj* trigger);

    std::unordered_map<unsigned int, TriggerObj*> m_triggers;
    gx::EventDispatcher* m_eventDispatcher = nullptr;
};

} // namespace studio
