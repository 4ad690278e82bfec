#include "gx/scripting/lua/lua_binding_checks.h"

#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "tests/scripting/lua/lua_test_classes.h"

#include <lua.hpp>
#include <tolua++.h>

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

using test::LuaTestNode;

// Bindings of the four shapes, written the way hand-written and generated bindings use the texts.

int s_tag = 0;

// Generated style: one count, failed conversions give the invalid-arguments text.
int setTag(lua_State* L)
{
    luaBindingSelf<LuaTestNode>(L, "gx.Node", "lua_gx_Node_setTag");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return luaArgCountError(L, LuaArgCountText::SpaceNewline, "gx.Node:setTag", argc, 1);
    int tag = 0;
    if (!luaval_to_int32(L, 2, &tag, "gx.Node:setTag"))
        return luaBindingError(L, LuaErrorText::InvalidArguments, "lua_gx_Node_setTag");
    s_tag = tag;
    lua_settop(L, 1); // stack: self
    return 1;
}

// Hand-written style: type checks, the "invalid 'self'" form, a captured callback.
int registerHandler(lua_State* L)
{
    auto* self = luaBindingSelf<LuaTestNode>(L, "gx.Node", "tolua_gx_Node_registerHandler",
                                             LuaErrorText::InvalidSelfNewline);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return luaArgCountError(L, LuaArgCountText::InNode, "registerHandler", argc, 1);
    luaCaptureObjectHandler(L, 2, "tolua_gx_Node_registerHandler", self, ScriptHandlerMgr::HandlerType::NODE);
    return 0;
}

int create(lua_State* L)
{
    luaBindingClassTable(L, "gx.Node", "lua_gx_Node_create");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return luaArgCountError(L, LuaArgCountText::NewlineSpace, "gx.Node:create", argc, 0);
    lua_pushboolean(L, 1);
    return 1;
}

int ping(lua_State* L)
{
    luaBindingTable(L, "tolua_gx_utils_ping");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return luaArgCountError(L, LuaArgCountText::Newline, "gx.utils:ping", argc, 0);
    lua_pushliteral(L, "pong");
    return 1;
}

class LuaBindingChecksTest : public test::LuaClassTest
{
protected:
    void SetUp() override
    {
        test::LuaClassTest::SetUp();
        lua_getfield(L, LUA_REGISTRYINDEX, "gx.Node"); // stack: class
        lua_pushcfunction(L, setTag);
        lua_setfield(L, -2, "setTag");
        lua_pushcfunction(L, registerHandler);
        lua_setfield(L, -2, "registerHandler");
        lua_pushcfunction(L, create);
        lua_setfield(L, -2, "create");
        lua_pop(L, 1);
        luaL_dostring(L, "gx.utils = {}");
        lua_pushcfunction(L, ping);
        lua_setglobal(L, "ping");
        luaL_dostring(L, "gx.utils.ping = ping");
        m_node = new LuaTestNode("node");
        pushAs("node", m_node, "gx.Node");
    }
    void TearDown() override
    {
        ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(m_node);
        m_node->release();
        test::LuaClassTest::TearDown();
    }

    // The message of a failing chunk without the position luaL_error puts in front.
    std::string errorOf(const char* code)
    {
        const std::string message = run(code);
        const size_t position = message.find(": ");
        return position == std::string::npos ? message : message.substr(position + 2);
    }

    LuaTestNode* m_node = nullptr;
};

TEST_F(LuaBindingChecksTest, EachShapeRaisesItsExactText)
{
    const struct
    {
        const char* code;
        const char* message;
    } rows[] = {
        // Member called with a dot: the receiver check fails on argument #1.
        {"gx.Node.setTag()", "error in function 'lua_gx_Node_setTag'.\n     argument #1 is '[no object]'; 'gx.Node' "
                             "expected.\n"},
        {"node.setTag(7)", "error in function 'lua_gx_Node_setTag'.\n     argument #1 is 'number'; 'gx.Node' "
                           "expected.\n"},
        {"gx.Node.setTag(gx.Node, 1)", "error in function 'lua_gx_Node_setTag'.\n     argument #1 is 'class "
                                       "gx.Node'; 'gx.Node' expected.\n"},
        // Null receiver: nil passes the type check and fails as an object.
        {"gx.Node.setTag(nil, 1)", "invalid 'cobj' in function 'lua_gx_Node_setTag'"},
        {"gx.Node.registerHandler(nil, print)", "invalid 'self' in function 'tolua_gx_Node_registerHandler'\n"},
        // The count is checked before any argument type.
        {"node:setTag({}, {})", "gx.Node:setTag has wrong number of arguments: 2, was expecting 1 \n"},
        {"node:setTag('seven')", "invalid arguments in function 'lua_gx_Node_setTag'"},
        {"node:registerHandler()", "registerHandler function in Node has wrong number of arguments: 0, was "
                                   "expecting 1\n"},
        {"node:registerHandler(1)", "error in function 'tolua_gx_Node_registerHandler'.\n     argument #2 is "
                                    "'number'; '[not function]' expected.\n"},
        // Statics want the class table itself.
        {"gx.Node.create()", "error in function 'lua_gx_Node_create'.\n     argument #1 is '[no object]'; "
                             "'gx.Node' expected.\n"},
        {"node:create()", "error in function 'lua_gx_Node_create'.\n     argument #1 is an instance of 'gx.Node'; "
                          "call this static function on the class 'gx.Node', not on an instance.\n"},
        {"gx.Node:create(1)", "gx.Node:create has wrong number of arguments: 1, was expecting 0\n "},
        // Table functions want a table.
        {"gx.utils.ping('x')", "error in function 'tolua_gx_utils_ping'.\n     argument #1 is 'string'; 'table' "
                               "expected.\n"},
        {"gx.utils:ping(1, 2)", "gx.utils:ping has wrong number of arguments: 2, was expecting 0\n"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(errorOf(row.code), row.message) << row.code;

    // The same bindings succeed when called properly, and the failures left nothing behind.
    EXPECT_EQ(run("return node:setTag(7.9):getName() .. tostring(gx.Node:create()) .. gx.utils:ping()"),
              "nodetruepong");
    EXPECT_EQ(s_tag, 7);
    EXPECT_EQ(run("node:registerHandler(function() end) return 'ok'"), "ok");
    EXPECT_NE(ScriptHandlerMgr::getInstance()->getObjectHandler(m_node, ScriptHandlerMgr::HandlerType::NODE), 0);
}

TEST(LuaBindingTexts, WrongCountFormatsAreByteExact)
{
    using T = LuaArgCountText;
    const struct
    {
        T text;
        const char* name;
        const char* detail;
        const char* message;
    } rows[] = {
        {T::Newline, "gx.A:f", nullptr, "gx.A:f has wrong number of arguments: 3, was expecting 2\n"},
        {T::SpaceNewline, "gx.A:f", nullptr, "gx.A:f has wrong number of arguments: 3, was expecting 2 \n"},
        {T::NewlineSpace, "gx.A:f", nullptr, "gx.A:f has wrong number of arguments: 3, was expecting 2\n "},
        {T::Bare, "gx.A:f", nullptr, "gx.A:f has wrong number of arguments: 3, was expecting 2"},
        {T::LeadingSpace, "gx.A:f", nullptr, " gx.A:f has wrong number of arguments: 3, was expecting 2\n"},
        {T::NoHas, "gx.A:f", nullptr, "gx.A:f wrong number of arguments: 3, was expecting 2\n"},
        {T::InNode, "f", nullptr, "f function in Node has wrong number of arguments: 3, was expecting 2\n"},
        {T::OfClass, "f", "TextureCache",
         "f function of TextureCache has wrong number of arguments: 3, was expecting 2\n"},
        {T::OfClass, "f", "Control ", "f function of Control  has wrong number of arguments: 3, was expecting 2\n"},
        {T::QuotedName, "setBlendFunc", nullptr,
         "'setBlendFunc' has wrong number of arguments: 3, was expecting 2\n"},
        {T::QuotedNameIn, "alignItemsInRows", "tolua_gx_Menu_alignItemsInRows",
         "'alignItemsInRows' has wrong number of arguments in tolua_gx_Menu_alignItemsInRows: 3, was expecting 2\n"},
        {T::FunctionOfClass, "addEventListener", "CheckBox",
         "'addEventListener' function of CheckBox has wrong number of arguments: 3, was expecting 2\n"},
        {T::FunctionOfClassNoHas, "open", "XMLHttpRequest",
         "'open' function of XMLHttpRequest wrong number of arguments: 3, was expecting 2\n"},
    };
    lua_State* L = luaL_newstate();
    for (const auto& row : rows) {
        EXPECT_EQ(luaArgCountMessage(row.text, row.name, 3, 2, row.detail), row.message);
        // Raised, the text is the same bytes (no position from a C caller).
        lua_pushcfunction(L, [](lua_State* state) {
            const auto text = static_cast<T>(lua_tointeger(state, 1));
            return luaArgCountError(state, text, lua_tostring(state, 2), 3, 2, lua_tostring(state, 3));
        });
        lua_pushinteger(L, static_cast<lua_Integer>(row.text));
        lua_pushstring(L, row.name);
        lua_pushstring(L, row.detail);
        ASSERT_NE(lua_pcall(L, 3, 0, 0), 0);
        EXPECT_EQ(std::string(lua_tostring(L, -1)), row.message);
        lua_pop(L, 1);
    }
    // A constructor called with a dot counts -1; long names are not cut.
    EXPECT_EQ(luaArgCountMessage(T::SpaceNewline, "gx.Node:Node", -1, 0),
              "gx.Node:Node has wrong number of arguments: -1, was expecting 0 \n");
    const std::string longName(600, 'n');
    EXPECT_EQ(luaArgCountMessage(T::Bare, longName.c_str(), 1, 2),
              longName + " has wrong number of arguments: 1, was expecting 2");
    lua_close(L);
}

} // namespace
} // namespace gx
