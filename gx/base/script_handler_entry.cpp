/*
 * Keeps script functions alive by handler id and turns timer firings into schedule events for the
 * script engine. An entry owns its id and hands it back to the engine on destruction, while the
 * timer it creates only borrows the same id. Destruction therefore releases the timer first and
 * the handler last, in the base destructor.
 */
#include "gx/base/script_handler_entry.h"

#include "gx/base/script_engine_manager.h"
#include "gx/base/script_engine_protocol.h"
#include "gx/base/script_event.h"

namespace gx {

namespace {
// Shared by every entry kind and never reused; main thread only.
int s_entryIdCounter = 0;
} // namespace

ScriptHandlerEntry::ScriptHandlerEntry(int handler) : m_handler(handler), m_entryId(++s_entryIdCounter) {}

ScriptHandlerEntry::~ScriptHandlerEntry()
{
    if (m_handler != 0) {
        // The engine is looked up at this moment rather than stored, so an entry that outlives the
        // engine simply skips the release.
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
            engine->removeScriptHandler(m_handler);
        m_handler = 0;
    }
}

bool TimerScriptHandler::initWithScriptHandler(int handler, float seconds)
{
    m_scriptHandler = handler;
    m_elapsed = -1.0f;
    m_interval = seconds;
    return true;
}

void TimerScriptHandler::trigger(float dt)
{
    if (m_scriptHandler == 0)
        return;
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine)
        return;
    // Script timers belong to no node, hence the null; the handler id alone tells the engine what
    // to call.
    ScheduleEventData data{m_scriptHandler, dt, nullptr};
    ScriptEvent event{kScheduleEvent, &data};
    engine->sendEvent(&event);
}

void TimerScriptHandler::cancel() {}

SchedulerScriptHandlerEntry* SchedulerScriptHandlerEntry::create(int handler, float interval, bool paused)
{
    auto* entry = new SchedulerScriptHandlerEntry(handler);
    entry->init(interval, paused);
    entry->autorelease();
    return entry;
}

SchedulerScriptHandlerEntry::~SchedulerScriptHandlerEntry()
{
    if (m_timer)
        m_timer->release();
}

bool SchedulerScriptHandlerEntry::init(float interval, bool paused)
{
    // A second init replaces the timer instead of leaking it.
    if (m_timer)
        m_timer->release();
    m_timer = new TimerScriptHandler();
    m_timer->initWithScriptHandler(m_handler, interval);
    m_paused = paused;
    return true;
}

} // namespace gx
