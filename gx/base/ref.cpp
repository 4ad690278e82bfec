#include "gx/base/ref.h"

#include "gx/base/autorelease_pool.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/script_engine_protocol.h"
#include "gx/base/turn.h"

#include <atomic>

namespace gx {

namespace {
// Atomic, unlike the counts: loading threads build objects (never shared until handed over) while the main thread
// makes its own.
std::atomic<unsigned int> s_lastObjectId{0};
} // namespace

Ref::Ref()
    : m_objectId(s_lastObjectId.fetch_add(1, std::memory_order_relaxed) + 1), m_scriptReferenceCount(0),
      m_waitingForTurnEnd(0), m_beingDestroyed(0)
{
}

static_assert(sizeof(Ref) == sizeof(void*) + 4 * sizeof(unsigned int), "Ref's flags live in existing bits");

Ref::~Ref()
{
    if (m_waitingForTurnEnd)
        Turn::forget(this);
    if (m_luaId != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
            engine->removeScriptObject(this);
        m_luaId = 0;
    }
}

void Ref::retain()
{
    ++m_referenceCount;
}

void Ref::release()
{
    if (--m_referenceCount != 0)
        return;
    // Listed already, or going: a count that rose and fell again during its destruction changes nothing.
    if (m_waitingForTurnEnd || m_beingDestroyed)
        return;
    if (Turn::destroyAtEnd(this)) {
        m_waitingForTurnEnd = true;
        return;
    }
    destroy(this);
}

bool Ref::destroyIfUnused(Ref* object)
{
    object->m_waitingForTurnEnd = false;
    if (object->m_referenceCount != 0)
        return false;
    destroy(object);
    return true;
}

void Ref::destroy(Ref* object)
{
    object->m_beingDestroyed = true;
    // Before the destructors run: what they call out to cannot hand the object to a script, which could keep it.
    if (object->m_luaId != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
            engine->detachScriptObject(object);
    }
    delete object;
}

Ref* Ref::autorelease()
{
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

} // namespace gx
