// Director: the hooks through which scripts and other subsystems reach the engine.
#include "gx/director/director.h"

#include "gx/files/file_utils.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/log.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/script_engine_protocol.h"
#include "gx/scene/font_atlas_cache.h"
#include "gx/scene/font_fnt.h"
#include "gx/scene/font_free_type.h"
#include "gx/scene/sprite_frame_cache.h"

#include <cfloat>

namespace gx {

namespace {

ScriptEngineProtocol* scriptEngine()
{
    return ScriptEngineManager::getInstance()->getScriptEngine();
}

void callScriptGlobal(const char* name)
{
    if (ScriptEngineProtocol* engine = scriptEngine())
        engine->executeGlobalFunction(name);
}

} // namespace

void Director::purgeCachedData()
{
    FontFNT::purgeCachedData();
    FontAtlasCache::purgeCachedData();
    if (m_glView && m_textureCache) {
        // Frames hold textures: drop unused frames first so their textures count as unused.
        SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
        m_textureCache->removeUnusedTextures(0);
        log("%s\n", m_textureCache->getCachedTextureInfo().c_str());
    }
    FileUtils::getInstance()->purgeCachedEntries();
}

void Director::notifyLuaMemoryWarning()
{
    purgeCachedData();
    callScriptGlobal("memoryWarning");
}

void Director::onScreenSizeChanged(int width, int height)
{
    if (ScriptEngineProtocol* engine = scriptEngine())
        engine->executeGlobalFunction("applicationScreenSizeChange", width, height);
}

void Director::notifyChangeShenheState(int state)
{
    if (state == 1)
        callScriptGlobal("revert_back_patch");
    else if (state == 2)
        callScriptGlobal("revert_forward_patch");
}

void Director::purgeFontFreeType()
{
    FontFreeType::shutdownFreeType();
}

void Director::setSinewThreadDrawEnabled(bool enabled)
{
    const bool was = m_sinewThreadDrawEnabled.exchange(enabled);
    if (was && !enabled)
        dispatchDirectorEvent(m_eventSinewThreadDisabled);
}

float Director::getSinewInterval() const
{
    return m_sinewInterval - FLT_EPSILON;
}

void Director::onCrashDump()
{
    // Forgotten only: the view is neither released nor ended while the process dumps its crash.
    m_glView = nullptr;
}

} // namespace gx
