// gx.Configuration from scripts: values read, stored and loaded from files (the loaded event only for format 1,
// present keys kept), fixed capabilities, and the singleton kept from scripts.
#include "gx/director/configuration.h"

#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_custom.h"
#include "gx/files/file_utils.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

// Both pointers refer to string literals, so a row owns nothing and can be copied freely.
struct Row
{
    const char* snippet;
    const char* expected;
};

// Needs a Lua state but no screen. TearDown drops the script's name for the singleton and does not
// take back stored values, so the tests write under keys starting with "lua." and expect
// gx.build_type to stay RELEASE.
class LuaGxConfigurationTest : public test::LuaBindingTest
{
protected:
    void SetUp() override
    {
        LuaBindingTest::SetUp();
        run("c = gx.Configuration:getInstance()");
    }
    void TearDown() override
    {
        run("c = nil");
        LuaBindingTest::TearDown();
    }

    void expectRows(const std::vector<Row>& rows)
    {
        // EXPECT lets the remaining rows run after a mismatch, and the snippet in the message
        // tells which row it was.
        for (const Row& row : rows)
            EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
    }
};

TEST_F(LuaGxConfigurationTest, ValuesAreReadAndStored)
{
    // Later rows build on earlier ones: getInfo is searched for the lua.number key stored a few
    // rows before. The second argument of getValue is the answer for an absent key.
    expectRows({
        {"return tostring(c:getValue('lua.absent'))", "nil"},
        {"return c:getValue('lua.absent', 5)", "5"},
        {"return c:getValue('gx.build_type')", "RELEASE"},
        {"c:setValue('lua.number', 3) return type(c:getValue('lua.number')) .. c:getValue('lua.number')", "number3"},
        {"c:setValue('lua.list', {1, 2, 'x'}) local v = c:getValue('lua.list') return #v .. v[3]", "3x"},
        {"c:setValue('lua.map', {a = {b = true}}) return tostring(c:getValue('lua.map').a.b)", "true"},
        // A function has no value form: the key then holds nothing, which reads as nil.
        {"c:setValue('lua.fn', function() end) return tostring(c:getValue('lua.fn'))", "nil"},
        {"return c:getInfo():find('lua.number', 1, true) ~= nil", "true"},
        {"return c:getValue('a', 1, 2)", "gx.Configuration:getValue has wrong number of arguments: 3, was expecting 1 \n"},
        {"return tostring(c:supportsMapBuffer()) .. ' ' .. tostring(c:supportsETC()) .. ' ' .. "
         "c:getMaxModelviewStackDepth() .. ' ' .. c:getMaxSupportDirLightInShader()",
         "true false 0 1"},
    });
}

TEST_F(LuaGxConfigurationTest, OnlyAFormatOneFileIsLoadedAndAnnounced)
{
    test::TempDir dir;
    FileUtils* files = FileUtils::getInstance();
    // Both files try to turn gx.build_type into DEBUG, and each adds a key of its own, lua.format1
    // or lua.format2, which shows whether that file was taken in.
    for (int format : {1, 2}) {
        ValueMap data{{"gx.build_type", Value("DEBUG")}, {"lua.format" + std::to_string(format), Value(true)}};
        ValueMap root{{"metadata", Value(ValueMap{{"format", Value(format)}})}, {"data", Value(data)}};
        ASSERT_TRUE(files->writeValueMapToFile(root, dir.at("format" + std::to_string(format) + ".plist")));
    }
    int loaded = 0;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // Remembered so that the dispatcher can be put back as it was found. A disabled dispatcher
    // delivers no events, and the count would stay 0 for both files.
    const bool enabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true);
    EventListenerCustom* listener =
        dispatcher->addCustomEventListener("config_file_loaded", [&loaded](EventCustom*) { ++loaded; });

    // The refused format goes first, while the count is still 0 and gx.build_type is untouched.
    run("c:loadConfigFile('" + dir.at("format2.plist") + "')");
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(outcome("return tostring(c:getValue('lua.format2'))"), "nil");
    run("c:loadConfigFile('" + dir.at("format1.plist") + "')");
    EXPECT_EQ(loaded, 1);
    // A key already present keeps its value.
    EXPECT_EQ(outcome("return tostring(c:getValue('lua.format1')) .. ' ' .. c:getValue('gx.build_type')"),
              "true RELEASE");
    // The listener's lambda refers to the local counter, so it has to go before this function
    // returns.
    dispatcher->removeEventListener(listener);
    dispatcher->setEnabled(enabled);
}

TEST_F(LuaGxConfigurationTest, ScriptsCannotDeleteTheSingleton)
{
    test::LogCapture log;
    // The second row shows that the same object is still there and still answers after the refused
    // call.
    expectRows({
        {"return gx.Configuration:destroyInstance()",
         "invalid arguments in function 'lua_gx_Configuration_destroyInstance'"},
        {"return rawequal(gx.Configuration:getInstance(), c) and c:getValue('gx.build_type')", "RELEASE"},
    });
    EXPECT_NE(log.text().find("lua_gx_Configuration_destroyInstance: the call is refused (engineOnly)"),
              std::string::npos);
}

} // namespace
} // namespace gx
