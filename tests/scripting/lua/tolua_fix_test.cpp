#include "gx/scripting/lua/tolua_fix.h"

#include "gx/scripting/lua/lua_stack.h"
#include "tests/scripting/lua/lua_test_classes.h"
#include "tests/support/base/log_capture.h"

#include <lua.hpp>
#include <tolua++.h>

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

using test::CountingRef;
using test::LuaTestLabel;
using test::LuaTestNode;
using test::LuaTestSprite;

using ToluaFixTest = test::LuaClassTest;

TEST_F(ToluaFixTest, AnObjectIsOneUserdataOfItsOwnClass)
{
    auto* sprite = new LuaTestSprite("sprite");
    auto* label = new LuaTestLabel("label");
    pushAs("first", sprite, "gx.Node");
    pushAs("second", sprite, "gx.Ref");
    pushAs("label", label, "gx.Node");

    EXPECT_EQ(sprite->getLuaId(), static_cast<int>(sprite->getObjectId()));
    EXPECT_EQ(run("return tostring(rawequal(first, second))"), "true");
    // The dynamic type wins over the default, and a class without registration arrives as the nearest one.
    EXPECT_EQ(run("return tolua.type(second)"), "gx.Sprite");
    EXPECT_EQ(run("return second:getName()"), "sprite sprite");
    EXPECT_EQ(run("return tolua.type(label) .. ' ' .. label:getName()"), "gx.Node label");
    // The reference tables name each object once, by its id, under the class of the first push.
    EXPECT_EQ(run("local n = 0 for _ in pairs(debug.getregistry().toluafix_refid_ptr_mapping) do n = n + 1 end "
                  "return n"),
              "2");
    lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_type_mapping");
    lua_rawgeti(L, -1, sprite->getLuaId());
    EXPECT_STREQ(lua_tostring(L, -1), "gx.Sprite");
    lua_pop(L, 2);

    sprite->release();
    label->release();
}

TEST_F(ToluaFixTest, PushesThatCannotNameAClassGiveNil)
{
    auto* plain = new CountingRef("unregistered");
    const struct
    {
        const char* what;
        Ref* object;
        const char* type;
    } cases[] = {
        {"null object", nullptr, "gx.Node"},
        {"no registered class at all", plain, "gx.Missing"},
        {"no class name", plain, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toluafix_push_object(L, c.object, c.type), -1) << c.what;
        EXPECT_EQ(lua_gettop(L), 1) << c.what;
        EXPECT_TRUE(lua_isnil(L, -1)) << c.what;
        lua_pop(L, 1);
    }
    EXPECT_EQ(plain->getLuaId(), 0) << "nothing recorded for a push that failed";
    plain->release();
}

TEST_F(ToluaFixTest, DestructionCutsTheUserdataOff)
{
    auto* node = new LuaTestNode("node");
    pushAs("kept", node, "gx.Node");
    const int id = node->getLuaId();
    // The userdata outlives the script's own references while the object lives, fields included.
    run("kept.tag = 'mine' local weak = setmetatable({kept}, {__mode = 'v'}) kept = nil collectgarbage() "
        "kept = weak[1]");
    EXPECT_EQ(run("return kept.tag"), "mine");

    node->release();
    EXPECT_EQ(CountingRef::deaths(), std::vector<std::string>{"node"});
    EXPECT_NE(run("return kept:getName()").find("invalid 'cobj' in function 'lua_gx_Node_getName'"),
              std::string::npos);
    EXPECT_EQ(run("return kept.tag"), "nil") << "peer fields go with the object";
    EXPECT_EQ(run("return tostring(tolua.type(kept))"), "gx.Node");

    // Its records are gone: removing again finds nothing.
    EXPECT_EQ(toluafix_remove_object_by_refid(L, id), -2);
    EXPECT_EQ(toluafix_remove_object_by_refid(L, 0), -1);
    EXPECT_EQ(run("return tostring(next(debug.getregistry().toluafix_refid_ptr_mapping))"), "nil");
    EXPECT_EQ(run("return tostring(next(debug.getregistry().tolua_value_root))"), "nil");
}

TEST_F(ToluaFixTest, RemovalAnswersForEachMissingRecord)
{
    auto* node = new LuaTestNode("node");
    pushAs("kept", node, "gx.Node");
    const int id = node->getLuaId();

    // No type record: logged, refused.
    lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_type_mapping");
    lua_pushnil(L);
    lua_rawseti(L, -2, id);
    lua_pop(L, 1);
    test::LogCapture log;
    EXPECT_EQ(toluafix_remove_object_by_refid(L, id), -1);
    EXPECT_NE(log.text().find("[LUA ERROR] remove GXObject with NULL type, refid: " + std::to_string(id) + ", ptr: "),
              std::string::npos);
    EXPECT_EQ(toluafix_remove_object_by_refid(L, id), -2) << "the pointer record went with the first try";
    EXPECT_EQ(toluafix_remove_object_by_refid(L, id + 1000), -2);
    EXPECT_EQ(lua_gettop(L), 0);

    // The userdata already collected: -3.
    auto* other = new LuaTestNode("other");
    pushAs("other", other, "gx.Node");
    lua_getfield(L, LUA_REGISTRYINDEX, "gx.Node");
    lua_getfield(L, -1, "tolua_ubox");
    lua_pushlightuserdata(L, other);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_settop(L, 0);
    EXPECT_EQ(toluafix_remove_object_by_refid(L, other->getLuaId()), -3);

    // Both records are gone, so the deaths have nothing left to cut off.
    node->release();
    other->release();
}

TEST_F(ToluaFixTest, ObjectsPushedAgainAfterTheEngineIsReplacedAreCutOffInTheNewState)
{
    auto* survivor = new LuaTestNode("survivor");
    pushAs("kept", survivor, "gx.Node");
    const int id = survivor->getLuaId();

    installEngine();
    EXPECT_EQ(survivor->getLuaId(), id) << "the id lives in the object, not in the state";
    pushAs("kept", survivor, "gx.Node");
    run("kept.tag = 'new state'");
    EXPECT_EQ(run("return kept:getName()"), "survivor");

    survivor->release();
    EXPECT_NE(run("return kept:getName()").find("invalid 'cobj'"), std::string::npos);
    EXPECT_EQ(run("return kept.tag"), "nil");
}

TEST_F(ToluaFixTest, APushedObjectComesBackAsItsUserdataUntilItsClassOrItsRecordsChange)
{
    auto* sprite = new LuaTestSprite("sprite");
    pushAs("first", sprite, "gx.Node");
    pushAs("again", sprite, "gx.Scene");
    EXPECT_EQ(run("return tostring(rawequal(first, again)) .. ' ' .. tolua.type(again)"), "true gx.Sprite");

    // A cast to a class the object is not answers nil and leaves the userdata in its class (it would hand a sprite to
    // the layer's entries); the next push keeps the object's own class.
    EXPECT_EQ(run("return tostring(tolua.cast(first, 'gx.Layer')) .. ' ' .. tolua.type(first)"), "nil gx.Sprite");
    pushAs("again", sprite, "gx.Node");
    EXPECT_EQ(run("return tolua.type(again) .. ' ' .. again:getName()"), "gx.Sprite sprite sprite");

    // A class registered later for the object's type: the next push moves the userdata down to it.
    tolua_beginmodule(L, nullptr);
    tolua_beginmodule(L, "gx");
    registerLuaClass<LuaTestSprite>(L, "gx.BigSprite", "BigSprite", "gx.Sprite");
    tolua_endmodule(L);
    tolua_endmodule(L);
    pushAs("again", sprite, "gx.Node");
    EXPECT_EQ(run("return tostring(rawequal(first, again)) .. ' ' .. tolua.type(first)"), "true gx.BigSprite");

    // Records dropped while the object lives (a removal refused for want of its type record): the next push records
    // it again, so its death still cuts the userdata off.
    auto* node = new LuaTestNode("node");
    pushAs("kept", node, "gx.Node");
    lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_type_mapping");
    lua_pushnil(L);
    lua_rawseti(L, -2, node->getLuaId());
    lua_pop(L, 1);
    {
        test::LogCapture log;
        EXPECT_EQ(toluafix_remove_object_by_refid(L, node->getLuaId()), -1);
    }
    pushAs("kept", node, "gx.Node");
    node->release();
    EXPECT_NE(run("return kept:getName()").find("invalid 'cobj'"), std::string::npos);
    sprite->release();
    EXPECT_NE(run("return first:getName()").find("invalid 'cobj'"), std::string::npos);
}

TEST_F(ToluaFixTest, FunctionChecksAndIds)
{
    m_stack->executeString("function f() end function g() end");
    lua_getglobal(L, "f");
    lua_getglobal(L, "g");
    const int first = toluafix_ref_function(L, -2, 0);
    const int second = toluafix_ref_function(L, -1, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(toluafix_ref_function(L, LUA_GLOBALSINDEX, 0), 0);
    EXPECT_EQ(toluafix_ref_function(L, -1, 0), second + 1) << "the counter did not move for the refusal";

    // A handler id keeps naming its function until removed; reusing an id replaces what it names.
    EXPECT_EQ(toluafix_ref_function(L, -2, second), second);
    toluafix_get_function_by_refid(L, second);
    EXPECT_TRUE(lua_rawequal(L, -1, -3));
    lua_pop(L, 1);

    tolua_Error error{};
    EXPECT_EQ(toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &error), 1);
    EXPECT_EQ(toluafix_isfunction(L, -1, "LUA_FUNCTION", 0, &error), 1);
    EXPECT_EQ(toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &error), 0);
    EXPECT_EQ(error.index, 3);
    EXPECT_STREQ(error.type, "[not function]");
    lua_pushinteger(L, 1);
    EXPECT_EQ(toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &error), 0);
    lua_settop(L, 0);

    toluafix_remove_function_by_refid(L, first);
    toluafix_get_function_by_refid(L, first);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
}

TEST_F(ToluaFixTest, ValuesTakeIdsFromTheHandlerCounter)
{
    lua_getglobal(L, "print");
    const int function = toluafix_ref_function(L, -1, 0);
    lua_newtable(L);
    const int table = toluafix_ref_value(L, -1, 0);
    EXPECT_EQ(table, function + 1);
    lua_pushnil(L);
    EXPECT_EQ(toluafix_ref_value(L, -1, 0), 0);
    EXPECT_EQ(toluafix_ref_value(L, 10, 0), 0) << "nothing at the index";
    lua_pushinteger(L, 5);
    EXPECT_EQ(toluafix_ref_value(L, -1, 0), table + 1) << "the counter did not move for the refusals";
    toluafix_get_function_by_refid(L, table);
    EXPECT_TRUE(lua_rawequal(L, -1, 2));
    lua_settop(L, 0);
    toluafix_remove_function_by_refid(L, table);
    toluafix_get_function_by_refid(L, table);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
}

} // namespace
} // namespace gx
