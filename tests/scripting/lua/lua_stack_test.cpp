#include "gx/scripting/lua/lua_stack.h"

#include "gx/files/file_utils.h"
#include "gx/files/linux/file_utils_linux.h"
#include "gx/runtime/base/autorelease_pool.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "tests/files/file_test_support.h"

#include <lua.hpp>

#include <gtest/gtest.h>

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
        FileUtils::destroyInstance();
        FileUtilsLinux::setResourceRoot(m_root.path());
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
        FileUtils::destroyInstance();
        FileUtilsLinux::setResourceRoot("");
    }

    std::string globalText(const char* name)
    {
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        std::string value = text ? text : "";
        lua_pop(L, 1);
        return value;
    }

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
    EXPECT_EQ(packagePath(), ";src/?.lua");
    m_stack->addSearchPath("x64/gx");
    EXPECT_EQ(packagePath(), ";src/?.lua;x64/gx/?.lua");

    // The script loader sits right after the preload searcher.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    lua_rawgeti(L, -1, 2);
    EXPECT_EQ(lua_tocfunction(L, -1), &LuaStack::luaLoader);
    lua_pop(L, 3);
}

TEST_F(LuaStackTest, ResultsBecomeIntegers)
{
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
    // Without a handler the call still fails quietly.
    EXPECT_EQ(m_stack->executeString("error('first')"), 0);

    m_stack->executeString("function __G__TRACKBACK__(message) lastError = message end");
    EXPECT_EQ(m_stack->executeString("error('second')"), 0);
    EXPECT_NE(globalText("lastError").find("second"), std::string::npos);

    EXPECT_EQ(m_stack->executeGlobalFunction("missing"), 0);
    m_stack->executeString("function answer() return 42 end");
    EXPECT_EQ(m_stack->executeGlobalFunction("answer"), 42);
}

TEST_F(LuaStackTest, PrintIsSilent)
{
    testing::internal::CaptureStdout();
    const int result = m_stack->executeString("print('visible?') release_print('visible?') return select('#', print(1))");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(result, 0);
}

TEST_F(LuaStackTest, LoaderSearchesThePackagePathThroughTheFileLayer)
{
    m_root.write("x64/gx/a/b.lua", "return 'x64/gx'");
    m_root.write("gx/a/b.lua", "return 'gx'");
    m_root.write("gx/c/d.lua", "return 'gx only'");
    m_root.write("gx/x.lua", "return 'x'");
    m_root.write("gx/bom.lua", "\xEF\xBB\xBFreturn 'bom'");
    m_root.write("top.lua", "return 'root'");
    m_root.write("gx/init", "return 'extensionless init'");
    m_root.write("gx/app.Main", "return 'extensionless app.Main'");
    m_root.write("gx/broken.lua", "return (");
    m_stack->addSearchPath("x64/gx");
    m_stack->addSearchPath("./gx");

    const struct
    {
        bool withoutExtension;
        const char* module;
        const char* loaded;
    } cases[] = {
        {false, "a.b", "x64/gx"},
        {false, "c.d", "gx only"},
        {false, "x.lua", "x"},
        {false, "bom", "bom"},
        // The path's empty first entry tries the bare name through the file search paths.
        {false, "top", "root"},
        {true, "gx.init", "extensionless init"},
        {true, "app.Main", "extensionless app.Main"},
        {false, "nope", ""},
        {false, "broken", ""},
    };
    for (const auto& c : cases) {
        luaLoadWithoutExtension = c.withoutExtension;
        const std::string code = std::string("loaded = nil; local ok, value = pcall(require, '") + c.module +
                                 "'); if ok then loaded = value end";
        m_stack->executeString(code.c_str());
        m_stack->clean();
        EXPECT_EQ(globalText("loaded"), c.loaded) << c.module;
    }
}

TEST_F(LuaStackTest, ReloadRequiresTheModuleAgain)
{
    m_root.write("counter.lua", "loads = (loads or 0) + 1 return loads");
    EXPECT_EQ(m_stack->reload(""), 1);
    EXPECT_EQ(m_stack->reload(nullptr), 1);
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
    const int handler = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    ASSERT_GT(handler, 0);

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
    EXPECT_EQ(other->executeFunctionByHandler(handler, 1), 0);
    other->removeScriptHandler(handler);
    other->pushInt(5);
    EXPECT_EQ(other->executeFunctionByHandler(otherHandler, 1), 15);
    other->release();

    m_stack->removeScriptHandler(handler);
    EXPECT_FALSE(m_stack->pushFunctionByHandler(handler));
    EXPECT_EQ(toluafix_ref_function(L, LUA_GLOBALSINDEX, 0), 0) << "not a function";
}

// Stands in for an engine check failing inside a native function that a script called.
LuaStack* s_assertingStack = nullptr;
int failingNativeCall(lua_State*)
{
    s_assertingStack->handleAssert("the check failed");
    return 0;
}

TEST_F(LuaStackTest, AssertionsBecomeLuaErrorsOnlyDuringACall)
{
    EXPECT_FALSE(m_stack->handleAssert("outside"));

    s_assertingStack = m_stack;
    lua_register(L, "failingNativeCall", failingNativeCall);
    m_stack->executeString("function __G__TRACKBACK__(message) lastError = message end");
    EXPECT_EQ(m_stack->executeString("failingNativeCall() return 1"), 0);
    EXPECT_NE(globalText("lastError").find("ASSERT FAILED ON LUA EXECUTE: the check failed"), std::string::npos);
    s_assertingStack = nullptr;
}

// Registrations append their letter to the global "registered".
int appendLetter(lua_State* L, const char* letter)
{
    lua_getglobal(L, "registered");           // stack: registered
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
    LuaStack::addModuleRegistration(registerA);
    LuaStack::addModuleRegistration(registerB);
    LuaStack::addModuleRegistration(registerA);
    LuaStack::addModuleRegistration(nullptr);

    for (int i = 0; i < 2; ++i) {
        LuaStack* other = LuaStack::create();
        ASSERT_NE(other, nullptr);
        lua_State* state = other->getLuaState();
        lua_getglobal(state, "registered"); // stack: registered
        EXPECT_STREQ(lua_tostring(state, -1), "ab");
        lua_pop(state, 1);
    }
}

} // namespace
} // namespace gx
