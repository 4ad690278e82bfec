// gx.GLNode and gx.DrawPrimitives: a script's draw handler called in the frame with the node's transform, drawing
// pixels that are read back; the engine drawing correctly after a handler that changed GL behind its cache; the
// handler's registration texts; and the primitives' list counts and optional arguments.
#include "gx/scene/gl_node.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/requirements.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace gx {
namespace {

using LuaGxGLNodeTest = test::LuaScreenTest;

constexpr std::array<int, 4> kRed{255, 0, 0, 255};
constexpr std::array<int, 4> kGreen{0, 255, 0, 255};
constexpr std::array<int, 4> kBlue{0, 0, 255, 255};

// A 16 × 16 screen cleared blue with the scene s holding the GL node n.
constexpr const char kScene[] =
    "d:getOpenGLView():setDesignResolutionSize(16, 16, 2) d:setClearColor({r = 0, g = 0, b = 1, a = 1}) "
    "s = gx.Scene:create() n = gx.GLNode:create() s:addChild(n) d:runWithScene(s)";

TEST_F(LuaGxGLNodeTest, TheHandlerGetsTheTransformAndFlagsAndDrawsInTheFrame)
{
    GX_REQUIRE_GL(openScreen(16.0f, 16.0f));
    run(kScene);
    run("calls = 0 n:setPosition(3, 4) "
        "n:registerScriptDrawHandler(function(transform, flags) "
        "  calls = calls + 1 seen = transform seenFlags = flags "
        "  gx.DrawPrimitives.drawSolidRect({x = 0, y = 0}, {x = 8, y = 8}, {r = 1, g = 0, b = 0, a = 1}) "
        "end)");
    m_screen->drawFrame();
    EXPECT_EQ(kRed, test::readPixel(4, 4));
    EXPECT_EQ(kBlue, test::readPixel(12, 12));
    // Element 12 and 13 of the column-major matrix are the translation; keys start at 1.
    EXPECT_EQ(outcome("local t = {} for i = 1, 16 do t[i] = seen[i] end "
                      "return calls .. ' ' .. table.concat(t, ' ') .. ' ' .. type(seenFlags) .. ' ' .. seenFlags % 1"),
              "1 1 0 0 0 0 1 0 0 0 0 1 0 3 4 0 1 number 0");

    // The transform is the one of the visit that queued the command, however the node moves afterwards.
    auto* node = global<GLNode>("n");
    ASSERT_NE(node, nullptr);
    Mat4 moved;
    moved.m[12] = 7;
    node->onDraw(moved, 5);
    EXPECT_EQ(outcome("return seen[13] .. ' ' .. seenFlags"), "7 5");

    // Replaced, then removed: the first handler is not called again, and without one nothing is drawn.
    run("n:registerScriptDrawHandler(function() replaced = true end)");
    m_screen->drawFrame();
    EXPECT_EQ(outcome("return calls .. ' ' .. tostring(replaced)"), "2 true");
    run("replaced = false n:unregisterScriptDrawHandler()");
    m_screen->drawFrame();
    EXPECT_EQ(outcome("return calls .. ' ' .. tostring(replaced)"), "2 false");
    EXPECT_EQ(kBlue, test::readPixel(4, 4));
    run("s, n, seen, seenFlags, calls, replaced = nil");
}

TEST_F(LuaGxGLNodeTest, EngineDrawingAfterAHandlerIsNotFooledByTheStateItChanged)
{
    GX_REQUIRE_GL(openScreen(16.0f, 16.0f));
    run(kScene);
    // A green layer draws before the node, a red one after it; the handler unbinds the program the engine's cache
    // holds as current, culls every face and leaves an attribute array enabled with a buffer bound.
    run("before = gx.LayerColor:create({r = 0, g = 255, b = 0, a = 255}, 16, 16) before:setLocalZOrder(-1) "
        "s:addChild(before) "
        "after = gx.LayerColor:create({r = 255, g = 0, b = 0, a = 255}, 8, 8) after:setLocalZOrder(1) s:addChild(after) "
        "n:registerScriptDrawHandler(function() "
        "  gl._useProgram(0) gl.enable(0x0B44) gl.cullFace(0x0408) gl.blendFunc(0, 0) "
        "  buffer = buffer or gl._createBuffer() gl._bindBuffer(0x8892, buffer) gl.bufferData(0x8892, 4, {}, 0x88E4) "
        "  gl.enableVertexAttribArray(5) gl.vertexAttribPointer(5, 4, 0x1406, false, 0, 0) "
        "end)");
    m_screen->drawFrame();
    m_screen->drawFrame();
    EXPECT_EQ(outcome("n:setShaderProgram(gx.GLProgramCache:getInstance():getGLProgram('ShaderPositionColor')) "
                      "return tostring(n:getGLProgram() ~= nil)"),
              "true");
    EXPECT_EQ(kRed, test::readPixel(4, 4));
    EXPECT_EQ(kGreen, test::readPixel(12, 12));
    run("gl._deleteBuffer(buffer) s, n, before, after, buffer = nil");
}

TEST_F(LuaGxGLNodeTest, RegistrationTexts)
{
    run("n = gx.GLNode:create()");
    expectRows({
        {"return tolua.type(n) .. ' ' .. tostring(n.setPosition ~= nil)", "gx.GLNode true"},
        {"return n:registerScriptDrawHandler(nil)",
         "error in function 'registerScriptDrawHandler'.\n     argument #2 is 'nil'; 'value' expected.\n"},
        {"return n:registerScriptDrawHandler(5)",
         "error in function 'registerScriptDrawHandler'.\n     argument #2 is 'number'; '[not function]' expected.\n"},
        {"return n:registerScriptDrawHandler(print, 1)",
         "error in function 'registerScriptDrawHandler'.\n     argument #3 is 'number'; '[no object]' expected.\n"},
        {"return n:unregisterScriptDrawHandler(1)",
         "error in function 'unregisterScriptDrawHandler'.\n     argument #2 is 'number'; '[no object]' expected.\n"},
        {"return gx.GLNode.create(n)",
         "error in function 'create'.\n     argument #1 is an instance of 'gx.GLNode'; call this static function on "
         "the class 'gx.GLNode', not on an instance.\n"},
        {"return gx.GLNode:create(1)", "error in function 'create'.\n     argument #2 is 'number'; '[no object]' expected.\n"},
        {"return gx.GLNode.setShaderProgram(nil, nil)", "invalid 'self' in function 'setShaderProgram'"},
        {"return n:setShaderProgram(n)",
         "error in function 'setShaderProgram'.\n     argument #2 is 'gx.GLNode'; 'gx.GLProgram' expected.\n"},
    });
    run("n = nil");
}

TEST_F(LuaGxGLNodeTest, PrimitivesDrawAtOnceFromTheirLists)
{
    GX_REQUIRE_GL(openScreen(16.0f, 16.0f));
    run(kScene);
    // Points of size 2 at (1, 1) and (5, 1), not at (9, 1) past the count; a closed green outline; a red circle.
    run("P = gx.DrawPrimitives errors = {} "
        "n:registerScriptDrawHandler(function() "
        "  P.setPointSize(2) P.drawColor4B(255, 0, 0, 255) "
        "  P.drawPoints({{x = 1.5, y = 1.5}, {x = 5.5, y = 1.5}, {x = 9.5, y = 1.5}}, 2) "
        "  errors[#errors + 1] = select(2, pcall(P.drawPoints, {{x = 14.5, y = 2.5}}, 4)) "
        "  P.drawColor4F(0, 1, 0, 1) P.drawSolidPoly({{x = 0, y = 8}, {x = 8, y = 8}, {x = 8, y = 16}, {x = 0, y = 16}}, "
        "    4, {r = 0, g = 1, b = 0, a = 1}) "
        "  P.drawSolidCircle({x = 12, y = 12}, 3, 0, 16) "
        "  P.drawCatmullRom({{x = 0, y = 0}, 5}, 8) "
        "end)");
    m_screen->drawFrame();
    EXPECT_EQ(kRed, test::readPixel(1, 1));
    EXPECT_EQ(kRed, test::readPixel(5, 1));
    EXPECT_EQ(kBlue, test::readPixel(9, 1));
    EXPECT_EQ(kBlue, test::readPixel(14, 2));
    EXPECT_EQ(kGreen, test::readPixel(4, 12));
    EXPECT_EQ(kGreen, test::readPixel(12, 12));
    EXPECT_EQ(outcome("return #errors .. ' ' .. tostring(errors[1]):gsub('^.-: ', '')"),
              "1 error in function 'drawPoints'.\n     argument #3 is 'nil'; 'table' expected.\n");
    run("n:unregisterScriptDrawHandler() s, n, P, errors = nil");
    expectRows({
        {"return gx.DrawPrimitives.drawPoly({}, 2, 1)",
         "error in function 'gxDrawPoly'.\n     argument #3 is 'number'; 'boolean' expected.\n"},
        {"return gx.DrawPrimitives.drawCircle({}, 1, 0, 8, false, 'x')",
         "error in function 'drawCircle'.\n     argument #6 is 'string'; 'number' expected.\n"},
        {"return gx.DrawPrimitives:drawPoint({})",
         "error in function 'drawPoint'.\n     argument #2 is 'table'; '[no object]' expected.\n"},
        {"return gx.DrawPrimitives.drawColor4B(1, 2, 3)",
         "error in function 'drawColor4B'.\n     argument #4 is '[no object]'; 'number' expected.\n"},
        {"return select('#', gx.DrawPrimitives.drawCardinalSpline({{x = 1}, 'x'}, 0.5, 4))", "0"},
    });
}

} // namespace
} // namespace gx
