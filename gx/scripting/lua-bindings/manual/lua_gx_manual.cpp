#include "gx/scripting/lua-bindings/manual/lua_gx_manual.h"

#include "gx/scripting/lua/lua_class_patch.h"

namespace gx {

const std::vector<LuaClassPatch>& coreClassExtensions()
{
    // One row per class and concern, in patching order. A row's functions join it when they are built; the
    // comment names what the row will hold.
    static const std::vector<LuaClassPatch> rows = {
        {"gx.Node", detail::luaNodeManualFunctions()},
        // Looked up, nothing added.
        {"gx.Scene", {}},
        {"gx.Layer", detail::luaLayerManualFunctions()},
        {"gx.MenuItem", detail::luaMenuItemManualFunctions()},
        {"gx.MenuItemImage", detail::luaMenuItemImageManualFunctions()},
        {"gx.MenuItemLabel", detail::luaMenuItemLabelManualFunctions()},
        {"gx.MenuItemFont", detail::luaMenuItemFontManualFunctions()},
        {"gx.MenuItemSprite", detail::luaMenuItemSpriteManualFunctions()},
        {"gx.MenuItemToggle", detail::luaMenuItemToggleManualFunctions()},
        {"gx.Menu", detail::luaMenuManualFunctions()},
        {"gx.Scheduler", detail::luaSchedulerManualFunctions()},
        {"gx.Sequence", detail::luaSequenceManualFunctions()},
        {"gx.CallFunc", detail::luaCallFuncManualFunctions()},
        {"gx.Spawn", detail::luaSpawnManualFunctions()},
        {"gx.CardinalSplineBy", detail::luaCardinalSplineByManualFunctions()},
        {"gx.CatmullRomBy", detail::luaCatmullRomByManualFunctions()},
        {"gx.CatmullRomTo", detail::luaCatmullRomToManualFunctions()},
        {"gx.BezierBy", detail::luaBezierByManualFunctions()},
        {"gx.BezierTo", detail::luaBezierToManualFunctions()},
        {"gx.DrawNode", {}},         // drawPolygon
        {"gx.DrawNode", {}},         // drawSolidPoly, drawPoly, drawCardinalSpline, drawCatmullRom, drawPoints
        {"gx.DrawNode", {}},         // setBlendFunc
        {"gx.Sprite", {}},           // setBlendFunc
        {"gx.Sprite", {}},           // initWithPolygon, setPolygonInfo, create
        {"gx.LayerColor", {}},       // setBlendFunc
        {"gx.LayerMultiplex", detail::luaLayerMultiplexManualFunctions()},
        {"gx.ParticleSystem", {}},   // setBlendFunc
        {"gx.FileUtils", {}},        // getStringFromFile, getDataFromFile
        {"gx.UserDefault", {}},      // getInstance
        {"gx.GLProgram", {}},        // create, getProgram, setUniformLocationF32, getUniform
        // setUniformLocationWithMatrix2fv/3fv/4fv, setUniformLocationWith2iv/3iv/4iv, getVertexAttrib
        {"gx.GLProgram", {}},
        {"gx.Texture2D", {}},                  // setTexParameters
        {"gx.SpriteBatchNode", {}},            // getDescendants, setBlendFunc
        {"gx.EventListenerKeyboard", detail::luaEventListenerKeyboardFunctions()},
        {"gx.EventListenerTouchOneByOne", detail::luaEventListenerTouchOneByOneFunctions()},
        {"gx.EventListenerTouchAllAtOnce", detail::luaEventListenerTouchAllAtOnceFunctions()},
        {"gx.EventListenerMouse", detail::luaEventListenerMouseFunctions()},
        {"gx.EventListenerCustom", detail::luaEventListenerCustomFunctions()},
        {"gx.EventListenerAcceleration", detail::luaEventListenerAccelerationFunctions()},
        {"gx.ActionCamera", detail::luaActionCameraManualFunctions()},
        {"gx.GridAction", detail::luaGridActionManualFunctions()},
        {"gx.MotionStreak", {}},               // setBlendFunc
        {"gx.AtlasNode", {}},                  // setBlendFunc
        {"gx.ParticleBatchNode", {}},          // setBlendFunc
        {"gx.Label", {}},                      // createWithTTF twice: the second stays and hands on to the first
        {"gx.TMXTiledMap", {}},                // getPropertiesForGID
        {"gx.Console", detail::luaConsoleManualFunctions()},
        {"gx.GLProgramState", detail::luaGLProgramStateManualFunctions()},
        {"gx.OrbitCamera", detail::luaOrbitCameraManualFunctions()},
        {"gx.TMXLayer", {}},                   // getTileGIDAt, setTiles
        {"gx.Application", {}},                // isIOS64bit, is64BitIOSDevice
        {"gx.TextureCache", detail::luaTextureCacheCallbackFunctions()},
        {"gx.TextureCache", detail::luaTextureCacheUnbindFunctions()},
        {"gx.GLView", {}},                     // getAllTouches
        {"gx.Camera", {}},                     // unproject
        {"gx.Properties", {}},                 // createNonRefCounted; collector
        {"gx.AutoPolygon", {}},                // generatePolygon; collector
        {"gx.PolygonInfo", {}},                // variables rect and filename; collector
    };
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
