// The studio components of module gxs from scripts: their entries and count texts, the overloads that end in the
// count text on a wrong type, endToLua for the reserved word, components pushed as gx.Ref arriving under their own
// class, and the components at work on real nodes.
#include "gx/audio/simple/simple_audio_engine.h"
#include "tests/audio/audio_fixtures.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua-bindings/binding_manifest_checks.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"

#include <rapidjson/document.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace gx {
namespace {

// Runs Lua chunks against the attribute, audio, controller and render components and compares
// their results or error texts with expected strings. Chunks of one test share globals and run in
// order, so later rows rely on files parsed, sounds preloaded or nodes attached by earlier ones.
// The fixture gives scripts a temporary folder and afterwards clears their globals and ends the
// audio engine. A separate manifest test checks the registered entries without any script state.
class LuaGxsComponentsTest : public test::LuaBindingTest
{
protected:
    void SetUp() override
    {
        LuaBindingTest::SetUp();
        // Rows join file names straight onto dir, as in dir .. 'knight.json', so the path has to
        // end in a separator.
        run("dir = '" + m_folder.path() + "'");
    }
    // Serves every test of the fixture, so it clears the globals of all of them; setting an unused
    // global to nil does nothing.
    void TearDown() override
    {
        // The globals must be nil before collectgarbage, or the components they hold would still
        // be reachable and survive the collection.
        run("a = nil c = nil r = nil n = nil collectgarbage()");
        // The engine is shared by the whole process, and AudioEntries loads a sound and changes
        // the effects volume. Ending it here also happens after tests that play nothing, so the
        // call has to be valid without earlier playback.
        gx::simple_audio::SimpleAudioEngine::end();
        LuaBindingTest::TearDown();
    }
    // As a member it exists before SetUp and is destroyed after TearDown, so the folder outlasts
    // every chunk that reads from it. Each test gets its own fixture object and with it its own
    // folder.
    test::TempDir m_folder;
};

// Uses plain TEST because it reads only the manifest and calls no binding.
TEST(LuaGxsComponentsManifest, EntriesAndCountTexts)
{
    const rapidjson::Document manifest = test::readManifest(GX_LUA_GXS_MANIFEST);
    test::ManifestIndex index = test::indexManifest(manifest);
    // The comparison includes order, so these lists have to follow the order of the manifest, not
    // the alphabet.
    EXPECT_EQ(index.keysOf["gxs.ComAttribute"],
              (std::vector<std::string>{"getFloat", "getString", "setFloat", "setString", "getBool", "setInt", "parse",
                                        "getInt", "setBool", "create", "createInstance"}));
    // The word end is reserved in Lua, and a:end() would not even parse, which is why the entry is
    // listed as endToLua.
    EXPECT_EQ(index.keysOf["gxs.ComAudio"],
              (std::vector<std::string>{
                  "stopAllEffects", "getEffectsVolume", "stopEffect", "getBackgroundMusicVolume",
                  "willPlayBackgroundMusic", "setBackgroundMusicVolume", "start", "stopBackgroundMusic",
                  "pauseBackgroundMusic", "isBackgroundMusicPlaying", "isLoop", "resumeAllEffects", "pauseAllEffects",
                  "preloadBackgroundMusic", "playBackgroundMusic", "stop", "endToLua", "playEffect", "preloadEffect",
                  "setLoop", "unloadEffect", "rewindBackgroundMusic", "pauseEffect", "resumeBackgroundMusic",
                  "setFile", "setEffectsVolume", "getFile", "resumeEffect", "create", "createInstance"}));
    // Of the four classes listed in this test, this is the one with a new entry; the others are
    // made through create or createInstance.
    EXPECT_EQ(index.keysOf["gxs.ComController"], (std::vector<std::string>{"new", "create", "createInstance"}));
    EXPECT_EQ(index.keysOf["gxs.ComRender"],
              (std::vector<std::string>{"setNode", "getNode", "create", "createInstance"}));
    // The key, the function name and the name in the count text can all differ: endToLua reports
    // itself as gxs.ComAudio:end, and new as ComController:ComController. The number reported is
    // likewise just one of the accepted counts, so playEffect takes one, two or no arguments and
    // still states 0.
    test::expectStatedEntries(index, {
        {"gxs.ComAttribute:getFloat", "lua_gx_studio_ComAttribute_getFloat", "gxs.ComAttribute:getFloat", 1,
         "SpaceNewline", {1, 2}},
        {"gxs.ComAttribute:setInt", "lua_gx_studio_ComAttribute_setInt", "gxs.ComAttribute:setInt", 2,
         "SpaceNewline", {2}},
        {"gxs.ComAudio:endToLua", "lua_gx_studio_ComAudio_end", "gxs.ComAudio:end", 0, "SpaceNewline", {0}},
        {"gxs.ComAudio:stopBackgroundMusic", "lua_gx_studio_ComAudio_stopBackgroundMusic",
         "gxs.ComAudio:stopBackgroundMusic", 1, "SpaceNewline", {0, 1}},
        {"gxs.ComAudio:playEffect", "lua_gx_studio_ComAudio_playEffect", "gxs.ComAudio:playEffect", 0,
         "SpaceNewline", {1, 2, 0}},
        {"gxs.ComAudio:createInstance", "lua_gx_studio_ComAudio_createInstance", "gxs.ComAudio:createInstance", 0,
         "NewlineSpace", {0}},
        {"gxs.ComController:new", "lua_gx_studio_ComController_constructor", "gxs.ComController:ComController", 0,
         "SpaceNewline", {0}},
        {"gxs.ComRender:create", "lua_gx_studio_ComRender_create", "gxs.ComRender:create", 0, "Bare", {2, 0}},
    });
}

// Follows one lookup through its three sources. The file gives hp as 7, setInt('hp', 1) then makes
// it 1, and the key missing, found in neither, yields the default 4. Without a default argument,
// absent keys read as 0, an empty string or false.
TEST_F(LuaGxsComponentsTest, AttributesFromCodeThenFileThenDefault)
{
    // Each stream is a temporary that closes at the end of its statement, so the text is on disk
    // before a script parses it.
    std::ofstream(m_folder.at("knight.json")) << R"({"hp": 7, "name": "knight", "speed": 2.5, "alive": true})";
    // Cut off after the comma, this file opens but fails in parsing, while missing.json is never
    // written and fails in reading. The rows cover both failures.
    std::ofstream(m_folder.at("broken.json")) << R"({"hp": 7, )";
    // Kept in a global because the rows build on one component: the failed parses only prove
    // something once knight.json has been loaded into it.
    run("a = gxs.ComAttribute:create()");
    // Setters return the component, which is what lets one row chain four of them and then read
    // back. The square brackets make an empty string visible in the result. A right count with a
    // wrong type, as in getInt('k', 'x'), gives the invalid arguments text, not the count text.
    expectRows({
        {"return tolua.type(a) .. ' ' .. a:getName()", "gxs.ComAttribute GXComAttribute"},
        {"return a:getFloat('none') .. ' ' .. a:getFloat('none', 2.5) .. ' [' .. a:getString('none') .. '] ' .. "
         "a:getString('none', 'd') .. ' ' .. a:getInt('none') .. ' ' .. a:getInt('none', -3) .. ' ' .. "
         "tostring(a:getBool('none')) .. ' ' .. tostring(a:getBool('none', true))",
         "0 2.5 [] d 0 -3 false true"},
        {"return a:setFloat('f', 1.5):setInt('i', 9):setBool('b', true):setString('s', 'x\\0y'):getFloat('f') .. "
         "' ' .. a:getInt('i') .. ' ' .. tostring(a:getBool('b')) .. ' ' .. #a:getString('s')",
         "1.5 9 true 3"},
        // The file answers what code has not set; code's values come first.
        {"return tostring(a:parse(dir .. 'knight.json')) .. ' ' .. a:getInt('hp') .. ' ' .. a:getString('name') .. "
         "' ' .. a:getFloat('speed') .. ' ' .. tostring(a:getBool('alive')) .. ' ' .. "
         "a:setInt('hp', 1):getInt('hp') .. ' ' .. a:getInt('missing', 4)",
         "true 7 knight 2.5 true 1 4"},
        // A file that cannot be read or parsed keeps the document read before.
        {"return tostring(a:parse(dir .. 'missing.json')) .. ' ' .. tostring(a:parse(dir .. 'broken.json')) .. ' ' .. "
         "a:getString('name', 'd')",
         "false false knight"},
        {"local fresh = gxs.ComAttribute:create() return tostring(fresh:parse(dir .. 'broken.json')) .. ' ' .. "
         "fresh:getInt('hp', 5)",
         "false 5"},
        {"return a:getFloat('f', 1, 2)",
         "gxs.ComAttribute:getFloat has wrong number of arguments: 3, was expecting 1 \n"},
        {"return a:setInt('k')", "gxs.ComAttribute:setInt has wrong number of arguments: 1, was expecting 2 \n"},
        {"return a:parse()", "gxs.ComAttribute:parse has wrong number of arguments: 0, was expecting 1 \n"},
        {"return a:getInt('k', 'x')", "invalid arguments in function 'lua_gx_studio_ComAttribute_getInt'"},
        {"return tolua.type(gxs.ComAttribute:createInstance())", "gxs.ComAttribute"},
    });
}

// Checks what the audio entries return and how they refuse arguments, not what is heard. The
// rawequal chains prove that the calls hand back the same component, so scripts can go on
// chaining.
TEST_F(LuaGxsComponentsTest, AudioEntries)
{
    // A short silent sound the audio engine can load.
    const std::string hit =
        test::writePcm("gxs-components-hit.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, std::vector<short>(800, 0));
    // The path is pasted into the script below, so the test stops here when the sound could not be
    // written. TearDown still runs after a failed ASSERT.
    ASSERT_FALSE(hit.empty());
    // The sound has 800 samples at 8000 per second, a tenth of a second, so playing it costs the
    // test little.
    run("hit = '" + hit + "' a = gxs.ComAudio:create()");
    // The order of rows carries meaning. Looping is turned on first so that preloadEffect can be
    // seen to turn it off, and playEffect() without arguments plays the file which that preload
    // stored. The refusal of stopBackgroundMusic('x') reads as 1 given, 1 expected, because the
    // type was wrong and not the count. Calling endToLua with a dot passes the table as the object
    // itself, hence the complaint about argument #1.
    expectRows({
        {"return tolua.type(a) .. ' ' .. a:getName() .. ' [' .. a:getFile() .. '] ' .. tostring(a:isLoop())",
         "gxs.ComAudio GXComAudio [] false"},
        {"return a:setFile('x.wav'):setLoop(true):getFile() .. ' ' .. tostring(a:isLoop())", "x.wav true"},
        // Preloading makes the path the component's file and turns the loop off.
        {"return tostring(a:preloadEffect(hit):getFile() == hit) .. ' ' .. "
         "tostring(a:isLoop())",
         "true false"},
        {"local id = a:playEffect(hit) return math.type and math.type(id) or type(id)", "number"},
        {"local id = a:playEffect() return tostring(id > 0) .. ' ' .. tostring(rawequal(a:stopEffect(id), a))",
         "true true"},
        {"return rawequal(a:start(), a) and rawequal(a:stop(), a) and rawequal(a:pauseAllEffects(), a) and "
         "rawequal(a:resumeAllEffects(), a) and rawequal(a:stopAllEffects(), a) and "
         "rawequal(a:unloadEffect(hit), a)",
         "true"},
        {"a:setEffectsVolume(0.5) return a:getEffectsVolume()", "0.5"},
        {"return rawequal(a:playBackgroundMusic(hit, true), a) and "
         "rawequal(a:pauseBackgroundMusic(), a) and rawequal(a:resumeBackgroundMusic(), a) and "
         "rawequal(a:rewindBackgroundMusic(), a) and rawequal(a:stopBackgroundMusic(true), a) and "
         "rawequal(a:stopBackgroundMusic(), a) and tostring(a:isBackgroundMusicPlaying())",
         "false"},
        {"return tostring(rawget(gxs.ComAudio, 'endToLua') ~= nil) .. ' ' .. tostring(rawget(gxs.ComAudio, 'end'))",
         "true nil"},
        // A wrong type skips the form and ends in the count text.
        {"return a:stopBackgroundMusic('x')",
         "gxs.ComAudio:stopBackgroundMusic has wrong number of arguments: 1, was expecting 1 \n"},
        {"return a:playEffect('x', true, 1)",
         "gxs.ComAudio:playEffect has wrong number of arguments: 3, was expecting 0 \n"},
        {"return a:playBackgroundMusic('x', 'y')",
         "gxs.ComAudio:playBackgroundMusic has wrong number of arguments: 2, was expecting 0 \n"},
        {"return a:stopEffect('x')", "invalid arguments in function 'lua_gx_studio_ComAudio_stopEffect'"},
        {"return a:endToLua(1)", "gxs.ComAudio:end has wrong number of arguments: 1, was expecting 0 \n"},
        {"return gxs.ComAudio.endToLua({})",
         "error in function 'lua_gx_studio_ComAudio_end'.\n     argument #1 is 'table'; 'gxs.ComAudio' expected.\n"},
        {"return rawequal(a:endToLua(), a)", "true"},
        {"local made = gxs.ComAudio:createInstance() return tolua.type(made) .. ' [' .. made:getFile() .. ']'",
         "gxs.ComAudio []"},
    });
}

// Covers how components attach to nodes. The name is the lookup key: a controller is found under
// its default name GXComController, and a render component made with 'look' is found as 'look'.
TEST_F(LuaGxsComponentsTest, ControllerAndRenderOnNodes)
{
    // One owner node serves several rows; the controller and later the render component are both
    // added to it.
    run("n = gx.Node:create()");
    // A nil node is accepted when a name comes with it, so create(nil, 'r') makes a component that
    // holds nothing. A node alone fits no form and ends in the count text. The layer row leaves
    // its component in r, and the next row needs it there to show that setNode(nil) empties it.
    expectRows({
        {"c = gxs.ComController:new() return tolua.type(c) .. ' ' .. c:getName() .. ' ' .. tostring(c:isEnabled())",
         "gxs.ComController GXComController true"},
        {"return tolua.type(gxs.ComController:create()) .. ' ' .. tolua.type(gxs.ComController:createInstance())",
         "gxs.ComController gxs.ComController"},
        // Held by a node, a component comes back under its own class.
        {"n:addComponent(gxs.ComController:create()) return tolua.type(n:getComponent('GXComController'))",
         "gxs.ComController"},
        {"return gxs.ComController:new(1)",
         "gxs.ComController:ComController has wrong number of arguments: 1, was expecting 0 \n"},
        {"r = gxs.ComRender:create(nil, 'r') return r:getName() .. ' ' .. tostring(r:getNode())", "r nil"},
        {"return gxs.ComRender:create():getName() .. ' ' .. tolua.type(gxs.ComRender:createInstance())",
         "GXComRender gxs.ComRender"},
        // The node held arrives under its own class; added to an owner, it becomes the owner's child.
        {"local s = gx.Layer:create() r = gxs.ComRender:create(s, 'look') n:addComponent(r) "
         "return tolua.type(r:getNode()) .. ' ' .. tostring(rawequal(r:getNode(), s)) .. ' ' .. "
         "tostring(rawequal(s:getParent(), n)) .. ' ' .. tolua.type(n:getComponent('look'))",
         "gx.Layer true true gxs.ComRender"},
        {"return tostring(r:setNode(nil):getNode())", "nil"},
        {"return gxs.ComRender:create(n)",
         "gxs.ComRender:create has wrong number of arguments: 1, was expecting 0"},
        {"return gxs.ComRender:create('x', 'y')",
         "gxs.ComRender:create has wrong number of arguments: 2, was expecting 0"},
        {"return r:setNode(1)", "invalid arguments in function 'lua_gx_studio_ComRender_setNode'"},
    });
}

} // namespace
} // namespace gx
