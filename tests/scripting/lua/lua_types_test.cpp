#include "gx/scripting/lua/lua_types.h"

#include "tests/scripting/lua/lua_test_classes.h"

#include <lua.hpp>
#include <tolua++.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace gx {
namespace {

using test::CountingRef;
using test::LuaTestLabel;
using test::LuaTestLayer;
using test::LuaTestNode;
using test::LuaTestPlain;
using test::LuaTestSprite;
using LuaTypesTest = test::LuaClassTest;

TEST_F(LuaTypesTest, RegistrationFillsBothTypeNameMaps)
{
    EXPECT_EQ(luaTypeNameByTypeId[typeid(LuaTestSprite).name()], "gx.Sprite");
    EXPECT_EQ(luaTypeNameByClassName["Sprite"], "gx.Sprite");
    EXPECT_EQ(luaTypeNameByTypeId[typeid(LuaTestPlain).name()], "gx.Plain");

    LuaTestLabel label("label");
    EXPECT_STREQ(lua_type_name_of(&label, "gx.Node"), "gx.Node");
    EXPECT_EQ(lua_type_name_of(nullptr, "gx.Node"), nullptr);

    // A new state forgets the run-time names until its own registrations run; the plain names stay.
    LuaStack* other = LuaStack::create();
    EXPECT_EQ(luaTypeNameByTypeId.count(typeid(LuaTestSprite).name()), 0u);
    EXPECT_EQ(luaTypeNameByClassName["Sprite"], "gx.Sprite");
    EXPECT_NE(other, nullptr);
}

TEST_F(LuaTypesTest, UsertypeChecksTakeAnyIndexAndLeaveTheStackAlone)
{
    auto* sprite = new LuaTestSprite("sprite");
    pushAs("sprite", sprite, "gx.Sprite");
    lua_getglobal(L, "io");
    lua_getfield(L, -1, "stdout"); // stack: io, file
    lua_remove(L, -2);             // stack: file
    lua_getglobal(L, "sprite");    // stack: file, sprite
    lua_pushinteger(L, 1);         // stack: file, sprite, 1

    const struct
    {
        int index;
        const char* luaName;
        bool matches;
    } cases[] = {
        {-2, "gx.Ref", true}, {2, "gx.Node", true},    {-2, "gx.Sprite", true}, {-2, "gx.Plain", false},
        {-3, "gx.Ref", false}, {1, "gx.Ref", false},   {-1, "gx.Ref", false},   {4, "gx.Ref", false},
        {-4, "gx.Ref", false}, {-2, nullptr, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(luaIsUsertype(L, c.index, c.luaName), c.matches) << c.index << " " << (c.luaName ? c.luaName : "");
        EXPECT_EQ(lua_gettop(L), 3);
    }
    lua_settop(L, 0);
    sprite->release();
}

TEST_F(LuaTypesTest, UsertypeAnswersFollowTheNamesTextNotItsBuffer)
{
    auto* sprite = new LuaTestSprite("sprite");
    pushAs("sprite", sprite, "gx.Sprite");
    lua_getglobal(L, "sprite"); // stack: sprite
    // One buffer holding one class name, then another: each answer is the one for the text it holds.
    char name[16] = "gx.Node";
    EXPECT_TRUE(luaIsUsertype(L, 1, name));
    std::strcpy(name, "gx.Plain");
    EXPECT_FALSE(luaIsUsertype(L, 1, name));
    std::strcpy(name, "gx.Ref");
    EXPECT_TRUE(luaIsUsertype(L, 1, name));
    lua_settop(L, 0);

    // A new state's objects get their own answers, whatever the closed state's metatables answered.
    installEngine();
    auto* layer = new LuaTestLayer("layer");
    m_stack->pushObject(layer, "gx.Layer");
    EXPECT_FALSE(luaIsUsertype(L, 1, "gx.Sprite"));
    EXPECT_TRUE(luaIsUsertype(L, 1, "gx.Node"));
    lua_settop(L, 0);
    layer->release();
    sprite->release();
}

TEST_F(LuaTypesTest, InstancesFindOwnFieldsVariablesAndClassEntriesInOrder)
{
    // gx.Layer gets a variable named as gx.Node's entry: the nearer class wins, as the variable.
    lua_getglobal(L, "gx");
    tolua_beginmodule(L, "Layer");
    tolua_variable(L, "getName", test::detail::getLiveCount, nullptr);
    tolua_endmodule(L);
    lua_settop(L, 0);
    auto* node = new LuaTestNode("node");
    auto* sprite = new LuaTestSprite("sprite");
    auto* layer = new LuaTestLayer("layer");
    pushAs("node", node, "gx.Node");
    pushAs("sprite", sprite, "gx.Sprite");
    pushAs("layer", layer, "gx.Layer");

    const struct
    {
        const char* code;
        const char* result;
    } cases[] = {
        {"return sprite:getName()", "sprite sprite"},
        {"return layer.getName", "0"},
        {"gx.Node.liveCount = 3 return tostring(layer.getName) .. ' ' .. layer.liveCount", "3 3"},
        {"return tostring(node.absent)", "nil"},
        {"return tostring(node[1]) .. ' ' .. tostring(node['1'])", "nil nil"},
        {"function gx.Ref:late() return 'late ' .. self:getName() end return sprite:late()", "late sprite sprite"},
        {"sprite.getName = 'own' return sprite.getName .. ' ' .. node:getName()", "own node"},
        {"gx.Node.getName = nil return tostring(node.getName) .. ' ' .. layer.getName", "nil 3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.code), c.result) << c.code;

    node->release();
    sprite->release();
    layer->release();
}

TEST_F(LuaTypesTest, ScriptsExtendAClassAndItsSubclassesOnly)
{
    auto* ref = new CountingRef("ref");
    auto* node = new LuaTestNode("node");
    auto* sprite = new LuaTestSprite("sprite");
    pushAs("ref", ref, "gx.Ref");
    pushAs("node", node, "gx.Node");
    pushAs("sprite", sprite, "gx.Sprite");

    ASSERT_EQ(run("function gx.Node:greet() return 'hello ' .. self:getName() end "
                  "function gx.Node:getName() return 'script name' end "
                  "gx.Sprite.kind = 'sprite class'"),
              "nil");
    const struct
    {
        const char* code;
        const char* result;
    } cases[] = {
        {"return node:greet()", "hello script name"},
        // The subclass keeps its own engine entry: the script replaced gx.Node's alone.
        {"return sprite:greet()", "hello sprite sprite"},
        {"return tostring(ref.greet)", "nil"},
        {"return tostring(rawget(gx.Ref, 'greet'))", "nil"},
        {"return tostring(gx.Sprite.greet == gx.Node.greet)", "true"},
        {"return sprite.kind", "sprite class"},
        {"return tostring(node.kind)", "nil"},
        {"return tostring(gx.Node.kind)", "nil"},
        // Static variables still go through their accessors.
        {"gx.Node.liveCount = 7 return gx.Node.liveCount", "7"},
        {"return tostring(rawget(gx.Node, 'liveCount'))", "nil"},
        // Instances still keep their own fields.
        {"node.greet = 'own field' return node.greet .. ' / ' .. sprite:greet()", "own field / hello sprite sprite"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.code), c.result) << c.code;
    EXPECT_EQ(test::detail::nodeLiveCount(), 7);

    ref->release();
    node->release();
    sprite->release();
}

TEST_F(LuaTypesTest, LoopsSeeEveryChangeToWhatALookupFindsAsItHappens)
{
    auto* node = new LuaTestNode("node");
    auto* layer = new LuaTestLayer("layer");
    auto* scene = new test::LuaTestScene("scene");
    pushAs("node", node, "gx.Node");
    pushAs("layer", layer, "gx.Layer");
    pushAs("scene", scene, "gx.Scene");

    // Each loop runs long enough for LuaJIT to compile it, and changes what the lookup finds halfway through.
    const struct
    {
        const char* code;
        const char* result;
    } cases[] = {
        // A peer table set by tolua.setpeer comes before the class; dropping it gives the class back.
        {"local seen = {} for i = 1, 300 do "
         "if i == 150 then tolua.setpeer(node, {getName = function() return 'peer' end}) end "
         "if i == 250 then tolua.setpeer(node, nil) end "
         "seen[i] = node:getName() end "
         "return seen[149] .. '/' .. seen[150] .. '/' .. seen[249] .. '/' .. seen[250]",
         "node/peer/peer/node"},
        // The first field a script stores on an object gives it a peer table: that object alone finds the field.
        {"local seen = {} for i = 1, 300 do "
         "if i == 150 then layer.getName = function() return 'own' end end "
         "seen[i] = layer:getName() .. ' ' .. node:getName() end "
         "return seen[149] .. '/' .. seen[150]",
         "layer node/own node"},
        // An entry replaced by plain assignment (the key exists: no event runs) is found at once through a subclass.
        {"local seen, old = {}, gx.Node.getName for i = 1, 300 do "
         "if i == 150 then gx.Node.getName = function() return 'replaced' end end "
         "seen[i] = scene:getName() end gx.Node.getName = old "
         "return seen[149] .. '/' .. seen[150]",
         "scene/replaced"},
        // A chain cut by a script: the base's entries are no longer found.
        {"local seen, base = {}, getmetatable(gx.Scene) for i = 1, 300 do "
         "if i == 150 then setmetatable(gx.Scene, nil) end "
         "seen[i] = tostring(scene.getName ~= nil) end setmetatable(gx.Scene, base) "
         "return seen[149] .. '/' .. seen[150] .. '/' .. scene:getName()",
         "true/false/scene"},
        // Numbers and numeric strings never read class entries, however often they are asked.
        {"gx.Node['7'] = 'x' rawset(gx.Node, 8, 'y') local seen = {} for i = 1, 300 do "
         "seen[i] = tostring(node['7']) .. tostring(node[8]) end return seen[300]",
         "nilnil"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.code), c.result) << c.code;

    node->release();
    layer->release();
    scene->release();
}

TEST_F(LuaTypesTest, LuaOwnedObjectsAreDeletedOrLeftToTheirCount)
{
    LuaTestPlain::destroyed() = 0;
    luaPushOwned(L, new LuaTestPlain(), "gx.Plain");
    lua_pop(L, 1);

    // A reference-counted object handed to the collector by a script is never freed behind its count.
    auto* node = new LuaTestNode("node");
    luaPushBorrowed(L, node, "gx.Node");
    lua_setglobal(L, "raw");
    EXPECT_NE(run("tolua.takeownership(raw)").find("belongs to the engine"), std::string::npos);
    EXPECT_EQ(run("raw = nil"), "nil");

    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(LuaTestPlain::destroyed(), 1);
    EXPECT_EQ(node->getReferenceCount(), 1u);
    EXPECT_TRUE(test::CountingRef::deaths().empty());
    node->release();
}

} // namespace
} // namespace gx
