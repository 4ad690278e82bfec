#include "gx/scripting/lua/lua_binding_checks.h"

#include "gx/base/ref.h"
#include "gx/scripting/lua/lua_types.h"

#include <lua.hpp>
#include <tolua++.h>

#include <cstdio>

namespace gx {

namespace {

struct CountFormat
{
    const char* format;
    // The format takes (name, detail, count, expected) instead of (name, count, expected).
    bool withDetail;
};

// Indexed by LuaArgCountText. Only %s and %d: the same formats serve lua_pushfstring and snprintf.
constexpr CountFormat kCountFormats[] = {
    {"%s has wrong number of arguments: %d, was expecting %d\n", false},
    {"%s has wrong number of arguments: %d, was expecting %d \n", false},
    {"%s has wrong number of arguments: %d, was expecting %d\n ", false},
    {"%s has wrong number of arguments: %d, was expecting %d", false},
    {" %s has wrong number of arguments: %d, was expecting %d\n", false},
    {"%s wrong number of arguments: %d, was expecting %d\n", false},
    {"%s function in Node has wrong number of arguments: %d, was expecting %d\n", false},
    {"%s function of %s has wrong number of arguments: %d, was expecting %d\n", true},
    {"'%s' has wrong number of arguments: %d, was expecting %d\n", false},
    {"'%s' has wrong number of arguments in %s: %d, was expecting %d\n", true},
    {"'%s' function of %s has wrong number of arguments: %d, was expecting %d\n", true},
    {"'%s' function of %s wrong number of arguments: %d, was expecting %d\n", true},
};
static_assert(sizeof(kCountFormats) / sizeof(kCountFormats[0]) ==
                  static_cast<size_t>(LuaArgCountText::FunctionOfClassNoHas) + 1,
              "one format per wrong-count text");

// Indexed by LuaErrorText. "#f" marks the texts rendered with the error record, in tolua_error's form.
constexpr const char* kErrorFormats[] = {
    "#ferror in function '%s'.",
    "#ferror in function '%s'.\n",
    "invalid 'self' in function '%s'",
    "invalid 'self' in function '%s'\n",
    "invalid 'cobj' in function '%s'",
    "invalid 'cobj' in function '%s'\n",
    "invalid arguments in function '%s'",
};
static_assert(sizeof(kErrorFormats) / sizeof(kErrorFormats[0]) ==
                  static_cast<size_t>(LuaErrorText::InvalidArguments) + 1,
              "one format per error text");

const char* orEmpty(const char* text)
{
    return text ? text : "";
}

// Raises the message on top of the stack with the caller's position in front: luaL_error's result, without
// passing the message through a format.
int raiseWithPosition(lua_State* L)
{
    luaL_where(L, 1);  // stack: ... message, position
    lua_insert(L, -2); // stack: ... position, message
    lua_concat(L, 2);  // stack: ... full message
    return lua_error(L);
}

bool isTypeMismatch(LuaErrorText text)
{
    return text == LuaErrorText::TypeMismatch || text == LuaErrorText::TypeMismatchNewline;
}

} // namespace

std::string luaArgCountMessage(LuaArgCountText text, const char* name, int count, int expected, const char* detail)
{
    const CountFormat& form = kCountFormats[static_cast<size_t>(text)];
    char buffer[512];
    int length = form.withDetail
                     ? std::snprintf(buffer, sizeof buffer, form.format, orEmpty(name), orEmpty(detail), count,
                                     expected)
                     : std::snprintf(buffer, sizeof buffer, form.format, orEmpty(name), count, expected);
    if (length < 0)
        return std::string();
    if (static_cast<size_t>(length) < sizeof buffer)
        return std::string(buffer, static_cast<size_t>(length));
    std::string message(static_cast<size_t>(length) + 1, '\0');
    if (form.withDetail)
        std::snprintf(&message[0], message.size(), form.format, orEmpty(name), orEmpty(detail), count, expected);
    else
        std::snprintf(&message[0], message.size(), form.format, orEmpty(name), count, expected);
    message.pop_back();
    return message;
}

int luaArgumentCount(lua_State* L)
{
    return lua_gettop(L) - 1;
}

int luaArgCountError(lua_State* L, LuaArgCountText text, const char* name, int count, int expected,
                     const char* detail)
{
    const CountFormat& form = kCountFormats[static_cast<size_t>(text)];
    // The message is built on the Lua stack: no C++ local needs unwinding when the error is raised.
    if (form.withDetail)
        lua_pushfstring(L, form.format, orEmpty(name), orEmpty(detail), count, expected);
    else
        lua_pushfstring(L, form.format, orEmpty(name), count, expected);
    return raiseWithPosition(L);
}

int luaBindingError(lua_State* L, LuaErrorText text, const char* cName, const tolua_Error* error)
{
    if (isTypeMismatch(text)) {
        // tolua_error's rendering of a "#f" text, done here: a message pushed for tolua_error would stand where
        // an absent argument is looked up, and name it 'string' instead of '[no object]'.
        const tolua_Error record = error ? *error : tolua_Error{1, 0, "?"};
        const int index = record.index < 0 && record.index > LUA_REGISTRYINDEX
                              ? lua_gettop(L) + record.index + 1
                              : record.index;
        // Index 0 names no argument (a record that blames the call as a whole) and no stack slot. An object is
        // named by its real class: a script may have given it another class's metatable.
        const char* found = index == 0 ? "[no object]" : luaPushRealTypeName(L, index); // stack: ... [found]
        lua_pushfstring(L, kErrorFormats[static_cast<size_t>(text)] + 2, orEmpty(cName)); // stack: ... found, text
        // An object of the class where the class itself was expected: a static entry called on an instance, which
        // the plain text would describe as "'X' expected" of an X.
        const bool instanceForClass = index == 1 && !record.array && record.type && lua_type(L, 1) == LUA_TUSERDATA &&
                                      luaIsUsertype(L, 1, record.type);
        if (instanceForClass)
            lua_pushfstring(L,
                            "%s\n     argument #1 is an instance of '%s'; call this static function on the class "
                            "'%s', not on an instance.\n",
                            lua_tostring(L, -1), found, record.type); // stack: ..., message
        else
            lua_pushfstring(L,
                            record.array ? "%s\n     argument #%d is array of '%s'; array of '%s' expected.\n"
                                         : "%s\n     argument #%d is '%s'; '%s' expected.\n",
                            lua_tostring(L, -1), index, found, orEmpty(record.type)); // stack: ..., message
        return raiseWithPosition(L);
    }
    lua_pushfstring(L, kErrorFormats[static_cast<size_t>(text)], orEmpty(cName)); // stack: ... text
    return raiseWithPosition(L);
}

void luaFillError(tolua_Error* error, int index, const char* expectedType, bool array)
{
    if (!error)
        return;
    error->index = index;
    error->array = array ? 1 : 0;
    error->type = expectedType;
}

bool luaCheckUsertype(lua_State* L, int index, const char* luaName, tolua_Error* error)
{
    if (lua_isnil(L, index) || luaIsUsertype(L, index, luaName))
        return true;
    luaFillError(error, index, luaName);
    return false;
}

void* luaBindingSelf(lua_State* L, const char* luaName, const char* cName, LuaErrorText nullText,
                     LuaErrorText typeText)
{
    // nil passes the type check, as in tolua++, and fails as a null receiver.
    if (!lua_isnil(L, 1) && !luaIsUsertype(L, 1, luaName)) {
        tolua_Error error{};
        luaFillError(&error, 1, luaName);
        luaBindingError(L, typeText, cName, &error);
        return nullptr;
    }
    // What tolua_tousertype reads, without its count test: index 1 exists (nil or a checked userdata).
    void** block = static_cast<void**>(lua_touserdata(L, 1));
    void* object = block ? *block : nullptr;
    if (!object)
        luaBindingError(L, nullText, cName);
    return object;
}

void luaBindingClassTable(lua_State* L, const char* luaName, const char* cName, LuaErrorText typeText)
{
    tolua_Error error{};
    if (!tolua_isusertable(L, 1, luaName, 0, &error))
        luaBindingError(L, typeText, cName, &error);
}

void luaBindingTable(lua_State* L, const char* cName, LuaErrorText typeText)
{
    tolua_Error error{};
    if (!tolua_istable(L, 1, 0, &error))
        luaBindingError(L, typeText, cName, &error);
}

} // namespace gx
