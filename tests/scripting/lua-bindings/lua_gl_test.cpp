// The script table "gl": a whole draw made through it and read back, every function's check texts from the table
// its code is generated from, the number conversions as GL receives them, the table and string functions, and
// the calls refused because GL would reach past the data the script gave.
#include "gx/renderer/gl.h"
#include "gx/scripting/lua-bindings/handwritten/internal/lua_gl_calls.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"
#include "tests/support/headless_gl.h"

#include <rapidjson/document.h>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace gx {
namespace {

using LuaGxGlTableTest = test::LuaScreenTest;

// GL numbers the scripts below use, and a program drawing a_position in u_colour with a few uniforms to query.
constexpr const char kGlNames[] = R"(
GL = {VERTEX_SHADER = 0x8B31, FRAGMENT_SHADER = 0x8B30, ARRAY_BUFFER = 0x8892, ELEMENT_ARRAY_BUFFER = 0x8893,
      STATIC_DRAW = 0x88E4, FLOAT = 0x1406, TRIANGLES = 4, RGBA = 0x1908, UNSIGNED_BYTE = 0x1401,
      UNSIGNED_SHORT = 0x1403, COMPILE_STATUS = 0x8B81, LINK_STATUS = 0x8B82, COLOR_BUFFER_BIT = 0x4000,
      FRAMEBUFFER = 0x8D40, TEXTURE_2D = 0x0DE1, BLEND = 0x0BE2, ALWAYS = 0x0207, BUFFER_SIZE = 0x8764,
      ATTACHED_SHADERS = 0x8B85}
VS = [[attribute vec2 a_position;
uniform vec3 u_offsetsOfALongName;
uniform mat4 u_matrix;
uniform ivec2 u_steps;
void main() {
  gl_Position = u_matrix * vec4(a_position + u_offsetsOfALongName.xy + vec2(u_steps), 0.0, 1.0);
}]]
FS = [[precision mediump float;
uniform vec4 u_colour;
uniform vec2 u_pair;
uniform sampler2D u_image;
void main() { gl_FragColor = u_colour + vec4(u_pair, 0.0, 0.0) + texture2D(u_image, vec2(0.5)); }]]
function shader(kind, source)
  local s = gl._createShader(kind)
  gl._shaderSource(s, source)
  gl._compileShader(s)
  return s
end
function makeProgram()
  local p = gl._createProgram()
  vs, fs = shader(GL.VERTEX_SHADER, VS), shader(GL.FRAGMENT_SHADER, FS)
  gl._attachShader(p, vs)
  gl._attachShader(p, fs)
  gl._bindAttribLocation(p, 0, 'a_position')
  gl._linkProgram(p)
  return p
end
)";

// The triangle (-1, -1), (3, -1), (-1, 3) reaches past the clip square on two sides, so it covers
// the whole viewport. Uniforms that are never set read 0, so only the matrix and the colour need
// values; a matrix left at zero would collapse every position. Texture 0 has no image, so the
// sampler gives (0, 0, 0, 1), the sum is (1, 0, 0, 2), and clamping makes it 255 0 0 255.
TEST_F(LuaGxGlTableTest, OneScriptCompilesFillsDrawsAndReadsThePixelsBack)
{
    GX_REQUIRE_GL(openScreen(16.0f, 16.0f));
    // Must run before the script below, which uses GL and makeProgram from it. makeProgram also
    // leaves vs and fs behind as globals, and the compile assertion reads vs from there.
    run(kGlNames);
    // Positions sit after two floats of another kind of data (an interleaved buffer's offset): a call that dropped
    // the offset would draw from (-1, -1), (-1, -1), (3, -1), a triangle with no area.
    EXPECT_EQ(outcome(R"(
      gl.viewport(0, 0, 16, 16)
      local p = makeProgram()
      assert(gl._getShaderParameter(vs, GL.COMPILE_STATUS) == 1, gl._getShaderInfoLog(vs))
      assert(gl._getProgramParameter(p, GL.LINK_STATUS) == 1, gl._getProgramInfoLog(p))
      gl._useProgram(p)
      gl.activeTexture(0x84C0)
      gl._bindTexture(GL.TEXTURE_2D, 0)
      gl.uniform4f(gl._getUniformLocation(p, 'u_colour'), 1, 0, 0, 1)
      gl.uniformMatrix4fv(gl._getUniformLocation(p, 'u_matrix'), false, 16, {1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1})
      local b = gl._createBuffer()
      gl._bindBuffer(GL.ARRAY_BUFFER, b)
      gl.bufferData(GL.ARRAY_BUFFER, 8, {}, GL.STATIC_DRAW)
      gl.bufferSubData(GL.ARRAY_BUFFER, 2, 6, {-1, -1, 3, -1, -1, 3})
      gl.enableVertexAttribArray(0)
      gl.vertexAttribPointer(0, 2, GL.FLOAT, false, 0, 8)
      gl.clearColor(0, 0, 1, 1)
      gl.clear(GL.COLOR_BUFFER_BIT)
      gl.drawArrays(GL.TRIANGLES, 0, 3)
      local centre = gl.readPixels(8, 8, 1, 1, GL.RGBA, GL.UNSIGNED_BYTE, 4)
      gl.disableVertexAttribArray(0)
      gl._bindBuffer(GL.ARRAY_BUFFER, 0)
      gl._deleteBuffer(b)
      gl._useProgram(0)
      gl._deleteProgram(p)
      return table.concat(centre, ' ') .. ' error ' .. gl.getError())"),
              "255 0 0 255 error 0");
    // A second pixel, away from the centre and read by the test helper instead of gl.readPixels.
    // The clear was blue, so red here means the triangle covered this corner too. The script has
    // already deleted its program and buffer, which does not affect pixels already drawn.
    EXPECT_EQ((std::array<int, 4>{255, 0, 0, 255}), test::readPixel(2, 13));
}

// ---- The check texts of every function, from the description its code is generated from

struct Shape
{
    // The key in the script table; the test puts "gl." in front of it to build the call.
    std::string name;
    // The function name quoted in the error text, which can differ from the key: _getUniform
    // reports itself as glGetUniformfv.
    std::string error;
    // One Lua type name for each argument, in call order. Its length is the number of arguments
    // the function accepts.
    std::vector<std::string> checks;
};

// Reads the manifest into one Shape per function. Any failure to load it gives an empty list, so
// the caller has to check for that. Rows are read without checks of their own: each must have the
// strings "function" and "error" and an array "checks" of strings.
std::vector<Shape> shapesFromManifest()
{
    // A file that cannot be opened is not reported here. The text then stays empty, and rapidjson
    // treats an empty document as a parse error, which the test below catches.
    std::ifstream file(GX_LUA_GL_MANIFEST);
    std::stringstream text;
    text << file.rdbuf();
    rapidjson::Document manifest;
    manifest.Parse(text.str().c_str());
    std::vector<Shape> shapes;
    // The order of the two tests matters: HasMember may only be asked of an object, and a failed
    // parse does not leave one.
    if (manifest.HasParseError() || !manifest.HasMember("functions"))
        return shapes;
    for (const auto& row : manifest["functions"].GetArray()) {
        // The strings are copied into the Shape, because those of the manifest die with the
        // document when this function returns.
        Shape shape{row["function"].GetString(), row["error"].GetString(), {}};
        for (const auto& check : row["checks"].GetArray())
            shape.checks.push_back(check.GetString());
        shapes.push_back(shape);
    }
    return shapes;
}

// Gives Lua source text, not a value: a literal that passes the named check, ready to be pasted
// into a call.
std::string validValue(const std::string& check)
{
    if (check == "number")
        return "0";
    if (check == "string")
        return "''";
    if (check == "boolean")
        return "false";
    // Every other check name ends up here and is taken to mean a table.
    return "{}";
}

// Builds the full error text that a failed argument check raises. Arguments count from 1 with no
// self, since the gl functions are called with a dot. For example ("glClear", 1, "nil", "number")
// gives "error in function 'glClear'.", then on an indented second line "argument #1 is 'nil';
// 'number' expected."
std::string typeText(const std::string& error, int argument, const std::string& found, const std::string& expected)
{
    return "error in function '" + error + "'.\n     argument #" + std::to_string(argument) + " is '" + found +
           "'; '" + expected + "' expected.\n";
}

// Each function is called twice with arguments it must reject, once with one too many and once
// with a wrong first one. Every call is expected to end in an argument error, so the test opens no
// screen.
TEST_F(LuaGxGlTableTest, EveryFunctionRefusesAWrongFirstArgumentAndAnExtraOneWithItsOwnText)
{
    const std::vector<Shape> shapes = shapesFromManifest();
    // Without this an unreadable manifest would leave the loop with nothing to do. The message
    // prints the path that was tried.
    ASSERT_FALSE(shapes.empty()) << GX_LUA_GL_MANIFEST;
    std::set<std::string> described;
    for (const Shape& shape : shapes) {
        described.insert(shape.name);
        std::vector<std::string> args;
        for (const std::string& check : shape.checks)
            args.push_back(validValue(check));
        // Each argument brings its own trailing comma, so the extra 7 can follow directly even
        // when there are no arguments. Checks of number and table give "return gl.f(0, {}, 7)",
        // and the complaint must be about argument #3.
        std::string valid;
        for (const std::string& arg : args)
            valid += arg + ", ";
        const std::string call = "return gl." + shape.name + "(";
        EXPECT_EQ(outcome(call + valid + "7)"),
                  typeText(shape.error, static_cast<int>(args.size()) + 1, "number", "[no object]"))
            << shape.name;
        // A function without arguments has no first one to get wrong, and checks[0] below would be
        // out of range.
        if (shape.checks.empty())
            continue;
        // An empty table is the wrong type for every check but "table", where true is used
        // instead. The remaining arguments stay valid, so only the first can be blamed.
        std::string wrong = shape.checks[0] == "table" ? "true" : "{}";
        for (size_t i = 1; i < args.size(); ++i)
            wrong += ", " + args[i];
        // The type reported as found has to follow the value chosen above: boolean for true, table
        // for {}.
        EXPECT_EQ(outcome(call + wrong + ")"),
                  typeText(shape.error, 1, shape.checks[0] == "table" ? "boolean" : "table", shape.checks[0]))
            << shape.name;
    }
    // The table holds exactly the described functions.
    run("names = {} for k, v in pairs(gl) do if type(v) == 'function' then names[#names + 1] = k end end");
    lua_getglobal(L, "names");
    std::set<std::string> present;
    // The names table is at index -1 at the start of each pass only because the value pushed by
    // lua_rawgeti is popped again at the end.
    for (int i = 1; i <= static_cast<int>(lua_objlen(L, -1)); ++i) {
        lua_rawgeti(L, -1, i);
        // The set copies the string before the pop; the pointer from Lua is only good while the
        // value is on the stack.
        present.insert(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    run("names = nil");
    // Comparing whole sets fails in both directions: for a function in the table that the manifest
    // does not describe, and for a described one that the table lacks.
    EXPECT_EQ(described, present);
}

// Cases the loop over the manifest does not reach: arguments left out, nil, and wrong arguments
// after the first. An argument left out is reported as '[no object]', while an explicit nil is
// reported as 'nil'. The names are written out by hand here, so a change to a quoted name in the
// manifest shows up as a failure.
TEST_F(LuaGxGlTableTest, NamedExceptionsAndMissingArguments)
{
    expectRows({
        {"return gl.getSupportedExtensions(1)", typeText("glGetSupportedExtensions", 1, "number", "[no object]")},
        {"return gl._getUniform('x', 1)", typeText("glGetUniformfv", 1, "string", "number")},
        {"return gl.glEnableVertexAttribs()", typeText("glEnableVertexAttribs", 1, "[no object]", "number")},
        // getError's texts quote another function.
        {"return gl.getError(1)", typeText("glGetAttribLocation", 1, "number", "[no object]")},
        {"return gl.activeTexture()", typeText("glActiveTexture", 1, "[no object]", "number")},
        {"return gl.finish(1)", typeText("glFinish", 1, "number", "[no object]")},
        {"return gl._createFramebuffer()", typeText("glGenFramebuffers", 1, "[no object]", "number")},
        {"return gl._createRenderbuffer()", typeText("glGenRenderbuffers", 1, "[no object]", "number")},
        {"return gl.uniformMatrix2fv(0, true, 4, {})", typeText("glUniformMatrix2fv", 2, "boolean", "number")},
        {"return gl.drawElements(4, 3, 0x1403, 3, 5)", typeText("glDrawElements", 5, "number", "table")},
        // nil fails a number but passes a string or a boolean check.
        {"return gl.clear(nil)", typeText("glClear", 1, "nil", "number")},
        {"return gl._getAttribLocation(0, nil, 1)", typeText("glGetAttribLocation", 3, "number", "[no object]")},
        {"return gl.vertexAttribPointer(0, 2, 0x1406, nil, 0, 0, 1)",
         typeText("glVertexAttribPointer", 7, "number", "[no object]")},
    });
}

// ---- Numbers as GL receives them

struct GlRow
{
    std::string snippet;
    // The GL state that the snippet sets, read back with glGetFloatv.
    GLenum state;
    // Its length also decides how many values are read back and compared.
    std::vector<double> expected;
};

// glGetFloatv converts booleans and integers to floats, so one helper serves masks, references and
// colours. GL writes as many values as the state has, whatever count says, so the array has room
// for 16, and count must not be larger than that.
std::vector<double> floatsOf(GLenum state, size_t count)
{
    GLfloat values[16] = {};
    glGetFloatv(state, values);
    return std::vector<double>(values, values + count);
}

// In the colour mask row 256 is 0x100, whose low byte is 0, and 257 is 0x101, whose low byte is 1,
// so (1, 0, 256, 257) arrives as (1, 0, 0, 1). A conversion that took any nonzero number as true
// would give (1, 0, 1, 1).
TEST_F(LuaGxGlTableTest, NumbersReachGLConvertedByTheirParameterTypes)
{
    GX_REQUIRE_GL(openScreen(16.0f, 16.0f));
    run(kGlNames);
    const std::vector<GlRow> rows = {
        // Flags from numbers take the low eight bits.
        {"gl.colorMask(1, 0, 256, 257)", GL_COLOR_WRITEMASK, {1, 0, 0, 1}},
        {"gl.depthMask(256)", GL_DEPTH_WRITEMASK, {0}},
        // Integers are truncated toward zero; numeric strings are numbers.
        {"gl.stencilFunc(GL.ALWAYS, 1.9, 255)", GL_STENCIL_REF, {1}},
        {"gl.stencilFunc(GL.ALWAYS, '2.7', 255)", GL_STENCIL_REF, {2}},
        {"gl.blendColor(0.25, 0.5, 0.75, 1)", GL_BLEND_COLOR, {0.25, 0.5, 0.75, 1}},
        {"gl.clearDepthf(0.5)", GL_DEPTH_CLEAR_VALUE, {0.5}},
        {"gl.depthRangef(0.1, 0.9)", GL_DEPTH_RANGE, {0.1f, 0.9f}},
        {"gl.sampleCoverage(0.5, 0)", GL_SAMPLE_COVERAGE_VALUE, {0.5}},
        {"gl.lineWidth(1)", GL_LINE_WIDTH, {1}},
    };
    for (const GlRow& row : rows) {
        run(row.snippet);
        const std::vector<double> got = floatsOf(row.state, row.expected.size());
        // Compared as floats, since GL keeps these values in single precision and 0.1 has no exact
        // form.
        for (size_t i = 0; i < row.expected.size(); ++i)
            EXPECT_FLOAT_EQ(static_cast<float>(row.expected[i]), static_cast<float>(got[i])) << row.snippet << " #" << i;
    }
    // The rows left green, blue and depth writes off. They are switched on again so that later
    // clears and draws in this context reach every channel.
    run("gl.colorMask(1, 1, 1, 1) gl.depthMask(1) gl.depthRangef(0, 1)");
    // The framebuffer rows show that the number passed to _createFramebuffer is not the name it
    // returns. In the last row both objects are bound once before the queries, because glIsBuffer
    // and glIsFramebuffer report false for a name that has never been bound.
    expectRows({
        {"return type(gl.isEnabled(GL.BLEND))", "boolean"},
        {"local a, b = gl._createBuffer(), gl._createBuffer() gl._deleteBuffer(a) gl._deleteBuffer(b) "
         "return a ~= 0 and b ~= 0 and a ~= b",
         "true"},
        {"local a, b = gl._createFramebuffer(0), gl._createFramebuffer(99) "
         "local fresh = a ~= 0 and b ~= 0 and a ~= b and b ~= 99 gl._deleteFramebuffer(a) gl._deleteFramebuffer(b) "
         "return fresh",
         "true"},
        // Deleting a framebuffer leaves a buffer with the same number alone.
        {"local f, b = gl._createFramebuffer(0), gl._createBuffer() gl._bindBuffer(GL.ARRAY_BUFFER, f) "
         "gl._bindBuffer(GL.ARRAY_BUFFER, 0) gl._bindFramebuffer(GL.FRAMEBUFFER, f) gl._bindFramebuffer(GL.FRAMEBUFFER, 0) "
         "gl._deleteFramebuffer(f) local kept = gl.isBuffer(f) and not gl.isFramebuffer(f) "
         "gl._deleteBuffer(f) gl._deleteBuffer(b) return kept",
         "true"},
    });
}

// ---- Tables and strings

TEST_F(LuaGxGlTableTest, UniformsBuffersLogsAndNamesComeBackAsTablesAndStrings)
{
    GX_REQUIRE_GL(openScreen(16.0f, 16.0f));
    run(kGlNames);
    // The program stays in use for all rows, because the uniform setters act on the current
    // program while _getUniform names its program. loc is a global so that each row, run as a
    // script of its own, can look up locations.
    run("p = makeProgram() gl._useProgram(p) loc = function(n) return gl._getUniformLocation(p, n) end");
    // Most rows set a value and read it back in the same snippet, so they do not depend on each
    // other. The search for the long uniform name runs over ten indices, more than the program
    // has, because GL does not fix the order of active uniforms. An index past the end gives size
    // -1, and the type 4294967295 is -1 seen as an unsigned 32-bit number.
    expectRows({
        {"gl.uniform2f(loc('u_pair'), 0.5, 1.5) return table.concat(gl._getUniform(p, loc('u_pair')), ' ')", "0.5 1.5"},
        {"gl.uniform3fv(loc('u_offsetsOfALongName'), 1, 3, {0.25, 2, -4}) "
         "return table.concat(gl._getUniform(p, loc('u_offsetsOfALongName')), ' ')",
         "0.25 2 -4"},
        {"gl.uniform2iv(loc('u_steps'), 1, 2, {3, -7.9}) return table.concat(gl._getUniform(p, loc('u_steps')), ' ')",
         "3 -7"},
        {"gl.uniformMatrix4fv(loc('u_matrix'), false, 16, {1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16}) "
         "return table.concat(gl._getUniform(p, loc('u_matrix')), ' ')",
         "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16"},
        // Entries past n are ignored; missing ones and ones that are not numbers read 0.
        {"gl.uniform4fv(loc('u_colour'), 1, 4, {0.5, nil, 'x', '0.25', 9}) "
         "return table.concat(gl._getUniform(p, loc('u_colour')), ' ')",
         "0.5 0 0 0.25"},
        {"return gl._getUniform(p, loc('u_image'))", typeText("glGetUniformfv", 0, "[no object]", "")},
        {"return gl._getUniform(p, -1)", typeText("glGetUniformfv", 0, "[no object]", "")},
        {"return gl._getUniformLocation(p, 'u_none')", "-1"},
        {"return gl._getUniformLocation(p, nil)", "-1"},
        // The longest uniform name is longer than the longest attribute name.
        {"for i = 0, 9 do local size, type, name = gl._getActiveUniform(p, i) "
         "if name == 'u_offsetsOfALongName' then return size .. ' ' .. type end end return 'absent'",
         "1 35665"},
        {"return table.concat({gl._getActiveAttrib(p, 0)}, ' ')", "1 35664 a_position"},
        {"return table.concat({gl._getActiveAttrib(p, 5)}, ' ')", "-1 4294967295 "},
        {"local ids = gl._getAttachedShaders(p) return #ids .. ' ' .. tostring(ids[1] == vs or ids[2] == vs)", "2 true"},
        {"return gl._getShaderSource(fs) == FS", "true"},
        {"return gl._getShaderSource(123456)", ""},
        {"return gl._getProgramInfoLog(123456)", ""},
        {"local s = shader(GL.FRAGMENT_SHADER, 'not a shader') local log = gl._getShaderInfoLog(s) gl._deleteShader(s) "
         "return #log > 0 and gl._getShaderParameter(s, GL.COMPILE_STATUS) == 0",
         "true"},
        {"local names = gl.getSupportedExtensions() for _, n in ipairs(names) do "
         "if n == '' or n:find(' ') then return 'bad ' .. n end end return #names > 0",
         "true"},
    });
    // n floats of data: 3 of 5 give 12 bytes.
    GLuint buffer = 0;
    // This buffer is made and measured with direct GL calls, so the size comes from GL itself and
    // not from the script functions under test. The script's bufferData fills whatever is bound
    // here, as both use the same context.
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    run("gl.bufferData(GL.ARRAY_BUFFER, 3, {1, 2, 3, 4, 5}, GL.STATIC_DRAW)");
    GLint size = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 12);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    // The program is released first because GL only marks a program in use for deletion, and
    // likewise keeps shaders alive while they are attached to a program.
    run("gl._useProgram(0) gl._deleteProgram(p) gl._deleteShader(vs) gl._deleteShader(fs) p, vs, fs, loc = nil");
}

// A plain TEST, since splitting is pure string work and needs neither Lua nor a screen.
TEST(LuaGlExtensionNames, SpacesAndCommasEndNames)
{
    using Names = std::vector<std::string>;
    EXPECT_EQ(luagl::splitExtensionNames("GL_A GL_B"), (Names{"GL_A", "GL_B"}));
    // A space at the end closes the last name and does not add an empty one after it.
    EXPECT_EQ(luagl::splitExtensionNames("GL_A GL_B "), (Names{"GL_A", "GL_B"}));
    // The comma ends the first name; the space right after it ends nothing and becomes the first
    // character of the next name.
    EXPECT_EQ(luagl::splitExtensionNames("GL_A, GL_B"), (Names{"GL_A", " GL_B"}));
    // Empty text gives an empty list, not a list with one empty name.
    EXPECT_EQ(luagl::splitExtensionNames(""), Names{});
}

// ---- Data shorter than what GL would read or write

TEST_F(LuaGxGlTableTest, CallsThatWouldReachPastTheScriptsDataAreRefused)
{
    GX_REQUIRE_GL(openScreen(16.0f, 16.0f));
    run(kGlNames);
    // The rows share this state: the texture calls need a bound texture, and the uniform row
    // compares against the 0.5 values set here. The names are globals because each row runs as a
    // script of its own.
    run("p = makeProgram() gl._useProgram(p) colour = gl._getUniformLocation(p, 'u_colour') "
        "gl.uniform4f(colour, 0.5, 0.5, 0.5, 0.5) t = gl._createTexture() gl._bindTexture(GL.TEXTURE_2D, t)");
    struct Refusal
    {
        std::string snippet;
        // What the snippet returns as text. A refused read returns no values at all, so
        // select('#', ...) gives "0".
        std::string result;
        // Text that must appear in the log. Empty means the call must go through, with no refusal
        // logged.
        std::string logged;
    };
    // Limits are tried from both sides where possible: 63 and 64 bytes for the 4 × 4 read, 15 and
    // 16 for the 2 × 2 texture. The 27 of the RGB read is 3 rows of 9 bytes, which would be enough
    // only without row padding. Rows run in order in one context, so the RGB row must take its GL
    // error: later rows return gl.getError() and expect 0. The row that enables attribute 3
    // disables it again for the same reason.
    const std::vector<Refusal> rows = {
        // 4 × 4 RGBA pixels are 64 bytes.
        {"return select('#', gl.readPixels(0, 0, 4, 4, GL.RGBA, GL.UNSIGNED_BYTE, 63))", "0", "gl.readPixels: refused"},
        {"local t = gl.readPixels(0, 0, 4, 4, GL.RGBA, GL.UNSIGNED_BYTE, 64) return #t", "64", ""},
        {"local t = gl.readPixels(0, 0, 1, 1, GL.RGBA, GL.UNSIGNED_BYTE, 6) return #t .. ' ' .. t[5] .. t[6]", "6 00", ""},
        // Rows of 3 × 3 RGB bytes are padded to 12 by the pack alignment of 4: 12 + 12 + 9.
        {"return select('#', gl.readPixels(0, 0, 3, 3, 0x1907, GL.UNSIGNED_BYTE, 27))", "0", "gl.readPixels: refused"},
        // (GL may refuse to read RGB: its error is taken here.)
        {"local n = #gl.readPixels(0, 0, 3, 3, 0x1907, GL.UNSIGNED_BYTE, 33) gl.getError() return n", "33", ""},
        {"gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, 2, 2, 0, GL.RGBA, GL.UNSIGNED_BYTE, 15, {}) return gl.getError()",
         "0", "gl._texImage2D: refused"},
        {"gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, 2, 2, 0, GL.RGBA, GL.UNSIGNED_BYTE, 16, {}) return gl.getError()",
         "0", ""},
        {"return select('#', gl._texSubImage2D(GL.TEXTURE_2D, 0, 0, 0, 2, 2, GL.RGBA, GL.UNSIGNED_BYTE, 8))", "0",
         "gl._texSubImage2D: refused"},
        {"return #gl._texSubImage2D(GL.TEXTURE_2D, 0, 0, 0, 2, 2, GL.RGBA, GL.UNSIGNED_BYTE, 16)", "16", ""},
        {"gl.compressedTexImage2D(GL.TEXTURE_2D, 0, 0x8D64, 4, 4, 0, 8, 7, {}) return 'done'", "done",
         "gl.compressedTexImage2D: refused"},
        // Two vec4s are 8 floats: the refused call leaves the colour as it was.
        {"gl.uniform4fv(colour, 2, 7, {1, 1, 1, 1, 1, 1, 1}) return table.concat(gl._getUniform(p, colour), ' ')",
         "0.5 0.5 0.5 0.5", "gl.uniform4fv: refused"},
        {"gl.uniformMatrix3fv(gl._getUniformLocation(p, 'u_matrix'), 0, 8, {}) return 'done'", "done",
         "gl.uniformMatrix3fv: refused"},
        {"gl.vertexAttrib4fv(1, 3, {1, 2, 3}) return 'done'", "done", "gl.vertexAttrib4fv: refused"},
        {"gl.bufferData(GL.ARRAY_BUFFER, 2^31, {}, GL.STATIC_DRAW) return 'done'", "done", "gl.bufferData: refused"},
        // Indices from a table: count above n is refused; a type that names no index width draws nothing.
        {"gl.drawElements(GL.TRIANGLES, 4, GL.UNSIGNED_SHORT, 3, {0, 1, 2}) return 'done'", "done",
         "gl.drawElements: refused"},
        {"gl.drawElements(GL.TRIANGLES, 3, GL.FLOAT, 3, {0, 1, 2}) return gl.getError()", "0", ""},
        {"gl.drawElements(GL.TRIANGLES, 3, GL.UNSIGNED_SHORT, 3) return 'done'", "done", "gl.drawElements: refused"},
        // An enabled attribute array without a buffer would be read from wherever its pointer was left.
        {"gl._bindBuffer(GL.ARRAY_BUFFER, 0) gl.enableVertexAttribArray(3) gl.drawArrays(GL.TRIANGLES, 0, 3) "
         "gl.drawElements(GL.TRIANGLES, 3, GL.UNSIGNED_SHORT, 3, {0, 1, 2}) gl.disableVertexAttribArray(3) return 'done'",
         "done", "gl.drawArrays: refused, vertex attribute 3 is enabled without an array buffer"},
        // Without an array buffer the offset would be an address.
        {"gl._bindBuffer(GL.ARRAY_BUFFER, 0) gl.vertexAttribPointer(0, 2, GL.FLOAT, false, 0, 64) return 'done'", "done",
         "gl.vertexAttribPointer: refused"},
    };
    test::LogCapture log;
    for (const Refusal& row : rows) {
        // Cleared for each row, so that a refusal logged by an earlier row can neither satisfy nor
        // fail this one.
        log.restart();
        EXPECT_EQ(outcome(row.snippet), row.result) << row.snippet;
        // Only the word "refused" is ruled out, so other log lines do not fail a row that should
        // succeed.
        if (row.logged.empty())
            EXPECT_EQ(log.text().find("refused"), std::string::npos) << row.snippet << "\n" << log.text();
        else
            EXPECT_NE(log.text().find(row.logged), std::string::npos) << row.snippet << "\n" << log.text();
    }
    run("gl._deleteTexture(t) gl._useProgram(0) gl._deleteProgram(p) p, t, colour = nil");
}

} // namespace
} // namespace gx
