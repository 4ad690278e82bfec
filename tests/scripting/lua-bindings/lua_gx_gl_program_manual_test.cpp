// GL programs and texture parameters from scripts: a program made from shader files, uniforms set by value and
// from number tables and read back from GL, the uniform and attribute tables, counts that would overflow or read
// past the array refused, and a program made from missing files that stays safe to use.
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/texture_2d.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace gx {
namespace {

// ivec2[2] and mat4[2] uniforms, and a vec3, all used so that the linker keeps them.
const char kVertexShader[] = "attribute vec4 a_position;\n"
                             "uniform mat4 u_mats[2];\n"
                             "uniform ivec2 u_pair[2];\n"
                             "void main() { gl_Position = u_mats[0] * u_mats[1] * a_position\n"
                             "    + vec4(float(u_pair[0].x + u_pair[1].y)); }\n";
const char kFragmentShader[] = "uniform vec3 u_tint;\n"
                               "void main() { gl_FragColor = vec4(u_tint, 1.0); }\n";

// The fixture links one program, made by a script from two files, and leaves it in the Lua global
// p. Tests change it through p and check it through m_program, which points to the same object, so
// an expected value comes from GL and not from the binding under test.
class LuaGxGLProgramManualTest : public test::LuaScreenTest
{
protected:
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        GX_REQUIRE_GL(openScreen(8, 8));
        m_dir.write("tiny.vsh", kVertexShader);
        m_dir.write("tiny.fsh", kFragmentShader);
        // The script names the shader files without a directory, so the temporary directory must
        // be a search path before create runs.
        FileUtils::getInstance()->setSearchPaths({m_dir.path()});
        // The order matters: uniform locations exist once the program is linked, and glUniform
        // calls act on the program in use, so use comes last and leaves p current for the tests.
        run("p = gx.GLProgram:create('tiny.vsh', 'tiny.fsh') p:link() p:updateUniforms() p:use()");
        m_program = global<GLProgram>("p");
        ASSERT_NE(m_program, nullptr);
        ASSERT_NE(m_program->getProgram(), 0u);
    }

    void TearDown() override
    {
        // m_screen is null when SetUp ended before a screen was opened. Otherwise the script's
        // reference is dropped and collected before the base fixture takes its own state down.
        if (m_screen)
            run("p = nil collectgarbage()");
        LuaScreenTest::TearDown();
    }

    // Takes the name of one array element, such as u_pair[1], because GL returns a single element
    // per call and two ints are then enough room. For an unknown name GL gets location -1, records
    // an error and writes nothing, so the result stays at -1, -1.
    std::array<int, 2> ivec2At(const char* name)
    {
        std::array<int, 2> values{-1, -1};
        glGetUniformiv(m_program->getProgram(), glGetUniformLocation(m_program->getProgram(), name), values.data());
        return values;
    }

    std::array<float, 16> mat4At(const char* name)
    {
        std::array<float, 16> values{};
        // Missing table entries are expected to read back as 0, so the array starts at -1: a read
        // that stored nothing can't pass for a matrix of zeros.
        values.fill(-1);
        glGetUniformfv(m_program->getProgram(), glGetUniformLocation(m_program->getProgram(), name), values.data());
        return values;
    }

    // Borrowed from the Lua global p with no reference taken here, so it is valid while the script
    // side keeps the program.
    GLProgram* m_program = nullptr;
    test::TempDir m_dir;
};

TEST_F(LuaGxGLProgramManualTest, UniformArraysFromTablesReadBackFromGL)
{
    // The count is in units of two ints, so 2 covers all four numbers. The setter answers its
    // receiver, which rawequal checks. The value -4.9 tells cutting off the fraction (-4) from
    // rounding down (-5).
    EXPECT_EQ(outcome("local pair = p:getUniform('u_pair') "
                      "return rawequal(p:setUniformLocationWith2iv(pair.location, {1, 2, 3.9, -4.9}, 2), p)"),
              "true");
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ((std::array<int, 2>{1, 2}), ivec2At("u_pair[0]"));
    // Integers keep the number's integer part.
    EXPECT_EQ((std::array<int, 2>{3, -4}), ivec2At("u_pair[1]"));
    // 2 units read entries 1 .. 32: the ones missing read 0.
    EXPECT_EQ(outcome("local t = {} for i = 1, 20 do t[i] = i end "
                      "p:setUniformLocationWithMatrix4fv(p:getUniform('u_mats').location, t, 2) return 'set'"),
              "set");
    const std::array<float, 16> first = mat4At("u_mats[0]");
    const std::array<float, 16> second = mat4At("u_mats[1]");
    // Entry i of the table holds i, so the first matrix must read 1 to 16. The second takes
    // entries 17 to 32, of which the table has 17 to 20: its first four floats are set and the
    // other twelve are 0.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(first[static_cast<size_t>(i)], static_cast<float>(i + 1)) << i;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(second[static_cast<size_t>(i)], i < 4 ? static_cast<float>(i + 17) : 0.0f) << i;
    // By value.
    EXPECT_EQ(outcome("return p:setUniformLocationF32(p:getUniform('u_tint').location, 0.25, 0.5, 0.75)"), "nil");
    std::array<float, 3> tint{};
    glGetUniformfv(m_program->getProgram(), glGetUniformLocation(m_program->getProgram(), "u_tint"), tint.data());
    // Exact comparison works because 0.25, 0.5 and 0.75 have exact binary forms.
    EXPECT_EQ((std::array<float, 3>{0.25f, 0.5f, 0.75f}), tint);
}

TEST_F(LuaGxGLProgramManualTest, LookupsGiveTablesAndBadCountsAreRefused)
{
    // Each row pairs a script with the value or error text it must give. The argument counts in
    // the texts leave out the receiver, while an "argument #" counts it as 1: in
    // setUniformLocationF32(0, 'x') the location is #2 and 'x' is #3.
    expectRows({
        {"local u = p:getUniform('u_pair') return u.name .. ' ' .. u.size .. ' ' .. u.type .. ' ' .. "
         "tostring(u.location >= 0)",
         "u_pair 2 35667 true"},
        {"local a = p:getVertexAttrib('a_position') return a.name .. ' ' .. a.size .. ' ' .. a.type .. ' ' .. "
         "tostring(a.index >= 0)",
         "a_position 1 35666 true"},
        {"return tostring(p:getUniform('unknown')) .. ' ' .. tostring(p:getVertexAttrib('unknown'))", "nil nil"},
        {"return p:getProgram() == " + std::to_string(m_program->getProgram()), "true"},
        // 0x10000000 units of 16 numbers: 32 bits would wrap the product to 0.
        {"return p:setUniformLocationWithMatrix4fv(0, {}, 0x10000000)",
         "Allocate matrixArry in the lua_gx_GLProgram_setUniformLocationWithMatrix4fv failed!"},
        {"return p:setUniformLocationWith2iv(0, {}, 32769)",
         "Allocate intArray in the lua_gx_GLProgram_setUniformLocationWith2iv failed!"},
        {"return p:setUniformLocationWith3iv('x', {}, 1)",
         "Parse params error in the lua_gx_GLProgram_setUniformLocationWith3iv"},
        {"return p:setUniformLocationWithMatrix2fv(0, 5, 1)",
         "error in function 'lua_gx_GLProgram_setUniformLocationWithMatrix2fv'.\n     argument #3 is 'number'; "
         "'table' expected.\n"},
        {"return p:setUniformLocationWith4iv(0, {})",
         "gx.GLProgram:setUniformLocationWith4iv has wrong number of arguments: 2, was expecting 3 \n"},
        {"return p:setUniformLocationF32(0, 1, 2, 3, 4, 5)",
         " gx.GLProgram:setUniformLocationF32 has wrong number of arguments: 6, was expecting 2\n"},
        {"return p:setUniformLocationF32(0, 'x')",
         "error in function 'tolua_gx_GLProgram_getProgram'.\n     argument #3 is 'string'; 'number' expected.\n"},
        {"return p:getUniform()", "gx.GLProgram:getUniform:getUniform has wrong number of arguments: 0, was expecting 1 \n"},
        {"return gx.GLProgram.getProgram(nil)", "invalid 'self' in function 'tolua_gx_GLProgram_getProgram'\n"},
        {"return gx.GLProgram.getVertexAttrib(nil, 'a')", "invalid 'cobj' in function 'lua_gx_GLProgram_getVertexAttrib'"},
        {"return gx.GLProgram:create('a')", "gx.GLProgram:create wrong number of arguments: 1, was expecting 2\n"},
    });
}

TEST_F(LuaGxGLProgramManualTest, AProgramFromMissingFilesIsPushedAndStaysSafe)
{
    // Starts before the script, so that whatever creating and linking the program logs is caught.
    test::LogCapture log;
    // The first file name is a table and the second names no file, yet create still answers an
    // object. Each later call must then return without raising an error, with getProgram giving a
    // number and getUniform nil.
    EXPECT_EQ(outcome("local q = gx.GLProgram:create({}, 'missing.fsh') q:link() q:updateUniforms() q:use() "
                      "q:setUniformLocationWith2iv(0, {1, 2}, 1) q:setUniformLocationF32(0, 1) "
                      "return tolua.type(q) .. ' ' .. type(q:getProgram()) .. ' ' .. tostring(q:getUniform('u'))"),
              "gx.GLProgram number nil");
    EXPECT_FALSE(log.text().empty());
    // Reading the error flag also resets it, so an error recorded by the calls above is not left
    // for later GL checks.
    glGetError();
}

TEST_F(LuaGxGLProgramManualTest, TextureParametersFromFourNumbers)
{
    Texture2D* texture = nullptr;
    {
        auto* made = new Texture2D();
        const unsigned char pixels[4] = {255, 255, 255, 255};
        ASSERT_TRUE(made->initWithData(pixels, sizeof(pixels), Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
        // The pool takes over the reference that new gave, and the raw pointer kept in texture
        // stays usable because this test does not clear the pool.
        made->autorelease();
        texture = made;
    }
    m_stack->pushObject(texture, "gx.Texture2D");
    lua_setglobal(L, "t");
    // GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_MIRRORED_REPEAT
    EXPECT_EQ(outcome("return t:setTexParameters(0x2600, 0x2600, 0x2901, 0x8370)"), "nil");
    // glGetTexParameteriv reads the texture bound to the target, so the texture must be bound
    // first. The two values checked come from the first and fourth script arguments.
    glBindTexture(GL_TEXTURE_2D, texture->getName());
    GLint minFilter = 0;
    GLint wrapT = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    EXPECT_EQ(minFilter, 0x2600);
    EXPECT_EQ(wrapT, 0x8370);
    expectRows({
        {"return t:setTexParameters(1, 2, 3)",
         "'setTexParameters' function of Texture2D wrong number of arguments: 3, was expecting 4\n"},
        {"return t:setTexParameters(1, 2, 3, 'x')",
         "error in function 'setTexParameters'.\n     argument #5 is 'string'; 'number' expected.\n"},
        {"return gx.Texture2D.setTexParameters(nil, 1, 2, 3, 4)",
         "invalid 'self' in function 'tolua_gx_Texture2D_setTexParameters'\n"},
    });
    run("t = nil");
}

} // namespace
} // namespace gx
