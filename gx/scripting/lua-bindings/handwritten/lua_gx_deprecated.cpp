#include "gx/scripting/lua-bindings/handwritten/lua_gx_deprecated.h"

#include "gx/actions/action_interval.h"
#include "gx/base/boxed_number.h"
#include "gx/base/boxed_string.h"
#include "gx/base/log.h"
#include "gx/base/math/geometry.h"
#include "gx/base/math/mat4.h"
#include "gx/base/math/vec2.h"
#include "gx/director/director.h"
#include "gx/menu/menu.h"
#include "gx/menu/menu_item.h"
#include "gx/scene/animation.h"
#include "gx/scene/layer.h"
#include "gx/scene/sprite_frame.h"
#include "gx/scripting/lua-bindings/generated/deprecated/lua_gx_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_deprecated_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_gx_auto_entries.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/lua_types.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>
#include <tolua++.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace gx {

Ref* getObjectAtIndex(const __Array* array, ssize_t index)
{
    if (array == nullptr || index < 0 || index >= array->count()) {
        GX_ASSERT(false, "index out of range in getObjectAtIndex()");
        return nullptr;
    }
    return array->getObjectAtIndex(index);
}

bool array_to_valuevector_deprecated(const __Array* array, ValueVector& out)
{
    if (array == nullptr || array->count() == 0)
        return false;
    out.clear();
    for (int64_t i = 0; i < array->count(); ++i) {
        Ref* element = getObjectAtIndex(array, i);
        if (const auto* text = dynamic_cast<const __String*>(element))
            out.emplace_back(text->getCString());
        else if (const auto* number = dynamic_cast<const __Double*>(element))
            out.emplace_back(number->getValue());
        else if (const auto* single = dynamic_cast<const __Float*>(element))
            out.emplace_back(single->getValue());
        else if (const auto* integer = dynamic_cast<const __Integer*>(element))
            out.emplace_back(integer->getValue());
        else if (const auto* flag = dynamic_cast<const __Bool*>(element))
            out.emplace_back(flag->getValue());
        else
            GX_ASSERT(false, "the type isn't supported.");
    }
    return true;
}

namespace {

// ---- Section: GXPoint, GXRect and GXSize build the plain tables of the current interface.

// The constructor of a value class: its numbers after the class table, or none (all zero). Each form is one
// chain of checks; when both fail the second form's record is reported.
template <int N>
bool readNumbers(lua_State* L, const char* luaClass, float (&values)[N])
{
    tolua_Error error{};
    bool numbers = tolua_isusertable(L, 1, luaClass, 0, &error) != 0;
    for (int i = 0; numbers && i < N; ++i)
        numbers = tolua_isnumber(L, i + 2, 0, &error) != 0;
    if (numbers && tolua_isnoobj(L, N + 2, &error)) {
        for (int i = 0; i < N; ++i)
            values[i] = static_cast<float>(lua_tonumber(L, i + 2));
        return true;
    }
    if (tolua_isusertable(L, 1, luaClass, 0, &error) && tolua_isnoobj(L, 2, &error)) {
        for (float& value : values)
            value = 0.0f;
        return true;
    }
    luaBindingError(L, LuaErrorText::TypeMismatch, "new", &error);
    return false;
}

} // namespace

int hand::GXPoint_new(lua_State* L)
{
    float v[2];
    readNumbers(L, "GXPoint", v);
    vec2_to_luaval(L, Vec2(v[0], v[1]));
    return 1;
}

int hand::GXRect_new(lua_State* L)
{
    float v[4];
    readNumbers(L, "GXRect", v);
    rect_to_luaval(L, Rect(v[0], v[1], v[2], v[3]));
    return 1;
}

int hand::GXSize_new(lua_State* L)
{
    float v[2];
    readNumbers(L, "GXSize", v);
    size_to_luaval(L, Size(v[0], v[1]));
    return 1;
}

namespace {

// A class with no objects of its own: its table carries the constructor under each key of its list (.call makes
// the table callable: GXPoint(3, 4)).
void registerValueClass(lua_State* L, const char* name, const std::vector<LuaPatchFunction>& constructors)
{
    tolua_usertype(L, name);
    tolua_cclass(L, name, name, "", nullptr);
    tolua_beginmodule(L, name);
    for (const LuaPatchFunction& function : constructors)
        tolua_function(L, function.name, function.function);
    tolua_endmodule(L);
}

// ---- Section: the kmGL globals drive the director's model-view stack. Each is one chain of checks.

int raiseMismatch(lua_State* L, const char* name, const tolua_Error& error)
{
    return luaBindingError(L, LuaErrorText::TypeMismatch, name, &error);
}

// A global that takes no argument.
template <void (*Call)()>
int withoutArguments(lua_State* L, const char* name)
{
    tolua_Error error{};
    if (!tolua_isnoobj(L, 1, &error))
        return raiseMismatch(L, name, error);
    Call();
    return 0;
}

// ---- Section: tolua.cast with the old class names

// Names with the old prefix that are classes of their own, not the prefix over a plain class name.
constexpr const char* kExemptNames[] = {"GXBAnimationManager", "GXString", "GXPoint", "GXRect", "GXSize", "GXArray"};

// The Lua class an old or current class name stands for; empty when none.
std::string castTarget(const std::string& name)
{
    const bool exempt = std::any_of(std::begin(kExemptNames), std::end(kExemptNames),
                                    [&](const char* kept) { return name.find(kept) != std::string::npos; });
    if (name.compare(0, 2, "GX") == 0 && !exempt) {
        const auto found = luaTypeNameByClassName.find(name.substr(2));
        return found != luaTypeNameByClassName.end() ? found->second : std::string();
    }
    const auto found = luaTypeNameByClassName.find(name);
    return found != luaTypeNameByClassName.end() ? found->second : name;
}

// Whether class derived is base or lists it among its bases (the registry's tolua_super table).
bool classIsA(lua_State* L, const char* derived, const char* base)
{
    if (std::strcmp(derived, base) == 0)
        return true;
    const int top = lua_gettop(L);
    luaL_getmetatable(L, derived);                                 // stack: metatable
    lua_pushstring(L, "tolua_super");
    lua_rawget(L, LUA_REGISTRYINDEX);                              // stack: metatable, supers
    bool is = false;
    if (lua_istable(L, -2) && lua_istable(L, -1)) {
        lua_pushvalue(L, -2);
        lua_rawget(L, -2);                                         // stack: metatable, supers, bases
        if (lua_istable(L, -1)) {
            lua_pushstring(L, base);
            lua_rawget(L, -2);                                     // stack: ..., bases, flag
            is = lua_toboolean(L, -1) != 0;
        }
    }
    lua_settop(L, top);
    return is;
}

// The class of the userdata at index 1 as tolua++ registered it; empty for other userdata.
std::string classOf(lua_State* L)
{
    const int top = lua_gettop(L);
    std::string name;
    if (lua_getmetatable(L, 1)) {                                  // stack: metatable
        lua_rawget(L, LUA_REGISTRYINDEX);                          // stack: name
        if (lua_type(L, -1) == LUA_TSTRING)
            name = lua_tostring(L, -1);
    }
    lua_settop(L, top);
    return name;
}

// tolua.cast(object, class name): the object as the class the name stands for, or nil unless the object is of
// that class. Only engine objects pushed as userdata qualify: a light userdata carries no type to check. Upvalue 1
// is the cast this one replaces, which does the push.
int deprecatedCast(lua_State* L)
{
    const int type = lua_type(L, 2);
    std::string target;
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
        target = castTarget(lua_tostring(L, 2));
    void** block = lua_type(L, 1) == LUA_TUSERDATA ? static_cast<void**>(lua_touserdata(L, 1)) : nullptr;
    void* object = block ? *block : nullptr;
    const std::string current = object ? classOf(L) : std::string();
    luaL_getmetatable(L, target.c_str()); // stack: ..., target's metatable
    const bool registered = !target.empty() && lua_istable(L, -1);
    lua_pop(L, 1);
    if (!registered || current.empty()) {
        lua_pushnil(L);
        return 1;
    }
    // Engine objects answer for their own type; other userdata for the class they were pushed as.
    const char* own = current.c_str();
    if (luaClassHoldsRef(own))
        own = lua_type_name_of(static_cast<Ref*>(object), own);
    if (!classIsA(L, own, target.c_str())) {
        lua_pushnil(L);
        return 1;
    }
    lua_settop(L, 1);
    lua_pushstring(L, target.c_str());
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1); // stack: cast, object, target
    lua_call(L, 2, 1);
    return 1;
}

// ---- Section: GXArray-taking functions for class tables of the bare names Animation, Sequence, Menu and
// LayerMultiplex. No registration creates such a table, so they stay unattached unless one does.

constexpr const char* kArray = "GXArray";

template <class T>
Vector<T*> arrayElements(lua_State* L, int index)
{
    Vector<T*> elements;
    array_to_vector_deprecated(luaArrayAt(L, index), elements);
    return elements;
}

bool staticWithArray(lua_State* L, const char* bareClass, tolua_Error* error)
{
    return tolua_isusertable(L, 1, bareClass, 0, error) && gx::luaCheckUsertype(L, 2, kArray, error) &&
           tolua_isnoobj(L, 3, error);
}

int animationCreateWithSpriteFrames(lua_State* L)
{
    tolua_Error error{};
    float delay = 0.0f;
    if (!staticWithArray(L, "Animation", &error)) {
        if (!tolua_isusertable(L, 1, "Animation", 0, &error) || !gx::luaCheckUsertype(L, 2, kArray, &error) ||
            !tolua_isnumber(L, 3, 0, &error) || !tolua_isnoobj(L, 4, &error))
            return lua_gx_Animation_createWithSpriteFrames(L);
        delay = static_cast<float>(lua_tonumber(L, 3));
    }
    toluafix_push_object(L, Animation::createWithSpriteFrames(arrayElements<SpriteFrame>(L, 2), delay, 1),
                         "gx.Animation");
    return 1;
}

const LuaBindingNames kTwoActions{"createWithTwoActions", "createWithTwoActions", LuaArgCountText::Bare, 2};
const LuaBindingNames kSequenceWithArray{"create", "create", LuaArgCountText::Bare, 1};

int sequenceCreateWithTwoActions(lua_State* L)
{
    tolua_Error error{};
    if (!tolua_isusertable(L, 1, "Sequence", 0, &error) ||
        !gx::luaCheckUsertype(L, 2, "FiniteTimeAction", &error) ||
        !gx::luaCheckUsertype(L, 3, "FiniteTimeAction", &error) || !tolua_isnoobj(L, 4, &error))
        return raiseMismatch(L, "createWithTwoActions", error);
    auto* first = static_cast<FiniteTimeAction*>(static_cast<Ref*>(tolua_tousertype(L, 2, nullptr)));
    auto* second = static_cast<FiniteTimeAction*>(static_cast<Ref*>(tolua_tousertype(L, 3, nullptr)));
    Vector<FiniteTimeAction*> pair;
    pair.pushBack(first);
    pair.pushBack(second);
    detail::luaRefuseDeepNesting(L, kTwoActions, pair);
    toluafix_push_object(L, Sequence::createWithTwoActions(first, second), "gx.Sequence");
    return 1;
}

int sequenceCreate(lua_State* L)
{
    tolua_Error error{};
    if (!staticWithArray(L, "Sequence", &error))
        return hand::gx_Sequence_create(L);
    const Vector<FiniteTimeAction*> actions = arrayElements<FiniteTimeAction>(L, 2);
    detail::luaRefuseDeepNesting(L, kSequenceWithArray, actions);
    toluafix_push_object(L, Sequence::create(actions), "gx.Sequence");
    return 1;
}

// createWithArray of Menu and LayerMultiplex: the engine's creation from the array's elements of type T.
template <class T, class Result>
int createWithArray(lua_State* L, const char* bareClass, Result* (*create)(const Vector<T*>&), const char* luaClass)
{
    tolua_Error error{};
    if (!staticWithArray(L, bareClass, &error))
        return raiseMismatch(L, "createWithArray", error);
    toluafix_push_object(L, create(arrayElements<T>(L, 2)), luaClass);
    return 1;
}

int menuCreateWithArray(lua_State* L)
{
    return createWithArray<MenuItem, Menu>(L, "Menu", &Menu::createWithArray, "gx.Menu");
}

template <void (Menu::*Align)(const ValueVector&)>
int alignWithArray(lua_State* L, const char* name)
{
    tolua_Error error{};
    if (!gx::luaCheckUsertype(L, 1, "Menu", &error) || !gx::luaCheckUsertype(L, 2, kArray, &error) ||
        !tolua_isnoobj(L, 3, &error))
        return raiseMismatch(L, name, error);
    auto* menu = static_cast<Menu*>(static_cast<Ref*>(tolua_tousertype(L, 1, nullptr)));
    if (!menu)
        return luaBindingError(L, LuaErrorText::InvalidSelf, name);
    ValueVector values;
    array_to_valuevector_deprecated(luaArrayAt(L, 2), values);
    (menu->*Align)(values);
    return 0;
}

int menuAlignInColumns(lua_State* L)
{
    return alignWithArray<&Menu::alignItemsInColumnsWithArray>(L, "alignItemsInColumnsWithArray");
}

int menuAlignInRows(lua_State* L)
{
    return alignWithArray<&Menu::alignItemsInRowsWithArray>(L, "alignItemsInRowsWithArray");
}

int layerMultiplexCreateWithArray(lua_State* L)
{
    LayerMultiplex* (*create)(const Vector<Layer*>&) = &LayerMultiplex::create;
    return createWithArray<Layer, LayerMultiplex>(L, "LayerMultiplex", create, "gx.LayerMultiplex");
}

void replaceCast(lua_State* L)
{
    const int top = lua_gettop(L);
    lua_getglobal(L, "_G"); // stack: _G
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "tolua"); // stack: _G, tolua
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, "cast"); // stack: _G, tolua, cast
            if (lua_isfunction(L, -1)) {
                lua_pushcclosure(L, deprecatedCast, 1);
                lua_setfield(L, -2, "cast");
            }
        }
    }
    lua_settop(L, top);
}

} // namespace

namespace hand {

int G_kmGLPushMatrix(lua_State* L)
{
    return withoutArguments<kmGLPushMatrix>(L, "kmGLPushMatrix");
}

int G_kmGLPopMatrix(lua_State* L)
{
    return withoutArguments<kmGLPopMatrix>(L, "kmGLPopMatrix");
}

int G_kmGLTranslatef(lua_State* L)
{
    tolua_Error error{};
    if (!tolua_isnumber(L, 1, 0, &error) || !tolua_isnumber(L, 2, 0, &error) || !tolua_isnumber(L, 3, 0, &error) ||
        !tolua_isnoobj(L, 4, &error))
        return raiseMismatch(L, "kmGLTranslatef", error);
    kmGLTranslatef(static_cast<float>(lua_tonumber(L, 1)), static_cast<float>(lua_tonumber(L, 2)),
                   static_cast<float>(lua_tonumber(L, 3)));
    return 0;
}

// Elements 1 to 16 of the table fill the matrix in its column-major order; missing ones keep the identity's
// values, and further ones are not read (a matrix has 16).
int G_kmGLLoadMatrix(lua_State* L)
{
    tolua_Error error{};
    if (!tolua_istable(L, 1, 0, &error) || !tolua_isnoobj(L, 2, &error))
        return raiseMismatch(L, "kmGLLoadMatrix", error);
    Mat4 matrix = Mat4::IDENTITY;
    const int count = static_cast<int>(std::min<size_t>(lua_objlen(L, 1), 16));
    for (int i = 1; i <= count; ++i) {
        lua_pushnumber(L, i);
        lua_gettable(L, 1); // stack: matrix, element
        if (!tolua_isnumber(L, -1, 0, &error)) {
            lua_pop(L, 1);
            return raiseMismatch(L, "kmGLLoadMatrix", error);
        }
        matrix.m[i - 1] = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    kmGLLoadMatrix(matrix);
    return 0;
}

} // namespace hand

const __Array* luaArrayAt(lua_State* L, int index)
{
    void** block = static_cast<void**>(lua_touserdata(L, index));
    return block && *block ? static_cast<const __Array*>(static_cast<Ref*>(*block)) : nullptr;
}

int register_deprecated_manual_bindings(lua_State* L)
{
    if (!L)
        return 0;
    luaPatchClass(L, {"Animation", {{"createWithSpriteFrames", animationCreateWithSpriteFrames}}});
    luaPatchClass(L, {"Sequence", {{"createWithTwoActions", sequenceCreateWithTwoActions}, {"create", sequenceCreate}}});
    replaceCast(L);
    luaPatchClass(L, {"Menu",
                      {{"createWithArray", menuCreateWithArray},
                       {"alignItemsInColumnsWithArray", menuAlignInColumns},
                       {"alignItemsInRowsWithArray", menuAlignInRows}}});
    luaPatchClass(L, {"LayerMultiplex", {{"createWithArray", layerMultiplexCreateWithArray}}});
    return 0;
}

int register_deprecated_bindings(lua_State* L)
{
    const int top = lua_gettop(L);
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr); // stack: globals
    registerValueClass(L, "GXPoint", hand::pointConstructors());
    registerValueClass(L, "GXRect", hand::rectConstructors());
    registerValueClass(L, "GXSize", hand::sizeConstructors());
    tolua_endmodule(L);
    lua_settop(L, top);
    register_deprecated_auto_bindings(L);
    register_deprecated_label_bindings(L);
    tolua_beginmodule(L, nullptr); // stack: globals
    for (const LuaPatchFunction& function : hand::matrixGlobalFunctions())
        tolua_function(L, function.name, function.function);
    tolua_endmodule(L);
    lua_settop(L, top);
    return 0;
}

} // namespace gx
