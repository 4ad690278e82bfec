/*
 * Implements intrusive reference counting: an object deletes itself when release brings its count
 * to zero, or is handed to the current pool by autorelease.
 */
#include "gx/runtime/base/ref.h"

#include "gx/runtime/base/autorelease_pool.h"
#include "gx/runtime/base/script_engine_manager.h"
#include "gx/runtime/base/script_engine_protocol.h"

namespace gx {

namespace {
// Main-thread only, like every count change.
unsigned int s_lastObjectId = 0;
} // namespace

// The increment comes first, so the first object gets id 1.
Ref::Ref() : m_objectId(++s_lastObjectId) {}

Ref::~Ref()
{
    if (m_luaId != 0) {
        // The script engine may be absent, in which case there is nothing to notify.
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
    // The object may be gone after this, so no member may be touched.
    if (--m_referenceCount == 0)
        delete this;
}

Ref* Ref::autorelease()
{
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

} // namespace gx
