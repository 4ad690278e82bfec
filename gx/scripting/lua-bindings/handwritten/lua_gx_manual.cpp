#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"

#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua/lua_class_patch.h"

namespace gx {

const std::vector<LuaClassPatch>& coreClassExtensions()
{
    // One row per class and concern, in patching order. A row's functions join it when they are built; the
    // comment names what the row will hold.
    static const std::vector<LuaClassPatch> rows = [] {
        // The described rows first; the rows still built by their files follow.
        std::vector<LuaClassPatch> all = hand::coreClassExtensions();
        const std::vector<LuaClassPatch> built = {
        // Looked up, nothing added.
        {"gx.Scene", {}},
        {"gx.DrawNode", detail::luaDrawNodePolygonFunctions()},
        {"gx.DrawNode", detail::luaDrawNodePointListFunctions()},
        {"gx.DrawNode", detail::luaBlendFuncFunctions("gx.DrawNode")},
        {"gx.Sprite", detail::luaBlendFuncFunctions("gx.Sprite")},
        {"gx.Sprite", detail::luaSpriteManualFunctions()},
        {"gx.LayerColor", detail::luaBlendFuncFunctions("gx.LayerColor")},
        {"gx.LayerMultiplex", detail::luaLayerMultiplexManualFunctions()},
        {"gx.ParticleSystem", detail::luaBlendFuncFunctions("gx.ParticleSystem")},
        {"gx.FileUtils", detail::luaFileUtilsManualFunctions()},
        {"gx.UserDefault", detail::luaUserDefaultManualFunctions()},
        {"gx.GLProgram", detail::luaGLProgramValueFunctions()},
        {"gx.GLProgram", detail::luaGLProgramArrayFunctions()},
        {"gx.Texture2D", detail::luaTexture2DManualFunctions()},
        {"gx.SpriteBatchNode", detail::luaSpriteBatchNodeManualFunctions()},
        {"gx.EventListenerKeyboard", detail::luaEventListenerKeyboardFunctions()},
        {"gx.EventListenerTouchOneByOne", detail::luaEventListenerTouchOneByOneFunctions()},
        {"gx.EventListenerTouchAllAtOnce", detail::luaEventListenerTouchAllAtOnceFunctions()},
        {"gx.EventListenerMouse", detail::luaEventListenerMouseFunctions()},
        {"gx.EventListenerCustom", detail::luaEventListenerCustomFunctions()},
        {"gx.EventListenerAcceleration", detail::luaEventListenerAccelerationFunctions()},
        {"gx.MotionStreak", detail::luaBlendFuncFunctions("gx.MotionStreak")},
        {"gx.AtlasNode", detail::luaBlendFuncFunctions("gx.AtlasNode")},
        {"gx.ParticleBatchNode", detail::luaBlendFuncFunctions("gx.ParticleBatchNode")},
        {"gx.Label", detail::luaLabelManualFunctions()},
        {"gx.TMXTiledMap", detail::luaTMXTiledMapManualFunctions()},
        {"gx.Console", detail::luaConsoleManualFunctions()},
        {"gx.GLProgramState", detail::luaGLProgramStateManualFunctions()},
        {"gx.OrbitCamera", detail::luaOrbitCameraManualFunctions()},
        {"gx.TMXLayer", detail::luaTMXLayerManualFunctions()},
        {"gx.Application", detail::luaApplicationManualFunctions()},
        {"gx.TextureCache", detail::luaTextureCacheCallbackFunctions()},
        {"gx.TextureCache", detail::luaTextureCacheUnbindFunctions()},
        {"gx.GLView", detail::luaGLViewManualFunctions()},
        {"gx.Camera", detail::luaCameraManualFunctions()},
        detail::luaPropertiesManualPatch(),
        detail::luaAutoPolygonManualPatch(),
        detail::luaPolygonInfoManualPatch(),
        };
        all.insert(all.end(), built.begin(), built.end());
        return all;
    }();
    return rows;
}

} // namespace gx

int register_core_manual_extensions(lua_State* L)
{
    if (!L)
        return 0;
    gx::luaPatchClasses(L, gx::coreClassExtensions());
    return 0;
}
