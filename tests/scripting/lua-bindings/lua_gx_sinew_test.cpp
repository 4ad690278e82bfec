// The skeleton nodes from scripts (sn.SkeletonRenderer and sn.SkeletonAnimation): the manifest's names, orders and
// counts, the texts every entry raises, the forms that can never complete, and what the entries do on real nodes.
#include "gx/base/autorelease_pool.h"
#include "gx/scripting/lua-bindings/generated/lua_gx_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_sn_auto.h"
#include "gx/sinew/animation_state.h"
#include "gx/sinew/atlas.h"
#include "gx/sinew/gx_attachment_loader.h"
#include "gx/sinew/skeleton_animation.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua-bindings/binding_manifest_checks.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/requirements.h"
#include "tests/support/image_encoders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace gx {
namespace {

// "rig-basic" over a one-region grey atlas, as the script globals skel and atlas.
class LuaGxSinewTest : public test::LuaScreenTest
{
protected:
    // Builds the fixture in dependent steps: script state and screen first, then the atlas
    // callbacks, then the files in the temporary folder, and last the globals that name those
    // files. Tests can then load the rig from a script with nothing but skel and atlas.
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        // Without a usable screen the test is skipped here, so nothing below has run when TearDown
        // is called. That is why TearDown asks IsSkipped() before undoing these steps.
        GX_REQUIRE_GL(openScreen(64, 64));
        // The callbacks must be read before the engine installs its own; the other way round,
        // TearDown would put the engine's set back instead of the earlier one.
        m_previous = snAtlas_getCallbacks();
        sinew::installEngineCallbacks();
        // The rig is copied from the fixture folder into the temporary one, so the skeleton, atlas
        // and page image sit side by side.
        std::ifstream in(std::string(GX_SINEW_FIXTURES) + "/rig-basic.json");
        std::stringstream text;
        text << in.rdbuf();
        m_dir.write("rig-basic.json", text.str());
        // A 4 × 4 RGBA image takes 4 * 4 * 4 = 64 bytes, which is the length of the pixel buffer;
        // every byte is 200, giving an even grey.
        const test::Bytes png = test::encodePng(4, 4, test::PngColour::Rgba, test::Bytes(64, 200));
        m_dir.write("page.png", std::string(png.begin(), png.end()));
        // The page name must match the image written above. The single region "quad" starts at 0,
        // 0 and is 4 × 4, so it covers the whole page.
        m_dir.write("basic.atlas", "page.png\nsize: 4,4\nformat: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\n"
                                   "quad\n  rotate: false\n  xy: 0, 0\n  size: 4, 4\n  orig: 4, 4\n  offset: 0, 0\n"
                                   "  index: -1\n");
        // The globals hold full paths, so loading the rig does not depend on the search paths.
        run("skel = '" + m_dir.at("rig-basic.json") + "' atlas = '" + m_dir.at("basic.atlas") + "'");
        runSceneGlobal();
    }

    // Undoes SetUp in reverse: script references first, then the base fixture, then the atlas
    // callbacks. After a skip only the base teardown runs.
    void TearDown() override
    {
        // One chunk clears the globals of every test in this fixture; setting a name that a test
        // never used to nil does no harm in Lua.
        if (!IsSkipped())
            run("skel = nil atlas = nil scene = nil r = nil a = nil bare = nil");
        LuaScreenTest::TearDown();
        // The callbacks are swapped back last, so whatever the base teardown still releases sees
        // the set it was loaded with. After a skip m_previous is still empty, and installing it
        // would wipe the callbacks in force.
        if (!IsSkipped())
            snAtlas_setCallbacks(m_previous);
    }

    // The callbacks in force before SetUp. They are process-wide, so later tests would inherit the
    // engine's if these were not put back.
    snAtlasCallbacks m_previous{};
    test::TempDir m_dir;
};

// Gives the text raised when the argument count fits but a value does not convert. It names the
// C++ wrapper rather than the Lua method: "lua_gx_sinew_SkeletonRenderer_swapPool" gives "invalid
// arguments in function 'lua_gx_sinew_SkeletonRenderer_swapPool'", with no line break at the end.
std::string argumentsText(const std::string& wrapper)
{
    return "invalid arguments in function '" + wrapper + "'";
}

// Works on the manifest file alone, so it is a plain TEST and also runs where no screen can be
// opened.
TEST(LuaGxSinewManifest, StatedNamesOrdersCountsAndTexts)
{
    const rapidjson::Document manifest = test::readManifest(GX_LUA_SN_MANIFEST);
    EXPECT_STREQ(manifest["table"].GetString(), "sn");
    EXPECT_STREQ(manifest["register"].GetString(), "register_sinew_bindings");
    test::ManifestIndex index = test::indexManifest(manifest);
    auto& keysOf = index.keysOf;
    // Comparing vectors checks order as well as content: a renamed, added, dropped or moved entry
    // fails. The entries called on the class itself, from createWithFile on, come after the ones
    // called on a node.
    EXPECT_EQ(keysOf["sn.SkeletonRenderer"],
              (std::vector<std::string>{
                  "new", "setTimeScale", "isInThread", "getDebugSlotsEnabled", "runThread", "setBonesToSetupPose",
                  "forceUpdate", "setSlotsRange", "initWithData", "setDebugSlotsEnabled", "initWithJsonFile",
                  "setSlotsToSetupPose", "appendOp", "initWithBinaryFile", "setToSetupPose", "setDebugMeshesEnabled",
                  "isTwoColorTint", "initWithSkeleton", "getBlendFunc", "isNeedUpdate", "initialize",
                  "setDebugBonesEnabled", "getDebugBonesEnabled", "getTimeScale", "setTwoColorTint",
                  "getDebugMeshesEnabled", "setBlendFunc", "setVertexEffect", "swapPool", "setSkin", "getSkeleton",
                  "createWithFile", "create", "createWithSkeleton", "destroyScratchBuffers"}));
    // The same exact comparison for the animation class. It lists only the entries added there;
    // inherited ones such as setTimeScale stay under the renderer.
    EXPECT_EQ(keysOf["sn.SkeletonAnimation"],
              (std::vector<std::string>{
                  "setTrackCompleteListener", "getBoneScaleY", "findAnimation", "setCompleteListener", "setMix",
                  "setTrackStartListener", "addEmptyAnimation", "setDisposeListener", "setTrackInterruptListener",
                  "setEndListener", "getBoneRotation", "setTrackDisposeListener", "setEventListener",
                  "setEmptyAnimation", "setTrackEventListener", "clearTrack", "setInterruptListener",
                  "getBonePosition", "setEmptyAnimations", "getBoneShearX", "getBoneShearY", "clearTracks",
                  "getBoneScaleX", "setTrackEndListener", "setStartListener", "getBoneRotationX", "getBoneRotationY",
                  "createWithBinaryFile", "create", "createWithJsonFile"}));
    // Each row holds the key, the wrapper, the name used in texts, the stated count, the style of
    // the text's ending and the argument counts of the forms. The stated count is one fixed number
    // even where several forms exist: clearTrack takes 0 or 1 arguments, yet its text says 0.
    // SpaceNewline ends a text with a space and a line break, and Bare adds nothing.
    test::expectStatedEntries(index, {
        {"sn.SkeletonRenderer:new", "lua_gx_sinew_SkeletonRenderer_constructor",
         "sn.SkeletonRenderer:SkeletonRenderer", 2, "SpaceNewline", {1, 2, 3, 0, 1, 2, 2, 3, 2, 3}},
        {"sn.SkeletonRenderer:initWithJsonFile", "lua_gx_sinew_SkeletonRenderer_initWithJsonFile",
         "sn.SkeletonRenderer:initWithJsonFile", 2, "SpaceNewline", {2, 3, 2, 3}},
        {"sn.SkeletonRenderer:initWithSkeleton", "lua_gx_sinew_SkeletonRenderer_initWithSkeleton",
         "sn.SkeletonRenderer:initWithSkeleton", 1, "SpaceNewline", {1, 2, 3}},
        {"sn.SkeletonRenderer:setSkin", "lua_gx_sinew_SkeletonRenderer_setSkin", "sn.SkeletonRenderer:setSkin", 1,
         "SpaceNewline", {1, 1}},
        {"sn.SkeletonRenderer:createWithFile", "lua_gx_sinew_SkeletonRenderer_createWithFile",
         "sn.SkeletonRenderer:createWithFile", 2, "Bare", {2, 3, 2, 3}},
        {"sn.SkeletonRenderer:create", "lua_gx_sinew_SkeletonRenderer_create", "sn.SkeletonRenderer:create", 0,
         "NewlineSpace", {0}},
        {"sn.SkeletonRenderer:createWithSkeleton", "lua_gx_sinew_SkeletonRenderer_createWithSkeleton",
         "sn.SkeletonRenderer:createWithSkeleton", 1, "NewlineSpace", {1, 2, 3}},
        {"sn.SkeletonRenderer:destroyScratchBuffers", "lua_gx_sinew_SkeletonRenderer_destroyScratchBuffers",
         "sn.SkeletonRenderer:destroyScratchBuffers", 0, "NewlineSpace", {0}},
        {"sn.SkeletonAnimation:setTrackCompleteListener", "lua_gx_sinew_SkeletonAnimation_setTrackCompleteListener",
         "sn.SkeletonAnimation:setTrackCompleteListener", 2, "SpaceNewline", {2}},
        {"sn.SkeletonAnimation:setMix", "lua_gx_sinew_SkeletonAnimation_setMix", "sn.SkeletonAnimation:setMix", 3,
         "SpaceNewline", {3}},
        {"sn.SkeletonAnimation:addEmptyAnimation", "lua_gx_sinew_SkeletonAnimation_addEmptyAnimation",
         "sn.SkeletonAnimation:addEmptyAnimation", 2, "SpaceNewline", {2, 3}},
        {"sn.SkeletonAnimation:clearTrack", "lua_gx_sinew_SkeletonAnimation_clearTrack",
         "sn.SkeletonAnimation:clearTrack", 0, "SpaceNewline", {0, 1}},
        {"sn.SkeletonAnimation:createWithBinaryFile", "lua_gx_sinew_SkeletonAnimation_createWithBinaryFile",
         "sn.SkeletonAnimation:createWithBinaryFile", 2, "Bare", {2, 3, 2, 3}},
        {"sn.SkeletonAnimation:create", "lua_gx_sinew_SkeletonAnimation_create", "sn.SkeletonAnimation:create", 0,
         "NewlineSpace", {0}},
    });
}

// The helper walks the manifest, so a new entry is covered without a change here. It needs a way
// to register the bindings, a way to run a snippet, and for each class an expression that makes an
// object to call the entries on.
TEST_F(LuaGxSinewTest, EveryEntryRaisesItsOwnTexts)
{
    test::expectEveryEntryRaisesItsOwnTexts(
        L, GX_LUA_SN_MANIFEST,
        [](lua_State* state) {
            register_core_bindings(state);
            register_sinew_bindings(state);
        },
        [this](const std::string& snippet) { return outcome(snippet); },
        {{"sn.SkeletonRenderer", "sn.SkeletonRenderer:new()"},
         {"sn.SkeletonAnimation", "sn.SkeletonAnimation:createWithJsonFile(skel, atlas)"}});
}

// Covers parameters for which a script has no matching value, such as C++ callbacks: a Lua
// function is refused just like a wrong type. The expected texts show which check stopped the
// call, the argument count or the conversion.
TEST_F(LuaGxSinewTest, FormsWithoutALuaValueNeverComplete)
{
    // The rows below share r and a, so both must exist before expectRows runs.
    run("r = sn.SkeletonRenderer:new(skel, atlas) a = sn.SkeletonAnimation:createWithJsonFile(skel, atlas)");
    const std::string renderer = "lua_gx_sinew_SkeletonRenderer_";
    const std::string animation = "lua_gx_sinew_SkeletonAnimation_";
    // With several forms, a failed conversion falls through to the count text, which can then read
    // oddly: new(skel, {}) reports 2 arguments while expecting 2. With one form the text names the
    // wrapper instead. swapPool is the mixed case: nil is accepted and returns the node, while a
    // number or another node is refused.
    std::vector<Row> rows = {
        {"return sn.SkeletonRenderer:new(skel)",
         "sn.SkeletonRenderer:SkeletonRenderer has wrong number of arguments: 1, was expecting 2 \n"},
        {"return sn.SkeletonRenderer:new(skel, {})",
         "sn.SkeletonRenderer:SkeletonRenderer has wrong number of arguments: 2, was expecting 2 \n"},
        {"return r:runThread(function() end)", argumentsText(renderer + "runThread")},
        {"return r:appendOp(function() end)", argumentsText(renderer + "appendOp")},
        {"return r:runThread()", "sn.SkeletonRenderer:runThread has wrong number of arguments: 0, was expecting 1 \n"},
        {"return r:initWithData(r)", argumentsText(renderer + "initWithData")},
        {"return r:setVertexEffect(r)", argumentsText(renderer + "setVertexEffect")},
        {"return sn.SkeletonRenderer:createWithSkeleton(r, true)", argumentsText(renderer + "createWithSkeleton")},
        {"return sn.SkeletonRenderer:createWithFile(skel, r)",
         "sn.SkeletonRenderer:createWithFile has wrong number of arguments: 2, was expecting 2"},
        {"return rawequal(r:swapPool(nil), r)", "true"},
        {"return r:swapPool(5)", argumentsText(renderer + "swapPool")},
        {"return r:swapPool(r)", argumentsText(renderer + "swapPool")},
        {"return a:clearTrack(1, 2)",
         "sn.SkeletonAnimation:clearTrack has wrong number of arguments: 2, was expecting 0 \n"},
        {"return a:setMix('walk', 'walk')",
         "sn.SkeletonAnimation:setMix has wrong number of arguments: 2, was expecting 3 \n"},
        {"return sn.SkeletonAnimation.getBoneRotation(r, 'hip')",
         "error in function '" + animation + "getBoneRotation'.\n     argument #1 is 'sn.SkeletonRenderer'; "
         "'sn.SkeletonAnimation' expected.\n"},
    };
    // Six event names give twelve rows, one for the node's listener and one for the track's.
    // "Start" makes setStartListener and setTrackStartListener. The track form passes nil as its
    // entry and is refused as well.
    for (const char* name : {"Start", "Interrupt", "End", "Dispose", "Complete", "Event"}) {
        rows.push_back({std::string("return a:set") + name + "Listener(function() end)",
                        argumentsText(animation + "set" + name + "Listener")});
        rows.push_back({std::string("return a:setTrack") + name + "Listener(nil, function() end)",
                        argumentsText(animation + "setTrack" + name + "Listener")});
    }
    expectRows(rows);
}

// Checks results through Lua first and then, where a result has no Lua form, through the C++ node
// itself.
TEST_F(LuaGxSinewTest, EntriesReachTheNodes)
{
    run("r = sn.SkeletonRenderer:new(skel, atlas) a = sn.SkeletonAnimation:createWithJsonFile(skel, atlas)"
        " scene:addChild(a)");
    // The rows run in order on the same r and a, so later ones see earlier changes. The time scale
    // is stored as a float, so 0.1 reads back as 0.100000001. A blend table without dst gets 0 for
    // it. The bone at height 10 is at 10 * 0.5 = 5 when the rig is loaded at half scale. The
    // empty-animation calls return nil although they do queue entries.
    expectRows({
        {"return tolua.type(r) .. ' ' .. tolua.type(a)", "sn.SkeletonRenderer sn.SkeletonAnimation"},
        {"return tolua.type(sn.SkeletonRenderer:createWithFile(skel, atlas, 2))", "sn.SkeletonRenderer"},
        {"r:setTimeScale(0.1) return string.format('%.9g', r:getTimeScale())", "0.100000001"},
        {"return r:setSkin('nope') or r:setSkin('alt')", "true"},
        {"return r:setSkin('nope')", "false"},
        {"local b = r:getBlendFunc() return b.src .. ' ' .. b.dst", "1 771"},
        {"r:setBlendFunc({src = 770}) local b = r:getBlendFunc() return b.src .. ' ' .. b.dst", "770 0"},
        {"return rawequal(r:forceUpdate(), r) and r:isNeedUpdate()", "false"},
        {"return rawequal(sn.SkeletonRenderer:destroyScratchBuffers(), sn.SkeletonRenderer)", "true"},
        {"return tostring(r:getSkeleton()) .. ' ' .. tostring(a:findAnimation('walk'))", "nil true"},
        {"return r:isInThread()", "false"},
        {"local p = a:getBonePosition('hip') return math.abs(p.x) < 1e-5 and p.y", "10"},
        {"local p = a:getBonePosition('tail') return p.x .. ' ' .. p.y", "0 0"},
        {"return a:getBoneRotation('hip') .. ' ' .. a:getBoneRotationX('tail')", "90 0"},
        {"local h = sn.SkeletonAnimation:createWithJsonFile(skel, atlas, 0.5) return h:getBonePosition('hip').y",
         "5"},
        {"return tostring(a:addEmptyAnimation(0, 0.2)) .. ' ' .. tostring(a:setEmptyAnimation(1, 0.1))", "nil nil"},
        {"return rawequal(a:clearTrack(), a) and rawequal(a:clearTracks(), a)", "true"},
    });
    // Fetches the C++ object behind the global, because the track entry cannot be inspected from a
    // script.
    auto* node = global<sinew::SkeletonAnimation>("a");
    ASSERT_NE(node, nullptr);
    run("a:addEmptyAnimation(2, 0.2)");
    // The track array must reach past index 2 before it is read; the fatal assertion stops the
    // test instead of reading out of bounds.
    ASSERT_GT(node->getState()->tracksCount, 2);
    snTrackEntry* empty = node->getState()->tracks[2];
    // Fatal as well, since the next line follows the pointer.
    ASSERT_NE(empty, nullptr);
    EXPECT_FLOAT_EQ(empty->mixDuration, 0.2f);
    // With an argument clearTrack empties that one track. Its slot stays in the array and holds
    // null afterwards.
    run("a:clearTrack(2)");
    EXPECT_EQ(node->getState()->tracks[2], nullptr);
}

// Two kinds of unusable node: one that lives but has no skeleton, which answers with neutral
// values, and one whose C++ object is gone while its Lua value remains, which raises an error.
TEST_F(LuaGxSinewTest, BareAndDestroyedNodesAreRefusedSafely)
{
    // A skeleton file that does not load leaves a node without a skeleton.
    run("bare = sn.SkeletonAnimation:create('none.json', atlas) bare:retain()");
    // Without a skeleton the chaining calls still return the node, setSkin reports false, and bone
    // queries give 0, even for the scale. A renderer made by new() without arguments behaves the
    // same for setSkin.
    expectRows({
        {"return rawequal(bare:setToSetupPose(), bare) and rawequal(bare:initialize(), bare)", "true"},
        {"return bare:setSkin('alt')", "false"},
        {"local p = bare:getBonePosition('hip') return p.x .. ' ' .. p.y .. ' ' .. bare:getBoneScaleX('hip')",
         "0 0 0"},
        {"return rawequal(bare:clearTracks(), bare) and rawequal(bare:forceUpdate(), bare)", "true"},
        {"return tostring(sn.SkeletonRenderer:new():setSkin('alt'))", "false"},
    });
    // The release balances the retain above, leaving bare to the autorelease pool; the new r has
    // no other owner either.
    run("bare:release() r = sn.SkeletonRenderer:create()");
    // Clearing the pool drops the last references and destroys both nodes, but the globals still
    // hold their Lua values.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Every entry must notice the dead object before using it. The first text names the renderer's
    // wrapper although bare is an animation, because setTimeScale is inherited.
    expectRows({
        {"return bare:setTimeScale(1)", "invalid 'cobj' in function 'lua_gx_sinew_SkeletonRenderer_setTimeScale'"},
        {"return r:setSkin('alt')", "invalid 'cobj' in function 'lua_gx_sinew_SkeletonRenderer_setSkin'"},
    });
}

} // namespace
} // namespace gx
