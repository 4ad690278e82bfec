#pragma once
// Lua classes of engine types: the one class-registration helper, its collectors and the type-name maps.

#include "gx/base/ref.h"

#include <cstddef>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

struct lua_State;

namespace gx {

/** Signature of a Lua C function (lua_CFunction). */
using LuaCFunction = int (*)(lua_State*);
/** What Lua does with an object it owns once the object's userdata is finalised: given the object it held. */
using LuaCollector = void (*)(void* object);

/** typeid(T).name() of an engine class → its Lua class name ("gx.Node"); emptied by LuaStack::init and filled
 *  again by the registrations of the new state. */
extern std::unordered_map<std::string, std::string> luaTypeNameByTypeId;
/** Plain class name ("Node") → Lua class name ("gx.Node"); kept for the whole process. */
extern std::unordered_map<std::string, std::string> luaTypeNameByClassName;

/** The Lua class registered for the object's dynamic type, else defaultName; null for a null object. */
const char* lua_type_name_of(const Ref* object, const char* defaultName);

/** Whether the value at the index (negative ones too) is userdata of the Lua class or of a subclass; the stack
 *  is left as it was. Use it in place of tolua_isusertype, which misreads negative indices and leaves two values
 *  behind when it refuses a foreign userdata (a file handle, say). */
bool luaIsUsertype(lua_State* L, int index, const char* luaName);

/** luaIsUsertype for the userdata at the index, whose metatable the caller has read (lua_topointer of it), and a
 *  class name whose text never changes at its address (a literal): answers are remembered by metatable and address,
 *  so a repeated check costs no Lua call. Generated entries check their receiver with it. */
bool luaIsUsertypeStatic(lua_State* L, int index, const void* metatable, const char* luaName);

/** Whether the userdata of the Lua class, registered through registerLuaClass, hold a gx::Ref pointer. */
bool luaClassHoldsRef(const char* luaName);

/**
 * Whether the object held by the userdata at the index really is of Lua class luaName or a subclass, whatever
 * metatable a script gave the userdata: a reference-counted object by its dynamic type, another by the class it was
 * pushed as. False for userdata no gx push made; true for a cut-off one (it holds nothing to misuse).
 */
bool luaHoldsObjectOf(lua_State* L, int index, const char* luaName);

/** Pushes (and answers) the name of what the value at the index is, for an error text: the real class of userdata a
 *  gx push made, whatever metatable a script gave it, else tolua++'s name of the value. */
const char* luaPushRealTypeName(lua_State* L, int index);

/** Pushes a new object for Lua to own as userdata of class luaName: the class's collector frees it when the userdata
 *  is collected. Only such objects may be given to Lua again by tolua.takeownership. */
void luaPushOwned(lua_State* L, void* object, const char* luaName);

/** Pushes an object Lua neither owns nor tracks (a singleton, a member of another object) as userdata of class
 *  luaName, which must be registered. */
void luaPushBorrowed(lua_State* L, void* object, const char* luaName);

/** Collector of classes whose objects Lua never frees: reference-counted classes and singletons. */
void luaCollectorKeep(void* object);
/** Collector of reference-counted objects that Lua holds one reference of (pushed with tolua_pushusertype and
 *  tolua_register_gc): gives that reference back, once. */
void luaCollectorRelease(void* object);

/** Pushes bytes as a new Lua array {b1, b2, ...} of numbers 0 to 255. */
void luaPushByteArray(lua_State* L, const unsigned char* bytes, std::size_t count);

namespace detail {
/** Whether a reference-counted object is a T: the class record's check of the dynamic type. */
using RefCheck = bool (*)(const Ref* object);
template <typename T>
bool isRefOf(const Ref* object)
{
    if constexpr (std::is_base_of_v<Ref, T>)
        return dynamic_cast<const T*>(object) != nullptr;
    else
        return false;
}
void registerLuaClass(lua_State* L, const char* luaName, const char* name, const char* baseLuaName,
                      const char* typeName, LuaCollector collector, bool holdsRef, RefCheck isRef);
/** Records the real class of the userdata at the index (made by a push for an object of class luaName); madeByScript:
 *  a constructor made the object for Lua to own. Pushes that make userdata call it. */
void markUserdata(lua_State* L, int index, const char* luaName, bool madeByScript = false);
/** Replaces what the class's objects owned by Lua run when collected (kept out of scripts' reach). */
void setLuaClassCollector(const char* luaName, LuaCollector collector);
/** Adds the checks of tolua.takeownership and tolua.cast to the state's tolua table. */
void guardToluaTable(lua_State* L);
/** Drops the remembered answers of luaIsUsertype: a closed state's metatables may be reborn at the same
 *  addresses as other classes. Class registration and every LuaStack's start and end call it. */
void forgetLuaTypeAnswers();
} // namespace detail

/** Collector that deletes a T handed to Lua's collector (tolua_register_gc after the push). */
template <typename T>
void luaCollectorDelete(void* object)
{
    delete static_cast<T*>(object);
}

/** What Lua does with a collected object it owns: reference-counted objects are left to their count, other
 *  objects are deleted (never free()d, which skips the destructor). */
template <typename T>
constexpr LuaCollector luaDefaultCollector()
{
    if constexpr (std::is_base_of_v<Ref, T>)
        return &luaCollectorKeep;
    else
        return &luaCollectorDelete<T>;
}

/**
 * Registers engine class T as the Lua class luaName ("gx.Node"), stored as field `name` ("Node") of the module
 * that is open (tolua_beginmodule), deriving from baseLuaName ("" for a root class; register bases first).
 * Fills both type-name maps. A null collector means Lua never frees the objects. Functions go in afterwards with
 * tolua_beginmodule(L, name) … tolua_endmodule(L).
 */
template <typename T>
void registerLuaClass(lua_State* L, const char* luaName, const char* name, const char* baseLuaName,
                      LuaCollector collector = luaDefaultCollector<T>())
{
    detail::registerLuaClass(L, luaName, name, baseLuaName, typeid(T).name(), collector, std::is_base_of_v<Ref, T>,
                             &detail::isRefOf<T>);
}

} // namespace gx
