// gx.GLProgram, the two program caches and the materials from scripts: compiling and linking on Mesa with the
// logs, the overload order and count texts, fresh and empty caches, the state cache's userdata dying with it, a
// material file walked through its techniques and passes, nil refusals and parent links that do not dangle.
#include "gx/renderer/gl_program_state_cache.h"

#include "gx/renderer/material.h"
#include "gx/renderer/pass.h"
#include "gx/renderer/render_state.h"
#include "gx/renderer/vertex_attrib_binding.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

// Exercises shader programs, their caches and materials from Lua, comparing what each snippet
// returns or raises with an expected string. The fixture opens a GL screen, writes two small
// shaders and a material file that refers to them, and hands the folder and both sources to the
// script as dir, vs and fs. Snippets of a test share globals, so a program or material made in one
// row is used by the following ones. Several tests switch to C++ midway to destroy a cache, attach
// a binding or empty the autorelease pool, then return to Lua to see what the kept userdata does.
// Objects that must live across that pool are retained by the script and released at the end of
// the test.
constexpr const char* kVertex = "attribute vec4 a_position; uniform int u_pick; "
                                "void main() { gl_Position = a_position * float(u_pick); }";
constexpr const char* kFragment = "void main() { gl_FragColor = vec4(1.0); }";

// One technique of two passes; "@" stands for the fixture folder.
constexpr const char* kMaterial = R"(
material gem
{
    technique shiny
    {
        pass
        {
            shader
            {
                vertexShader = @plain.vsh
                fragmentShader = @plain.fsh
            }
        }
        pass
        {
            shader
            {
                vertexShader = @plain.vsh
                fragmentShader = @plain.fsh
            }
        }
    }
}
)";

class LuaGxGLMaterialTest : public test::LuaScreenTest
{
protected:
    // The shaders and the material are on disk before a snippet runs, and the material is written
    // after its placeholders are filled in.
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        ASSERT_TRUE(openScreen(16, 16));
        m_dir.write("plain.vsh", kVertex);
        m_dir.write("plain.fsh", kFragment);
        std::string material = kMaterial;
        // Puts the folder path in place of the four '@' marks. The path has to end with a slash,
        // because "@plain.vsh" and the snippets' dir .. 'plain.vsh' both join a bare name straight
        // to it.
        for (size_t at = material.find('@'); at != std::string::npos; at = material.find('@', at))
            material.replace(at, 1, m_dir.path());
        m_dir.write("gem.material", material);
        // Long brackets let Lua take the shader sources without escaping quotes or backslashes; in
        // return a source must not contain "]]".
        run("dir = '" + m_dir.path() + "' vs = [[" + kVertex + "]] fs = [[" + kFragment + "]]");
    }
    // Clears the globals that the fixture and the tests share while the Lua state and the GL
    // screen still exist. Other globals, such as old, sc, a and b, are cleared by the tests that
    // make them.
    void TearDown() override
    {
        run("dir = nil vs = nil fs = nil p = nil m = nil");
        LuaScreenTest::TearDown();
    }

    test::TempDir m_dir;
};

TEST_F(LuaGxGLMaterialTest, ProgramsCompileLinkAndExplainFailures)
{
    // The programs with a broken shader below write their compiler messages to the log, which is
    // captured from here on.
    test::LogCapture log;
    // The first row leaves p as a linked program for the rows after it; a_position is its one
    // attribute, hence location 0. u_pick is used in the vertex shader, so it stays active and can
    // be set. A program made with new is initialised and linked by the script itself, with
    // bindAttribLocation in between, since GL applies such a binding at the next link. Before
    // initialisation the logs are empty, link answers false and the attribute location is -1. The
    // error for setUniformLocationI32 names setUniformLocationWith1i, though the class table has
    // no entry under that name.
    expectRows({
        {"p = gx.GLProgram:createWithByteArrays(vs, fs) return tolua.type(p) .. ' ' .. p:getAttribLocation('a_position')",
         "gx.GLProgram 0"},
        {"p:use() p:updateUniforms() return rawequal(p:setUniformLocationI32(0, 7), p)", "true"},
        {"return p:setUniformLocationI32(0)",
         "gx.GLProgram:setUniformLocationWith1i has wrong number of arguments: 1, was expecting 2 \n"},
        {"return tostring(rawget(gx.GLProgram, 'setUniformLocationWith1i'))", "nil"},
        // Trials go 3, 2, 4 arguments; the count text names the last one's count.
        {"return p:initWithByteArrays(vs)",
         "gx.GLProgram:initWithByteArrays has wrong number of arguments: 1, was expecting 4 \n"},
        {"return gx.GLProgram:createWithFilenames(dir .. 'plain.vsh')",
         "gx.GLProgram:createWithFilenames has wrong number of arguments: 1, was expecting 4"},
        {"return tolua.type(gx.GLProgram:createWithFilenames(dir .. 'plain.vsh', dir .. 'plain.fsh', '', ''))",
         "gx.GLProgram"},
        {"return tolua.type(gx.GLProgram:createWithByteArrays(vs, fs, 'EXTRA 1'))", "gx.GLProgram"},
        // 15 numbers do not convert: the only one-argument trial fails.
        {"local t = {} for i = 1, 15 do t[i] = 0 end return p:setUniformsForBuiltins(t)",
         "gx.GLProgram:setUniformsForBuiltins has wrong number of arguments: 1, was expecting 1 \n"},
        {"local t = {} for i = 1, 16 do t[i] = 0 end "
         "return rawequal(p:setUniformsForBuiltins(t), p) and rawequal(p:setUniformsForBuiltins(), p)",
         "true"},
        {"local q = gx.GLProgram:new() q:initWithByteArrays(vs, fs) "
         "return rawequal(q:bindAttribLocation('a_position', 3), q) and q:link()",
         "true"},
        // A broken fragment shader: no program, and the log says why.
        {"return tostring(gx.GLProgram:createWithByteArrays(vs, 'void main() { oops }'))", "nil"},
        {"local q = gx.GLProgram:new() local ok = q:initWithByteArrays(vs, 'void main() { oops }') "
         "return tostring(ok) .. ' ' .. tostring(#q:getFragmentShaderLog() > 0)",
         "false true"},
        // A program made by new has no GL objects yet: every entry answers without them.
        {"local q = gx.GLProgram:new() q:use() q:updateUniforms() q:setUniformsForBuiltins() q:reset() "
         "return q:getFragmentShaderLog() .. '|' .. q:getVertexShaderLog() .. '|' .. tostring(q:link()) .. ' ' .. "
         "q:getAttribLocation('a_position')",
         "||false -1"},
        {"return tostring(gx.GLProgram:createWithFilenames(dir .. 'missing.vsh', dir .. 'plain.fsh'))", "nil"},
    });
}

TEST_F(LuaGxGLMaterialTest, CachesAreFreshAfterDestroyAndEmptyWhenMadeByNew)
{
    // A cache made with new starts empty, and loading the defaults adds to it without dropping
    // 'mine'. addGLProgram takes the program first and the key second, so the swapped call is
    // refused. Destroying the shared cache returns the class; the next getInstance builds another
    // one with its default programs, and the userdata in old is dead from then on. The state cache
    // offers no new to scripts.
    expectRows({
        {"return tolua.type(gx.GLProgramCache:getInstance():getGLProgram('ShaderPositionTextureColor'))",
         "gx.GLProgram"},
        {"return tostring(gx.GLProgramCache:getInstance():getGLProgram('nothing here'))", "nil"},
        {"local c = gx.GLProgramCache:new() local before = tostring(c:getGLProgram('ShaderPositionColor')) "
         "c:addGLProgram(gx.GLProgram:createWithByteArrays(vs, fs), 'mine') c:loadDefaultGLPrograms() "
         "return before .. ' ' .. tolua.type(c:getGLProgram('mine')) .. ' ' .. "
         "tolua.type(c:getGLProgram('ShaderPositionColor'))",
         "nil gx.GLProgram gx.GLProgram"},
        {"return gx.GLProgramCache:getInstance():addGLProgram('key', gx.GLProgram:new())",
         "invalid arguments in function 'lua_gx_GLProgramCache_addGLProgram'"},
        {"old = gx.GLProgramCache:getInstance() "
         "return rawequal(gx.GLProgramCache:destroyInstance(), gx.GLProgramCache) and "
         "not rawequal(old, gx.GLProgramCache:getInstance()) and "
         "tolua.type(gx.GLProgramCache:getInstance():getGLProgram('ShaderPositionTextureColor'))",
         "gx.GLProgram"},
        {"return old:getGLProgram('x')", "invalid 'cobj' in function 'lua_gx_GLProgramCache_getGLProgram'"},
        {"old = nil return tolua.type(gx.GLProgramStateCache:getInstance()) .. ' ' .. "
         "tostring(rawget(gx.GLProgramStateCache, 'new'))",
         "gx.GLProgramStateCache nil"},
        {"return gx.GLProgramStateCache:getInstance():getGLProgramState(nil)",
         "invalid arguments in function 'lua_gx_GLProgramStateCache_getGLProgramState'"},
    });
    // The director also destroys the state cache: a kept userdata must not reach the freed one.
    run("sc = gx.GLProgramStateCache:getInstance()");
    // Destroyed behind the script's back while sc still refers to it, as opposed to the deletion
    // through the binding in the last row below.
    GLProgramStateCache::destroyInstance();
    // sc is used dead, fetched again, then killed a second time by the script's own call. In the
    // last row pcall returns false and the message, and select(2, ...) keeps the message.
    expectRows({
        {"return sc:removeUnusedGLProgramState()",
         "invalid 'cobj' in function 'lua_gx_GLProgramStateCache_removeUnusedGLProgramState'"},
        {"sc = gx.GLProgramStateCache:getInstance() return rawequal(sc:removeAllGLProgramState(), sc)", "true"},
        {"return rawequal(gx.GLProgramStateCache:destroyInstance(), gx.GLProgramStateCache) and "
         "select(2, pcall(sc.removeAllGLProgramState, sc))",
         "invalid 'cobj' in function 'lua_gx_GLProgramStateCache_removeAllGLProgramState'"},
    });
    // The shared teardown does not know this global, so it is dropped here.
    run("sc = nil");
}

TEST_F(LuaGxGLMaterialTest, MaterialFileTechniquesAndPasses)
{
    // The retain keeps m beyond the autorelease pool for the whole test. Lua lists count from 1
    // and the ByIndex getters from 0, so getPassByIndex(1) is ps[2]; with two passes, 2 and -1
    // both give nil. In the bind row i % 5 == 1 holds for 1, 6, 11 and 16, the diagonal of a 4 x 4
    // matrix, which makes t the identity. Asking for the unknown technique 'none' leaves shiny
    // current. A clone takes over the changed name and both passes.
    expectRows({
        {"m = gx.Material:createWithFilename(dir .. 'gem.material') m:retain() "
         "return tolua.type(m) .. ' ' .. m:getName() .. ' ' .. m:getTechniqueCount()",
         "gx.Material gem 1"},
        {"local t = m:getTechnique() local ps = t:getPasses() "
         "return #ps .. ' ' .. tolua.type(ps[1]) .. ' ' .. tolua.type(ps[2]) .. ' ' .. tostring(ps[0]) .. ' ' .. "
         "tostring(rawequal(t:getPassByIndex(1), ps[2]))",
         "2 gx.Pass gx.Pass nil true"},
        {"local t = m:getTechniqueByIndex(0) return t:getName() .. ' ' .. tostring(t:getPassByIndex(2)) .. ' ' .. "
         "tostring(t:getPassByIndex(-1)) .. ' ' .. tostring(m:getTechniqueByIndex(1)) .. ' ' .. "
         "tostring(m:getTechniqueByIndex(-5))",
         "shiny nil nil nil nil"},
        {"return #m:getTechniques() .. ' ' .. #gx.Technique:create(nil):getPasses()", "1 0"},
        // Getters of what has no Lua class answer the receiver; a pass without a binding answers nil.
        {"return tostring(rawequal(m:getStateBlock(), m)) .. ' ' .. "
         "tostring(rawequal(m:getTechnique():getStateBlock(), m:getTechnique())) .. ' ' .. "
         "tostring(m:getTechnique():getPassByIndex(0):getVertexAttributeBinding())",
         "true true nil"},
        {"local pass = m:getTechnique():getPassByIndex(0) return rawequal(pass:setVertexAttribBinding(nil), pass)",
         "true"},
        {"return m:getTechnique():getPassByIndex(0):setVertexAttribBinding(m)",
         "invalid arguments in function 'lua_gx_Pass_setVertexAttribBinding'"},
        {"local pass = m:getTechnique():getPassByIndex(0) local t = {} for i = 1, 16 do t[i] = i % 5 == 1 and 1 or 0 "
         "end return rawequal(pass:bind(t, false), pass) and rawequal(pass:unbind(), pass) and "
         "rawequal(pass:bind(t), pass) and rawequal(pass:unbind(), pass) and type(pass:getHash())",
         "number"},
        {"return m:getTechnique():getPassByIndex(0):bind()", "gx.Pass:bind has wrong number of arguments: 0, was expecting 1 \n"},
        {"local t = {} for i = 1, 15 do t[i] = 0 end return m:getTechnique():getPassByIndex(0):bind(t)",
         "gx.Pass:bind has wrong number of arguments: 1, was expecting 1 \n"},
        {"return rawequal(m:setTechnique('none'), m) and tostring(m:getTechniqueByName('none')) .. ' ' .. "
         "m:getTechnique():getName()",
         "nil shiny"},
        {"m:setName('opal') local c = m:clone() return m:getName() .. ' ' .. c:getName() .. ' ' .. "
         "c:getTechnique():getPassCount()",
         "opal opal 2"},
        {"return tostring(gx.Material:createWithFilename(dir .. 'missing.material'))", "nil"},
        {"return rawequal(gx.RenderState:initialize(), gx.RenderState)", "true"},
    });
    // Nil where the engine needs an object.
    expectRows({
        {"return m:getTechnique():addPass(nil)", "invalid arguments in function 'lua_gx_Technique_addPass'"},
        {"return m:addTechnique(nil)", "invalid arguments in function 'lua_gx_Material_addTechnique'"},
        {"return gx.Technique:createWithGLProgramState(m, nil)",
         "invalid arguments in function 'lua_gx_Technique_createWithGLProgramState'"},
        {"return gx.Material:createWithGLStateProgram(nil)",
         "invalid arguments in function 'lua_gx_Material_createWithGLStateProgram'"},
        {"return gx.Material:createWithProperties(nil)",
         "invalid arguments in function 'lua_gx_Material_createWithProperties'"},
        {"return m:getTechniqueCount() .. ' ' .. m:getTechnique():getPassCount()", "1 2"},
    });
    // A pass with a binding answers itself; clearing it brings nil back.
    run("p = m:getTechnique():getPassByIndex(0)");
    // Takes the C++ pass behind the Lua global, so that both sides work on the same object and the
    // script can observe a binding attached from C++.
    Pass* pass = global<Pass>("p");
    // Stops the test before the pointer is used if the global does not hold a pass.
    ASSERT_NE(pass, nullptr);
    // The snippets above pass setVertexAttribBinding either nil or a wrong type, so the non-nil
    // case is set up from C++.
    pass->setVertexAttribBinding(VertexAttribBinding::create());
    // With a binding present the getter returns the pass itself, which a script can use merely as
    // a sign that one exists. After nil is set, it answers nil again.
    expectRows({
        {"return tostring(rawequal(p:getVertexAttributeBinding(), p))", "true"},
        {"p:setVertexAttribBinding(nil) return tostring(p:getVertexAttributeBinding())", "nil"},
    });
    // Drops the pass before its material is released; the release balances the retain in the first
    // row of the test.
    run("p = nil m:release()");
}

TEST_F(LuaGxGLMaterialTest, ParentLinksFindTheTopAndDoNotOutliveTheParent)
{
    // a is retained but b is not, so b lives just as long as the pool holds it. getTopmost(nil)
    // walks from a up to its parent b, while naming a itself as the limit leaves nothing below it
    // and gives nil. b:setParent(a) would close the chain a, b, a, so it is refused, and the last
    // row confirms that b still has no parent.
    expectRows({
        {"a = gx.Technique:create(nil) a:retain() b = gx.Material:createWithFilename(dir .. 'gem.material') "
         "return rawequal(a:setParent(b), a) and rawequal(a:getTopmost(nil), b) and tostring(a:getTopmost(a))",
         "nil"},
        // A chain back to itself would make every walk up endless.
        {"return b:setParent(a)", "ASSERT FAILED ON LUA EXECUTE: RenderState::setParent: a render state cannot be its "
                                  "own ancestor"},
        {"return rawequal(b:getTopmost(nil), b)", "true"},
    });
    // The parent dies with the pool while the script keeps the child: the link goes with it.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Emptying the pool took the last reference to b, so its userdata is now invalid. a survives
    // through its retain and is its own topmost state again, which shows that the link to the dead
    // parent was cut and not followed.
    expectRows({
        {"return b:getName()", "invalid 'cobj' in function 'lua_gx_Material_getName'"},
        {"return rawequal(a:getTopmost(nil), a)", "true"},
    });
    // Balances the retain of a and drops both globals, which the shared teardown does not clear.
    run("a:release() a = nil b = nil");
}

} // namespace
} // namespace gx
