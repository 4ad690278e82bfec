// The static-method bridge over the Linux class registry, and the bridge function ids.
#include "gx/scripting/lua/lua_objc_bridge.h"

#include "gx/platform/linux/platform_class_registry_linux.h"
#include "gx/scripting/lua-bindings/handwritten/lua_module_register.h"
#include "tests/scripting/lua/lua_test_classes.h"
#include "tests/support/base/log_capture.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace gx {
namespace {

constexpr const char kProbe[] = "GXBridgeProbe";

class LuaObjcBridgeTest : public test::LuaClassTest
{
protected:
    LuaObjcBridgeTest() : test::LuaClassTest(registerLuaModules) {}

    void SetUp() override
    {
        test::LuaClassTest::SetUp();
        m_received.reset();
        auto record = [this](const PlatformDictionary* argument) {
            m_received = argument ? *argument : PlatformDictionary();
            return PlatformObject();
        };
        PlatformClassRegistry::registerClassMethod(kProbe, "voidMethod", "v", record);
        PlatformClassRegistry::registerClassMethod(kProbe, "record:", "v", record);
        PlatformClassRegistry::registerInstanceMethod(kProbe, "instanceOnly");
        PlatformClassRegistry::registerClassMethod(kProbe, "doubleResult", "d", [](const PlatformDictionary*) {
            return PlatformObject::doubleNumber(2.5);
        });
        PlatformClassRegistry::registerClassMethod(kProbe, "boolResult", "B", [](const PlatformDictionary*) {
            return PlatformObject::boolean(true);
        });
        PlatformClassRegistry::registerClassMethod(kProbe, "intResult", "i", [](const PlatformDictionary*) {
            return PlatformObject::integer(-42);
        });
        PlatformClassRegistry::registerClassMethod(kProbe, "floatResult", "f", [](const PlatformDictionary*) {
            return PlatformObject::floating(0.1f);
        });
        PlatformClassRegistry::registerClassMethod(kProbe, "objectResult:", "@", [](const PlatformDictionary* d) {
            const PlatformObject* kind = d->objectForKey("kind");
            const std::string name = kind ? kind->textValue() : std::string();
            if (name == "dictionary") {
                PlatformDictionary inner;
                inner.setObject("on", PlatformObject::boolean(false));
                PlatformDictionary result;
                result.setObject("k", PlatformObject::text("v"));
                result.setObject("n", PlatformObject::integer(2));
                result.setObject("f", PlatformObject::floating(0.1f));
                result.setObject("inner", PlatformObject::dictionary(inner));
                return PlatformObject::dictionary(result);
            }
            if (name == "array")
                return PlatformObject::other("(\n    1,\n    2\n)");
            if (name == "text")
                return PlatformObject::text("answer");
            return PlatformObject();
        });
        PlatformClassRegistry::registerClassMethod(kProbe, "throws", "v", [](const PlatformDictionary*) -> PlatformObject {
            throw std::runtime_error("probe failed");
        });
    }
    void TearDown() override
    {
        PlatformClassRegistry::unregisterClass(kProbe);
        test::LuaClassTest::TearDown();
    }

    // The function stored in the global under a new bridge id.
    int retainGlobal(const char* name, int* outCount = nullptr)
    {
        lua_getglobal(L, name);
        const int id = LuaObjcBridge::retainLuaFunction(L, -1, outCount);
        lua_pop(L, 1);
        return id;
    }

    std::optional<PlatformDictionary> m_received;
};

TEST_F(LuaObjcBridgeTest, CallsAnswerOkAndAValueOrAFailureCode)
{
    test::LogCapture log;
    const struct
    {
        const char* call;
        const char* answer;
        const char* logged;
    } cases[] = {
        {"'GXBridgeProbe', 'voidMethod'", "false -1", nullptr},
        {"'GXBridgeProbe', 'voidMethod', nil, nil", "false -1", nullptr},
        {"{}, 'voidMethod', nil", "false -1", nullptr},
        {"'GXBridgeProbe', true, nil", "false -1", nullptr},
        {"'NoSuchClass', 'voidMethod', nil", "false -2", nullptr},
        {"'GXBridgeProbe', '', nil", "false -3", nullptr},
        {"'GXBridgeProbe', 'unknown', nil", "false -5", nullptr},
        {"'GXBridgeProbe', 'instanceOnly', nil", "false -5", nullptr},
        // With a table the selector takes an argument, and this class has no such method.
        {"'GXBridgeProbe', 'voidMethod', {}", "false -5", nullptr},
        {"'GXBridgeProbe', 'voidMethod', nil", "true nil", nullptr},
        {"'GXBridgeProbe', 'voidMethod', 7", "true nil", nullptr},
        {"'GXBridgeProbe', 'doubleResult', nil", "true nil", "not support return type = d"},
        {"'GXBridgeProbe', 'boolResult', nil", "true true", nullptr},
        {"'GXBridgeProbe', 'intResult', nil", "true -42", nullptr},
        {"'GXBridgeProbe', 'floatResult', nil", "true 0.10000000149012", nullptr},
        {"'GXBridgeProbe', 'objectResult', {kind = 'text'}", "true answer", nullptr},
        {"'GXBridgeProbe', 'objectResult', {kind = 'array'}", "true (\n    1,\n    2\n)", nullptr},
        {"'GXBridgeProbe', 'objectResult', {}", "true nil", nullptr},
        {"'GXBridgeProbe', 'throws', nil", "false -4", "EXCEPTION THROW: probe failed"},
        {"'GXBridgeProbe', 'record', {[true] = 1}", "false -4", "EXCEPTION THROW: "},
        {"'GXBridgeProbe', 'record', {[{}] = 1}", "false -4", "EXCEPTION THROW: "},
        // A table holding itself ends the call, not the stack.
        {"'GXBridgeProbe', 'record', (function() local t = {} t.t = t return t end)()", "false -4",
         "nested deeper than"},
    };
    for (const auto& c : cases) {
        log.restart();
        const std::string code = std::string("local ok, value = LuaObjcBridge.callStaticMethod(") + c.call +
                                 ") return tostring(ok) .. ' ' .. tostring(value)";
        EXPECT_EQ(run(code.c_str()), c.answer) << c.call;
        if (c.logged)
            EXPECT_NE(log.text().find(c.logged), std::string::npos) << c.call << ": " << log.text();
        else
            EXPECT_EQ(log.text(), "") << c.call;
    }
    EXPECT_EQ(run("return select('#', LuaObjcBridge.callStaticMethod('NoSuchClass', 'x', nil))"), "2");
}

TEST_F(LuaObjcBridgeTest, ADictionaryResultBecomesATable)
{
    EXPECT_EQ(run("local ok, t = LuaObjcBridge.callStaticMethod('GXBridgeProbe', 'objectResult', {kind = 'dictionary'})"
                  " return tostring(ok) .. ' ' .. t.k .. ' ' .. t.n .. ' ' .. t.f .. ' ' .. tostring(t.inner.on)"),
              "true v 2 0.10000000149012 false");
}

TEST_F(LuaObjcBridgeTest, ArgumentTablesBecomeDictionaries)
{
    ASSERT_EQ(run("function f() end "
                  "ok = LuaObjcBridge.callStaticMethod('GXBridgeProbe', 'record', {name = 'a', level = 3, "
                  "flag = true, cb = f, [1] = 'first', [2.5] = 'half', skipped = io.stdout, "
                  "info = {x = 1, cb = f, deeper = {y = 'z'}}}) return tostring(ok)"),
              "true");
    ASSERT_TRUE(m_received);
    const PlatformDictionary& d = *m_received;
    EXPECT_EQ(d.count(), 7u);
    const struct
    {
        const char* key;
        PlatformObject::Kind kind;
        char numberType;
        double number;
        const char* text;
    } cases[] = {
        {"name", PlatformObject::Kind::Text, 0, 0.0, "a"},
        {"level", PlatformObject::Kind::Number, 'f', 3.0, ""},
        {"flag", PlatformObject::Kind::Number, 'B', 1.0, ""},
        {"1", PlatformObject::Kind::Text, 0, 0.0, "first"},
        {"2.5", PlatformObject::Kind::Text, 0, 0.0, "half"},
    };
    for (const auto& c : cases) {
        const PlatformObject* value = d.objectForKey(c.key);
        ASSERT_NE(value, nullptr) << c.key;
        EXPECT_EQ(value->kind(), c.kind) << c.key;
        EXPECT_EQ(value->numberType(), c.numberType) << c.key;
        EXPECT_EQ(value->numberValue(), c.number) << c.key;
        EXPECT_EQ(value->textValue(), c.text) << c.key;
    }

    // The function arrives as its bridge id, retained once for the receiver.
    const PlatformObject* callback = d.objectForKey("cb");
    ASSERT_NE(callback, nullptr);
    EXPECT_EQ(callback->numberType(), 'i');
    int count = 0;
    EXPECT_EQ(retainGlobal("f", &count), static_cast<int>(callback->numberValue()));
    EXPECT_EQ(count, 2);

    // Nested tables keep their data and lose their functions.
    const PlatformObject* info = d.objectForKey("info");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->kind(), PlatformObject::Kind::Dictionary);
    EXPECT_EQ(info->dictionaryValue()->count(), 2u);
    EXPECT_EQ(info->dictionaryValue()->objectForKey("x")->numberType(), 'f');
    EXPECT_EQ(info->dictionaryValue()->objectForKey("cb"), nullptr);
    EXPECT_EQ(info->dictionaryValue()->objectForKey("deeper")->dictionaryValue()->objectForKey("y")->textValue(), "z");
}

TEST_F(LuaObjcBridgeTest, AFailedCallGivesBackTheIdsItMade)
{
    // Whatever the traversal order, the function is not left retained by a call that failed.
    ASSERT_EQ(run("function g() end return tostring(select(2, LuaObjcBridge.callStaticMethod('GXBridgeProbe', "
                  "'record', {cb = g, [false] = 1})))"),
              "-4");
    int count = 0;
    retainGlobal("g", &count);
    EXPECT_EQ(count, 1);
}

TEST_F(LuaObjcBridgeTest, IdsRetainPushAndRelease)
{
    run("function f() return 1 end function other() end");
    int count = 0;
    const int id = retainGlobal("f", &count);
    EXPECT_GT(id, 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(retainGlobal("f", &count), id);
    EXPECT_EQ(count, 2);
    EXPECT_NE(retainGlobal("other"), id);

    lua_pushnil(L); // a value of the caller's below
    EXPECT_EQ(LuaObjcBridge::pushLuaFunctionById(id), -1);
    EXPECT_EQ(lua_gettop(L), 3);
    EXPECT_TRUE(lua_istable(L, -2));
    lua_getglobal(L, "f");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_settop(L, 1);

    EXPECT_EQ(LuaObjcBridge::releaseLuaFunctionById(id), 1);
    EXPECT_EQ(LuaObjcBridge::pushLuaFunctionById(id), -1);
    lua_settop(L, 1);
    EXPECT_EQ(LuaObjcBridge::releaseLuaFunctionById(id), 0);
    for (int unknown : {id, 99999, 0, -1}) {
        EXPECT_EQ(LuaObjcBridge::pushLuaFunctionById(unknown), 0) << unknown;
        EXPECT_EQ(lua_gettop(L), 1) << unknown;
        EXPECT_EQ(LuaObjcBridge::releaseLuaFunctionById(unknown), 0) << unknown;
    }
    EXPECT_EQ(run("local n = 0 for k in pairs(debug.getregistry().lua_bridge_function_id) do n = n + 1 end "
                  "return n"),
              "1");

    // Released to zero and retained again: a new id.
    EXPECT_GT(retainGlobal("f", &count), id);
    EXPECT_EQ(count, 1);
    lua_pushinteger(L, 5);
    EXPECT_EQ(LuaObjcBridge::retainLuaFunction(L, -1, &count), 0);
    lua_settop(L, 0);
}

TEST_F(LuaObjcBridgeTest, IdsDoNotOutliveTheState)
{
    run("function f() end");
    const int id = retainGlobal("f");
    installEngine();
    EXPECT_EQ(LuaObjcBridge::pushLuaFunctionById(id), 0);
    EXPECT_EQ(LuaObjcBridge::releaseLuaFunctionById(id), 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaObjcBridgeTest, GlobalFunctionsGetTheTextAndAnswerAnInteger)
{
    run("function five(s) return 5 end function length(s) return #s end function numeric() return '7.9' end "
        "function nothing() end function fails() error('no') end notFunction = 3");
    const struct
    {
        const char* global;
        int result;
    } cases[] = {
        {"five", 5}, {"length", 5}, {"numeric", 7}, {"nothing", 0}, {"fails", -LUA_ERRRUN}, {"missing", -1},
        {"notFunction", -1},
    };
    lua_pushinteger(L, 1); // a value of the caller's below
    for (const auto& c : cases) {
        test::LogCapture log;
        EXPECT_EQ(LuaObjcBridge::callLuaGlobalFunctionWithString(c.global, "hello"), c.result) << c.global;
        EXPECT_EQ(lua_gettop(L), 1) << c.global;
        const bool failed = c.result == -LUA_ERRRUN;
        EXPECT_EQ(log.text().find("Lua error: ") != std::string::npos, failed) << c.global << ": " << log.text();
    }
    lua_settop(L, 0);
}

TEST_F(LuaObjcBridgeTest, AnswersByIdCallOnceAndLeaveTheStackAsFound)
{
    run("answers = '' function answer(text) answers = answers .. text .. ';' end "
        "function broken() error('answer failed') end "
        "function __G__TRACKBACK__(message) lastError = tostring(message) end");
    const int id = retainGlobal("answer");
    const int brokenId = retainGlobal("broken");
    lua_pushinteger(L, 1);
    EXPECT_TRUE(LuaObjcBridge::callLuaFunctionById(id, "{\"code\":0}"));
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_TRUE(LuaObjcBridge::callLuaFunctionById(brokenId, "x"));
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_FALSE(LuaObjcBridge::callLuaFunctionById(99999, "lost"));
    EXPECT_EQ(lua_gettop(L), 1);
    lua_settop(L, 0);
    EXPECT_EQ(run("return answers"), "{\"code\":0};");
    EXPECT_NE(run("return lastError").find("answer failed"), std::string::npos);
    // The id stays until its holder releases it.
    EXPECT_EQ(LuaObjcBridge::releaseLuaFunctionById(id), 0);
}

} // namespace
} // namespace gx
