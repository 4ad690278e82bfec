#include "gx/studio/legacy_scene/trigger_mng.h"

#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/format/internal/binary_children.h"
#include "gx/studio/legacy_scene/trigger_obj.h"
#include "gx/events/event_dispatcher.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/script_engine_protocol.h"
#include "gx/base/utils.h"
#include "gx/director/director.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstdlib>

namespace studio {

namespace {

TriggerMng* s_sharedManager = nullptr;

// The configuration type of trigger descriptions.
constexpr int kTriggerConfig = 1;

// Index of the trigger array among a binary scene root's children.
constexpr int kTriggerPosition = 13;
constexpr int kStringType = 5;

gx::ScriptEngineProtocol* scriptEngine()
{
    return gx::ScriptEngineManager::getInstance()->getScriptEngine();
}

std::string compactText(const rapidjson::Value& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

const BinaryNode* triggerArray(const BinaryDocument* loader, const BinaryNode* root)
{
    if (!loader || !root)
        return nullptr;
    return detail::BinaryChildren(*root, *loader).at(kTriggerPosition);
}

// A number written as text: an integer when it reads as one, else the float it reads as.
rapidjson::Value typedNumber(const char* text)
{
    const int integer = std::atoi(text);
    const auto real = static_cast<float>(gx::utils::atof(text));
    if (std::fabs(static_cast<float>(integer) - real) < 1e-7f)
        return rapidjson::Value(integer);
    return rapidjson::Value(static_cast<double>(real));
}

class JsonBuilder
{
public:
    JsonBuilder(const BinaryDocument& loader, rapidjson::Document::AllocatorType& allocator)
        : m_loader(loader), m_allocator(allocator)
    {
    }

    rapidjson::Value trigger(const BinaryNode& node)
    {
        rapidjson::Value object(rapidjson::kObjectType);
        for (const BinaryNode& child : children(node)) {
            if (is(child, "id")) {
                if (const char* text = value(child))
                    object.AddMember("id", std::atoi(text), m_allocator);
            } else if (is(child, "conditions") || is(child, "actions")) {
                rapidjson::Value list(rapidjson::kArrayType);
                for (const BinaryNode& entry : children(child))
                    list.PushBack(this->entry(entry), m_allocator);
                object.AddMember(rapidjson::Value(child.getName(&m_loader), m_allocator), list, m_allocator);
            } else if (is(child, "events")) {
                rapidjson::Value list(rapidjson::kArrayType);
                for (const BinaryNode& event : children(child)) {
                    const detail::BinaryChildren parts = children(event);
                    const char* text = parts.size() > 0 && is(parts[0], "id") ? value(parts[0]) : nullptr;
                    if (!text)
                        continue;
                    rapidjson::Value item(rapidjson::kObjectType);
                    item.AddMember("id", std::atoi(text), m_allocator);
                    list.PushBack(item, m_allocator);
                }
                object.AddMember("events", list, m_allocator);
            }
        }
        return object;
    }

private:
    detail::BinaryChildren children(const BinaryNode& node) const { return detail::BinaryChildren(node, m_loader); }
    bool is(const BinaryNode& node, const char* key) const { return detail::gxKeyIs(node, m_loader, key); }
    // The value text, or null when the node holds none.
    const char* value(const BinaryNode& node) const
    {
        const char* text = node.getValueText(&m_loader);
        return *text ? text : nullptr;
    }
    rapidjson::Value text(const char* text) { return rapidjson::Value(text, m_allocator); }

    rapidjson::Value entry(const BinaryNode& node)
    {
        rapidjson::Value object(rapidjson::kObjectType);
        for (const BinaryNode& child : children(node)) {
            if (is(child, "classname")) {
                if (const char* name = value(child))
                    object.AddMember("classname", text(name), m_allocator);
            } else if (is(child, "dataitems")) {
                rapidjson::Value items(rapidjson::kArrayType);
                for (const BinaryNode& item : children(child))
                    items.PushBack(dataItem(item), m_allocator);
                object.AddMember("dataitems", items, m_allocator);
            }
        }
        return object;
    }

    rapidjson::Value dataItem(const BinaryNode& node)
    {
        rapidjson::Value object(rapidjson::kObjectType);
        for (const BinaryNode& child : children(node)) {
            const char* content = value(child);
            if (is(child, "key")) {
                if (content)
                    object.AddMember("key", text(content), m_allocator);
            } else if (child.getType(&m_loader) == kStringType) {
                object.AddMember("value", text(content ? content : ""), m_allocator);
            } else {
                object.AddMember("value", typedNumber(content ? content : ""), m_allocator);
            }
        }
        return object;
    }

    const BinaryDocument& m_loader;
    rapidjson::Document::AllocatorType& m_allocator;
};

} // namespace

TriggerMng* TriggerMng::getInstance()
{
    if (!s_sharedManager)
        s_sharedManager = new TriggerMng();
    return s_sharedManager;
}

void TriggerMng::destroyInstance()
{
    TriggerMng* manager = s_sharedManager;
    s_sharedManager = nullptr;
    delete manager;
}

TriggerMng::TriggerMng() : m_eventDispatcher(gx::Director::getInstance()->getEventDispatcher())
{
    if (m_eventDispatcher)
        m_eventDispatcher->retain();
}

TriggerMng::~TriggerMng()
{
    // The triggers unregister through the shared manager, which is this one until they are gone.
    TriggerMng* current = s_sharedManager;
    s_sharedManager = this;
    removeAll();
    s_sharedManager = current;
    if (m_eventDispatcher)
        m_eventDispatcher->release();
}

void TriggerMng::parse(const rapidjson::Value& document)
{
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const int count = json->getArrayCount(document, "Triggers");
    if (gx::ScriptEngineProtocol* engine = scriptEngine()) {
        if (count > 0)
            engine->parseConfig(kTriggerConfig, compactText(json->getSubDictionary(document, "Triggers")));
        return;
    }
    for (int i = 0; i < count; ++i) {
        TriggerObj* trigger = TriggerObj::create();
        if (!trigger)
            continue;
        trigger->serialize(json->getSubDictionary(document, "Triggers", i));
        store(trigger);
    }
}

void TriggerMng::parse(const BinaryDocument* loader, const BinaryNode* root)
{
    const BinaryNode* triggers = triggerArray(loader, root);
    if (!triggers)
        return;
    const detail::BinaryChildren list(*triggers, *loader);
    if (gx::ScriptEngineProtocol* engine = scriptEngine()) {
        if (list.size() > 0)
            engine->parseConfig(kTriggerConfig, buildJson(loader, triggers));
        return;
    }
    for (const BinaryNode& node : list) {
        TriggerObj* trigger = TriggerObj::create();
        if (!trigger)
            continue;
        trigger->serialize(loader, &node);
        store(trigger);
    }
}

std::string TriggerMng::buildJson(const BinaryDocument* loader, const BinaryNode* triggers)
{
    rapidjson::Document document(rapidjson::kArrayType);
    if (loader && triggers) {
        JsonBuilder builder(*loader, document.GetAllocator());
        for (const BinaryNode& node : detail::BinaryChildren(*triggers, *loader))
            document.PushBack(builder.trigger(node), document.GetAllocator());
    }
    return compactText(document);
}

void TriggerMng::store(TriggerObj* trigger)
{
    if (m_triggers.count(trigger->getId()) > 0) {
        // Its listeners already point at it: unregister them before the object goes.
        trigger->removeAll();
        return;
    }
    trigger->retain();
    m_triggers.emplace(trigger->getId(), trigger);
}

void TriggerMng::removeAll()
{
    std::unordered_map<unsigned int, TriggerObj*> triggers;
    triggers.swap(m_triggers);
    for (auto& entry : triggers) {
        entry.second->removeAll();
        entry.second->release();
    }
}

TriggerObj* TriggerMng::getTriggerObj(unsigned int id) const
{
    auto found = m_triggers.find(id);
    return found == m_triggers.end() ? nullptr : found->second;
}

void TriggerMng::addEventListenerWithFixedPriority(gx::EventListener* listener, int fixedPriority)
{
    if (m_eventDispatcher)
        m_eventDispatcher->addEventListenerWithFixedPriority(listener, fixedPriority);
}

void TriggerMng::removeEventListener(gx::EventListener* listener)
{
    if (m_eventDispatcher)
        m_eventDispatcher->removeEventListener(listener);
}

} // namespace studio
