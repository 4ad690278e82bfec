/*
 * Checks how LuaStack runs script text, files, global functions and handlers, how it finds
 * modules, and what callers get when a script fails. Tests write files into a temporary game
 * folder, run chunks through the stack, and read the outcome from the returned int or from Lua
 * globals. The first fixture expects an empty Lua stack at the end of each test. Module
 * registrations are shared by the whole process and run on states created later, while each state
 * resolves only its own handler ids. The last tests cover callbacks made from inside a binding and
 * calls with several results.
 */
#include "gx/scripting/lua/lua_stack.h"

#include "gx/files/file_utils.h"
#include "gx/files/linux/file_utils_linux.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/boxed_array.h"
#include "gx/base/boxed_number.h"
#include "gx/base/boxed_string.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua/lua_test_classes.h"
#include "tests/support/base/game_folder.h"
#include "tests/support/base/log_capture.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

namespace gx {
namespace {

// A fresh stack per test over an empty resource root.
class LuaStackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::openGameFolder(m_root.path());
        // This switch is a global that one test turns on, so it is set back both before and after
        // each test.
        luaLoadWithoutExtension = false;
        m_stack = LuaStack::create();
        ASSERT_NE(m_stack, nullptr);
        m_stack->retain();
        L = m_stack->getLuaState();
    }
    void TearDown() override
    {
        EXPECT_EQ(lua_gettop(L), 0) << "the stack must be balanced after every call";
        m_stack->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        luaLoadWithoutExtension = false;
        test::closeGameFolder();
    }

    // Nil, booleans and tables read as "", the same as an empty string. The text is copied before
    // the pop, since Lua may collect a string that is no longer on the stack.
    std::string globalText(const char* name)
    {
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        std::string value = text ? text : "";
        lua_pop(L, 1);
        return value;
    }

    // Reads the path as a script sees it, through a helper global that stays set in the state.
    std::string packagePath()
    {
        m_stack->executeString("packagePathNow = package.path");
        m_stack->clean();
        return globalText("packagePathNow");
    }

    test::TempDir m_root;
    LuaStack* m_stack = nullptr;
    lua_State* L = nullptr;
};

TEST_F(LuaStackTest, PackagePathStartsEmptyAndSearchPathsAppendInOrder)
{
    EXPECT_EQ(packagePath(), "");

    m_stack->addSearchPath("src");
    // No empty first entry: the loader would try the bare name from the game folder's root.
    EXPECT_EQ(packagePath(), "src/?.lua");
    m_stack->addSearchPath("x64/gx");
    EXPECT_EQ(packagePath(), "src/?.lua;x64/gx/?.lua");

    // The script loader sits right after the preload searcher.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    lua_rawgeti(L, -1, 2);
    EXPECT_EQ(lua_tocfunction(L, -1), &LuaStack::luaLoader);
    lua_pop(L, 3);
}

TEST_F(LuaStackTest, CModulesComeOnlyFromThePreloadTable)
{
    // A shared object in the working folder must not load: it would run native code outside the update's checks,
    // possibly linked against another Lua runtime.
    m_root.write("gxcmod.so", "not an ELF file");
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    // Lua's usual cpath looks in the current directory, so that is where the file must lie. The
    // working directory belongs to the whole process and has to be restored for later tests.
    ASSERT_EQ(::chdir(m_root.path().c_str()), 0);
    m_stack->executeString("cpathNow = package.cpath; local ok, message = pcall(require, 'gxcmod') failure = message");
    m_stack->clean();
    ASSERT_EQ(::chdir(previous), 0);
    EXPECT_EQ(globalText("cpathNow"), "");
    EXPECT_NE(globalText("failure").find("module 'gxcmod' not found"), std::string::npos) << globalText("failure");
    // The not-found message lists the places that were tried, so a ".so" in it would show that a C
    // searcher had looked.
    EXPECT_EQ(globalText("failure").find(".so"), std::string::npos) << globalText("failure");
}

TEST_F(LuaStackTest, ResultsBecomeIntegers)
{
    // Fractions are cut toward zero, numbers outside the range of int stop at its limits, and
    // not-a-number becomes 0. Runtime and syntax errors also give 0, so the int alone does not
    // tell a failure from a script that returned false.
    const struct
    {
        const char* code;
        int result;
    } cases[] = {
        {"return 7.9", 7},
        {"return -7.9", -7},
        {"return '12'", 12},
        {"return true", 1},
        {"return false", 0},
        {"return {}", 0},
        {"return nil", 0},
        {"return 'twelve'", 0},
        {"return 1e300", INT_MAX},
        {"return -1e300", INT_MIN},
        {"return 0/0", 0},
        {"error('failed')", 0},
        {"this is not lua", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m_stack->executeString(c.code), c.result) << c.code;
        EXPECT_EQ(lua_gettop(L), 0) << c.code;
    }
}

TEST_F(LuaStackTest, ErrorsGoToTheTracebackGlobal)
{
    // Without a handler the call still fails with 0; the error goes to the log.
    {
        test::LogCapture log;
        EXPECT_EQ(m_stack->executeString("error('first')"), 0);
        EXPECT_NE(log.text().find("Lua error: "), std::string::npos);
    }

    // Defining a global of this name is enough to install the handler. Lua puts the position in
    // front of the message, so the check below searches for the text instead of comparing it
    // whole.
    m_stack->executeString("function __G__TRACKBACK__(message) lastError = message end");
    EXPECT_EQ(m_stack->executeString("error('second')"), 0);
    EXPECT_NE(globalText("lastError").find("second"), std::string::npos);

    // An undefined name gives 0, as a failed call does.
    EXPECT_EQ(m_stack->executeGlobalFunction("missing"), 0);
    m_stack->executeString("function answer() return 42 end");
    EXPECT_EQ(m_stack->executeGlobalFunction("answer"), 42);
}

TEST_F(LuaStackTest, PrintIsSilent)
{
    testing::internal::CaptureStdout();
    // select('#', print(1)) counts the values print returns, which is none.
    const int result = m_stack->executeString("print('visible?') release_print('visible?') return select('#', print(1))");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(result, 0);
}

TEST_F(LuaStackTest, LoaderSearchesThePackagePathThroughTheFileLayer)
{
    // The module a.b exists in both folders, so what it returns shows which search path was asked
    // first.
    m_root.write("x64/gx/a/b.lua", "return 'x64/gx'");
    m_root.write("gx/a/b.lua", "return 'gx'");
    m_root.write("gx/c/d.lua", "return 'gx only'");
    m_root.write("gx/x.lua", "return 'x'");
    // The three bytes in front are the UTF-8 byte order mark, which must not keep the code from
    // compiling.
    m_root.write("gx/bom.lua", "\xEF\xBB\xBFreturn 'bom'");
    m_root.write("top.lua", "return 'root'");
    m_root.write("gx/init", "return 'extensionless init'");
    m_root.write("gx/app.Main", "return 'extensionless app.Main'");
    m_root.write("gx/broken.lua", "return (");
    m_root.write("gx/bombroken.lua", "\xEF\xBB\xBF\nreturn (");
    m_root.write("x64/gx/hollow.lua", "");
    m_root.write("gx/hollow.lua", "return 'past an empty file'");
    // Reached through the path entry 'lib', which has no '?': the module name and .lua are added
    // straight after it, so 'tail' gives libtail.lua.
    m_root.write("libtail.lua", "return 'entry without a wildcard'");
    m_stack->addSearchPath("x64/gx");
    // The expected messages below name gx/broken.lua, without the leading "./".
    m_stack->addSearchPath("./gx");
    // An empty entry a script adds is skipped like a missing one.
    m_stack->executeString("package.path = ';' .. package.path .. ';;lib'");

    const struct
    {
        // When set, files without .lua are found too: gx.init reaches gx/init with its dot turned
        // into a slash, while app.Main reaches gx/app.Main with its dot kept.
        bool withoutExtension;
        const char* module;
        const char* loaded;
        // Part of the expected error. It is empty for rows that load, and since an empty text is
        // found in any string, the check on the loaded value decides those rows.
        const char* error;
    } cases[] = {
        {false, "a.b", "x64/gx", ""},
        {false, "c.d", "gx only", ""},
        {false, "x.lua", "x", ""},
        {false, "bom", "bom", ""},
        // No bare name is tried: a root top.lua is not a module.
        {false, "top", "", "module 'top' not found"},
        {false, "tail", "entry without a wildcard", ""},
        {true, "gx.init", "extensionless init", ""},
        {true, "app.Main", "extensionless app.Main", ""},
        {false, "nope", "", "module 'nope' not found"},
        // The first file found ends the search, even when it reads as empty.
        {false, "hollow", "", "module 'hollow' not found"},
        // A file that does not compile is reported as such, not as a module that is missing.
        {false, "broken", "", "error loading module 'broken' from file 'gx/broken.lua':\n\tgx/broken.lua:1:"},
        {false, "bombroken", "", "error loading module 'bombroken' from file 'gx/bombroken.lua':\n\tgx/bombroken.lua:2:"},
    };
    for (const auto& c : cases) {
        luaLoadWithoutExtension = c.withoutExtension;
        // Both globals are cleared first, so a row cannot pass on what the row before it left
        // behind.
        const std::string code = std::string("loaded, failure = nil, nil; local ok, value = pcall(require, '") +
                                 c.module + "'); if ok then loaded = value else failure = value end";
        m_stack->executeString(code.c_str());
        m_stack->clean();
        EXPECT_EQ(globalText("loaded"), c.loaded) << c.module;
        EXPECT_NE(globalText("failure").find(c.error), std::string::npos) << c.module << ": " << globalText("failure");
        // For rows that expect a compile error: a "not found" in the text would mean the search
        // had gone on past the broken file.
        if (c.loaded[0] == '\0' && std::string(c.error).find("error loading") == 0) {
            EXPECT_EQ(globalText("failure").find("not found"), std::string::npos) << c.module << ": "
                                                                                   << globalText("failure");
        }
    }

    // Calls the loader directly with a table as the module name, which must raise an ordinary
    // argument error.
    m_stack->executeString("local ok, message = pcall(package.loaders[2], {}) failure = message");
    EXPECT_NE(globalText("failure").find("bad argument #1"), std::string::npos) << globalText("failure");
}

TEST_F(LuaStackTest, ScriptFilesRunFromTheirLuaFileFirst)
{
    m_root.write("main.lua", "return 5");
    m_root.write("main", "return 6");
    m_root.write("plain", "return 7");
    m_root.write("bom.lua", "\xEF\xBB\xBFreturn 8");
    m_root.write("empty.lua", "");
    m_root.write("broken.lua", "return (");
    m_root.write("fails.lua", "error('boom')");
    m_stack->executeString("function __G__TRACKBACK__(message) lastError = message end");

    const struct
    {
        // The extension asked for does not decide the file: main.lua, main.luac and main all run
        // main.lua and give 5, not the 6 of the bare file. plain.luac has no plain.lua beside it,
        // so the extensionless plain answers with 7.
        const char* file;
        int result;
    } cases[] = {
        {"main.lua", 5}, {"main.luac", 5}, {"main", 5},      {"plain.luac", 7}, {"bom.lua", 8},
        {"missing", 0},  {"empty.lua", 0}, {"broken.lua", 0}, {"fails.lua", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m_stack->executeScriptFile(c.file), c.result) << c.file;
        EXPECT_EQ(lua_gettop(L), 0) << c.file;
    }
    // Each failure overwrites lastError, so this is the message of the last row. The chunk is
    // named after its file, which gives scripts usable positions.
    EXPECT_NE(globalText("lastError").find("fails.lua:1: boom"), std::string::npos) << globalText("lastError");

    test::LogCapture log;
    EXPECT_EQ(m_stack->executeScriptFile(nullptr), 0);
    EXPECT_NE(log.text().find("GXLuaStack::executeScriptFile() - invalid filename"), std::string::npos);
}

TEST_F(LuaStackTest, ReloadRequiresTheModuleAgain)
{
    // Modules come through the search paths only.
    m_root.write("src/counter.lua", "loads = (loads or 0) + 1 return loads");
    m_stack->addSearchPath("src");
    // An empty or null name gives 1 and has no module to load.
    EXPECT_EQ(m_stack->reload(""), 1);
    EXPECT_EQ(m_stack->reload(nullptr), 1);
    // The second require is answered from package.loaded, so loads is 1 here; only reload runs the
    // file again and makes it 2.
    m_stack->executeString("require 'counter' require 'counter'");
    m_stack->clean();
    m_stack->reload("counter");
    m_stack->clean();
    EXPECT_EQ(globalText("loads"), "2");
}

TEST_F(LuaStackTest, HandlerCallsClearTheStackAndIdsNeverRepeatAcrossStates)
{
    m_stack->executeString("function twice(x) return x * 2 end");
    lua_getglobal(L, "twice");
    // The function stays on the Lua stack after it has been given an id, so it has to be popped
    // separately.
    const int handler = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    ASSERT_GT(handler, 0);

    // With no script running, the handler call clears the whole stack, including values below its
    // arguments.
    lua_pushstring(L, "left by the caller");
    m_stack->pushInt(21);
    EXPECT_EQ(m_stack->executeFunctionByHandler(handler, 1), 42);
    EXPECT_EQ(lua_gettop(L), 0);

    // A second state (the engine replaced) hands out later ids and never sees the first state's functions.
    LuaStack* other = LuaStack::create();
    other->retain();
    lua_State* otherState = other->getLuaState();
    other->executeString("function twice(x) return x * 3 end");
    lua_getglobal(otherState, "twice");
    const int otherHandler = toluafix_ref_function(otherState, -1, 0);
    lua_pop(otherState, 1);
    EXPECT_GT(otherHandler, handler);
    other->pushInt(5);
    // The first state's id means nothing here, so the call gives 0. If each state numbered its
    // handlers on its own, both ids could be the same and this call would run the other function
    // and give 15.
    EXPECT_EQ(other->executeFunctionByHandler(handler, 1), 0);
    other->removeScriptHandler(handler);
    other->pushInt(5);
    EXPECT_EQ(other->executeFunctionByHandler(otherHandler, 1), 15);
    other->release();

    m_stack->removeScriptHandler(handler);
    EXPECT_FALSE(m_stack->pushFunctionByHandler(handler));
    // The index names the table of globals, which is refused with 0, so 0 is not the id of any
    // handler.
    EXPECT_EQ(toluafix_ref_function(L, LUA_GLOBALSINDEX, 0), 0) << "not a function";
}

TEST_F(LuaStackTest, ReallocatedHandlersNameTheSameFunctionUnderANewId)
{
    m_stack->executeString("function f() return 3 end");
    lua_getglobal(L, "f");
    const int handler = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);

    const int copy = m_stack->reallocateScriptHandler(handler);
    EXPECT_GT(copy, handler);
    EXPECT_EQ(lua_gettop(L), 0);
    // Each id keeps the function alive by itself, so dropping the first must leave the copy
    // callable.
    m_stack->removeScriptHandler(handler);
    EXPECT_EQ(m_stack->executeFunctionByHandler(copy, 0), 3);
    // An id that was already removed has no function to copy, which is reported as -1.
    EXPECT_EQ(m_stack->reallocateScriptHandler(handler), -1);
    EXPECT_EQ(lua_gettop(L), 0);
}

// Stands in for an engine check failing inside a native function that a script called.
LuaStack* s_assertingStack = nullptr;
// Raised by the destructor in failingNativeCall, so the test can see from outside that the frame
// was unwound.
int s_destroyedLocals = 0;
int failingNativeCall(lua_State*)
{
    struct CountsDestruction
    {
        ~CountsDestruction() { ++s_destroyedLocals; }
    } local;
    // While a script call is running this raises a Lua error, so control leaves the function here
    // and the next line is reached only if the call returned.
    s_assertingStack->handleAssert("the check failed");
    ADD_FAILURE() << "the native caller must not continue";
    return 0;
}

TEST_F(LuaStackTest, AssertionsBecomeLuaErrorsOnlyDuringACall)
{
    // With no call running there is nothing to catch a Lua error, so the stack declines and
    // returns normally.
    EXPECT_FALSE(m_stack->handleAssert("outside"));

    s_assertingStack = m_stack;
    lua_register(L, "failingNativeCall", failingNativeCall);
    m_stack->executeString("function __G__TRACKBACK__(message) lastError = message end");
    // The error ends the chunk before its return 1, so the result is 0.
    EXPECT_EQ(m_stack->executeString("failingNativeCall() return 1"), 0);
    EXPECT_NE(globalText("lastError").find("ASSERT FAILED ON LUA EXECUTE: the check failed"), std::string::npos);
    // The Lua error unwound the native frame: its locals were destroyed.
    EXPECT_EQ(s_destroyedLocals, 1);
    s_assertingStack = nullptr;
}

// Registrations append their letter to the global "registered".
int appendLetter(lua_State* L, const char* letter)
{
    lua_getglobal(L, "registered");           // stack: registered
    // Null for the first registration in a state, when the global is not set yet. The pointer
    // stays valid because the old text remains on the stack until the new one is built.
    const char* before = lua_tostring(L, -1);
    lua_pushfstring(L, "%s%s", before ? before : "", letter); // stack: registered, new text
    lua_setglobal(L, "registered");           // stack: registered
    lua_pop(L, 1);
    return 0;
}
int registerA(lua_State* L)
{
    return appendLetter(L, "a");
}
int registerB(lua_State* L)
{
    return appendLetter(L, "b");
}

TEST_F(LuaStackTest, ModuleRegistrationsRunOnEveryNewStateInOrderAndOnceEach)
{
    // The list is static, so states created later in this process run these functions too. Adding
    // registerA again and adding null must both change nothing.
    LuaStack::addModuleRegistration(registerA);
    LuaStack::addModuleRegistration(registerB);
    LuaStack::addModuleRegistration(registerA);
    LuaStack::addModuleRegistration(nullptr);

    // A second state shows that the registrations are not used up by the first; each state builds
    // its own "ab".
    for (int i = 0; i < 2; ++i) {
        LuaStack* other = LuaStack::create();
        ASSERT_NE(other, nullptr);
        lua_State* state = other->getLuaState();
        lua_getglobal(state, "registered"); // stack: registered
        EXPECT_STREQ(lua_tostring(state, -1), "ab");
        lua_pop(state, 1);
    }
}

// ---- Calls made from inside bindings, and calls with several results

using LuaStackCallTest = test::LuaClassTest;

// A binding that runs a script callback synchronously, then answers with its own argument and the result.
LuaStack* s_bindingStack = nullptr;
int s_bindingHandler = 0;
// The script's argument lies at the bottom of the stack that the nested call works on. That call
// may consume only the pushed 5; if it cleared the stack as a call from outside does, the marker
// would be lost and the first of the two returned values would be wrong.
int bindingWithCallback(lua_State* L)
{
    s_bindingStack->pushInt(5); // stack: marker, 5
    const int result = s_bindingStack->executeFunctionByHandler(s_bindingHandler, 1);
    lua_pushinteger(L, result); // stack: marker, result
    return 2;
}

TEST_F(LuaStackCallTest, CallbacksRunInsideABindingKeepItsArguments)
{
    m_stack->executeString("function twice(x) return x * 2 end");
    lua_getglobal(L, "twice");
    s_bindingHandler = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    s_bindingStack = m_stack;
    lua_register(L, "bindingWithCallback", bindingWithCallback);

    EXPECT_EQ(run("local marker, result = bindingWithCallback('mine') return marker .. ' ' .. result"), "mine 10");
    // Through the stack's own call as well, where the call depth is counted.
    EXPECT_EQ(m_stack->executeString("local marker, result = bindingWithCallback('mine') "
                                     "return marker == 'mine' and result or -1"),
              10);
    s_bindingStack = nullptr;
}

TEST_F(LuaStackCallTest, SeveralResultsReachAnArrayLastFirst)
{
    auto* sprite = new test::LuaTestSprite("sprite");
    pushAs("sprite", sprite, "gx.Sprite");
    auto* dead = new test::LuaTestNode("dead");
    pushAs("dead", dead, "gx.Node");
    // The script global stays set after this release although its native object is gone, and the
    // objects row expects such a value to be left out.
    dead->release();
    m_stack->executeString("function three(...) return 1, 'a', true end "
                           "function echo(...) return ... end "
                           "function nothing() return nil, {}, print end "
                           "function objects() return sprite, dead, io.stdout end "
                           "function fails() error('x') end");
    // An undefined name pushes nil, for which toluafix_ref_function gives 0, so the "missing" row
    // runs with handler 0.
    const auto handlerOf = [&](const char* name) {
        lua_getglobal(L, name);
        const int handler = toluafix_ref_function(L, -1, 0);
        lua_pop(L, 1);
        return handler;
    };

    // Writes the elements in array order, with doubles as whole numbers and engine objects by
    // name.
    const auto describe = [](__Array* array) {
        std::string text;
        for (int64_t i = 0; i < array->count(); ++i) {
            Ref* element = array->getObjectAtIndex(i);
            if (auto* b = dynamic_cast<__Bool*>(element))
                text += b->getValue() ? "true " : "false ";
            else if (auto* d = dynamic_cast<__Double*>(element))
                text += std::to_string(static_cast<int>(d->getValue())) + " ";
            else if (auto* s = dynamic_cast<__String*>(element))
                text += std::string("'") + s->getCString() + "' ";
            else if (auto* n = dynamic_cast<test::CountingRef*>(element))
                text += n->name() + " ";
        }
        return text;
    };

    const struct
    {
        const char* function;
        int numArgs;
        int numResults;
        // Tells whether the call went through, not whether values arrived: a raised error gives 0,
        // as does asking for no results, while a missing handler gives 1 with an empty array.
        int answer;
        // Results are taken from the top of the stack, so 1, 'a', true arrive as true, 'a', 1.
        // Nil, tables, functions and foreign userdata such as io.stdout add no element.
        const char* array;
    } cases[] = {
        {"three", 2, 3, 1, "true 'a' 1 "},
        {"echo", 2, 2, 1, "'y' 'x' "},
        {"nothing", 0, 3, 1, ""},
        {"objects", 0, 3, 1, "sprite "},
        {"fails", 1, 1, 0, ""},
        {"three", 0, 0, 0, ""},
        {"missing", 1, 1, 1, ""},
    };
    for (const auto& c : cases) {
        // A value below the arguments that must survive; the height check expects it to be all
        // that is left.
        lua_pushstring(L, "the caller's own");
        for (int i = 0; i < c.numArgs; ++i)
            lua_pushstring(L, i == 0 ? "x" : "y");
        __Array* array = __Array::create();
        EXPECT_EQ(m_stack->executeFunctionReturnArray(handlerOf(c.function), c.numArgs, c.numResults, *array), c.answer)
            << c.function;
        EXPECT_EQ(describe(array), c.array) << c.function;
        ASSERT_EQ(lua_gettop(L), 1) << c.function << ": the stack ends below the arguments";
        lua_pop(L, 1);
    }

    // The callback form hands the results over on top of the stack.
    std::string seen;
    // Here the results keep their order: for two values the first is at -2 and the last at -1.
    const auto readTwo = [&](lua_State* state, int count) {
        seen = std::to_string(count) + ":" + lua_tostring(state, -2) + "," + lua_tostring(state, -1);
    };
    lua_pushstring(L, "x");
    lua_pushstring(L, "y");
    EXPECT_EQ(m_stack->executeFunctionWithCallback(handlerOf("echo"), 2, 2, readTwo), 1);
    EXPECT_EQ(seen, "2:x,y");
    seen.clear();
    EXPECT_EQ(m_stack->executeFunctionWithCallback(handlerOf("fails"), 0, 2, readTwo), 0);
    // A missing handler again answers 1, but readTwo is not called, so `seen` stays empty as it
    // does after the failing function.
    EXPECT_EQ(m_stack->executeFunctionWithCallback(handlerOf("missing"), 0, 2, readTwo), 1);
    EXPECT_EQ(seen, "");
    EXPECT_EQ(lua_gettop(L), 0);

    // Gives up the reference held since the object was created, once no script call needs it.
    sprite->release();
}

} // namespace
} // namespace gx
