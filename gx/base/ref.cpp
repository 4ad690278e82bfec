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

Ref::Ref() : m_objectId(s_lastObjectId.fetch_add(1, std::memory_order_relaxed) + 1) {}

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
    if (m_waitingForTurnEnd)
        return;
    if (Turn::destroyAtEnd(this)) {
        m_waitingForTurnEnd = true;
        return;
    }
    delete this;
}

void Ref::destroyIfUnused(Ref* object)
{
    object->m_waitingForTurnEnd = false;
    if (object->m_referenceCount == 0)
        delete object;
}

Ref* Ref::autorelease()
{
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

} // namespace gx
