// gx.ParticleSystem, gx.ParticleSystemQuad, the presets, gx.ParticleBatchNode, gx.ParticleData, gx.MotionStreak and
// gx.NodeGrid from scripts, in one Lua state with a running scene: form selection and its count texts, systems
// listed under their own classes, field and virtual properties, counts and indices from scripts refused before
// they reach the arrays or the atlas, batch nodes without an atlas, and particle records owned by the collector.
#include "gx/actions/grid_base.h"
#include "gx/files/file_utils.h"
#include "gx/particles/particle_batch_node.h"
#include "gx/particles/particle_system.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/renderer/texture_cache.h"
#include "gx/director/director.h"
#include "gx/scene/motion_streak.h"
#include "gx/scene/node_grid.h"
#include "gx/scene/scene.h"
#include "tests/files/file_test_support.h"
#include "tests/particles/particle_test_support.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/requirements.h"

#include <tolua++.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

// Drives the particle, streak and grid classes by running short Lua chunks and comparing the text
// they return or the error they raise. SetUp opens a screen, runs a scene that scripts reach as
// scene, and fills a temporary folder from which the emitters load. The chunks of one test share a
// Lua state and run in order, so a global set by one row, such as q or p, is the object the later
// rows work on. Checks that depend on time are split by drawn frames. TearDown drops the globals
// before the base class tears down.
class LuaGxParticlesTest : public test::LuaScreenTest
{
protected:
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        // The screen has to be open before the scene runs and before fire.png is turned into a
        // texture further down.
        GX_REQUIRE_GL(openScreen(64, 64));
        m_scene = runSceneGlobal();
        m_dir.write("fire.png", test::solidPng(4, 4, 255, 128, 0, 255));
        // The definition allows 10 particles, the number the rows read back from
        // getTotalParticles. It names its texture by bare file name, so loading it depends on the
        // search path set next.
        m_dir.write("fire.plist", test::plistFile(test::basicEmitter(10) + test::plistString("textureFileName",
                                                                                            "fire.png")));
        FileUtils::getInstance()->setSearchPaths({m_dir.path()});
        // Stops the test when the texture cannot be made, because the batch nodes and streaks
        // below are built from tex and would otherwise fail for an unrelated reason.
        ASSERT_NE(setTextureGlobal("tex", "fire.png"), nullptr);
        // A small working definition table.
        run("def = {maxParticles = 5, emitterType = 0, particleLifespan = 1, duration = -1, speed = 10, "
            "startParticleSize = 4, finishParticleSize = -1, blendFuncSource = 1, blendFuncDestination = 771}");
    }

    void TearDown() override
    {
        // Names every global that the tests leave holding an object, then collects, so that
        // records owned by Lua are destroyed while the state and the screen still exist. A test
        // that introduces a new global name should add it here or clear it itself.
        run("tex = nil scene = nil def = nil s = nil q = nil b = nil p = nil m = nil g = nil n = nil "
            "collectgarbage()");
        LuaScreenTest::TearDown();
    }

    // Drops the references that create left in the pool without waiting for a frame. An object
    // that must outlive the call needs another owner first, such as a retain from the script or a
    // parent node.
    static void clearPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    Scene* m_scene = nullptr;
    test::TempDir m_dir;
};

// ---- Section: particle systems

TEST_F(LuaGxParticlesTest, QuadCreateFormsPickByArgumentAndReportOneExpected)
{
    // The type of a single argument picks the form: a string loads a plist, a table is read as a
    // definition, and no argument gives the default of 150. A boolean fits neither form, so the
    // refusal reports 1 argument while expecting 1. The order matters for q: it starts with 10
    // particles from the plist, the refused initWithDictionary calls come next, and the accepted
    // one leaves it with the 5 of def.
    expectRows({
        {"q = gx.ParticleSystemQuad:create('fire.plist') return tolua.type(q) .. ' ' .. q:getTotalParticles() .. "
         "' ' .. tostring(q:getTexture() ~= nil)",
         "gx.ParticleSystemQuad 10 true"},
        {"local e = gx.ParticleSystemQuad:create() return e:getTotalParticles() .. ' ' .. e:getParticleCount()",
         "150 0"},
        {"return gx.ParticleSystemQuad:create(def):getTotalParticles()", "5"},
        {"return tostring(gx.ParticleSystemQuad:create('missing.plist'))", "nil"},
        {"return gx.ParticleSystemQuad:create(true)",
         "gx.ParticleSystemQuad:create has wrong number of arguments: 1, was expecting 1"},
        {"return gx.ParticleSystemQuad:create('a', 'b')",
         "gx.ParticleSystemQuad:create has wrong number of arguments: 2, was expecting 1"},
        {"return q:initWithDictionary(def, '', 3)",
         "gx.ParticleSystem:initWithDictionary has wrong number of arguments: 3, was expecting 1 \n"},
        {"return q:initWithDictionary(5)",
         "gx.ParticleSystem:initWithDictionary has wrong number of arguments: 1, was expecting 1 \n"},
        {"return tostring(q:initWithDictionary(def)) .. ' ' .. q:getTotalParticles()", "true 5"},
        {"return q:setTextureWithRect(tex)",
         "gx.ParticleSystemQuad:setTextureWithRect has wrong number of arguments: 1, was expecting 2 \n"},
        {"return rawequal(q:listenRendererRecreated(nil), q)", "true"},
        {"return rawequal(q:listenRendererRecreated(gx.EventCustom:new('x')), q)", "true"},
        {"return gx.ParticleSystem:createWithTotalParticles(7):getTotalParticles()", "7"},
        {"return tolua.type(gx.ParticleSystem:create('fire.plist'))", "gx.ParticleSystem"},
    });
    // A function value in a definition is refused by the value conversion as a Lua error.
    const std::string refused = outcome("def.f = function() end return gx.ParticleSystemQuad:create(def)");
    // Only a fragment is compared, because the rest of the message comes from the value conversion
    // and is not what this check is about.
    EXPECT_NE(refused.find("not supported type"), std::string::npos) << refused;
}

TEST_F(LuaGxParticlesTest, RunningSystemsEmitAndAreListedUnderTheirOwnClassesInArrivalOrder)
{
    // The list is read once while no system is running, which must give an empty table and not
    // nil. Then q is created before p but added after it, so the next rows can tell the order of
    // arrival in the scene from the order of creation.
    expectRows({
        {"local all = gx.ParticleSystem:getAllParticleSystems() return type(all) .. ' ' .. #all", "table 0"},
        {"q = gx.ParticleSystemQuad:create('fire.plist') p = gx.ParticleRain:create() "
         "scene:addChild(p) scene:addChild(q) return 'ok'",
         "ok"},
    });
    // Particles are emitted as frames pass, so the rows below need some drawn frames before they
    // can find a count above zero.
    for (int i = 0; i < 6; ++i)
        m_screen->drawFrame();
    // The rawequal checks show that the list hands back the very userdata the script already
    // holds, not a second wrapper for the same object. The third row passes the quad class as
    // self: the static function accepts only gx.ParticleSystem there, and a derived class is
    // refused.
    expectRows({
        {"local all = gx.ParticleSystem:getAllParticleSystems() "
         "return #all .. ' ' .. tolua.type(all[1]) .. ' ' .. tolua.type(all[2]) .. ' ' .. "
         "tostring(rawequal(all[1], p) and rawequal(all[2], q))",
         "2 gx.ParticleRain gx.ParticleSystemQuad true"},
        {"return tostring(q:getParticleCount() > 0 and q:isActive())", "true"},
        {"return gx.ParticleSystemQuad.getAllParticleSystems(gx.ParticleSystemQuad)",
         "error in function 'lua_gx_ParticleSystem_getAllParticleSystems'.\n     argument #1 is 'class gx.ParticleSystemQuad'; "
         "'gx.ParticleSystem' expected.\n"},
        // Duration and life are plain fields: setting them restarts nothing.
        {"local before = q:getParticleCount() q:setDuration(-1) "
         "return q:getDuration() .. ' ' .. tostring(q:getParticleCount() == before and q:isActive())",
         "-1 true"},
    });
}

TEST_F(LuaGxParticlesTest, PropertiesAreStoredAsGivenAndReadIntoNewTables)
{
    // Mode 2 and position type 7 come back unchanged, so the setters do no range check. Writing
    // c1.r leaves the system's colour at 0.5, because a getter fills a fresh table. The totals of
    // the two kinds differ: the plain system made for 20 ignores 40 and takes 5, while the quad
    // system made for 10 accepts 300 and drops its 4 live particles.
    expectRows({
        {"s = gx.ParticleSystem:createWithTotalParticles(20) s:setEmitterMode(2) s:setPositionType(7) "
         "return s:getEmitterMode() .. ' ' .. s:getPositionType()",
         "2 7"},
        {"s:setStartColor({r = 0.5, g = 0.25, b = 1, a = 1}) local c1 = s:getStartColor() local c2 = "
         "s:getStartColor() c1.r = 0 return tostring(rawequal(c1, c2)) .. ' ' .. s:getStartColor().r",
         "false 0.5"},
        {"s:setGravity({x = 3, y = -4}) local v = s:getGravity() return v.x .. ' ' .. v.y", "3 -4"},
        {"s:setBlendFunc({src = 1, dst = 771}) local f = s:getBlendFunc() return f.src .. ' ' .. f.dst", "1 771"},
        {"s:setBlendAdditive(true) return tostring(s:isBlendAdditive())", "true"},
        // A plain system keeps its arrays: a larger total is refused, a smaller one stored.
        {"s:setTotalParticles(40) local a = s:getTotalParticles() s:setTotalParticles(5) "
         "return a .. ' ' .. s:getTotalParticles()",
         "20 5"},
        {"s:setTexture(nil) return tostring(s:getTexture())", "nil"},
        // A quad system grows its storage and starts empty.
        {"q = gx.ParticleSystemQuad:create('fire.plist') scene:addChild(q) q:addParticles(4) "
         "local before = q:getParticleCount() q:setTotalParticles(300) "
         "return before .. ' ' .. q:getTotalParticles() .. ' ' .. q:getParticleCount()",
         "4 300 0"},
    });
    for (int i = 0; i < 4; ++i)
        m_screen->drawFrame();
    // The count was 0 right after the storage grew, so a positive one here shows that emission
    // goes on in the new arrays.
    EXPECT_EQ(outcome("return tostring(q:getParticleCount() > 0)"), "true");
}

TEST_F(LuaGxParticlesTest, CountsAndIndicesFromScriptsStayInsideTheStorage)
{
    // q is the one system that goes through all the refused calls below and must still hold 10
    // particles and its texture afterwards.
    run("q = gx.ParticleSystemQuad:create('fire.plist') scene:addChild(q)");
    // A count that is zero, negative or too large makes create answer nil and init answer false,
    // whichever form carries it; def is overwritten here, which is harmless to other tests since
    // SetUp writes it anew. On the living q such totals are ignored and it keeps 10. addParticles
    // clamps instead of refusing: -4 adds nothing, and a million fills the 10 places and stops.
    expectRows({
        {"return tostring(gx.ParticleSystemQuad:createWithTotalParticles(-1))", "nil"},
        {"return tostring(gx.ParticleSystemQuad:createWithTotalParticles(100000))", "nil"},
        {"return tostring(gx.ParticleSystem:createWithTotalParticles(0))", "nil"},
        {"return tostring(gx.ParticleSystemQuad:new():initWithTotalParticles(-5))", "false"},
        {"def.maxParticles = -3 return tostring(gx.ParticleSystemQuad:create(def))", "nil"},
        {"def.maxParticles = 1e6 return tostring(gx.ParticleSystemQuad:create(def))", "nil"},
        {"q:setTotalParticles(-1) q:setTotalParticles(20000) return q:getTotalParticles()", "10"},
        {"q:addParticles(-4) local a = q:getParticleCount() q:addParticles(1000000) "
         "return a .. ' ' .. q:getParticleCount()",
         "0 10"},
        {"return q:setAtlasIndex(-1)", "invalid arguments in function 'lua_gx_ParticleSystem_setAtlasIndex'"},
        {"return rawequal(q:setAtlasIndex(3), q) and q:getAtlasIndex()", "3"},
        // A quad system needs a texture or frame.
        {"return q:setTexture(nil)", "invalid arguments in function 'lua_gx_ParticleSystem_setTexture'"},
        {"return q:setTextureWithRect(nil, {x = 0, y = 0, width = 1, height = 1})",
         "invalid arguments in function 'lua_gx_ParticleSystemQuad_setTextureWithRect'"},
        {"return q:setDisplayFrame(nil)", "invalid arguments in function 'lua_gx_ParticleSystemQuad_setDisplayFrame'"},
        {"return tostring(q:getTexture() ~= nil)", "true"},
    });
    // In a batch node of 10 quads the system's 10 quads start at 0 at the latest.
    expectRows({
        {"b = gx.ParticleBatchNode:createWithTexture(tex, 10) local s = gx.ParticleSystemQuad:create('fire.plist') "
         "s:setTexture(tex) b:addChild(s) s:setAtlasIndex(0) return s:setAtlasIndex(1)",
         "invalid arguments in function 'lua_gx_ParticleSystem_setAtlasIndex'"},
    });
    // Draws q after the refused calls, so that damage done to its arrays, indices or texture would
    // show up while it updates and renders.
    for (int i = 0; i < 3; ++i)
        m_screen->drawFrame();
}

TEST_F(LuaGxParticlesTest, EveryPresetKeepsItsOwnDefaultCount)
{
    // The counts are those each preset's own init sets. The names are completed with the
    // gx.Particle prefix in the loop, so an entry must match the end of a class name exactly.
    const std::pair<const char*, int> presets[] = {
        {"Fire", 250},   {"Fireworks", 1500}, {"Sun", 350},   {"Galaxy", 200}, {"Flower", 250}, {"Meteor", 150},
        {"Spiral", 500}, {"Explosion", 700},  {"Smoke", 200}, {"Snow", 700},   {"Rain", 1000}};
    for (const auto& [name, count] : presets) {
        const std::string cls = std::string("gx.Particle") + name;
        const std::string total = std::to_string(count);
        // The default count must appear both through create and through new followed by init. If
        // init ran the base version on a preset, the second would show the base default and not
        // the preset's own total. An explicit count, 10 or 12 here, replaces the default, and -2
        // gives nil as it does for the plain classes.
        expectRows({
            {"local p = " + cls + ":create() return tolua.type(p) .. ' ' .. p:getTotalParticles()",
             cls + " " + total},
            {"return " + cls + ":createWithTotalParticles(10):getTotalParticles()", "10"},
            // init reaches the preset's own version, for Fire through gx.Node.
            {"local p = " + cls + ":new() return tostring(p:init()) .. ' ' .. p:getTotalParticles()",
             "true " + total},
            {"local p = " + cls + ":new() return tostring(p:initWithTotalParticles(12)) .. ' ' .. p:getTotalParticles()",
             "true 12"},
            {"return " + cls + ":create(1)",
             cls + ":create has wrong number of arguments: 1, was expecting 0\n "},
            {"return tostring(" + cls + ":createWithTotalParticles(-2))", "nil"},
        });
    }
    // Fire has no init in its own class table and finds one further up the chain, while Sun has
    // its own. The loop above therefore covers both routes to a preset's init.
    EXPECT_EQ(outcome("return rawget(gx.ParticleFire, 'init') == nil and rawget(gx.ParticleSun, 'init') ~= nil"),
              "true");
}

// ---- Section: batch nodes

TEST_F(LuaGxParticlesTest, BatchNodesSizeTheirAtlasAndSwitchBlendForPlainAlpha)
{
    // Without a second argument the atlas gets room for 500 quads; with one it gets exactly that
    // number. The capacities are read in C++ because getTextureAtlas answers nil to scripts even
    // though the atlas exists.
    run("b = gx.ParticleBatchNode:create('fire.png') b2 = gx.ParticleBatchNode:create('fire.png', 20)");
    EXPECT_EQ(global<ParticleBatchNode>("b")->getTextureAtlas()->getCapacity(), 500);
    EXPECT_EQ(global<ParticleBatchNode>("b2")->getTextureAtlas()->getCapacity(), 20);
    // Raw pixels make a texture without premultiplied alpha.
    auto* plain = new Texture2D();
    // Four bytes for each of the 4 × 4 pixels, 64 in all, which is the length the RGBA8888 format
    // needs.
    const std::vector<unsigned char> pixels(4 * 4 * 4, 0x80);
    ASSERT_TRUE(plain->initWithData(pixels.data(), static_cast<int64_t>(pixels.size()),
                                    Texture2D::PixelFormat::RGBA8888, 4, 4, Size(4.0f, 4.0f)));
    // The blend switch tested below depends on this flag, so a texture that had it set would make
    // that row meaningless.
    ASSERT_FALSE(plain->hasPremultipliedAlpha());
    m_stack->pushObject(plain, "gx.Texture2D");
    lua_setglobal(L, "plain");
    // Hands the reference that came from new to the pool, so the test has nothing left to release.
    // It comes after the push, once the script can reach the texture.
    plain->autorelease();
    // Setting a texture without premultiplied alpha turns the pair 1 and 771 into 770 and 771,
    // which is why the blend function is set explicitly before setTexture. The count text for
    // createWithTexture names only the shorter form: it expects 1, although a second argument, the
    // capacity, is accepted elsewhere in these tests.
    expectRows({
        {"local f = b:getBlendFunc() return f.src .. ' ' .. f.dst .. ' ' .. tostring(b:getTextureAtlas())",
         "1 771 nil"},
        {"b:setBlendFunc({src = 1, dst = 771}) b:setTexture(plain) local f = b:getBlendFunc() "
         "return f.src .. ' ' .. f.dst .. ' ' .. tostring(rawequal(b:getTexture(), plain))",
         "770 771 true"},
        {"return gx.ParticleBatchNode:createWithTexture(tex, 1, 2)",
         "gx.ParticleBatchNode:createWithTexture has wrong number of arguments: 3, was expecting 1\n "},
        {"return gx.ParticleBatchNode:create()",
         "gx.ParticleBatchNode:create has wrong number of arguments: 0, was expecting 1\n "},
        {"return b:setTextureAtlas(nil)", "invalid arguments in function 'lua_gx_ParticleBatchNode_setTextureAtlas'"},
        {"b2 = nil b = nil plain = nil return 'ok'", "ok"},
    });
}

TEST_F(LuaGxParticlesTest, BatchNodeIndicesAreCheckedAndNodesWithoutAtlasRefuse)
{
    // The system is given tex, the batch node's own texture, before it is added. Its 10 quads then
    // occupy part of an atlas of 30, and the index rows below rely on both numbers.
    run("b = gx.ParticleBatchNode:createWithTexture(tex, 30) scene:addChild(b) "
        "s = gx.ParticleSystemQuad:create('fire.plist') s:setTexture(tex) b:addChild(s)");
    // Shared beginning of the refusal texts; a row appends the method's name and the closing
    // quote.
    const char* bad = "invalid arguments in function 'lua_gx_ParticleBatchNode_";
    const std::string b(bad);
    // Valid quad indices run from 0 to 29, so 30 is the first one refused. Inserting at 11 would
    // start past the 10 quads that s takes up. The node has a single child, so removeChildAtIndex
    // accepts 0 alone, and that removal leaves it empty.
    expectRows({
        {"return b:disableParticle(-1)", b + "disableParticle'"},
        {"return b:disableParticle(30)", b + "disableParticle'"},
        {"return rawequal(b:disableParticle(29), b)", "true"},
        {"return b:insertChild(gx.ParticleSystemQuad:create('fire.plist'), 11)", b + "insertChild'"},
        {"return b:insertChild(nil, 0)", b + "insertChild'"},
        {"return b:removeChildAtIndex(1, true)", b + "removeChildAtIndex'"},
        {"return b:removeChildAtIndex(-1, true)", b + "removeChildAtIndex'"},
        {"return rawequal(b:removeChildAtIndex(0, true), b) and b:getChildrenCount()", "0"},
    });
    // Draws the batch node once its only child has been removed, with the atlas still allocated.
    for (int i = 0; i < 2; ++i)
        m_screen->drawFrame();
    // Made by new: no atlas until an init.
    run("n = gx.ParticleBatchNode:new()");
    // Each call that would go through the atlas has to be refused while there is none. The
    // refusals leave n usable: initWithTexture then succeeds on the same object, and the calls
    // that were refused before work.
    expectRows({
        {"return n:setTexture(tex)", b + "setTexture'"},
        {"return n:getTexture()", b + "getTexture'"},
        {"return n:removeAllChildrenWithCleanup(true)", b + "removeAllChildrenWithCleanup'"},
        {"return n:disableParticle(0)", b + "disableParticle'"},
        {"return n:insertChild(gx.ParticleSystemQuad:create('fire.plist'), 0)", b + "insertChild'"},
        {"return n:setTextureAtlas(nil)", b + "setTextureAtlas'"},
        {"return tostring(n:initWithTexture(tex, 8)) .. ' ' .. tostring(rawequal(n:getTexture(), tex))",
         "true true"},
        {"return rawequal(n:removeAllChildrenWithCleanup(true), n)", "true"},
    });
}

// ---- Section: particle records

TEST_F(LuaGxParticlesTest, ParticleRecordsSizeCopyWithinTheirCountAndReleaseOnce)
{
    const std::string bad = "invalid arguments in function 'lua_gx_ParticleData_copyParticle'";
    // Indices are valid from 0 up to one below the count, so 99 passes and 100 fails after
    // init(100). After release the count still reads 50 although the arrays are gone;
    // copyParticle(0, 0) must be refused all the same, so checking the index against the count
    // alone would not be enough. A second release must do nothing. The largest count accepted is
    // 16384.
    expectRows({
        {"p = gx.ParticleData:new() return tolua.type(p) .. ' ' .. p:getMaxCount()", "gx.ParticleData 0"},
        {"return p:copyParticle(0, 0)", bad},
        {"return gx.ParticleData:new(1)",
         "gx.ParticleData:ParticleData has wrong number of arguments: 1, was expecting 0 \n"},
        {"return tostring(p:init(100)) .. ' ' .. p:getMaxCount()", "true 100"},
        {"return tostring(rawequal(p:copyParticle(0, 99), p))", "true"},
        {"return p:copyParticle(100, 0)", bad},
        {"return p:copyParticle(0, -1)", bad},
        // A second init gives the first arrays back.
        {"return tostring(p:init(50)) .. ' ' .. p:getMaxCount()", "true 50"},
        {"return p:copyParticle(0, 50)", bad},
        {"p:release() p:release() return p:getMaxCount()", "50"},
        {"return p:copyParticle(0, 0)", bad},
        {"return tostring(p:init(0)) .. ' ' .. tostring(p:init(-1)) .. ' ' .. tostring(p:init(16385))",
         "false false false"},
        {"return tostring(p:init(16384))", "true"},
        // Collected with its arrays: the destructor gives them back.
        {"p = nil for i = 1, 3 do local r = gx.ParticleData:new() r:init(64) end collectgarbage() return 'ok'",
         "ok"},
    });
}

// ---- Section: motion streaks and node grids

TEST_F(LuaGxParticlesTest, MotionStreaksStartInFastModeWithTheirTexture)
{
    // The fifth argument decides the form: a texture is used directly and a string is loaded by
    // name. Loading fire.png by name yields the same texture object as tex. A table is neither, so
    // initWithFade reports 5 arguments while expecting 5. The last row puts m into the scene,
    // since the frames that follow draw only what the scene contains.
    expectRows({
        {"m = gx.MotionStreak:create(0.5, 1, 10, {r = 255, g = 0, b = 0}, tex) local f = m:getBlendFunc() "
         "return tostring(m:isFastMode()) .. ' ' .. tostring(m:isStartingPositionInitialized()) .. ' ' .. "
         "m:getStroke() .. ' ' .. f.src .. ' ' .. f.dst .. ' ' .. tostring(rawequal(m:getTexture(), tex))",
         "true false 10 770 771 true"},
        {"local f = gx.MotionStreak:create(0.5, 1, 10, {r = 255, g = 0, b = 0}, 'fire.png') "
         "return rawequal(f:getTexture(), tex)",
         "true"},
        {"return gx.MotionStreak:create(0.5, 1, 10, {r = 255, g = 0, b = 0})",
         "gx.MotionStreak:create has wrong number of arguments: 4, was expecting 5"},
        {"return gx.MotionStreak:new():initWithFade(0.5, 1, 10, {r = 1, g = 2, b = 3}, {})",
         "gx.MotionStreak:initWithFade has wrong number of arguments: 5, was expecting 5 \n"},
        {"m:setStroke(3.5) m:setFastMode(false) return m:getStroke() .. ' ' .. tostring(m:isFastMode())",
         "3.5 false"},
        {"m:setBlendFunc({src = 1, dst = 771}) local f = m:getBlendFunc() return f.src .. ' ' .. f.dst", "1 771"},
        {"scene:addChild(m) m:setPosition(5, 5) m:tintWithColor({r = 0, g = 255, b = 0}) return rawequal(m:reset(), m)",
         "true"},
    });
    for (int i = 0; i < 3; ++i)
        m_screen->drawFrame();
}

TEST_F(LuaGxParticlesTest, NodeGridsKeepTheirRectAndHeldObjects)
{
    // The script retains g because the pool is emptied next, which would otherwise free it. The
    // node n and the grid are not retained, so from then on the references taken by g are the only
    // ones keeping them alive.
    expectRows({
        {"g = gx.NodeGrid:create() local r = g:getGridRect() "
         "return r.x .. ' ' .. r.y .. ' ' .. r.width .. ' ' .. r.height .. ' ' .. tostring(g:getGrid())",
         "0 0 0 0 nil"},
        {"local r = gx.NodeGrid:create({x = 0, y = 0, width = 100, height = 50}):getGridRect() "
         "return r.width .. ' ' .. r.height",
         "100 50"},
        {"return gx.NodeGrid:create(5)", "gx.NodeGrid:create has wrong number of arguments: 1, was expecting 0"},
        {"g:retain() n = gx.Node:create() g:setTarget(n) grid = gx.Grid3D:create({width = 2, height = 2}) g:setGrid(grid) "
         "return 'ok'",
         "ok"},
    });
    // From here each held object has one reference left, so releasing the old value before
    // retaining the new one would destroy it when both are the same.
    clearPool();
    // Handing back the object already held keeps it alive.
    run("g:setTarget(n) g:setGrid(grid) g:setTarget(n) g:setGrid(grid)");
    Node* target = global<NodeGrid>("g")->getTarget();
    ASSERT_NE(target, nullptr);
    // A count of 1 means that setting the same target again neither leaked a reference nor lost
    // one; the Lua global n adds none of its own.
    EXPECT_EQ(target->getReferenceCount(), 1u);
    EXPECT_EQ(global<NodeGrid>("g")->getGrid()->getReferenceCount(), 1u);
    expectRows({
        {"return tolua.type(g:getGrid()) .. ' ' .. tostring(rawequal(g:getGrid(), grid))", "gx.Grid3D true"},
        {"g:setGrid(nil) return tostring(g:getGrid())", "nil"},
        {"g:setTarget(nil) g:release() grid = nil return 'ok'", "ok"},
    });
}

} // namespace
} // namespace gx
