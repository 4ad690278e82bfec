#pragma once
// The receiver checks of bindings and their fixed error texts (bad receiver, bad arguments, wrong count), shared by
// hand-written bindings and the generated binding runtime.

#include "gx/base/ref.h"

#include <string>
#include <type_traits>

struct lua_State;
struct tolua_Error;

namespace gx {

/** Texts for a bad receiver or bad arguments; each quotes the binding's C name (cName below). */
enum class LuaErrorText
{
    TypeMismatch,        // "#ferror in function '<cName>'." with the error record of the failed check
    TypeMismatchNewline, // "#ferror in function '<cName>'.\n" with the error record
    InvalidSelf,         // "invalid 'self' in function '<cName>'"
    InvalidSelfNewline,  // "invalid 'self' in function '<cName>'\n"
    InvalidCobj,         // "invalid 'cobj' in function '<cName>'"
    InvalidCobjNewline,  // "invalid 'cobj' in function '<cName>'\n"
    InvalidArguments,    // "invalid arguments in function '<cName>'"
};

/** Wrong-count texts: name is the first string (the Lua name "gx.Node:setContentSize", or a bare function name
 *  where the text quotes it), detail the second where the text has one (a class or C name, spaces kept). */
enum class LuaArgCountText
{
    Newline,              // "<name> has wrong number of arguments: %d, was expecting %d\n"
    SpaceNewline,         // "<name> has wrong number of arguments: %d, was expecting %d \n"
    NewlineSpace,         // "<name> has wrong number of arguments: %d, was expecting %d\n "
    Bare,                 // "<name> has wrong number of arguments: %d, was expecting %d"
    LeadingSpace,         // " <name> has wrong number of arguments: %d, was expecting %d\n"
    NoHas,                // "<name> wrong number of arguments: %d, was expecting %d\n"
    InNode,               // "<name> function in Node has wrong number of arguments: %d, was expecting %d\n"
    OfClass,              // "<name> function of <detail> has wrong number of arguments: %d, was expecting %d\n"
    QuotedName,           // "'<name>' has wrong number of arguments: %d, was expecting %d\n"
    QuotedNameIn,         // "'<name>' has wrong number of arguments in <detail>: %d, was expecting %d\n"
    FunctionOfClass,      // "'<name>' function of <detail> has wrong number of arguments: %d, was expecting %d\n"
    FunctionOfClassNoHas, // "'<name>' function of <detail> wrong number of arguments: %d, was expecting %d\n"
};

/** The fixed names of one hand-written binding, from which all its texts are built. */
struct LuaBindingNames
{
    /** The C name its type, receiver and invalid-arguments texts quote ("lua_gx_Node_setContentSize"). */
    const char* cName;
    /** The first string of its wrong-count text, usually the Lua name ("gx.Node:setContentSize"); also the
     *  context of its conversions. */
    const char* luaName;
    LuaArgCountText countText;
    /** The count its wrong-count text reports as expected. */
    int expected;
    /** Its text for a null receiver. */
    LuaErrorText selfText = LuaErrorText::InvalidCobj;
};

/** The wrong-count text, byte for byte (null strings read as ""). */
std::string luaArgCountMessage(LuaArgCountText text, const char* name, int count, int expected,
                               const char* detail = nullptr);

/**
 * Raises the text for binding cName as a Lua error with the caller's position in front, as luaL_error does. The
 * type-mismatch forms render the record as tolua_error does: "error in function '<cName>'.\n     argument #n is
 * '<found>'; '<expected>' expected.\n" (the real class of an object, else tolua++'s name of what was found,
 * "[no object]" for nothing), except that an instance of the expected class as argument 1 (a static entry called on
 * an object) reads "argument #1 is an instance of '<found>'; call this static function on the class '<expected>',
 * not on an instance.\n"; the others take no record. Does not return; the int lets a binding write
 * `return luaBindingError(...)`.
 */
int luaBindingError(lua_State* L, LuaErrorText text, const char* cName, const tolua_Error* error = nullptr);
/** Raises the wrong-count text (see luaArgCountMessage) with the caller's position in front. Does not return. */
int luaArgCountError(lua_State* L, LuaArgCountText text, const char* name, int count, int expected,
                     const char* detail = nullptr);

/** tolua_isusertype (nil passes) that also checks the object's real class (luaIsUsertype); fills the record. */
bool luaCheckUsertype(lua_State* L, int index, const char* luaName, tolua_Error* error);

/** Fills the error record the way tolua++'s own checks do, for a check made another way. */
void luaFillError(tolua_Error* error, int index, const char* expectedType, bool array = false);

/**
 * Steps 1 and 2 of a member binding: the native object at index 1 when it is nil or userdata of class luaName (or a
 * subclass); otherwise raises typeText with the record. A nil receiver or a dead object raises nullText.
 */
void* luaBindingSelf(lua_State* L, const char* luaName, const char* cName,
                     LuaErrorText nullText = LuaErrorText::InvalidCobj,
                     LuaErrorText typeText = LuaErrorText::TypeMismatch);
/** Step 1 of a static binding: raises typeText unless index 1 is the class table of luaName itself. */
void luaBindingClassTable(lua_State* L, const char* luaName, const char* cName,
                          LuaErrorText typeText = LuaErrorText::TypeMismatch);
/** Step 1 of a table function: raises typeText unless index 1 is a table. */
void luaBindingTable(lua_State* L, const char* cName, LuaErrorText typeText = LuaErrorText::TypeMismatch);

/** The arguments a hand-written entry was given: the values above its receiver or class table at index 1. */
int luaArgumentCount(lua_State* L);

/** Raises the binding's wrong-count text for count. Does not return. */
inline int luaArgCountError(lua_State* L, const LuaBindingNames& names, int count)
{
    return luaArgCountError(L, names.countText, names.luaName, count, names.expected);
}
/** Raises the binding's type-mismatch text with the record. Does not return. */
inline int luaBindingTypeError(lua_State* L, const LuaBindingNames& names, const tolua_Error* error)
{
    return luaBindingError(L, LuaErrorText::TypeMismatch, names.cName, error);
}

/** luaBindingSelf for engine class T (reference-counted classes are held as their Ref*). */
template <typename T>
T* luaBindingSelf(lua_State* L, const char* luaName, const char* cName,
                  LuaErrorText nullText = LuaErrorText::InvalidCobj,
                  LuaErrorText typeText = LuaErrorText::TypeMismatch)
{
    void* object = luaBindingSelf(L, luaName, cName, nullText, typeText);
    if constexpr (std::is_base_of_v<Ref, T>)
        return static_cast<T*>(static_cast<Ref*>(object));
    else
        return static_cast<T*>(object);
}

/** Steps 1 and 2 of a member binding of engine class T on Lua class luaName, with the binding's texts. */
template <typename T>
T* luaBindingSelf(lua_State* L, const char* luaName, const LuaBindingNames& names)
{
    return luaBindingSelf<T>(L, luaName, names.cName, names.selfText);
}

} // namespace gx
