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
        // registerScriptTapHandler, unregisterScriptTapHandler
        {"gx.MenuItem", {}},
        {"gx.MenuItemImage", {}},  // create
        {"gx.MenuItemLabel", {}},  // create
        {"gx.MenuItemFont", {}},   // create
        {"gx.MenuItemSprite", {}}, // create
        {"gx.MenuItemToggle", {}}, // create
        {"gx.Menu", {}},           // create, alignItemsInRows, alignItemsInColumns
        {"gx.Scheduler", {}},      // scheduleScriptFunc, unscheduleScriptEntry
        {"gx.Sequence", {}},       // create
        {"gx.CallFunc", {}},       // create
        {"gx.Spawn", {}},          // create
        {"gx.CardinalSplineBy", {}}, // create
        {"gx.CatmullRomBy", {}},     // create
        {"gx.CatmullRomTo", {}},     // create
        {"gx.BezierBy", {}},         // create
        {"gx.BezierTo", {}},         // create
        {"gx.DrawNode", {}},         // drawPolygon
        {"gx.DrawNode", {}},         // drawSolidPoly, drawPoly, drawCardinalSpline, drawCatmullRom, drawPoints
        {"gx.DrawNode", {}},         // setBlendFunc
        {"gx.Sprite", {}},           // setBlendFunc
        {"gx.Sprite", {}},           // initWithPolygon, setPolygonInfo, create
        {"gx.LayerColor", {}},       // setBlendFunc
        {"gx.LayerMultiplex", {}},   // create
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
        {"gx.ActionCamera", {}},               // reverse
        {"gx.GridAction", {}},                 // reverse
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
