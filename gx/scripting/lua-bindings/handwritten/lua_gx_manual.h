#pragma once
// The hand-written functions of module "gx": additions to the class tables of the generated module.

#include <cstdint>
#include <vector>

struct lua_State;

namespace gx {

class FiniteTimeAction;
class Layer;
struct BlendFunc;
struct LuaBindingNames;
template <class T>
class Vector;
struct LuaClassPatch;
struct LuaPatchFunction;
struct Vec2;

/** The class patches of register_core_manual_extensions, in their fixed order. */
const std::vector<LuaClassPatch>& coreClassExtensions();

/**
 * Creates or removes the layer's script touch listener from the settings in its input state (the dictionary that
 * is its user object; created when missing): one-by-one unless the touch mode is 0, with the stored swallow flag,
 * by fixed priority when one is stored, else bound to the layer. Nothing for a null layer, or one whose user object
 * is something else.
 */
void setTouchEnabledForLayer(Layer* layer, bool enabled);

namespace detail {
/** Raises the binding's invalid-arguments text (with a log line) when a composite of the actions would nest deeper
 *  than scripts may (gxb::guards::kMostNestedActions). */
void luaRefuseDeepNesting(lua_State* L, const LuaBindingNames& names, const Vector<FiniteTimeAction*>& actions);
// The functions of the rows, from the files that build them.
std::vector<LuaPatchFunction> luaEventListenerKeyboardFunctions();
std::vector<LuaPatchFunction> luaEventListenerTouchOneByOneFunctions();
std::vector<LuaPatchFunction> luaEventListenerTouchAllAtOnceFunctions();
std::vector<LuaPatchFunction> luaEventListenerMouseFunctions();
std::vector<LuaPatchFunction> luaEventListenerCustomFunctions();
std::vector<LuaPatchFunction> luaEventListenerAccelerationFunctions();
std::vector<LuaPatchFunction> luaEventListenerFocusFunctions();
// Drawing, sprites, GL programs, files, labels, tile maps and device queries.
std::vector<LuaPatchFunction> luaDrawNodePolygonFunctions();
std::vector<LuaPatchFunction> luaDrawNodePointListFunctions();
/** setBlendFunc of one of the eight drawable classes ("gx.Sprite"); none for another class. */
std::vector<LuaPatchFunction> luaBlendFuncFunctions(const char* luaClass);
/** setBlendFunc(source, destination) on a receiver of luaName (or a subclass): the type text quotes cName; a dead
 *  receiver or a value that does not convert does nothing. */
int luaSetBlendFuncWithNumbers(lua_State* L, const char* luaName, const char* context, const char* cName,
                               void (*set)(void* object, const BlendFunc& blendFunc));
std::vector<LuaPatchFunction> luaSpriteManualFunctions();
std::vector<LuaPatchFunction> luaSpriteBatchNodeManualFunctions();
std::vector<LuaPatchFunction> luaGLProgramValueFunctions();
std::vector<LuaPatchFunction> luaGLProgramArrayFunctions();
std::vector<LuaPatchFunction> luaTexture2DManualFunctions();
std::vector<LuaPatchFunction> luaFileUtilsManualFunctions();
std::vector<LuaPatchFunction> luaUserDefaultManualFunctions();
std::vector<LuaPatchFunction> luaLabelManualFunctions();
std::vector<LuaPatchFunction> luaTMXTiledMapManualFunctions();
std::vector<LuaPatchFunction> luaTMXLayerManualFunctions();
/** A tile layer's GID at a cell (receiver held as its Ref*), its flip bits written to flags. */
using TileGIDReader = uint32_t (*)(void* layer, const Vec2& cell, uint32_t* flags);
/** getTileGIDAt(position [, flags]) of a tile layer class: the GID and, with two arguments, the flags (0 with one);
 *  no result when an argument does not convert. */
int luaTileGIDAt(lua_State* L, const char* luaClass, const LuaBindingNames& names, TileGIDReader read);
std::vector<LuaPatchFunction> luaApplicationManualFunctions();
std::vector<LuaPatchFunction> luaGLViewManualFunctions();
std::vector<LuaPatchFunction> luaCameraManualFunctions();
LuaClassPatch luaPropertiesManualPatch();
LuaClassPatch luaAutoPolygonManualPatch();
LuaClassPatch luaPolygonInfoManualPatch();
std::vector<LuaPatchFunction> luaLayerMultiplexManualFunctions();
std::vector<LuaPatchFunction> luaConsoleManualFunctions();
std::vector<LuaPatchFunction> luaGLProgramStateManualFunctions();
std::vector<LuaPatchFunction> luaOrbitCameraManualFunctions();
std::vector<LuaPatchFunction> luaTextureCacheCallbackFunctions();
std::vector<LuaPatchFunction> luaTextureCacheUnbindFunctions();
} // namespace detail

} // namespace gx

/** Applies coreClassExtensions() in order; classes the state lacks are skipped. 0 (also for a null state). */
int register_core_manual_extensions(lua_State* L);
