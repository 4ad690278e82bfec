// The generated-binding runtime on the test module "probe": every entry shape with its exact texts, conversions end
// to end, object lists, Lua-owned objects, guards, and the generator's refusal of bad descriptions.
#include "gx/scripting/lua-bindings/runtime/binding_runtime.h"

#include "tests/scripting/lua-bindings/binding_probe.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"
#include "tests/scripting/lua-bindings/lua_probe_auto.h"
#include "tests/scripting/lua-bindings/lua_probe_more_auto.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace gx {
namespace {

using test::Shape;

struct Row
{
    const char* snippet;
    const char* expected;
};

class BindingRuntimeTest : public test::LuaBindingTest
{
protected:
    void SetUp() override
    {
        LuaBindingTest::SetUp();
        register_probe_bindings(L);
        register_probe_more_bindings(L);
        // reads counts the fields read from V, a table whose every field is 1.
        run("s = probe.Shape:new() s:retain() reads = 0 "
            "V = setmetatable({}, {__index = function() reads = reads + 1 return 1 end})");
    }
    void TearDown() override
    {
        run("s:release()");
        LuaBindingTest::TearDown();
    }

    void expectRows(const std::vector<Row>& rows)
    {
        for (const Row& row : rows)
            EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
    }
};

TEST_F(BindingRuntimeTest, EveryShapeAnswersWithItsTexts)
{
    expectRows({
        // Method of one overload: the count picks the trial, a failed conversion gives invalid arguments.
        {"return s:single(3, 'x')", "single 3 x"},
        {"return s:single(3)", "probe.Shape:single has wrong number of arguments: 1, was expecting 2 \n"},
        {"return s:single({}, 'x')", "invalid arguments in function 'lua_probe_Shape_single'"},
        // All its conversions run even after one fails (the second reads V's fields)...
        {"pcall(s.both, s, 5, V) return reads", "2"},
        {"return s:both(5, V)", "invalid arguments in function 'lua_probe_Shape_both'"},
        // ...while an overloaded trial stops at its first failure and counts as not taken.
        {"reads = 0 pcall(s.either, s, 5, V) return reads", "0"},
        {"return s:either(5, V)", "probe.Shape:either has wrong number of arguments: 2, was expecting 1 \n"},
        // Defaults: one trial per count; a bad extra argument is invalid, one too many is the wrong count.
        {"return s:defaults(1)", "defaults 1 on"},
        {"return s:defaults(1, false)", "defaults 1 off"},
        {"return s:defaults(1, 5)", "invalid arguments in function 'lua_probe_Shape_defaults'"},
        {"return s:defaults(1, true, 3)", "probe.Shape:defaults has wrong number of arguments: 3, was expecting 1 \n"},
        // Overloads in order: a numeric string is an int, other strings fall through to the string trial.
        {"return s:pick(4)", "pick int 4"},
        {"return s:pick('12')", "pick int 12"},
        {"return s:pick('a')", "pick string a"},
        {"return s:pick(1, 2)", "pick int int 3"},
        {"return s:pick(true, 2)", "pick bool int 2"},
        {"return s:pick({}, 2)", "probe.Shape:pick has wrong number of arguments: 2, was expecting 2 \n"},
        {"return s:pick()", "probe.Shape:pick has wrong number of arguments: 0, was expecting 2 \n"},
        // Receiver: dot call with nothing, a number, a userdata of another class, nil.
        {"return probe.Shape.single()",
         "error in function 'lua_probe_Shape_single'.\n     argument #1 is '[no object]'; 'probe.Shape' expected.\n"},
        {"return probe.Shape.single(5, 1, 'x')",
         "error in function 'lua_probe_Shape_single'.\n     argument #1 is 'number'; 'probe.Shape' expected.\n"},
        {"return probe.Shape.single(probe.Plain:new(), 1, 'x')",
         "error in function 'lua_probe_Shape_single'.\n     argument #1 is 'probe.Plain'; 'probe.Shape' expected.\n"},
        {"return probe.Shape.single(nil, 1, 'x')", "invalid 'cobj' in function 'lua_probe_Shape_single'"},
        {"return probe.Counter:new(2):single(1, 'y')", "single 1 y"},
        // Statics: colon on the class table only, not on a subclass's table.
        {"return tolua.type(probe.Shape:make(4))", "probe.Shape"},
        {"return probe.Shape:make()", "probe.Shape:make has wrong number of arguments: 0, was expecting 1\n "},
        {"return probe.Shape.make(4)",
         "error in function 'lua_probe_Shape_make'.\n     argument #1 is 'number'; 'probe.Shape' expected.\n"},
        {"return probe.Counter:make(4)",
         "error in function 'lua_probe_Shape_make'.\n     argument #1 is 'class probe.Counter'; 'probe.Shape' "
         "expected.\n"},
        // A colon call on an object names the mistake: the entry belongs to the class.
        {"return s:make(4)",
         "error in function 'lua_probe_Shape_make'.\n     argument #1 is an instance of 'probe.Shape'; call this static "
         "function on the class 'probe.Shape', not on an instance.\n"},
        {"return probe.Counter:new(2):make(4)",
         "error in function 'lua_probe_Shape_make'.\n     argument #1 is an instance of 'probe.Counter'; call this "
         "static function on the class 'probe.Shape', not on an instance.\n"},
        {"return probe.Shape:choose('x')", "choose string x"},
        {"return probe.Shape:choose()", "probe.Shape:choose has wrong number of arguments: 0, was expecting 1"},
        {"return probe.Shape:choose({})", "probe.Shape:choose has wrong number of arguments: 1, was expecting 1"},
        // Nothing returned: the receiver, the class table.
        {"return rawequal(s:touch(), s)", "true"},
        {"return rawequal(probe.Shape:reset(), probe.Shape)", "true"},
        // Constructors: no receiver test (a dot call counts -1), arguments with defaults, Lua-owned objects.
        {"return tolua.type(probe.Shape:new())", "probe.Shape"},
        {"return probe.Shape.new()", "probe.Shape:Shape has wrong number of arguments: -1, was expecting 0 \n"},
        {"return probe.Shape:new(1)", "probe.Shape:Shape has wrong number of arguments: 1, was expecting 0 \n"},
        {"return probe.Counter:new(5):describe()", "counter 5 "},
        {"return probe.Counter:new(5, 'up'):describe()", "counter 5 up"},
        {"return probe.Counter:new('x')", "invalid arguments in function 'lua_probe_Counter_constructor'"},
        {"return probe.Counter:new()", "probe.Counter:Counter has wrong number of arguments: 0, was expecting 1 \n"},
        {"return probe.Plain:new():value()", "7"},
        // Names: a Lua key other than the engine name; a short key; a wrapper named for the other overload.
        {"return tostring(s.finish)", "nil"},
        {"return rawequal(s:finishToLua(), s)", "true"},
        {"return s:finishToLua(1)", "probe.Shape:finish has wrong number of arguments: 1, was expecting 0 \n"},
        {"return probe.Shape.finishToLua(nil)", "invalid 'cobj' in function 'lua_probe_Shape_finish'"},
        {"return s:load('a.plist')", "loaded a.plist"},
        {"return tostring(s.loadEverythingFromFile)", "nil"},
        {"return s:load()",
         "probe.Shape:loadEverythingFromFile has wrong number of arguments: 0, was expecting 1 \n"},
        {"return probe.Shape.clear(nil)", "invalid 'cobj' in function 'lua_probe_Shape_clearWithCleanup'"},
        {"return s:clear(1)", "probe.Shape:clear has wrong number of arguments: 1, was expecting 0 \n"},
        // Objects: nil passes the conversion (the guard refuses it here), another class does not.
        {"return s:adopt(nil)", "invalid arguments in function 'lua_probe_Shape_adopt'"},
        {"return s:adopt(probe.Plain:new())", "invalid arguments in function 'lua_probe_Shape_adopt'"},
        {"return rawequal(s:adopt(probe.Counter:new(9)), s)", "true"},
        // A callback has no conversion: the entry can never call the engine.
        {"return s:listen(function() end, 1)", "invalid arguments in function 'lua_probe_Shape_listen'"},
        // Results take the Lua class of their dynamic type, else the declared one.
        {"return tolua.type(probe.Shape:makeCounter(1))", "probe.Counter"},
        {"return tolua.type(probe.Shape:makeUnlisted())", "probe.Shape"},
        {"return rawequal(probe.Plain:shared(), probe.Plain:shared()) and probe.Plain:shared():value()", "7"},
    });
}

TEST_F(BindingRuntimeTest, ConversionsEndToEnd)
{
    expectRows({
        {"return probe.Echo:int(2147483648)", "-2147483648"},
        {"return probe.Echo:int(1e300)", "2147483647"},
        {"return probe.Echo:int(0/0)", "0"},
        {"return probe.Echo:int('12')", "12"},
        {"return probe.Echo:int8(200)", "-56"},
        {"return probe.Echo:uint(-1)", "0"},
        {"return probe.Echo:uint(2^32)", "4294967295"},
        {"return probe.Echo:uint16(300)", "44"},
        {"return probe.Echo:ushort(65537)", "1"},
        {"return probe.Echo:float(0.1) == 0.1", "false"},
        {"return #probe.Echo:string('a\\0b')", "3"},
        {"return probe.Echo:mat4({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})[16]", "16"},
        {"return probe.Echo:mat4({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})",
         "invalid arguments in function 'lua_probe_Echo_mat4'"},
        {"return probe.Echo:color4b({r = 1, g = 2, b = 3}).a", "255"},
        {"return probe.Echo:blendFunc({src = 770, dst = 771}).dst", "771"},
        {"return #probe.Echo:shapes({s, 5, probe.Plain:new(), probe.Shape:makeCounter(1), probe.Shape:makeUnlisted()})",
         "2"},
        {"return probe.Echo:shapes(5)", "invalid arguments in function 'lua_probe_Echo_shapes'"},
        {"return probe.Echo:sum15(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)", "120"},
        {"return probe.Echo:sum15(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, {})",
         "invalid arguments in function 'lua_probe_Echo_sum15'"},
        {"local r = probe.Echo:record(1, 'a.png') return r.type .. ' ' .. r.file .. ' ' .. r.plist", "1 a.png p.plist"},
        {"local f = probe.Echo:floats({0.5, 2}) return #f .. ' ' .. f[1] .. ' ' .. f[2]", "2 0.5 2"},
        {"return probe.Echo:floats({1, 'x'})", "ASSERT FAILED ON LUA EXECUTE: float type is needed"},
        {"return probe.Echo:lastInt({1, 2.9})", "2"},
        {"return probe.Echo:lastInt(3)", "invalid arguments in function 'lua_probe_Echo_lastInt'"},
        {"return probe.Echo:pairs({b = 2, a = 'x'})", "a=x;b=2;"},
        {"return probe.Echo:pairs({a = {}})", "ASSERT FAILED ON LUA EXECUTE: string type is needed"},
        {"return probe.Echo:pairs('a')", "invalid arguments in function 'lua_probe_Echo_pairs'"},
        {"local i = probe.Echo:animationInfo({name = 'run', startIndex = 2.7, endIndex = '5'}) "
         "return i.name .. ' ' .. i.startIndex .. ' ' .. i.endIndex",
         "run 2 0"},
        {"return probe.Echo:animationInfo({name = {}}).name == ''", "true"},
        {"return probe.Echo:animationInfo(1)", "invalid arguments in function 'lua_probe_Echo_animationInfo'"},
        {"return probe.Echo:noAnimationInfo()", "nil"},
        {"return probe.Echo:stated(1)", "1"},
        {"return probe.Echo:stated()", "probe.Echo:stated has wrong number of arguments: 0, was expecting 2\n "},
    });
}

TEST_F(BindingRuntimeTest, ListResultsSkipUnregisteredTypesWithoutHoles)
{
    auto* shape = Shape::create(1);
    shape->members.pushBack(Shape::create(2));
    shape->members.pushBack(Shape::createUnlisted());
    shape->members.pushBack(test::Counter::create(3));
    m_stack->pushObject(shape, "probe.Shape");
    lua_setglobal(L, "t");
    EXPECT_EQ(outcome("local f = t:family() return #f .. ' ' .. tolua.type(f[1]) .. ' ' .. tolua.type(f[2]) .. ' ' "
                      ".. tostring(f[3])"),
              "2 probe.Shape probe.Counter nil");
    EXPECT_EQ(outcome("return rawequal(t:family()[1], t:family()[1]) and t:family() ~= t:family()"), "true")
        << "one userdata per object, a new table per call";
    shape->named.insert("plain", Shape::create(4));
    shape->named.insert("hidden", Shape::createUnlisted());
    shape->named.insert("counter", test::Counter::create(5));
    EXPECT_EQ(outcome("local n, count = t:byName(), 0 for _ in pairs(n) do count = count + 1 end "
                      "return count .. ' ' .. tolua.type(n.plain) .. ' ' .. tolua.type(n.counter) .. ' ' .. tostring(n.hidden)"),
              "2 probe.Shape probe.Counter nil");
}

TEST_F(BindingRuntimeTest, GuardsAndForeignListEntriesLogOneLine)
{
    test::LogCapture log;
    EXPECT_EQ(outcome("return s:adopt(nil)"), "invalid arguments in function 'lua_probe_Shape_adopt'");
    EXPECT_NE(log.text().find("lua_probe_Shape_adopt: argument 1 is refused (nonnull)"), std::string::npos)
        << log.text();
    log.restart();
    EXPECT_EQ(outcome("return #probe.Echo:shapes({s, probe.Plain:new()})"), "1");
    EXPECT_NE(log.text().find("probe.Echo:shapes: 1 list entries that are not probe.Shape left out"), std::string::npos)
        << log.text();
}

TEST_F(BindingRuntimeTest, LuaOwnedObjectsAreDeletedWithTheirUserdata)
{
    test::Plain::shared();
    const int before = test::Plain::live();
    run("local p = probe.Plain:new() p = nil local q = probe.Plain:shared() q = nil");
    EXPECT_EQ(test::Plain::live(), before + 1);
    run("collectgarbage() collectgarbage()");
    EXPECT_EQ(test::Plain::live(), before) << "the made one is deleted, the shared one is left alone";
}

// A conversion that runs a finalizer by hand: the entry reads its receiver and object arguments again once every
// conversion ran. A receiver so freed raises the entry's receiver text, an argument reads as a freed one (null), and
// either is deleted once, when the turn ends.
TEST_F(BindingRuntimeTest, AnObjectFreedWhileTheArgumentsConvertIsReadAsFreed)
{
    run("function freeing(o) return setmetatable({}, {__index = function() "
        "if o then getmetatable(o).__gc(o) o = nil end return 1 end}) end");
    const int before = test::Plain::live();
    expectRows({
        {"local p = probe.Plain:new() return p:valueAt(freeing(p))",
         "invalid 'cobj' in function 'lua_probe_Plain_valueAt'"},
        {"local p = probe.Plain:new() return probe.Plain:valueOf(p, V)", "7"},
        {"local p = probe.Plain:new() return probe.Plain:valueOf(p, freeing(p))", "-1"},
        // Called again by hand, the finalizer finds nothing to free.
        {"local p = probe.Plain:new() getmetatable(p).__gc(p) getmetatable(p).__gc(p) return p:value()",
         "invalid 'cobj' in function 'lua_probe_Plain_value'"},
    });
    run("collectgarbage() collectgarbage() freeing = nil");
    EXPECT_EQ(test::Plain::live(), before);
}

TEST(BindingRuntime, ModuleClassesKeepRefAtTheStartOfTheirObjects)
{
    for (size_t i = 0; i < lua_probe_module.classCount; ++i) {
        const gxb::ClassInfo& info = *lua_probe_module.classes[i];
        const bool counted = info.luaName != std::string("probe.Plain") && info.luaName != std::string("probe.Echo");
        EXPECT_EQ(info.refOffset(), counted ? 0 : -1) << info.luaName;
    }
}

// A second module fills the same table: the first module's classes stay, and its class derives from theirs.
TEST_F(BindingRuntimeTest, ASecondModuleJoinsTheTableOfTheFirst)
{
    EXPECT_STREQ(lua_probe_more_module.name, "probe");
    expectRows({
        {"local e = probe.Extra:new() return tolua.type(e) .. ' ' .. e:kind() .. ' ' .. e:single(2, 'x')",
         "probe.Extra extra single 2 x"},
        {"return type(probe.Shape.single) .. ' ' .. type(probe.Plain.new)", "function function"},
        {"return probe.Extra.kind(s)",
         "error in function 'lua_probe_more_Extra_kind'.\n     argument #1 is 'probe.Shape'; 'probe.Extra' expected.\n"},
    });
}

// ---- The generator refuses bad descriptions with the file and line.

// Runs the generator once over the module folders (root: base); its error output.
std::string runGenerator(const std::string& base, const std::vector<std::string>& dirs)
{
    std::string command = std::string(GX_PYTHON) + " " + GX_BINDGEN + " --out " + base + "/out --include-dir m --root " +
                          base;
    for (const std::string& dir : dirs)
        command += " " + dir;
    const std::string errors = base + "/errors";
    command += " 2>" + errors;
    std::system(command.c_str());
    std::ifstream in(errors);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Bindgen, RefusesBadDescriptionsWithFileAndLine)
{
    char base[] = "/tmp/gx_bindgen_XXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    const std::string module = "module m register=register_m prefix=lua_m_ namespace=ns\norder m.A m.B\n";
    struct Case
    {
        const char* module;
        const char* classes;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "class m.A\nmethod f (integer a)\n", "c.bind:2: unknown argument kind 'integer'"},
        {nullptr, "class m.A\nmethod f (int a = 1, int b)\n", "c.bind:2: parameter 'b' without a default follows"},
        {nullptr, "class m.A\nmethod f () -> tuple\n", "c.bind:2: unknown result kind 'tuple'"},
        {nullptr, "class m.A\nmethod f () -> {number}\n", "c.bind:2: unknown result kind '{number}'"},
        {nullptr, "class m.A entries=2\nmethod f ()\n", "c.bind:1: m.A: 1 entries described here, 2 declared"},
        {nullptr, "class m.A\nmethod f ()\nguard f x: nonnull\n", "c.bind:3: guard names 'x'"},
        {nullptr, "class m.C\n", "c.bind:1: m.C is missing from the order"},
        {"module m register=r prefix=p namespace=n\norder m.A(m.B) m.B\n", "",
         "module.bind:2: m.A is listed before its base m.B"},
        {nullptr, "class m.A : m.B\nclass m.B\n", "c.bind:1: m.A: base m.B here, none in the order"},
        {"module m register=r prefix=p namespace=n\norder m.B m.A(m.B)\n", "class m.B\nclass m.A : m.B\n",
         "succeeded"},
        {nullptr, "class m.A\nmethod f (int a) -> number\nstatic f (int a)\n", "c.bind:3: entry 'f' mixes"},
        {nullptr,
         "class m.A\nmethod f (int a, int b, int c2, int d, int e, int f, int g, int h, int i, int j, int k, int l,"
         " int m, int n, int o, int p)\n",
         "c.bind:2: at most 15 parameters"},
        {nullptr, "class m.A\nmethod f expected=two (int a, int b = 1)\n", "c.bind:2: expected= takes a number"},
        {nullptr, "class m.A\nmethod f key=g expected=2 (int a = 1) -> ResourceData\n", "succeeded"},
        // A module may fill another table: its classes take that table's name, bases may come from another module.
        {"module m register=r prefix=p namespace=n table=t\norder t.A(gx.Ref) t.B(t.A)\n",
         "class t.A : gx.Ref\nmethod f (t.B b) -> t.A\nclass t.B : t.A\n", "succeeded"},
        {"module m register=r prefix=p namespace=n table=t\norder t.B(t.A)\norder t.A\n", "",
         "module.bind:2: t.B is listed before its base t.A"},
        {"module m register=r prefix=p namespace=n table=t\norder m.A\n", "class m.A\n",
         "c.bind:1: m.A needs cpp= (it is outside table t)"},
        {"module m register=r\n", "", "module.bind:1: module line needs prefix="},
        // A base that no module registers (the class inherits nothing), and the list and record kinds.
        {"module m register=r prefix=p namespace=n table=t\norder t.A(t.Base)\n",
         "class t.A : t.Base\nmethod f (floats a, ints b, AnimationInfo info, stringmap m) -> AnimationInfo\nmethod g () -> floats\n"
         "method h () -> {t.A}\n",
         "succeeded"},
        {nullptr, "extend m.A\nclass m.A\n", "c.bind:1: extend of m.A: no file read before this one describes it"},
        {nullptr, "class m.A\nmethod f ()\nextend m.A entries=1\nmethod f ()\n",
         "c.bind:4: entry 'f' of m.A is already"},
        {nullptr, "class m.A entries=1\nmethod f ()\nextend m.A entries=1\nmethod g ()\nguard g self: nonnull\n",
         "succeeded"},
        {nullptr, "class m.A\nmethod f (int a) : other(a)\nmethod g (m.A a, int b = 2) -> [m.A]\n", "succeeded"},
        // Groups and module totals: classes always counted, entries once every member is described.
        {"module m register=r prefix=p namespace=n\norder m.A m.B\ngroup g classes=1 entries=0\nmember m.A\n", "",
         "module.bind:3: m.B is in the order but in no group"},
        {"module m register=r prefix=p namespace=n\norder m.A m.B\ngroup g classes=1 entries=0\nmember m.A m.B\n",
         "", "module.bind:3: group g: 2 classes listed, 1 declared"},
        {"module m register=r prefix=p namespace=n\norder m.A m.B\ngroup g classes=2 entries=1\nmember m.A m.B\n",
         "class m.A\nmethod f ()\nclass m.B\nnew ()\n", "module.bind:3: group g: 2 entries described, 1 declared"},
        {"module m register=r prefix=p namespace=n\norder m.A m.B\ngroup g classes=1 entries=0\nmember m.A\n"
         "group h classes=1 entries=0\nmember m.A\n",
         "", "module.bind:6: m.A is already a member of group g"},
        {"module m register=r prefix=p namespace=n classes=2 entries=1\norder m.A m.B\n", "class m.A\nmethod f ()\n",
         "module.bind:1: m.B: in the order, described by no file"},
        {"module m register=r prefix=p namespace=n classes=2 entries=3\norder m.A m.B\n"
         "group g classes=1 entries=1\nmember m.A\ngroup h classes=1 entries=1\nmember m.B\n",
         "class m.A\nmethod f ()\nclass m.B\nmethod f ()\n", "module.bind:1: 2 entries described, 3 declared"},
        // Plain class names only in the global table; chained checks; a base another module registers.
        {"module m register=r prefix=p namespace=n\norder A\n", "", "module.bind:2: 'A' is not a Lua class name"},
        {"module m register=r prefix=p namespace=n scope=global checks=chained\norder A(B)\n",
         "class A : B cpp=ns::A\nmethod f (A other, int n = 1) -> A\n", "succeeded"},
        {"module m register=r prefix=p namespace=n scope=outer\n", "", "module.bind:1: scope= is global"},
        {"module m register=r prefix=p namespace=n checks=loose\n", "", "module.bind:1: checks= is chained"},
        {"module m register=r prefix=p namespace=n\ntype m.Z cpp=ns::Z\norder m.A(m.Z)\n", "class m.A : m.Z\n",
         "succeeded"},
        // A table of functions: kinds of its own, checks for hand-written ones, a total, no classes.
        {"module m register=r prefix=p namespace=n form=table functions=2\n",
         "function f error=glF (uint a, float b, byte x, bool d, cstring e) -> bool : g(a)\nmanual h error=glH (number a, table t = nil)\n",
         "succeeded"},
        {"module m register=r prefix=p namespace=n form=table\n", "function f error=glF (Vec2 a)\n",
         "c.bind:1: kind 'Vec2' is none of"},
        {"module m register=r prefix=p namespace=n form=table\n", "function f (int a)\n",
         "c.bind:1: function line needs error="},
        {"module m register=r prefix=p namespace=n form=table\n", "manual f error=glF (table t = nil, number n)\n",
         "c.bind:1: only the last check may be optional"},
        // A manual line may say what it returns and add a text (the reference shows them), but has no call.
        {"module m register=r prefix=p namespace=n form=table\n",
         "manual f error=glF (number n) -> number size, string name -- n: \"\" when GL does not answer\n",
         "succeeded"},
        {"module m register=r prefix=p namespace=n form=table\n", "manual f error=glF (number n) : g(n)\n",
         "c.bind:1: a manual line has no call"},
        {"module m register=r prefix=p namespace=n form=table functions=2\n", "function f error=glF ()\n",
         "module.bind:1: 1 functions described, 2 declared"},
        {"module m register=r prefix=p namespace=n form=table\n", "class m.A\n",
         "c.bind: a module of form=table has no classes"},
        {nullptr, "function f error=glF ()\n", "c.bind:1: 'function' lines belong to a module of form=table"},
    };
    // One generator process for every case: each folder is refused or generated on its own.
    std::vector<std::string> dirs;
    for (const Case& c : cases) {
        const std::string dir = std::string(base) + "/m" + std::to_string(dirs.size());
        // The folder carries the module's name.
        mkdir(dir.c_str(), 0700);
        mkdir((dir + "/m").c_str(), 0700);
        std::ofstream(dir + "/m/module.bind") << (c.module ? c.module : module);
        std::ofstream(dir + "/m/c.bind") << c.classes;
        dirs.push_back(dir + "/m");
    }
    const std::string errors = runGenerator(base, dirs);
    for (size_t n = 0; n < dirs.size(); ++n) {
        const Case& c = cases[n];
        // Errors name files from the root: "m<n>/m/c.bind:2: ...".
        const std::string where = "m" + std::to_string(n) + "/m/";
        if (std::string(c.expected) == "succeeded") {
            EXPECT_EQ(errors.find(where), std::string::npos) << c.classes << "\n" << errors;
            EXPECT_TRUE(std::ifstream(std::string(base) + "/out/" + std::to_string(n) + "/lua_m_auto.h").good())
                << c.classes;
        } else {
            EXPECT_NE(errors.find(where + c.expected), std::string::npos) << c.classes << "\n" << errors;
        }
    }
    std::system((std::string("rm -rf ") + base).c_str());
}

} // namespace
} // namespace gx
