// gx.RenderTexture, gx.LayerRadialGradient and gx.LayerMultiplex from scripts: a pass drawn in one frame and read
// back, clear flags per form, which save form each argument list takes and where the files go, who owns a read-back
// image, size refusals; gradient colours and opacities; the multiplex's list, switches and places left empty.
#include "gx/files/file_utils.h"
#include "gx/renderer/image.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/game_folder.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

namespace gx {
namespace {

// Drives render textures by queuing passes from Lua, drawing a frame where the pass needs one, and
// comparing the pixels read back. The writable folder is a subfolder, w, of a temporary one, so
// that a save escaping it would land where the tests can look. The forms and refusals are checked
// by rows of Lua chunks that run in order in one state, with log captures around the calls that
// must leave a message. A second fixture further down does the same for the radial gradient and
// multiplex layers.
class LuaGxRenderTextureTest : public test::LuaScreenTest
{
protected:
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        GX_REQUIRE_GL(openScreen(64, 64));
        // The folder has to exist before it is made the writable path.
        m_dir.makeDirectory("w");
        m_writablePath.emplace(m_dir.at("w/"));
    }
    void TearDown() override
    {
        run("rt = nil img = nil collectgarbage()");
        // Puts the writable path back before the base class tears down, while the folder it
        // pointed to still exists.
        m_writablePath.reset();
        LuaScreenTest::TearDown();
    }

    test::TempDir m_dir;
    // Optional because it can be built only once SetUp has made the folder. Declared after m_dir,
    // it is also destroyed before it.
    std::optional<test::ScopedWritablePath> m_writablePath;
};

// Reads one pixel as four numbers, which also makes failures print as numbers and not as
// characters. The image must hold four bytes per pixel and the position must lie inside it;
// neither is checked.
std::array<int, 4> pixelOf(const Image& image, int x, int y)
{
    // Rows follow each other without padding: in an image 64 wide, pixel (32, 32) starts at byte
    // (32 × 64 + 32) × 4 = 8320. The cast makes the multiplication run in size_t.
    const unsigned char* p = image.getData() + (static_cast<size_t>(y) * image.getWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST_F(LuaGxRenderTextureTest, APassDrawnInAFrameReadsBackAsAnImageTheScriptOwns)
{
    // The retain keeps rt alive over the drawn frame and is paired with the release at the end.
    // Begin and end only queue the pass, so the red appears once the frame is drawn.
    run("rt = gx.RenderTexture:create(64, 64) rt:retain() "
        "rt:beginWithClear(1, 0, 0, 1) rt:endToLua()");
    EXPECT_EQ(outcome("return rt:getClearFlags()"), "16384");
    m_screen->drawFrame();

    // Has to follow the drawn frame, because an image taken earlier would not contain the queued
    // clear.
    run("img = rt:newImage()");
    Image* held = global<Image>("img");
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->getWidth(), 64);
    ASSERT_EQ(held->getHeight(), 64);
    // Four corners and the middle, so a clear that covered only part of the texture would be
    // noticed.
    for (const auto& [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {32, 32}, {63, 63}})
        EXPECT_EQ(pixelOf(*held, x, y), (std::array<int, 4>{255, 0, 0, 255})) << x << ", " << y;

    // One reference, the script's: its release frees the image when the script's turn ends (LSan sees a leak
    // otherwise).
    expectRows({
        {"return img:getReferenceCount()", "1"},
        {"img:release() return img:getWidth()", "64"},
        {"return img:getWidth()", "invalid 'cobj' in function 'lua_gx_Image_getWidth'"},
        {"local i = rt:newImage(false) local t = tolua.type(i) .. ' ' .. i:getWidth() i:release() return t",
         "gx.Image 64"},
    });
    run("rt:release()");
}

TEST_F(LuaGxRenderTextureTest, ClearValuesAndFlagsFollowTheArgumentCount)
{
    run("rt = gx.RenderTexture:create(8, 8, 2, 0x88F0)");
    // Four values set flags 16384; a fifth, the depth, adds 256 to make 16640; a sixth, the
    // stencil, adds 1024 to make 17664. The refusal for three arguments names only the longest
    // form, 6. endToLua reports itself as end in its count text. setAutoDraw returns the render
    // texture, which allows the chained isAutoDraw.
    expectRows({
        {"rt:beginWithClear(0.5, 0.25, 0, 1) rt:endToLua() local c = rt:getClearColor() "
         "return rt:getClearFlags() .. ' ' .. c.r .. ' ' .. c.g .. ' ' .. c.b .. ' ' .. c.a",
         "16384 0.5 0.25 0 1"},
        {"rt:beginWithClear(0, 0, 0, 1, 0.5) rt:endToLua() return rt:getClearFlags() .. ' ' .. rt:getClearDepth()",
         "16640 0.5"},
        {"rt:beginWithClear(0, 0, 0, 1, 1, 7) rt:endToLua() return rt:getClearFlags() .. ' ' .. rt:getClearStencil()",
         "17664 7"},
        {"return rt:beginWithClear(0, 0, 0)",
         "gx.RenderTexture:beginWithClear has wrong number of arguments: 3, was expecting 6 \n"},
        {"return rt:endToLua(1)", "gx.RenderTexture:end has wrong number of arguments: 1, was expecting 0 \n"},
        // Fields: stored and read back, nothing else.
        {"rt:setClearColor({r = 0.25, g = 0.5, b = 0.75, a = 1}) local c = rt:getClearColor() "
         "return c.r .. ' ' .. c.g .. ' ' .. c.b .. ' ' .. c.a",
         "0.25 0.5 0.75 1"},
        {"rt:setClearFlags(256) rt:setClearDepth(0.25) rt:setClearStencil(3) "
         "return rt:getClearFlags() .. ' ' .. rt:getClearDepth() .. ' ' .. rt:getClearStencil()",
         "256 0.25 3"},
        {"return tostring(rt:isAutoDraw()) .. ' ' .. tostring(rt:setAutoDraw(true):isAutoDraw())", "false true"},
    });
    // Draws the passes that the first rows queued, so they are also executed and not only
    // recorded.
    m_screen->drawFrame();
}

TEST_F(LuaGxRenderTextureTest, DrawOnceDrawsTheChildrenAtOnce)
{
    // No frame is drawn between drawOnce and newImage, so the picture must be ready when drawOnce
    // returns. The clear colour is red and the child green: a green pixel proves that the child
    // was drawn, while red would mean that only the clear took place.
    run("rt = gx.RenderTexture:create(4, 4) rt:retain() "
        "rt:addChild(gx.LayerColor:create({r = 0, g = 255, b = 0, a = 255}, 4, 4)) "
        "rt:setClearColor({r = 1, g = 0, b = 0, a = 1}) rt:setClearFlags(0x4000) rt:drawOnce() img = rt:newImage()");
    Image* held = global<Image>("img");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(pixelOf(*held, 2, 2), (std::array<int, 4>{0, 255, 0, 255}));
    run("img:release() rt:release()");
}

TEST_F(LuaGxRenderTextureTest, SaveFormsByArgumentAndOnlyUnderTheWritableFolder)
{
    // Clears to opaque blue, the colour looked for in the saved files, and defines f for the forms
    // that take a function.
    run("rt = gx.RenderTexture:create(4, 4) rt:retain() rt:clear(0, 0, 1, 1) f = function() end");
    test::LogCapture log;
    // The refused names are chosen so that each would leave a trace: '../x.png' and
    // 'a/../../x.png' both lead to x.png beside the writable folder, and the name with the zero
    // byte would become zero.png if it were cut there. The uninitialised render texture has
    // nothing to save and answers false.
    expectRows({
        // A number second takes the image-format form (alpha kept), a boolean the alpha form.
        {"return rt:saveToFile('format.png', 1)", "true"},
        {"return rt:saveToFile('opaque.png', false)", "true"},
        {"return rt:saveToFile('format3.png', 1, false)", "true"},
        {"return rt:saveToFile('plain.png')", "true"},
        // The forms with a completion function take no Lua value.
        {"return rt:saveToFile('cb.png', true, f)",
         "gx.RenderTexture:saveToFile has wrong number of arguments: 3, was expecting 1 \n"},
        {"return rt:saveToFile('cb.png', 1, true, f)",
         "gx.RenderTexture:saveToFile has wrong number of arguments: 4, was expecting 1 \n"},
        {"return rt:saveToFile()", "gx.RenderTexture:saveToFile has wrong number of arguments: 0, was expecting 1 \n"},
        // Outside the writable folder, or cut short by a zero byte: refused now.
        {"return rt:saveToFile('../x.png')", "false"},
        {"return rt:saveToFile('a/../../x.png', 1)", "false"},
        {"return rt:saveToFile('/tmp/x.png', true)", "false"},
        {"return rt:saveToFile('zero.png\\0/../../x.png')", "false"},
        {"return gx.RenderTexture:new():saveToFile('bare.png')", "false"},
    });
    EXPECT_NE(log.text().find("does not name a file under the writable folder"), std::string::npos);
    // Queued outside any frame, the saves are drawn and written before the script's turn ends.

    const struct
    {
        // The alpha expected in each file follows from its form: format.png and plain.png pass no
        // alpha argument and keep it, while opaque.png and format3.png pass false and lose it.
        const char* name;
        bool alpha;
    } files[] = {{"w/format.png", true}, {"w/opaque.png", false}, {"w/format3.png", false}, {"w/plain.png", true}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        Image saved;
        // Loading the file back checks the file type, the alpha and the colour of what was really
        // written, beyond the true that saveToFile returned.
        ASSERT_TRUE(saved.initWithImageFile(m_dir.at(f.name)));
        EXPECT_EQ(saved.getFileType(), Image::Format::PNG);
        EXPECT_EQ(saved.hasAlpha(), f.alpha);
        EXPECT_EQ(saved.getData()[2], 255) << "blue";
    }
    // Looks in the places where the refused calls would have written, since a false result alone
    // does not prove that no file was made.
    for (const char* absent : {"x.png", "w/cb.png", "w/zero.png", "w/bare.png"})
        EXPECT_FALSE(FileUtils::getInstance()->isFileExist(m_dir.at(absent))) << absent;
    run("rt:release()");
}

TEST_F(LuaGxRenderTextureTest, FormsDefaultsAndRefusedSizes)
{
    run("node = gx.LayerColor:create({r = 0, g = 0, b = 255, a = 255}, 10, 6)");
    // The third argument is the pixel format, 2 when left out. With a node the texture takes the
    // node's size times the scale, so 10 × 6 at 0.5 gives 5 × 3, and the node becomes a child of
    // the render texture. initWithWidthAndHeight has no default for the format and needs at least
    // three arguments.
    expectRows({
        {"local rt = gx.RenderTexture:create(4, 2) local t = rt:getSprite():getTexture() "
         "return t:getPixelFormat() .. ' ' .. t:getPixelsWide() .. ' ' .. t:getPixelsHigh()",
         "2 4 2"},
        {"return gx.RenderTexture:create(4, 2, 8):getSprite():getTexture():getPixelFormat()", "8"},
        {"return gx.RenderTexture:create(4, 2, 2, 0x81A5):getSprite():getTexture():getPixelFormat()", "2"},
        {"return gx.RenderTexture:create(1, 2, 3, 4, 5)",
         "gx.RenderTexture:create has wrong number of arguments: 5, was expecting 2"},
        {"local rt = gx.RenderTexture:createWithNode(node, 0.5, 2) local t = rt:getSprite():getTexture() "
         "return t:getPixelsWide() .. ' ' .. t:getPixelsHigh() .. ' ' .. rt:getAutoScale() .. ' ' .. "
         "tostring(node:getParent() == rt)",
         "5 3 0.5 true"},
        {"return gx.RenderTexture:createWithNode(node)",
         "gx.RenderTexture:createWithNode has wrong number of arguments: 1, was expecting 3\n "},
        {"return gx.RenderTexture:createWithNode(nil, 1, 2)",
         "invalid arguments in function 'lua_gx_RenderTexture_createWithNode'"},
        // A render texture made by new has nothing until an init.
        {"local rt = gx.RenderTexture:new() return tostring(rt:getSprite()) .. ' ' .. tostring(rt:newImage())",
         "nil nil"},
        {"local rt = gx.RenderTexture:new() local ok = rt:initWithWidthAndHeight(3, 5, 2) "
         "return tostring(ok) .. ' ' .. rt:getSprite():getTexture():getPixelsHigh()",
         "true 5"},
        {"return gx.RenderTexture:new():initWithWidthAndHeight(3, 5)",
         "gx.RenderTexture:initWithWidthAndHeight has wrong number of arguments: 2, was expecting 3 \n"},
        {"local rt = gx.RenderTexture:create(4, 4) rt:setSprite(nil) return tostring(rt:getSprite())", "nil"},
        {"return gx.RenderTexture:create(4, 4):drawOnce(1)",
         "invalid arguments in function 'lua_gx_RenderTexture_drawOnce'"},
    });

    // Sizes and scales the engine cannot make: nil or false, a log line, and the texture kept where there is one.
    const std::string nan = "(0/0)";
    // Several of these sizes would turn into harmless-looking numbers in 32-bit arithmetic: the
    // low 32 bits of 2^40 are zero, and 65536 × 65536 is 2^32, which also wraps to 0. NaN compares
    // false with everything, so a plain test for values below zero lets it through.
    const std::string refused[] = {
        "gx.RenderTexture:create(0, 64)",
        "gx.RenderTexture:create(64, -1)",
        "gx.RenderTexture:create(1e9, 1e9)",
        "gx.RenderTexture:create(2^40, 4, 2)",
        "gx.RenderTexture:create(4, 4, 99)",
        "gx.RenderTexture:createWithNode(node, " + nan + ", 2)",
        "gx.RenderTexture:createWithNode(node, -1, 2)",
        "gx.RenderTexture:createWithNode(node, 1e30, 2, 0)",
        "gx.RenderTexture:new():initWithWidthAndHeight(0, 0, 2)",
        "gx.RenderTexture:new():initWithWidthAndHeight(65536, 65536, 2, 0)",
    };
    for (const std::string& call : refused) {
        // A new capture for every call, so that the message of an earlier refusal cannot stand in
        // for a missing one.
        test::LogCapture log;
        EXPECT_EQ(outcome("local r = " + call + " return tostring(r == nil or r == false)"), "true") << call;
        EXPECT_FALSE(log.text().empty()) << call;
    }
    // Made at scale 1 from a node 10 wide, which gives the width of 10 that must survive the
    // refused changes below. The sprite is kept to notice a replacement.
    run("rt = gx.RenderTexture:createWithNode(gx.LayerColor:create({r = 0, g = 0, b = 255, a = 255}, 10, 6), 1, 2) "
        "sprite = rt:getSprite()");
    // The plain literals are wrapped in std::string because the loop needs one element type for
    // the whole list.
    for (const std::string& change : {std::string("rt:setTargetSize(0, 0)"), std::string("rt:setTargetSize(1e9, 1e9)"),
                                      "rt:setAutoScale(" + nan + ")", std::string("rt:setAutoScale(-1)")}) {
        test::LogCapture log;
        EXPECT_EQ(outcome(change + " local t = rt:getSprite():getTexture() "
                                   "return tostring(rt:getSprite() == sprite) .. ' ' .. t:getPixelsWide()"),
                  "true 10")
            << change;
        EXPECT_FALSE(log.text().empty()) << change;
    }
    // An accepted size still takes effect after the refusals, so they have left the render texture
    // able to resize.
    EXPECT_EQ(outcome("rt:setTargetSize(4, 2) return rt:getSprite():getTexture():getPixelsWide()"), "4");
    // TearDown clears only rt and img, so these two globals are dropped here.
    run("node = nil sprite = nil");
}

// ---- Section: layers

class LuaGxLayerRadialMultiplexTest : public test::LuaScreenTest
{
protected:
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        GX_REQUIRE_GL(openScreen(64, 64));
    }
    void TearDown() override
    {
        // Lets go of the single-letter globals before the base class tears down; the tests below
        // clear their other names themselves.
        run("g = nil m = nil a = nil b = nil c = nil collectgarbage()");
        LuaScreenTest::TearDown();
    }
};

TEST_F(LuaGxLayerRadialMultiplexTest, RadialGradientColoursOpacitiesAndForms)
{
    // Helpers that turn a colour or a point into comma-separated text, so that a row can compare
    // all of its fields at once.
    run("function c4(c) return c.r .. ',' .. c.g .. ',' .. c.b .. ',' .. c.a end "
        "function v2(v) return v.x .. ',' .. v.y end");
    // An opacity of 300 keeps 300 - 256 = 44, and the start colour shows it as its alpha. A colour
    // table without an alpha field gives 255. The width of 64 after initWithColor is that of the
    // screen, as no size was passed. The setters return the layer, which the chained calls depend
    // on.
    expectRows({
        {"local g = gx.LayerRadialGradient:create() return c4(g:getStartColor()) .. ' ' .. c4(g:getEndColor()) .. "
         "' ' .. g:getRadius() .. ' ' .. g:getExpand() .. ' ' .. v2(g:getCenter())",
         "0,0,0,255 0,0,0,255 0 0 0,0"},
        {"local g = gx.LayerRadialGradient:create({r = 1, g = 2, b = 3, a = 4}, {r = 5, g = 6, b = 7, a = 8}, 20, "
         "{x = 3, y = 4}, 0.25) return c4(g:getStartColor()) .. ' ' .. c4(g:getEndColor()) .. ' ' .. "
         "g:getRadius() .. ' ' .. g:getExpand() .. ' ' .. v2(g:getCenter())",
         "1,2,3,4 5,6,7,8 20 0.25 3,4"},
        {"return gx.LayerRadialGradient:create({}, {}, 1)",
         "gx.LayerRadialGradient:create has wrong number of arguments: 3, was expecting 5"},
        // No alpha field: the three-byte form, opaque.
        {"local g = gx.LayerRadialGradient:create() g:setStartColor({r = 10, g = 20, b = 30}) "
         "return c4(g:getStartColor()) .. ' ' .. g:getStartOpacity()",
         "10,20,30,255 255"},
        {"local g = gx.LayerRadialGradient:create() g:setEndColor({r = 10, g = 20, b = 30, a = 40}) "
         "local c = g:getEndColor3B() return c4(g:getEndColor()) .. ' ' .. c.r .. ',' .. c.g .. ',' .. c.b",
         "10,20,30,40 10,20,30"},
        {"return gx.LayerRadialGradient:create():setEndColor({}, 1)",
         "gx.LayerRadialGradient:setEndColor has wrong number of arguments: 2, was expecting 1 \n"},
        // Only the low 8 bits of an opacity are kept.
        {"local g = gx.LayerRadialGradient:create({r = 1, g = 2, b = 3, a = 4}, {r = 0, g = 0, b = 0, a = 0}, 1, "
         "{x = 0, y = 0}, 0) g:setStartOpacity(300) g:setEndOpacity(7) "
         "return c4(g:getStartColor()) .. ' ' .. g:getEndOpacity()",
         "1,2,3,44 7"},
        {"local b = gx.LayerRadialGradient:create():setBlendFunc({src = 1, dst = 771}):getBlendFunc() "
         "return b.src .. ' ' .. b.dst",
         "1 771"},
        {"local g = gx.LayerRadialGradient:new() local ok = g:initWithColor({r = 9, g = 9, b = 9, a = 9}, "
         "{r = 0, g = 0, b = 0, a = 0}, 5, {x = 1, y = 1}, 0) local s = g:getContentSize() "
         "return tostring(ok) .. ' ' .. s.width .. ' ' .. g:setRadius(7):setExpand(0.5):getRadius() .. ' ' .. "
         "v2(g:setCenter({x = 2, y = 3}):getCenter())",
         "true 64 7 2,3"},
    });
}

TEST_F(LuaGxLayerRadialMultiplexTest, RadialGradientDrawsFromItsCentre)
{
    // The radius is 16 around the middle of a 32 × 32 layer, and expand 0.5 keeps the start colour
    // up to 8 from the centre. The visit stands between begin and endToLua so that its drawing
    // goes into the render texture and not to the screen.
    run("g = gx.LayerRadialGradient:create({r = 255, g = 0, b = 0, a = 255}, {r = 0, g = 0, b = 255, a = 255}, 16, "
        "{x = 16, y = 16}, 0.5) g:setContentSize({width = 32, height = 32}) "
        "rt = gx.RenderTexture:create(32, 32) rt:retain() rt:begin() g:visit() rt:endToLua()");
    m_screen->drawFrame();
    run("img = rt:newImage()");
    lua_getglobal(L, "img");
    Image* held = nullptr;
    // Checks the type as well as fetching the object, so a nil or a different class in img fails
    // here and not at the pixel reads.
    ASSERT_TRUE(luaval_to_object<Image>(L, -1, "gx.Image", &held));
    lua_pop(L, 1);
    ASSERT_NE(held, nullptr);
    // Pixel (16, 16) of an image 32 wide. It lies next to the centre even if the rows are stored
    // the other way up, and the loose limits below leave room for blending.
    const unsigned char* centre = held->getData() + (16 * 32 + 16) * 4;
    EXPECT_GT(centre[0], 200) << "start colour within expand × radius";
    EXPECT_LT(centre[2], 50);
    // The first pixel is a corner, about 22 from the centre and so well outside the radius of 16.
    const unsigned char* corner = held->getData();
    EXPECT_EQ(corner[3], 0) << "nothing beyond the radius";
    run("img:release() rt:release() rt = nil img = nil");
}

TEST_F(LuaGxLayerRadialMultiplexTest, MultiplexListSwitchesAndEmptiedPlaces)
{
    // The three layers are retained by the script so that they survive being dropped from the
    // list; the releases at the end match. shown answers with the letter of the only child, or
    // with the number of children when that is not one.
    run("a = gx.Layer:create() b = gx.Layer:create() c = gx.Layer:create() "
        "for _, l in ipairs({a, b, c}) do l:retain() end "
        "m = gx.LayerMultiplex:new() m:retain() "
        "function shown() local k = m:getChildren() if #k ~= 1 then return #k .. ' children' end "
        "  if k[1] == a then return 'a' elseif k[1] == b then return 'b' elseif k[1] == c then return 'c' end "
        "  return 'other' end");
    test::LogCapture log;
    // The mixed array leaves two layers, a at 0 and b at 1, and shows the first. addLayer puts c
    // at 2 without showing it. Switching detaches the old layer, so a has no parent afterwards.
    expectRows({
        {"return tostring(m:initWithArray({}))", "false"},
        {"return m:initWithArray(1)", "invalid arguments in function 'lua_gx_LayerMultiplex_initWithArray'"},
        {"return shown()", "0 children"},
        // Numbers, strings and nodes that are not layers are skipped.
        {"return tostring(m:initWithArray({a, 1, 'x', gx.Node:create(), b})) .. ' ' .. shown()", "true a"},
        {"m:addLayer(c) return shown()", "a"},
        {"m:switchTo(2) return shown() .. ' ' .. tostring(a:getParent())", "c nil"},
        {"return m:switchTo()", "gx.LayerMultiplex:switchTo has wrong number of arguments: 0, was expecting 1 \n"},
        {"return m:switchTo('x', true)",
         "gx.LayerMultiplex:switchTo has wrong number of arguments: 2, was expecting 1 \n"},
    });
    // Without cleanup the layer keeps its actions; with it they stop.
    expectRows({
        {"b:runAction(gx.DelayTime:create(10)) m:switchTo(1) m:switchTo(2, false) "
         "return b:getNumberOfRunningActions()",
         "1"},
        {"m:switchTo(1) m:switchTo(2) return b:getNumberOfRunningActions()", "0"},
    });
    // Bad indexes are ignored by the engine with a log line; no Lua error.
    log.restart();
    expectRows({
        {"m:switchTo(3) return shown()", "c"},
        {"m:switchTo(-1, false) return shown()", "c"},
        {"m:switchToAndReleaseMe(99) return shown()", "c"},
    });
    EXPECT_NE(log.text().find("outside the 3 layers"), std::string::npos);

    // Giving up the shown layer leaves an empty place; the other indices keep their layers.
    run("m:switchTo(0)");
    // a loses two references: its place in the list and its place among the children.
    EXPECT_EQ(outcome("local before = a:getReferenceCount() m:switchToAndReleaseMe(1) "
                      "return shown() .. ' ' .. (before - a:getReferenceCount()) .. ' ' .. tostring(a:getParent())"),
              "b 2 nil");
    // Index 0 is now the empty place, and the message about a released layer has to come from
    // using it.
    log.restart();
    // Switching to the empty place keeps b on show. Index 2 still finds c, so the list was not
    // closed up. Releasing in favour of the empty place is ignored as well: otherwise c would have
    // been taken off.
    expectRows({
        {"m:switchTo(0) return shown()", "b"},
        {"m:switchTo(2) return shown()", "c"},
        {"m:switchToAndReleaseMe(0) return shown()", "c"},
    });
    EXPECT_NE(log.text().find("was released"), std::string::npos);
    // Destroyed with a hole in its list (ASan checks the skip), then the layers held by the script.
    run("m:release() m = nil a:release() b:release() c:release() a = nil b = nil c = nil");
    // Empties the pool inside the test, so that objects held only by it are destroyed here and not
    // at some later point.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
} // namespace gx
