// gx.Camera, its background brushes, the grids and the lights from scripts, in one Lua state with a running scene:
// projections, the signed 8-bit depth, refused viewport records and nil-only frame buffers and cube textures,
// brushes coming back under their own classes, grid overloads and count texts, the grids' own virtual overrides,
// out-of-range numbers, objects made by new that have not run init, and objects dying with the frame's pool.
#include "gx/actions/grid_3d.h"
#include "gx/renderer/texture_2d.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/camera_background_brush.h"
#include "gx/scene/scene.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"

#include <tolua++.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gx {
namespace {

// The two sides differ so that a swapped width and height shows up: a Grid3D made without a
// rectangle has to answer 0,0,32,16.
constexpr float kScreenWidth = 32.0f;
constexpr float kScreenHeight = 16.0f;

// The tests work through globals that SetUp leaves in the Lua state: c is a camera held by an
// extra reference, tex an 8 × 8 texture and near a comparison for floats. The state L, the global
// d and m_screen are used here without being made, so the base fixture has to be up first. Objects
// that a test makes itself belong to the autorelease pool unless something else retains them.
class LuaGxCameraGridLightTest : public test::LuaScreenTest
{
protected:
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        // The screen comes before the scene, the texture and the camera, which are all made with
        // it open. Its size is the one the grid test expects back as a default rectangle.
        GX_REQUIRE_GL(openScreen(kScreenWidth, kScreenHeight));
        // Some tests need a running scene: one compares its default camera with
        // gx.Camera:getDefaultCamera, another adds a light to it as a child.
        m_screen->run(Scene::create());
        // An 8 × 8 texture for the grid forms that take one.
        m_texture = new Texture2D();
        // RGBA8888 takes four bytes a pixel, so 8 × 8 pixels need 256 bytes. The length handed to
        // initWithData comes from this vector and has to agree with the width and height given
        // there.
        const std::vector<std::uint8_t> pixels(8 * 8 * 4, 0x80);
        // A failure here leaves SetUp at once, before c exists, and the test body is skipped.
        // TearDown still runs, with m_texture already set, so the texture is released in that case
        // too.
        ASSERT_TRUE(m_texture->initWithData(pixels.data(), static_cast<int64_t>(pixels.size()),
                                            Texture2D::PixelFormat::RGBA8888, 8, 8, Size(8.0f, 8.0f)));
        // The call leaves the texture's Lua value on top of the stack and lua_setglobal pops it,
        // so the stack is level again afterwards. The C++ reference stays with m_texture.
        object_to_luaval(L, "gx.Texture2D", m_texture);
        lua_setglobal(L, "tex");
        // A camera from create belongs to the pool, so the retain is what carries c through
        // clearPool and drawFrame; TearDown gives that reference back. near allows a difference
        // below 1e-5, because the engine's floats reach Lua as doubles: a float cosine of 0.5 is
        // not equal to math.cos(0.5), though they agree to about seven digits.
        run("c = gx.Camera:create() c:retain() near = function(a, b) return math.abs(a - b) < 1e-5 end");
    }

    // Undoes SetUp in reverse: first the script's names, then the texture, then the base fixture,
    // whose Lua state the first step still needs.
    void TearDown() override
    {
        // The test for c covers a SetUp that stopped before making the camera. The release has to
        // come before the global is cleared, since the script has no other name for the camera.
        // Clearing tex here means that no global names the texture when its reference is given up
        // below.
        run("if c then c:release() end c = nil tex = nil near = nil");
        // The pointer is still null when SetUp ended before the texture was made. The release
        // balances the reference that new started with.
        if (m_texture)
            m_texture->release();
        LuaScreenTest::TearDown();
    }

    // Drops the pool's references in the middle of a test without drawing a frame. An object that
    // nothing else retains dies here, so whatever is still usable afterwards was kept by someone
    // else, such as the camera keeping its brush.
    static void clearPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // Owned through the reference from new, and shared with the scripts as tex.
    Texture2D* m_texture = nullptr;
};

// ---- Section: cameras

TEST_F(LuaGxCameraGridLightTest, CamerasProjectPlaceAndKeepTheirNumbers)
{
    // The rows run in order on the same c, so each one starts from what the earlier ones left: the
    // matrices are read from the perspective camera set up a few rows before. A row's expected
    // text is either the returned value or the error message. rawequal shows that a setter hands
    // back the very same object, which is what lets calls be chained. For depth, 300 is 256 + 44,
    // so its low byte reads 44, while -1 has the low byte 0xff and stays -1. The camera flag is
    // unsigned, so minus infinity ends at 0.
    expectRows({
        {"return tolua.type(c) .. ' ' .. c:getDepth() .. ' ' .. tostring(rawequal(c:lookAt({x = 1, y = 2, z = 3}), c))",
         "gx.Camera 0 true"},
        {"return rawequal(c:lookAt({x = 0, y = 0, z = -1}, {x = 0, y = 0, z = 1}), c)", "true"},
        {"return c:lookAt()", "gx.Camera:lookAt has wrong number of arguments: 0, was expecting 1 \n"},
        {"return c:lookAt({x = 0, y = 0, z = 0}, 5)", "invalid arguments in function 'lua_gx_Camera_lookAt'"},
        // Missing fields read as 0.
        {"local l = gx.PointLight:create({}, {}, 2) local p = l:getPosition3D() "
         "return tostring(rawequal(c:lookAt({x = 1}), c)) .. ' ' .. p.x .. p.y .. p.z .. ' ' .. l:getRange()",
         "true 000 2"},
        // Depth keeps the low 8 bits as a signed value; NaN reads as 0 and numbers past an integer's range as its
        // nearest end (0x7fffffff: low byte -1).
        {"c:setDepth(300) local a = c:getDepth() c:setDepth(-1) return a .. ' ' .. c:getDepth()", "44 -1"},
        {"c:setDepth(0 / 0) local a = c:getDepth() c:setDepth(1e300) return a .. ' ' .. c:getDepth()", "0 -1"},
        {"c:setCameraFlag(6) local a = c:getCameraFlag() c:setCameraFlag(-1 / 0) return a .. ' ' .. c:getCameraFlag()",
         "6 0"},
        {"local o = c:initOrthographic(32, 16, 1, 1000) return tostring(o) .. ' ' .. c:getType() .. ' ' .. "
         "c:getNearPlane() .. ' ' .. c:getFarPlane()",
         "true 2 1 1000"},
        {"local p = c:initPerspective(60, 1.5, 1, 1000) return tostring(p) .. ' ' .. c:getType() .. ' ' .. "
         "c:getNearPlane() .. ' ' .. c:getFarPlane()",
         "true 1 1 1000"},
        {"local o = gx.Camera:createOrthographic(32, 16, 1, 100) local p = gx.Camera:createPerspective(60, 2, 1, 100) "
         "return o:getType() .. ' ' .. p:getType() .. ' ' .. tolua.type(p)",
         "2 1 gx.Camera"},
        {"return #c:getProjectionMatrix() .. ' ' .. #c:getViewMatrix() .. ' ' .. #c:getViewProjectionMatrix()",
         "16 16 16"},
        {"local p, q = c:project({x = 1, y = 2, z = 0}), c:projectGL({x = 1, y = 2, z = 0}) "
         "return type(p.x) .. type(p.y) .. type(q.x) .. type(q.y)",
         "numbernumbernumbernumber"},
        {"local m = c:getViewMatrix() return type(c:getDepthInView(m))", "number"},
        {"local i = {1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1} return rawequal(c:setAdditionalProjection(i), c)", "true"},
        {"return type(c:getRenderOrder()) .. ' ' .. tostring(c:isViewProjectionUpdated() ~= nil)", "number true"},
        // The node methods come through the base class.
        {"c:setPosition3D({x = 1, y = 2, z = 3}) return c:getPosition3D().z", "3"},
    });
}

// Covers what is called on the class itself and the arguments the camera binding turns away. A
// wrong count and a wrong type give different texts: setViewport() reports the count, while
// setViewport with a table has the right count and reports invalid arguments.
TEST_F(LuaGxCameraGridLightTest, CameraClassEntriesAndTheirRefusals)
{
    // Made before the rows so that it covers the refusals they cause. The returned texts are what
    // this test checks; the log itself is not read.
    test::LogCapture log;
    // c comes from create and has depth 0, so without a frame buffer its render order is 0 +
    // 32512; the camera from new shows the constructor's -1 instead. The scene is set and taken
    // away again before the apply and restore calls, which therefore run on a camera that belongs
    // to no scene and outside any drawing. In the last row the dot call passes a node as self, and
    // the type check stops it before the camera method runs.
    expectRows({
        {"return rawequal(gx.Camera:getDefaultCamera(), d:getRunningScene():getDefaultCamera())", "true"},
        {"return tostring(gx.Camera:getVisitingCamera())", "nil"},
        // The constructor alone: no initDefault, the constructor's depth.
        {"local n = gx.Camera:new() return tolua.type(n) .. ' ' .. n:getDepth()", "gx.Camera -1"},
        // The viewport record has no Lua form: the setters refuse whatever they get, the getter answers nil.
        {"return c:setViewport({left = 0, bottom = 0, width = 1, height = 1})",
         "invalid arguments in function 'lua_gx_Camera_setViewport'"},
        {"return c:setViewport()", "gx.Camera:setViewport has wrong number of arguments: 0, was expecting 1 \n"},
        {"return gx.Camera:setDefaultViewport(nil)", "invalid arguments in function 'lua_gx_Camera_setDefaultViewport'"},
        {"return tostring(gx.Camera:getDefaultViewport())", "nil"},
        // Only nil reaches a frame buffer parameter.
        {"return rawequal(c:setFrameBufferObject(nil), c) and c:getRenderOrder() == c:getDepth() + 32512",
         "true"},
        {"return c:setFrameBufferObject(gx.Node:create())",
         "invalid arguments in function 'lua_gx_Camera_setFrameBufferObject'"},
        {"return c:setScene(gx.Node:create())", "invalid arguments in function 'lua_gx_Camera_setScene'"},
        {"local s = gx.Scene:create() c:setScene(s) c:setScene(nil) return 'ok'", "ok"},
        {"c:apply() c:clearBackground() c:restore() c:applyViewport() c:restoreViewport() "
         "c:applyFrameBufferObject() return rawequal(c:restoreFrameBufferObject(), c)",
         "true"},
        {"return gx.Camera.getDepth(gx.Node:create())",
         "error in function 'lua_gx_Camera_getDepth'.\n     argument #1 is 'gx.Node'; 'gx.Camera' expected.\n"},
    });
}

// ---- Section: brushes

TEST_F(LuaGxCameraGridLightTest, BrushesComeBackUnderTheirOwnClasses)
{
    // The brush is made through the base class on purpose: the first row below then has to find
    // the colour brush's own class when the camera hands it back.
    run("c:setBackgroundBrush(gx.CameraBackgroundBrush:createColorBrush({r = 1, g = 0, b = 0, a = 1}, 0.5))");
    // The camera keeps the brush beyond the frame that made it.
    clearPool();
    // The brush types seen here are 0 for none, 1 for depth and 2 for colour. The colour brush
    // also takes setDepth, which it inherits from the depth brush. clearBackground runs while the
    // brush is still set, and the nil after it takes the brush off again. The message texts are
    // compared to the last blank: a count error ends in a line break and a space for these class
    // functions, but in a space and a line break for methods called on an object.
    expectRows({
        {"local b = c:getBackgroundBrush() return tolua.type(b) .. ' ' .. b:getBrushType() .. ' ' .. "
         "tostring(rawequal(b:setDepth(0.25), b)) .. ' ' .. tostring(rawequal(b:setColor({r = 0, g = 1, b = 0, a = 1}), b))",
         "gx.CameraBackgroundColorBrush 2 true true"},
        {"return tostring(c:isBrushValid()) .. ' ' .. tostring(c:getBackgroundBrush():isValid())", "true true"},
        {"c:clearBackground() c:setBackgroundBrush(nil) return tostring(c:getBackgroundBrush())", "nil"},
        {"local b = gx.CameraBackgroundBrush:createNoneBrush() return tolua.type(b) .. ' ' .. b:getBrushType()",
         "gx.CameraBackgroundBrush 0"},
        {"local b = gx.CameraBackgroundDepthBrush:create(0.5) return tolua.type(b) .. ' ' .. b:getBrushType()",
         "gx.CameraBackgroundDepthBrush 1"},
        {"local b = gx.CameraBackgroundColorBrush:create({r = 0, g = 0, b = 1, a = 1}, 1) return tolua.type(b)",
         "gx.CameraBackgroundColorBrush"},
        {"return gx.CameraBackgroundBrush:createColorBrush(5, 1)",
         "invalid arguments in function 'lua_gx_CameraBackgroundBrush_createColorBrush'"},
        {"return gx.CameraBackgroundBrush:createDepthBrush(1, 2)",
         "gx.CameraBackgroundBrush:createDepthBrush has wrong number of arguments: 2, was expecting 0\n "},
        {"return gx.CameraBackgroundDepthBrush:create()",
         "gx.CameraBackgroundDepthBrush:create has wrong number of arguments: 0, was expecting 1\n "},
        {"return gx.CameraBackgroundColorBrush:create({r = 0, g = 0, b = 1, a = 1}, 'deep')",
         "invalid arguments in function 'lua_gx_CameraBackgroundColorBrush_create'"},
    });

    // The depth given, or 1 when none is.
    run("b1 = gx.CameraBackgroundBrush:createDepthBrush() b2 = gx.CameraBackgroundBrush:createDepthBrush(0.5)");
    // Stops the test before the next line would read through a null pointer. The depths are read
    // from C++, through the typed pointers behind the two globals. Both brushes are still alive
    // because the pool has not been cleared since they were made.
    ASSERT_NE(global<CameraBackgroundDepthBrush>("b1"), nullptr);
    EXPECT_FLOAT_EQ(global<CameraBackgroundDepthBrush>("b1")->getDepth(), 1.0f);
    EXPECT_FLOAT_EQ(global<CameraBackgroundDepthBrush>("b2")->getDepth(), 0.5f);
    // Dropped so that no global goes on naming a brush after the pool has let go of it.
    run("b1 = nil b2 = nil");
}

// The cube texture parameter accepts nil and refuses tex, since a Texture2D is a different class.
TEST_F(LuaGxCameraGridLightTest, SkyBoxFormsAndNilOnlyCubeTextures)
{
    test::LogCapture log;
    // isValid follows the active flag in these rows: a new brush is active and valid even without
    // a texture, and one switched off stays invalid although setTextureValid(true) was called.
    // create takes no arguments or six strings. Five strings fit neither form, and six arguments
    // with a table among them do not convert, so that row reads "6, was expecting 6". When the
    // images cannot be loaded, both ways of making the brush answer nil instead of a half-built
    // object.
    expectRows({
        {"local b = gx.CameraBackgroundSkyBoxBrush:create() return tolua.type(b) .. ' ' .. b:getBrushType() .. ' ' .. "
         "tostring(b:isActived()) .. ' ' .. tostring(b:isValid())",
         "gx.CameraBackgroundSkyBoxBrush 3 true true"},
        {"local b = gx.CameraBackgroundSkyBoxBrush:create() b:setActived(false) b:setTextureValid(true) "
         "return tostring(b:isActived()) .. ' ' .. tostring(b:isValid()) .. ' ' .. tostring(rawequal(b:setTexture(nil), b))",
         "false false true"},
        {"return gx.CameraBackgroundSkyBoxBrush:create():setTexture(tex)",
         "invalid arguments in function 'lua_gx_CameraBackgroundSkyBoxBrush_setTexture'"},
        {"return gx.CameraBackgroundSkyBoxBrush:create('a', 'b', 'c', 'd', 'e')",
         "gx.CameraBackgroundSkyBoxBrush:create has wrong number of arguments: 5, was expecting 6"},
        {"return gx.CameraBackgroundSkyBoxBrush:create('a', 'b', {}, 'd', 'e', 'f')",
         "gx.CameraBackgroundSkyBoxBrush:create has wrong number of arguments: 6, was expecting 6"},
        // Missing images make no brush.
        {"return tostring(gx.CameraBackgroundSkyBoxBrush:create('a', 'b', 'c', 'd', 'e', 'f')) .. ' ' .. "
         "tostring(gx.CameraBackgroundBrush:createSkyboxBrush('a', 'b', 'c', 'd', 'e', 'f'))",
         "nil nil"},
        // An active sky box drawn for no camera draws unturned.
        {"local b = gx.CameraBackgroundSkyBoxBrush:create() b:setActived(true) "
         "return rawequal(b:drawBackground(nil), b)",
         "true"},
    });
}

// Brushes made by new have not run init: drawing them, directly or through a camera, draws nothing.
TEST_F(LuaGxCameraGridLightTest, BrushesMadeByNewDrawNothing)
{
    // The type number and the active flag work without init, so the rows can check them after the
    // draw. The colour brush goes through the camera, by setBackgroundBrush and clearBackground,
    // while the depth and sky box brushes are drawn directly with c as the argument. Reaching the
    // return at all shows that the draw came back.
    expectRows({
        {"local b = gx.CameraBackgroundDepthBrush:new() b:drawBackground(c) return tolua.type(b)",
         "gx.CameraBackgroundDepthBrush"},
        {"local b = gx.CameraBackgroundColorBrush:new() b:setColor({r = 1, g = 0, b = 0, a = 1}) "
         "c:setBackgroundBrush(b) c:clearBackground() return b:getBrushType()",
         "2"},
        {"local b = gx.CameraBackgroundSkyBoxBrush:new() b:setActived(true) b:setTexture(nil) "
         "b:drawBackground(c) return tostring(b:isValid())",
         "true"},
        {"local b = gx.CameraBackgroundBrush:new() return tostring(b:init()) .. ' ' .. b:getBrushType()", "true 0"},
    });
    // The second row left its colour brush on c. Taking it off lets the camera go into TearDown
    // without a brush that has not run init.
    run("c:setBackgroundBrush(nil)");
}

// ---- Section: grids

TEST_F(LuaGxCameraGridLightTest, GridsAreMadeSizedAndQueried)
{
    test::LogCapture log;
    // The step is the rectangle's size divided by the cell count: 4 / 2 gives 2 for the tiled grid
    // with a rectangle, and 8 / 2 gives 4 for the plain grid, which takes its width from the
    // texture. A count error names the largest form, 4 for Grid3D and TiledGrid3D but 3 for
    // GridBase, whatever count was passed; so Grid3D with a size and a texture, where the second
    // value should be a rectangle, reads "2, was expecting 4". Bad sizes make create answer nil
    // and initWithSize false, and a grid that was refused once can be set up again.
    expectRows({
        // Without a rectangle the grid covers the window, which its texture holds.
        {"local g = gx.Grid3D:create({width = 4, height = 3}) local s, r = g:getGridSize(), g:getGridRect() "
         "return tolua.type(g) .. ' ' .. s.width .. 'x' .. s.height .. ' ' .. r.x .. ',' .. r.y .. ',' .. r.width .. "
         "',' .. r.height",
         "gx.Grid3D 4x3 0,0,32,16"},
        {"local r = gx.Grid3D:create({width = 2, height = 2}, {x = 1, y = 2, width = 8, height = 6}):getGridRect() "
         "return r.x .. ',' .. r.y .. ',' .. r.width .. ',' .. r.height",
         "1,2,8,6"},
        {"local g = gx.TiledGrid3D:create({width = 2, height = 2}, tex, true) "
         "return tolua.type(g) .. ' ' .. tostring(g:isTextureFlipped()) .. ' ' .. g:getGridRect().width",
         "gx.TiledGrid3D true 8"},
        {"local g = gx.TiledGrid3D:create({width = 2, height = 2}, tex, false, {x = 0, y = 0, width = 4, height = 4}) "
         "return g:getStep().x .. ',' .. g:getStep().y",
         "2,2"},
        {"local g = gx.GridBase:create({width = 2, height = 1}, tex, false) "
         "return tolua.type(g) .. ' ' .. g:getStep().x .. ' ' .. tolua.type(gx.GridBase:create({width = 1, height = 1}))",
         "gx.GridBase 4 gx.GridBase"},
        {"return gx.Grid3D:create({width = 2, height = 2}, tex)",
         "gx.Grid3D:create has wrong number of arguments: 2, was expecting 4"},
        {"return gx.TiledGrid3D:create()", "gx.TiledGrid3D:create has wrong number of arguments: 0, was expecting 4"},
        {"return gx.GridBase:create({width = 2, height = 2}, tex, false, {x = 0, y = 0, width = 1, height = 1})",
         "gx.GridBase:create has wrong number of arguments: 4, was expecting 3"},
        // Overloads never answer "invalid arguments": a matching count that does not convert is a count error.
        {"return gx.GridBase:create(5)", "gx.GridBase:create has wrong number of arguments: 1, was expecting 3"},
        {"return gx.Grid3D:create({width = 1, height = 1}):initWithSize({width = 1, height = 1}, 5, true)",
         "gx.GridBase:initWithSize has wrong number of arguments: 3, was expecting 4 \n"},
        // The engine refuses null textures and cell counts it cannot draw.
        {"return tostring(gx.Grid3D:create({width = 2, height = 2}, nil, false)) .. ' ' .. "
         "tostring(gx.Grid3D:create({width = 0, height = 2})) .. ' ' .. "
         "tostring(gx.TiledGrid3D:create({width = 1e9, height = 1e9})) .. ' ' .. "
         "tostring(gx.Grid3D:create({width = 0 / 0, height = 1}))",
         "nil nil nil nil"},
        {"local g = gx.Grid3D:create({width = 1, height = 1}) "
         "return tostring(g:initWithSize({width = 3, height = 3})) .. ' ' .. "
         "tostring(g:initWithSize({width = 3, height = 3}, nil, false)) .. ' ' .. "
         "tostring(g:initWithSize({width = 3, height = 3}, tex, true, {x = 0, y = 0, width = 8, height = 8}))",
         "true false true"},
    });
}

// Methods bound on GridBase have to reach the override of the real class: reuse, blit and
// calculateVertexPoints are called on Grid3D and TiledGrid3D objects, while the binding that
// reports an error can still be GridBase's, as with setGridSize.
TEST_F(LuaGxCameraGridLightTest, GridSettersStoreAndVirtualsRunTheirOwnOverride)
{
    test::LogCapture log;
    // In the first row the grid size is set after the step, and the step still reads 2,4, so
    // setGridSize does not work it out again. reuse takes the Grid3D count from 2 to 1 and leaves
    // the plain grid at 2. The depth test setter exists for Grid3D and not for TiledGrid3D, so
    // that loop passes its first grid and fails on the second. The reuse count is a signed
    // integer: NaN reads as 0 and -1e300 as its lowest value, -2147483648.
    expectRows({
        {"local g = gx.Grid3D:create({width = 2, height = 2}) g:setReuseGrid(3) g:setStep({x = 2, y = 4}) "
         "g:setGridSize({width = 5, height = 6}) local s = g:getGridSize() "
         "return g:getReuseGrid() .. ' ' .. g:getStep().x .. ',' .. g:getStep().y .. ' ' .. s.width .. 'x' .. s.height",
         "3 2,4 5x6"},
        {"local g = gx.Grid3D:new() local a = g:getNeedDepthTestForBlit() g:setNeedDepthTestForBlit(true) "
         "return tostring(a) .. ' ' .. tostring(g:getNeedDepthTestForBlit())",
         "false true"},
        // Grid3D's reuse spends one reuse; the plain grid's does nothing.
        {"local g, b = gx.Grid3D:create({width = 2, height = 2}), gx.GridBase:create({width = 2, height = 2}) "
         "g:setReuseGrid(2) b:setReuseGrid(2) g:reuse() b:reuse() return g:getReuseGrid() .. ' ' .. b:getReuseGrid()",
         "1 2"},
        {"local g = gx.TiledGrid3D:create({width = 2, height = 2}) g:setActive(true) local a = g:isActive() "
         "g:setActive(false) return tostring(a) .. ' ' .. tostring(g:isActive())",
         "true false"},
        // A whole grab-and-blit cycle by hand, for both kinds.
        {"for _, g in ipairs({gx.Grid3D:create({width = 2, height = 2}), gx.TiledGrid3D:create({width = 2, height = 2})}) do "
         "g:setNeedDepthTestForBlit(true) end",
         "attempt to call method 'setNeedDepthTestForBlit' (a nil value)"},
        {"for _, g in ipairs({gx.Grid3D:create({width = 2, height = 2}), gx.TiledGrid3D:create({width = 2, height = 2})}) do "
         "g:beforeDraw() g:afterDraw(gx.Node:create()) g:beforeBlit() g:blit() g:afterBlit() g:set2DProjection() "
         "g:afterDraw(nil) end return 'drawn'",
         "drawn"},
        // Sizes stored by hand that the engine cannot build: the vertices are refused, drawing draws nothing.
        {"local g = gx.Grid3D:create({width = 2, height = 2}) g:setGridSize({width = 1e6, height = 1e6}) "
         "g:calculateVertexPoints() g:blit() g:reuse() g:setGridSize({width = -3, height = 1 / 0}) "
         "g:setTextureFlipped(true) g:blit() return tostring(g:isTextureFlipped())",
         "true"},
        {"local g = gx.Grid3D:create({width = 2, height = 2}) g:setReuseGrid(0 / 0) local a = g:getReuseGrid() "
         "g:setReuseGrid(-1e300) return a .. ' ' .. g:getReuseGrid()",
         "0 -2147483648"},
        {"return gx.Grid3D:create({width = 2, height = 2}):setGridSize(5)",
         "invalid arguments in function 'lua_gx_GridBase_setGridSize'"},
        {"return gx.Grid3D:new():setNeedDepthTestForBlit()",
         "gx.Grid3D:setNeedDepthTestForBlit has wrong number of arguments: 0, was expecting 1 \n"},
        // Grids made by new have no cells and no texture until initWithSize.
        {"local g = gx.TiledGrid3D:new() g:beforeDraw() g:afterDraw(nil) g:blit() g:reuse() g:calculateVertexPoints() "
         "return tostring(g:initWithSize({width = 2, height = 2}, tex, false)) .. ' ' .. g:getGridSize().width",
         "true 2"},
    });
}

// ---- Section: lights

TEST_F(LuaGxCameraGridLightTest, LightsKeepTheirKindsAnglesAndFlags)
{
    // The light types are 0 for direction, 1 for point, 2 for spot and 3 for ambient. table.concat
    // takes strings and numbers but no booleans, hence the tostring around each comparison. A
    // light starts enabled with intensity 1, and setEnabled(nil) counts as false. A nil self gives
    // the "invalid 'cobj'" text, whereas an object of another class is named in the message.
    // rawget looks in the class's own table without following the base classes; a plain lookup on
    // BaseLight could find an entry inherited from gx.Node.
    expectRows({
        {"local l = gx.SpotLight:create({x = 0, y = 0, z = -1}, {x = 1, y = 2, z = 3}, {r = 255, g = 0, b = 0}, "
         "0.5, 1.0, 100) return table.concat({tolua.type(l), tostring(near(l:getInnerAngle(), 0.5)), "
         "tostring(near(l:getCosInnerAngle(), math.cos(0.5))), tostring(near(l:getOuterAngle(), 1)), "
         "tostring(near(l:getCosOuterAngle(), math.cos(1))), l:getRange(), l:getIntensity(), l:getLightFlag(), "
         "tostring(l:isEnabled()), l:getLightType(), l:getPosition3D().z}, ' ')",
         "gx.SpotLight true true true true 100 1 1 true 2 3"},
        {"local l = gx.SpotLight:new() l:setInnerAngle(0) l:setOuterAngle(math.pi) "
         "return l:getCosInnerAngle() .. ' ' .. tostring(near(l:getCosOuterAngle(), -1))",
         "1 true"},
        {"return gx.DirectionLight:create({x = 0, y = 0, z = -1}, {r = 1, g = 2, b = 3}):getLightType() .. ' ' .. "
         "gx.PointLight:create({x = 0, y = 0, z = 0}, {r = 1, g = 2, b = 3}, 5):getLightType() .. ' ' .. "
         "gx.AmbientLight:create({r = 1, g = 2, b = 3}):getLightType()",
         "0 1 3"},
        {"local l = gx.DirectionLight:create({x = 0, y = 0, z = -1}, {r = 1, g = 2, b = 3}) local d = l:getDirection() "
         "local w = l:getDirectionInWorld() return tostring(near(d.z, -1)) .. ' ' .. tostring(near(w.z, -1)) .. ' ' .. "
         "l:getColor().b",
         "true true 3"},
        {"local l = gx.SpotLight:new() l:setDirection({x = 1, y = 0, z = 0}) return tostring(near(l:getDirection().x, 1))",
         "true"},
        {"local l = gx.PointLight:new() l:setRange(7) l:setIntensity(0.5) l:setLightFlag(4) l:setEnabled(nil) "
         "return l:getRange() .. ' ' .. l:getIntensity() .. ' ' .. l:getLightFlag() .. ' ' .. tostring(l:isEnabled())",
         "7 0.5 4 false"},
        {"local l = gx.AmbientLight:new() l:setLightFlag(0 / 0) return l:getLightFlag() .. ' ' .. l:getIntensity() .. "
         "' ' .. tostring(l:isEnabled())",
         "0 1 true"},
        // Lights are nodes.
        {"local l = gx.PointLight:new() l:setPosition(3, 4) l:setTag(9) return l:getPositionX() .. ' ' .. l:getTag()",
         "3 9"},
        {"return gx.DirectionLight:create({x = 0, y = 0, z = -1})",
         "gx.DirectionLight:create has wrong number of arguments: 1, was expecting 2\n "},
        {"return gx.SpotLight:create()", "gx.SpotLight:create has wrong number of arguments: 0, was expecting 6\n "},
        {"return gx.PointLight:create({x = 1, y = 2, z = 3}, 5, 10)",
         "invalid arguments in function 'lua_gx_PointLight_create'"},
        {"return gx.AmbientLight:create('red')", "invalid arguments in function 'lua_gx_AmbientLight_create'"},
        {"return gx.SpotLight.setInnerAngle(nil, 1)", "invalid 'cobj' in function 'lua_gx_SpotLight_setInnerAngle'"},
        {"return gx.BaseLight.getIntensity(gx.Node:create())",
         "error in function 'lua_gx_BaseLight_getIntensity'.\n     argument #1 is 'gx.Node'; 'gx.BaseLight' expected.\n"},
        {"return tostring(rawget(gx.BaseLight, 'new')) .. ' ' .. tostring(rawget(gx.BaseLight, 'create')) .. ' ' .. "
         "tostring(rawget(gx.GridBase, 'new'))",
         "nil nil nil"},
    });
}

// ---- Section: lifetimes

// Objects made by new or create die with the frame's pool unless something keeps them; a later call is refused.
TEST_F(LuaGxCameraGridLightTest, UnkeptObjectsDieWithTheFramePool)
{
    // The scene's child list retains kept. The other five are named by Lua globals, which do not
    // hold the engine object, so their one owner is the pool. sky comes from create and the rest
    // from new, to show that both end the same way.
    run("kept = gx.PointLight:create({x = 0, y = 0, z = 0}, {r = 1, g = 1, b = 1}, 3) "
        "d:getRunningScene():addChild(kept) "
        "lost = gx.SpotLight:new() cam = gx.Camera:new() brush = gx.CameraBackgroundColorBrush:new() "
        "grid = gx.TiledGrid3D:new() sky = gx.CameraBackgroundSkyBoxBrush:create()");
    // The frame ends by clearing the pool, and this is where the five objects die. The camera c
    // lives on through its retain in SetUp.
    m_screen->drawFrame();
    // The globals still hold Lua values, but these no longer have an engine object behind them, so
    // each call stops with an error instead of touching freed memory. The function named is the
    // one of the class that declares the method: blit on the tiled grid is reported by GridBase,
    // and setDepth on the colour brush by the depth brush.
    expectRows({
        {"return kept:getRange()", "3"},
        {"return lost:getRange()", "invalid 'cobj' in function 'lua_gx_SpotLight_getRange'"},
        {"return cam:getDepth()", "invalid 'cobj' in function 'lua_gx_Camera_getDepth'"},
        {"return brush:setColor({r = 1, g = 1, b = 1, a = 1})",
         "invalid 'cobj' in function 'lua_gx_CameraBackgroundColorBrush_setColor'"},
        {"return brush:setDepth(1)", "invalid 'cobj' in function 'lua_gx_CameraBackgroundDepthBrush_setDepth'"},
        {"return grid:blit()", "invalid 'cobj' in function 'lua_gx_GridBase_blit'"},
        {"return sky:isActived()", "invalid 'cobj' in function 'lua_gx_CameraBackgroundSkyBoxBrush_isActived'"},
    });
    // The light has to leave the scene while kept still names it; afterwards the script would have
    // no way to reach it.
    run("kept:removeFromParent() kept = nil lost = nil cam = nil brush = nil grid = nil sky = nil");
}

} // namespace
} // namespace gx
