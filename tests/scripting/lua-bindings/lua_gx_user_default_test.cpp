// gx.UserDefault from scripts: every value kind before and after a flush and across a new store object, defaults,
// deletion, keys cut at a zero byte, the old XML file's keys moving into the store, and a deleted store's userdata.
#include "gx/services/user_default.h"

#include "gx/services/internal/old_user_defaults_file.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"
#include "tests/support/settings_environment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace gx {
namespace {

// One script and the text it must give, either a returned value or the message of an error it
// raises. The snippet is a std::string because one row is joined at run time from the file's path;
// expected only points at a literal.
struct Row
{
    std::string snippet;
    const char* expected;
};

class LuaGxUserDefaultTest : public test::LuaBindingTest
{
protected:
    void SetUp() override
    {
        // pushStore works on the Lua state L, so the base set-up has to run before it.
        LuaBindingTest::SetUp();
        pushStore();
    }
    void TearDown() override
    {
        // The script lets go of the store while the Lua state can still run code; after the base
        // TearDown it could not.
        run("ud = nil");
        LuaBindingTest::TearDown();
    }

    // What the hand-written getInstance will push.
    void pushStore()
    {
        // Leaves one value on the stack, which lua_setglobal pops, so the stack ends as it began.
        // Calling this again after destroyInstance binds ud to the new store.
        object_to_luaval(L, "gx.UserDefault", UserDefault::getInstance());
        lua_setglobal(L, "ud");
    }

    // Rows run in order in one Lua state, so a row may rely on what an earlier one stored. A
    // mismatch prints its snippet and the remaining rows still run.
    void expectRows(const std::vector<Row>& rows)
    {
        for (const Row& row : rows)
            EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
    }
};

TEST_F(LuaGxUserDefaultTest, ValuesOfEveryKindPersistAcrossFlushAndANewStore)
{
    // The value field is Lua source and read is what tostring makes of it, so the string kind
    // writes 'text' with quotes and reads text without them.
    struct Kind
    {
        const char* name;
        const char* value;
        const char* read;
        const char* absent;
        const char* absentWithDefault;
    };
    const Kind kinds[] = {
        {"Bool", "true", "true", "false", "true"},
        {"Integer", "-7", "-7", "0", "9"},
        {"Float", "1.5", "1.5", "0", "9"},
        {"Double", "2.25", "2.25", "0", "9"},
        {"String", "'text'", "text", "", "9"},
    };
    // Builds the getter call. Integer with key lua.absent and fallback 9 gives "return
    // tostring(ud:getIntegerForKey('lua.absent', 9))"; a null fallback leaves the second argument
    // out altogether instead of passing nil.
    const auto get = [](const Kind& kind, const std::string& key, const char* fallback) {
        return std::string("return tostring(ud:get") + kind.name + "ForKey('" + key + "'" +
               (fallback ? std::string(", ") + fallback : std::string()) + "))";
    };
    for (const Kind& kind : kinds) {
        const std::string key = std::string("lua.") + kind.name;
        // Each fallback differs from what its kind answers without one (false, 0 or an empty
        // string), so the result shows whether the default was used.
        const char* fallback = std::string(kind.name) == "Bool" ? "true" : std::string(kind.name) == "String" ? "'9'" : "9";
        EXPECT_EQ(outcome(get(kind, "lua.absent", nullptr)), kind.absent) << kind.name;
        EXPECT_EQ(outcome(get(kind, "lua.absent", fallback)), kind.absentWithDefault) << kind.name;
        EXPECT_EQ(outcome(std::string("return rawequal(ud:set") + kind.name + "ForKey('" + key + "', " + kind.value +
                          "), ud)"),
                  "true");
        EXPECT_EQ(outcome(get(kind, key, nullptr)), kind.read) << kind.name;
        // A stored value wins over the default: Integer still reads -7, not 9.
        EXPECT_EQ(outcome(get(kind, key, fallback)), kind.read) << kind.name;
    }
    run("ud:flush()");
    UserDefault::destroyInstance();
    // After the store is destroyed, ud still names the old userdata, so it must be bound again
    // before the reads below.
    pushStore();
    for (const Kind& kind : kinds) {
        const std::string key = std::string("lua.") + kind.name;
        EXPECT_EQ(outcome(get(kind, key, nullptr)), kind.read) << "after a new store: " << kind.name;
        run("ud:deleteValueForKey('" + key + "')");
        EXPECT_EQ(outcome(get(kind, key, nullptr)), kind.absent) << "after deletion: " << kind.name;
    }
    // Counts in these texts leave out self: ('a', 1, 2) is 3. A lone argument of the wrong type
    // ends in the same count text, which is why it can say 1 while expecting 1.
    expectRows({
        // The engine sees a key up to its first zero byte.
        {"ud:setIntegerForKey('lua.zero\\0tail', 5) return ud:getIntegerForKey('lua.zero')", "5"},
        {"return ud:getFloatForKey('a', 1, 2)",
         "gx.UserDefault:getFloatForKey has wrong number of arguments: 3, was expecting 1 \n"},
        {"return ud:getIntegerForKey({})",
         "gx.UserDefault:getIntegerForKey has wrong number of arguments: 1, was expecting 1 \n"},
    });
}

TEST_F(LuaGxUserDefaultTest, KeysOfTheOldXmlFileMoveIntoTheStore)
{
    const std::string path = UserDefault::getXMLFilePath();
    ASSERT_FALSE(path.empty());
    ::mkdir(path.substr(0, path.rfind('/')).c_str(), 0700);
    // Besides checking the start, this lookup records the file as missing, which is why the lookup
    // has to be renewed below once the file is written.
    EXPECT_EQ(outcome("return gx.UserDefault:isXMLFileExist()"), "false");
    {
        std::FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<userDefaultRoot><lua.old>moved</lua.old>"
                   "</userDefaultRoot>\n",
                   file);
        // Closing writes out the buffered text; the store opens the file by its path and would
        // otherwise find it empty.
        std::fclose(file);
    }
    // As the next frame would: a file found missing is looked for again once per frame.
    detail::lookAgainForOldUserDefaultsFile();
    // The order matters. The first row needs the file still there, the second moves its only key,
    // and the third joins an empty string to the "false" of a file now gone.
    expectRows({
        {"return gx.UserDefault:getXMLFilePath() == '" + path + "' and gx.UserDefault:isXMLFileExist()", "true"},
        {"return ud:getStringForKey('lua.old')", "moved"},
        // The file held only that key: the next lookup finds it empty and deletes it.
        {"return ud:getStringForKey('lua.other') .. tostring(gx.UserDefault:isXMLFileExist())", "false"},
    });
    // The XML file no longer exists and no flush was called, so "moved" can only come from what
    // the store itself kept.
    UserDefault::destroyInstance();
    pushStore();
    EXPECT_EQ(outcome("return ud:getStringForKey('lua.old')"), "moved");
}

TEST_F(LuaGxUserDefaultTest, ADeletedStoreCutsItsUserdataOff)
{
    // The global old keeps the first userdata reachable after ud is bound to the next store.
    run("ud:setIntegerForKey('lua.kept', 3) old = ud");
    expectRows({
        {"return rawequal(gx.UserDefault:destroyInstance(), gx.UserDefault)", "true"},
        {"return old:getIntegerForKey('lua.kept')", "invalid 'cobj' in function 'lua_gx_UserDefault_getIntegerForKey'"},
        {"return old:flush()", "invalid 'cobj' in function 'lua_gx_UserDefault_flush'"},
    });
    pushStore();
    // The new store gets a userdata of its own, while the value 3 outlives the old object without
    // an explicit flush.
    EXPECT_EQ(outcome("return tostring(rawequal(ud, old)) .. ' ' .. ud:getIntegerForKey('lua.kept')"), "false 3");
    run("old = nil ud:deleteValueForKey('lua.kept')");
}

} // namespace
} // namespace gx
