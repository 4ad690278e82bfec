#include "gx/studio/legacy_scene/trigger_obj.h"

#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/format/internal/binary_children.h"
#include "gx/studio/legacy_scene/trigger_base.h"
#include "gx/studio/legacy_scene/trigger_mng.h"
#include "gx/events/event_listener_custom.h"
#include "gx/base/create_ref.h"
#include "gx/base/object_factory.h"

#include <rapidjson/document.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace studio {

namespace {

// The factory keeps no reference to what it returns: an object is retained only once it is taken.
gx::Ref* factoryObject(const char* className)
{
    if (!className || !*className)
        return nullptr;
    return gx::ObjectFactory::getInstance()->createObject(className);
}

// Runs fn over a copy of the list, so a step may change the list (or drop the trigger) while it runs; the turn it
// runs in keeps what a step lets go.
template <typename T, typename Fn>
void forEachListed(const std::vector<T*>& list, Fn fn)
{
    const std::vector<T*> items(list);
    for (T* item : items)
        if (!fn(item))
            break;
}

// Conditions or actions from the entries of a JSON array; only objects of the Step class are taken.
template <typename Step>
void readJsonSteps(const rapidjson::Value& value, const char* key, std::vector<Step*>& into)
{
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const int count = json->getArrayCount(value, key);
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& entry = json->getSubDictionary(value, key, i);
        auto* step = dynamic_cast<Step*>(factoryObject(json->getStringValue(entry, "classname")));
        if (!step)
            continue;
        step->serialize(entry);
        step->init();
        step->retain();
        into.push_back(step);
    }
}

// The same from binary entries: the class name, then the data node, so an entry with fewer parts is malformed.
template <typename Step>
void readBinarySteps(const BinaryDocument& loader, const BinaryNode& list, std::vector<Step*>& into)
{
    for (const BinaryNode& entry : detail::BinaryChildren(list, loader)) {
        const detail::BinaryChildren parts(entry, loader);
        if (parts.size() < 2)
            continue;
        auto* step = dynamic_cast<Step*>(factoryObject(parts[0].getValueText(&loader)));
        if (!step)
            continue;
        step->serialize(&loader, &parts[1]);
        step->init();
        step->retain();
        into.push_back(step);
    }
}

template <typename T>
void releaseAll(std::vector<T*>& list)
{
    std::vector<T*> dropped;
    dropped.swap(list);
    for (T* item : dropped)
        item->release();
}

} // namespace

TriggerObj* TriggerObj::create()
{
    return gx::detail::finishCreate(new (std::nothrow) TriggerObj(), &TriggerObj::init);
}

TriggerObj::~TriggerObj()
{
    removeAll();
}

bool TriggerObj::init()
{
    return true;
}

bool TriggerObj::detect()
{
    if (m_conditions.empty())
        return true;
    bool detected = false;
    forEachListed(m_conditions, [&](BaseTriggerCondition* condition) {
        detected = condition->detect();
        return !detected;
    });
    return detected;
}

void TriggerObj::done()
{
    forEachListed(m_actions, [](BaseTriggerAction* action) {
        action->done();
        return true;
    });
}

void TriggerObj::removeAll()
{
    for (BaseTriggerCondition* condition : m_conditions)
        condition->removeAll();
    for (BaseTriggerAction* action : m_actions)
        action->removeAll();
    for (gx::EventListenerCustom* listener : m_listeners)
        TriggerMng::getInstance()->removeEventListener(listener);
    releaseAll(m_conditions);
    releaseAll(m_actions);
    releaseAll(m_listeners);
}

void TriggerObj::fire()
{
    if (detect())
        done();
}

void TriggerObj::listenTo(int eventId)
{
    if (eventId < 0)
        return;
    char name[16];
    std::snprintf(name, sizeof name, "%d", eventId);
    gx::EventListenerCustom* listener = gx::EventListenerCustom::create(name, [this](gx::EventCustom*) { fire(); });
    if (!listener)
        return;
    listener->retain();
    m_listeners.push_back(listener);
    TriggerMng::getInstance()->addEventListenerWithFixedPriority(listener, 1);
}

void TriggerObj::serialize(const rapidjson::Value& value)
{
    DictionaryHelper* json = DictionaryHelper::getInstance();
    m_id = static_cast<uint32_t>(json->getIntValue(value, "id"));
    readJsonSteps(value, "conditions", m_conditions);
    readJsonSteps(value, "actions", m_actions);
    const int events = json->getArrayCount(value, "events");
    for (int i = 0; i < events; ++i)
        listenTo(json->getIntValue(json->getSubDictionary(value, "events", i), "id"));
}

void TriggerObj::serialize(const BinaryDocument* loader, const BinaryNode* node)
{
    if (!loader || !node)
        return;
    using detail::BinaryChildren;
    using detail::gxKeyIs;
    for (const BinaryNode& child : BinaryChildren(*node, *loader)) {
        if (gxKeyIs(child, *loader, "id")) {
            m_id = static_cast<uint32_t>(std::atoi(child.getValueText(loader)));
        } else if (gxKeyIs(child, *loader, "conditions")) {
            readBinarySteps(*loader, child, m_conditions);
        } else if (gxKeyIs(child, *loader, "actions")) {
            readBinarySteps(*loader, child, m_actions);
        } else if (gxKeyIs(child, *loader, "events")) {
            for (const BinaryNode& event : BinaryChildren(child, *loader)) {
                const BinaryChildren parts(event, *loader);
                const char* text = parts.size() > 0 ? parts[0].getValueText(loader) : "";
                if (*text)
                    listenTo(std::atoi(text));
            }
        }
    }
}

} // namespace studio
