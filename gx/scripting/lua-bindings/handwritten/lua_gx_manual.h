#pragma once
// The hand-written functions of module "gx": additions to the class tables of the generated module.

#include <cstdint>

struct lua_State;

namespace gx {

class FiniteTimeAction;
class Layer;
struct BlendFunc;
struct LuaBindingNames;
template <class T>
class Vector;
struct Vec2;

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
/** setBlendFunc(source, destination) on a receiver of luaName (or a subclass): the type text quotes cName; a dead
 *  receiver or a value that does not convert does nothing. */
int luaSetBlendFuncWithNumbers(lua_State* L, const char* luaName, const char* context, const char* cName,
                               void (*set)(void* object, const BlendFunc& blendFunc));
/** A tile layer's GID at a cell (receiver held as its Ref*), its flip bits written to flags. */
using TileGIDReader = uint32_t (*)(void* layer, const Vec2& cell, uint32_t* flags);
/** getTileGIDAt(position [, flags]) of a tile layer class: the GID and, with two arguments, the flags (0 with one);
 *  no result when an argument does not convert. */
int luaTileGIDAt(lua_State* L, const char* luaClass, const LuaBindingNames& names, TileGIDReader read);
} // namespace detail

} // namespace gx

/** Applies gx::hand::coreClassExtensions() in order; classes the state lacks are skipped. 0 (also for a null state). */
int register_core_manual_extensions(lua_State* L);
