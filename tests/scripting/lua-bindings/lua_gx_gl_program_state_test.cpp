// gx.GLProgramState from scripts: uniforms set by location or by name and read back from GL after apply, the
// array setters that take only nil, cached and new states, refused programs, node bindings that end with the
// node, a quad whose colour comes from a uniform set in Lua, and attribute pointers that are buffer offsets.
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scripting/lua/lua_types.h"
#include "tests/files/file_test_support.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"

#include <tolua++.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace gx {
namespace {

// Positions pass through unchanged, so corners at -1 and 1 fill the whole viewport in the tests
// that draw.
constexpr const char* kVertexShader = "attribute vec4 a_position;\n"
                                      "void main() { gl_Position = a_position; }\n";
// Every uniform stays live: the branch depends on a uniform, so no compiler can drop the others.
constexpr const char* kFragmentShader = "#ifdef GL_ES\nprecision mediump float;\n#endif\n"
                                        "uniform vec4 u_color;\n"
                                        "uniform float u_f;\n"
                                        "uniform int u_i;\n"
                                        "uniform vec2 u_v2;\n"
                                        "uniform vec3 u_v3;\n"
                                        "uniform mat4 u_m;\n"
                                        "uniform sampler2D u_tex;\n"
                                        "void main() {\n"
                                        "  gl_FragColor = u_color;\n"
                                        "  if (u_f < -1000.0)\n"
                                        "    gl_FragColor = vec4(u_v2, u_v3.x, float(u_i)) * u_m[0][0] + "
                                        "texture2D(u_tex, u_v2);\n"
                                        "}\n";

// Tests make a GLProgramState over the program p, store values in it from Lua, and call apply to
// send them to GL, where they are read back through m_program or as drawn pixels. SetUp publishes
// the globals the scripts share: p, a loc_ number for each uniform but the sampler, and the
// identity matrix ID. A state kept in s over several run calls is retained by the script and must
// be released at the end of the test.
class LuaGxGLProgramStateTest : public test::LuaScreenTest
{
protected:
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        GX_REQUIRE_GL(openScreen(16, 16));
        // No entry of this module makes programs: scripts get them from other modules, the test from C++.
        lua_getfield(L, LUA_REGISTRYINDEX, "gx.GLProgram"); // stack: class or nil
        // The answer is kept before the pop, which leaves the Lua stack as it was.
        const bool registered = lua_istable(L, -1);
        lua_pop(L, 1);
        // pushObject below names the class gx.GLProgram, so it is registered first if the registry
        // has no table for it. The outer module is the global table and the inner one is gx; each
        // beginmodule needs its own endmodule.
        if (!registered) {
            tolua_module(L, nullptr, 0);
            tolua_beginmodule(L, nullptr);
            tolua_module(L, "gx", 0);
            tolua_beginmodule(L, "gx");
            registerLuaClass<GLProgram>(L, "gx.GLProgram", "GLProgram", "gx.Ref");
            tolua_endmodule(L);
            tolua_endmodule(L);
        }
        m_program = GLProgram::createWithByteArrays(kVertexShader, kFragmentShader);
        ASSERT_NE(m_program, nullptr);
        // The fixture's own reference keeps the program alive in tests that clear the autorelease
        // pool. TearDown gives it back.
        m_program->retain();
        m_stack->pushObject(m_program, "gx.GLProgram");
        lua_setglobal(L, "p");
        // A location of -1 would mean that the linker dropped the uniform, so SetUp stops there.
        // For u_f the loop sets the Lua global loc_u_f to its location.
        for (const char* name : {"u_color", "u_f", "u_i", "u_v2", "u_v3", "u_m"}) {
            const int location = m_program->getUniformLocationForName(name);
            ASSERT_GE(location, 0) << name;
            run(std::string("loc_") + name + " = " + std::to_string(location));
        }
        // Sixteen numbers in a flat table, the form in which scripts pass a matrix to apply and
        // applyGLProgram.
        run("ID = {1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1}");
    }
    void TearDown() override
    {
        // Clears the globals that the tests use and collects them while the program still has the
        // fixture's reference.
        run("p = nil s = nil t = nil n = nil tex = nil collectgarbage()");
        // Null when SetUp stopped before the program was made.
        if (m_program)
            m_program->release();
        LuaScreenTest::TearDown();
    }

    /** The values GL holds for the uniform of the test program. */
    std::vector<float> uniform(const char* name, int count)
    {
        // GL writes the whole uniform whatever count says, so there is room for the largest one
        // here, a mat4 of 16 floats. The result is cut to count afterwards: uniform("u_m", 1)
        // gives the matrix's first number alone. Floats that GL did not write stay at -1.
        std::vector<float> values(16, -1.0f);
        glGetUniformfv(m_program->getProgram(), m_program->getUniformLocationForName(name), values.data());
        values.resize(static_cast<size_t>(count));
        return values;
    }

    // Holds one reference, taken in SetUp and released in TearDown.
    GLProgram* m_program = nullptr;
};

TEST_F(LuaGxGLProgramStateTest, UniformsBySpelledLocationOrByName)
{
    // The state has to outlive this one script, so it is retained here and released on the test's
    // last line.
    run("s = gx.GLProgramState:create(p) s:retain()");
    // A string that reads as a number is a location; a name only when it does not.
    EXPECT_EQ(outcome("return rawequal(s:setUniformFloat(loc_u_f, 0.25), s)"), "true");
    // Setters store the value in the state; it is apply that sends it to GL, so each read-back
    // follows one.
    EXPECT_EQ(outcome("s:apply(ID)"), "nil");
    EXPECT_EQ(uniform("u_f", 1), std::vector<float>{0.25f});
    // The location is passed as text here, and the new value 0.5 shows that the call took effect
    // and that the earlier 0.25 is not read again.
    run("s:setUniformFloat(tostring(loc_u_f), 0.5) s:apply(ID)");
    EXPECT_EQ(uniform("u_f", 1), std::vector<float>{0.5f});
    // Mixes names and a location in one state, then applies in two steps instead of one.
    // applyGLProgram comes first because uniforms go to the program in use.
    run("s:setUniformFloat('u_f', 0.75) s:setUniformInt('u_i', 3) s:setUniformVec2('u_v2', {x = 1, y = 2}) "
        "s:setUniformVec3(loc_u_v3, {x = 4, y = 5, z = 6}) s:setUniformMat4('u_m', {2,0,0,0, 0,2,0,0, 0,0,2,0, "
        "0,0,0,1}) s:applyGLProgram(ID) s:applyUniforms()");
    EXPECT_EQ(uniform("u_f", 1), std::vector<float>{0.75f});
    GLint integer = -1;
    glGetUniformiv(m_program->getProgram(), m_program->getUniformLocationForName("u_i"), &integer);
    EXPECT_EQ(integer, 3);
    EXPECT_EQ(uniform("u_v2", 2), (std::vector<float>{1, 2}));
    EXPECT_EQ(uniform("u_v3", 3), (std::vector<float>{4, 5, 6}));
    // The matrix has 2 as its first number where ID has 1, so this value can't come from the
    // matrix passed to applyGLProgram.
    EXPECT_EQ(uniform("u_m", 1), std::vector<float>{2});
    // A missing w reads as 0; a failed value in the location form falls through to the name form.
    run("s:setUniformVec4('u_color', {x = 1, y = 0.5, z = 0}) s:apply(ID)");
    EXPECT_EQ(uniform("u_color", 4), (std::vector<float>{1, 0.5f, 0, 0}));
    // A text such as "2, was expecting 2" stands for a right count with a wrong type: no form of
    // the call accepted the arguments, and the count message is what remains. In "7 1 0" the
    // shaders give seven uniforms and one attribute, and the flags are 0 as no attribute pointer
    // has been set.
    expectRows({
        {"return s:setUniformVec4(loc_u_color, 7)", "gx.GLProgramState:setUniformVec4 has wrong number of arguments: "
                                                    "2, was expecting 2 \n"},
        {"return s:setUniformFloatv('u_f', 4, {1, 2, 3, 4})",
         "gx.GLProgramState:setUniformFloatv has wrong number of arguments: 3, was expecting 3 \n"},
        {"return s:setUniformFloatv(loc_u_f, 1, nil)",
         "gx.GLProgramState:setUniformFloatv has wrong number of arguments: 3, was expecting 3 \n"},
        // Unknown names and locations store nothing and still answer the receiver.
        {"return rawequal(s:setUniformFloat('u_none', 1), s) and rawequal(s:setUniformInt(9999, 1), s)", "true"},
        {"return s:applyAttributes(1)", "invalid arguments in function 'lua_gx_GLProgramState_applyAttributes'"},
        {"return s:applyAttributes(true, 1)",
         "gx.GLProgramState:applyAttributes has wrong number of arguments: 2, was expecting 0 \n"},
        {"return rawequal(s:applyAttributes(), s) and rawequal(s:applyAttributes(false), s)", "true"},
        {"return s:getUniformCount() .. ' ' .. s:getVertexAttribCount() .. ' ' .. s:getVertexAttribsFlags()",
         "7 1 0"},
        {"return rawequal(s:getGLProgram(), p)", "true"},
    });
    run("s:release()");
}

TEST_F(LuaGxGLProgramStateTest, MissingArraysAndTexturesStoreNothing)
{
    // Stores known values first, so that the calls below with a nil array can be shown to leave
    // them alone.
    run("s = gx.GLProgramState:create(p) s:retain() s:setUniformVec2('u_v2', {x = 3, y = 4}) "
        "s:setUniformVec3('u_v3', {x = 1, y = 1, z = 1}) s:setUniformVec4('u_color', {x = 0, y = 0, z = 1, w = 1})");
    // nil is the only array a script can pass (gx.Vec2 … gx.Vec4 have no Lua class); no count reads through it.
    expectRows({
        {"return rawequal(s:setUniformVec2v(loc_u_v2, 3, nil), s) and rawequal(s:setUniformVec3v('u_v3', 1000000, "
         "nil), s) and rawequal(s:setUniformVec4v(loc_u_color, -1, nil), s) and "
         "rawequal(s:setUniformVec2v('u_v2', 0, nil), s)",
         "true"},
        {"return s:setUniformVec2v(loc_u_v2, 1, {{x = 1, y = 2}})",
         "gx.GLProgramState:setUniformVec2v has wrong number of arguments: 3, was expecting 3 \n"},
        {"return rawequal(s:setUniformTexture('u_tex', nil), s) and rawequal(s:setUniformTexture(0, nil), s)",
         "true"},
        {"return s:setUniformTexture('u_tex', gx.Node:create())",
         "gx.GLProgramState:setUniformTexture has wrong number of arguments: 2, was expecting 2 \n"},
    });
    // Applied after the nil calls with counts 3, 1000000, -1 and 0: the values read back must
    // still be those stored at the start.
    run("s:apply(ID)");
    EXPECT_EQ(uniform("u_v2", 2), (std::vector<float>{3, 4}));
    EXPECT_EQ(uniform("u_v3", 3), (std::vector<float>{1, 1, 1}));
    EXPECT_EQ(uniform("u_color", 4), (std::vector<float>{0, 0, 1, 1}));
    run("s:release()");
}

TEST_F(LuaGxGLProgramStateTest, CachedAndNewStatesAndRefusedPrograms)
{
    test::TempDir dir;
    dir.write("v.vsh", kVertexShader);
    dir.write("f.fsh", kFragmentShader);
    // The rows join dir and a file name with nothing between them, so the path has to end in a
    // separator.
    run("dir = '" + dir.path() + "'");
    // rawequal tells a cached state from a new one: getOrCreateWithGLProgram answers the same
    // object twice, create a different one each time. Loading the same two files twice gives two
    // states that share one program. After setGLProgram the uniform count is that of the new
    // program, 0 in place of 7.
    expectRows({
        {"return rawequal(gx.GLProgramState:getOrCreateWithGLProgram(p), "
         "gx.GLProgramState:getOrCreateWithGLProgram(p))",
         "true"},
        {"return rawequal(gx.GLProgramState:create(p), gx.GLProgramState:create(p))", "false"},
        {"local s = gx.GLProgramState:getOrCreateWithGLProgramName('ShaderPositionTextureColor_noMVP') "
         "return tolua.type(s) .. ' ' .. tostring(rawequal(s, "
         "gx.GLProgramState:getOrCreateWithGLProgramName('ShaderPositionTextureColor_noMVP', nil)))",
         "gx.GLProgramState true"},
        {"return tostring(gx.GLProgramState:getOrCreateWithGLProgramName('NoSuchProgram')) .. ' ' .. "
         "tostring(gx.GLProgramState:getOrCreateWithGLProgramName('NoSuchProgram', nil))",
         "nil nil"},
        {"return gx.GLProgramState:getOrCreateWithGLProgramName('a', nil, 1)",
         "gx.GLProgramState:getOrCreateWithGLProgramName has wrong number of arguments: 3, was expecting 1"},
        {"return tostring(gx.GLProgramState:getOrCreateWithShaders(dir .. 'none.vsh', dir .. 'none.fsh', ''))",
         "nil"},
        {"local s = gx.GLProgramState:getOrCreateWithShaders(dir .. 'v.vsh', dir .. 'f.fsh', '') "
         "local t = gx.GLProgramState:getOrCreateWithShaders(dir .. 'v.vsh', dir .. 'f.fsh', '') "
         "return tolua.type(s) .. ' ' .. tostring(rawequal(s, t)) .. ' ' .. s:getUniformCount() .. ' ' .. "
         "tostring(rawequal(s:getGLProgram(), t:getGLProgram()))",
         "gx.GLProgramState false 7 true"},
        // The engine makes no state of no program; a state keeps its program rather than lose it.
        {"return tostring(gx.GLProgramState:create(nil)) .. ' ' .. "
         "tostring(gx.GLProgramState:getOrCreateWithGLProgram(nil))",
         "nil nil"},
        {"return gx.GLProgramState:create(p):setGLProgram(nil)",
         "invalid arguments in function 'lua_gx_GLProgramState_setGLProgram'"},
        {"local s = gx.GLProgramState:create(p) "
         "s:setGLProgram(gx.GLProgramState:getOrCreateWithGLProgramName('ShaderPositionTextureColor_noMVP')"
         ":getGLProgram()) return s:getUniformCount() .. ' ' .. tostring(rawequal(s:getGLProgram(), p))",
         "0 false"},
        {"return gx.GLProgramState:create(gx.Node:create())",
         "invalid arguments in function 'lua_gx_GLProgramState_create'"},
    });
    run("dir = nil");
}

TEST_F(LuaGxGLProgramStateTest, NodeBindingsAreNotClonedAndEndWithTheNode)
{
    // s is retained because the pool is cleared further down. The node is not, so that the
    // clearing can end it.
    run("s = gx.GLProgramState:create(p) s:retain() n = gx.Node:create() s:setNodeBinding(n) "
        "s:setParameterAutoBinding('u_f', 'GX_Time') s:applyAutoBinding('u_f', 'GX_Time')");
    // In the first row the "and" yields the clone's binding if s is bound to n, and false
    // otherwise. The one answer "nil" thus proves both that s has the binding and that its clone
    // has none.
    expectRows({
        {"return rawequal(s:getNodeBinding(), n) and tostring(s:clone():getNodeBinding())", "nil"},
        {"return rawequal(s:clone():getGLProgram(), p)", "true"},
    });
    // The node dies with the pool; the state must not hand out its pointer.
    run("n = nil");
    // With the Lua global gone, clearing the pool drops the node's remaining reference and
    // destroys it while s lives on.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(outcome("return tostring(s:getNodeBinding())"), "nil");
    // A node that takes a shared state binds it; the state forgets it when it goes.
    run("t = gx.GLProgramState:getOrCreateWithGLProgram(p) n = gx.Node:create() n:setGLProgramState(t)");
    // Here the binding is made by the node's setGLProgramState, with no call to setNodeBinding.
    EXPECT_EQ(outcome("return rawequal(t:getNodeBinding(), n)"), "true");
    run("n = nil");
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(outcome("return tostring(t:getNodeBinding())"), "nil");
    run("s:release()");
}

TEST_F(LuaGxGLProgramStateTest, AQuadShowsTheColourAScriptSet)
{
    // With u_f at 0 the shader's branch is not taken, so the pixel is exactly u_color.
    run("s = gx.GLProgramState:create(p) s:retain() "
        "s:setUniformVec4('u_color', {x = 0, y = 1, z = 0, w = 1}) s:setUniformFloat('u_f', 0)");
    const GLint position = glGetAttribLocation(m_program->getProgram(), "a_position");
    ASSERT_GE(position, 0);
    // The viewport matches the 16 × 16 screen. Clearing to black makes a quad that was not drawn
    // show up as a wrong colour, and with blending off the shader's colour is written as it is.
    glViewport(0, 0, 16, 16);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_BLEND);
    run("s:apply(ID)");
    // With no buffer bound, GL takes the pointer given below as a client address. With one bound
    // it would read it as an offset.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Corners in strip order: bottom left, bottom right, top left, top right. GL fills in z as 0
    // and w as 1.
    const std::array<float, 8> corners = {-1, -1, 1, -1, -1, 1, 1, 1};
    glEnableVertexAttribArray(static_cast<GLuint>(position));
    glVertexAttribPointer(static_cast<GLuint>(position), 2, GL_FLOAT, GL_FALSE, 0, corners.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_TRUE(test::near({0, 255, 0, 255}, test::readPixel(8, 8)));

    // The vertex array is still set up, so the second draw differs by the uniform alone. The
    // colour changes in all three channels, which a leftover of the first draw could not match.
    run("s:setUniformVec4(tostring(loc_u_color), {x = 1, y = 0, z = 1, w = 1}) s:apply(ID)");
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_TRUE(test::near({255, 0, 255, 255}, test::readPixel(3, 12)));
    // corners is a local array; leaving the attribute enabled would let a later draw read it after
    // it is gone.
    glDisableVertexAttribArray(static_cast<GLuint>(position));
    run("s:release()");
}

TEST_F(LuaGxGLProgramStateTest, ScriptAttributePointersAreOffsetsIntoTheBoundBuffer)
{
    run("s = gx.GLProgramState:create(p) s:retain() "
        "s:setUniformVec4('u_color', {x = 0, y = 0, z = 1, w = 1}) s:setUniformFloat('u_f', 0)");
    // Two unused floats, then the quad's corners: the script names the corners by their byte offset.
    const std::array<float, 10> data = {99, 99, -1, -1, 1, -1, -1, 1, 1, 1};
    // The buffer stays bound through the rows and the apply below, as the attribute's offset
    // refers to whichever buffer is bound then.
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(data), data.data(), GL_STATIC_DRAW);
    glViewport(0, 0, 16, 16);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_BLEND);
    // The good call comes first, with offset 8: two unused floats of 4 bytes each. The refused
    // calls after it must not replace that offset, which the draw below then proves.
    expectRows({
        {"return rawequal(s:setVertexAttribPointer('a_position', 2, " + std::to_string(GL_FLOAT) + ", false, 0, 8), s)",
         "true"},
        {"return s:setVertexAttribPointer('a_position', 2, 5126, false, 0)",
         "gx.GLProgramState:setVertexAttribPointer has wrong number of arguments: 5, was expecting 6 \n"},
        // A value that does not convert, or a negative offset, stores nothing.
        {"return s:setVertexAttribPointer('a_position', 2, 5126, false, 0, 'far')", "nil"},
        {"return s:setVertexAttribPointer('a_position', 2, 5126, false, 0, -8)", "nil"},
        {"return gx.GLProgramState.setVertexAttribPointer(nil, 'a_position', 2, 5126, false, 0, 8)",
         "invalid 'cobj' in function 'lua_gx_GLProgramState_setVertexAttribPointer'"},
    });
    // The test enables no attribute array itself: apply has to set the stored pointer and enable
    // the array before the draw.
    run("s:apply(ID)");
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_TRUE(test::near({0, 0, 255, 255}, test::readPixel(8, 8)));
    // A pixel near the top left corner, so that the quad is seen to reach beyond the centre.
    EXPECT_TRUE(test::near({0, 0, 255, 255}, test::readPixel(1, 14)));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);

    // Without an array buffer the offset would be read as a client address: it is not set, and the attribute's
    // array stays off.
    const GLuint position = static_cast<GLuint>(glGetAttribLocation(m_program->getProgram(), "a_position"));
    // Starts here so that the comparison at the end sees the text of the two applies without
    // anything logged earlier.
    test::LogCapture log;
    // Applies twice on purpose: the log must hold the message once, not once for each apply.
    run("s:setVertexAttribPointer('a_position', 2, 5126, false, 0, 4096) s:apply(ID) s:apply(ID)");
    void* pointer = nullptr;
    glGetVertexAttribPointerv(position, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    EXPECT_NE(pointer, reinterpret_cast<void*>(4096));
    // Starts at 1, so the 0 expected below has to come from GL.
    GLint enabled = 1;
    glGetVertexAttribiv(position, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(log.text(), "GLProgramState: attribute a_position has a buffer offset but no array buffer is bound; "
                          "not set\n");
    run("s:release()");
}

} // namespace
} // namespace gx
