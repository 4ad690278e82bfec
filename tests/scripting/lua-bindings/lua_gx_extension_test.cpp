// The content updater's classes from scripts (gx.AssetsManagerEx, gx.Manifest, gx.EventAssetsManagerEx and
// gx.EventListenerAssetsManagerEx): registration into the core module's table, the manifest's names and texts, the
// updater the launch made, events reaching a script function, and what the bindings refuse.
#include "gx/base/scheduler.h"
#include "gx/events/event_dispatcher.h"
#include "gx/files/file_utils.h"
#include "gx/files/linux/file_utils_linux.h"
#include "gx/scripting/lua-bindings/generated/lua_experimental_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_extension_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_gx_auto.h"
#include "gx/scripting/lua/lua_types.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "gx/services/user_default.h"
#include "gx/update/assets_manager_ex.h"
#include "gx/update/updater_config.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua-bindings/binding_manifest_checks.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"
#include "tests/support/base/game_folder.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace gx {
namespace {

using update::AssetsManagerEx;

// One script call and what must come of it. The expected text is either the returned value or the
// message of the raised error, because outcome() gives back both as a string.
struct Row
{
    const char* snippet;
    const char* expected;
};

// The updater's files: a bundle whose res/version.plist names patch 3, and a writable folder of its own.
class LuaGxUpdaterTest : public test::LuaBindingTest
{
protected:
    // The bundle's version file is written before the game folder is opened, and the Lua state is
    // started last, so the engine finds its folders in place when the bindings are set up.
    void SetUp() override
    {
        // The patch number 3 written here is the one the scripts read back later, as both the
        // minimum and the current patch version.
        m_root.write("res/version.plist",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                     "<key>app_version</key><string>1.0.0</string><key>patch</key><string>3</string>"
                     "</dict>\n</plist>\n");
        test::openGameFolder(m_root.path(), m_writable.path());
        // User defaults outlive a single test. The stored version and patch are removed so that
        // the bundle's numbers count and not something left behind by an earlier run. The values
        // are stored under hashed names, so the deletion has to hash the name in the same way.
        for (const char* name : {update::UpdaterConfig::kStoredAppVersion, update::UpdaterConfig::kStoredPatch})
            UserDefault::getInstance()->deleteValueForKey(update::hashedKey(name).c_str());
        LuaBindingTest::SetUp();
        // The folder differs from run to run, so scripts get it as the global w and build expected
        // paths from it, as in w .. 'patch/'.
        lua_pushstring(L, m_writable.path().c_str());
        lua_setglobal(L, "w");
    }

    // The script's references go first, then the Lua state, then the fixture's own reference, then
    // whatever the pool still holds. The game folder is closed last, so an updater that is
    // destroyed on the way still has its folders.
    void TearDown() override
    {
        run("w = nil u = nil l = nil e = nil seen = nil");
        LuaBindingTest::TearDown();
        // Stays null in tests that never call launch(), so there is nothing to release for them.
        if (m_launched)
            m_launched->release();
        // Drained here and not left for later, so objects made by scripts in this test do not live
        // on into the next one.
        PoolManager::getInstance()->getCurrentPool()->clear();
        test::closeGameFolder();
    }

    // The updater as the launch makes it: the instance, with a completion function; the script global u.
    AssetsManagerEx* launch()
    {
        // The completion function captures the fixture, which is one reason the updater has to be
        // given up in TearDown, before the fixture goes away. create also makes this updater the
        // instance, which the script call below relies on.
        m_launched = AssetsManagerEx::create([this] { ++m_completions; }, m_writable.at("patch/"));
        EXPECT_NE(m_launched, nullptr);
        // Matched by the release in TearDown. Without this reference the updater would die
        // whenever a test clears the pool, and u would be left without its object.
        m_launched->retain();
        // The script takes the updater the way a game script would, through getInstance, instead
        // of being handed the pointer.
        run("u = gx.AssetsManagerEx:getInstance()");
        return m_launched;
    }

    // Rows run in order in one Lua state, so a global set by one row can be read by the next. A
    // failed row does not stop the others, and the snippet is printed with it.
    void expectRows(const std::vector<Row>& rows)
    {
        for (const Row& row : rows)
            EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
    }

    // The game's bundle folder. Like m_writable it is a member, so it is still there while
    // TearDown runs.
    test::TempDir m_root;
    // The writable folder, known to scripts as w; launch() puts the updater's storage in its
    // patch/ subfolder.
    test::TempDir m_writable;
    // Null until launch() is called; from then on the fixture owns one reference.
    AssetsManagerEx* m_launched = nullptr;
    // Raised by the completion function given to the launched updater, so a test can see both
    // whether and when it ran.
    int m_completions = 0;
};

// ---- Section: registration

TEST_F(LuaGxUpdaterTest, ClassesJoinTheirTablesWithBasesAndTypeNames)
{
    // Each element pairs a module's registration data with the global table its classes go into
    // and the class names in the order the module lists them. Two modules are covered because
    // gxexp reuses the class name TMXLayer, which gx has too.
    const struct
    {
        const gxb::ModuleInfo& module;
        const char* table;
        std::vector<std::string> classes;
    } modules[] = {
        {lua_extension_module, "gx",
         {"gx.AssetsManagerEx", "gx.Control", "gx.ControlHuePicker", "gx.TableViewCell", "gx.ControlStepper",
          "gx.ControlColourPicker", "gx.ControlButton", "gx.ControlSlider", "gx.ControlSaturationBrightnessPicker",
          "gx.ScrollView", "gx.Manifest", "gx.ControlPotentiometer", "gx.EventAssetsManagerEx", "gx.TableView",
          "gx.EventListenerAssetsManagerEx", "gx.ControlSwitch"}},
        {lua_experimental_module, "gxexp", {"gxexp.TMXTiledMap", "gxexp.TMXLayer"}},
    };
    for (const auto& m : modules) {
        // The module's own name is also the name of its table in Lua.
        EXPECT_STREQ(m.module.name, m.table);
        std::vector<std::string> names;
        for (size_t i = 0; i < m.module.classCount; ++i) {
            const gxb::ClassInfo& info = *m.module.classes[i];
            names.push_back(info.luaName);
            // There are two ways from a C++ object to its script name: by the type's id and by the
            // bare class name. Registration has to fill both, and both must lead to the full name
            // including the table.
            EXPECT_EQ(luaTypeNameByTypeId[info.typeName()], info.luaName);
            EXPECT_EQ(luaTypeNameByClassName[info.name], info.luaName);
            // The table's field is the class's metatable, linked to its base's.
            lua_getglobal(L, m.table);           // stack: table
            lua_getfield(L, -1, info.name);      // stack: table, class
            luaL_getmetatable(L, info.luaName);  // stack: table, class, metatable
            // The table check is needed as well as the comparison: if neither the field nor the
            // metatable existed, both values would be nil and lua_rawequal would call them equal.
            EXPECT_TRUE(lua_istable(L, -1) && lua_rawequal(L, -1, -2)) << info.luaName;
            // lua_getmetatable pushes nothing when there is no metatable. The comparison below
            // would then put the class next to its base and fail, so a missing link does not slip
            // through.
            lua_getmetatable(L, -1);                 // stack: table, class, metatable, parent
            luaL_getmetatable(L, info.baseLuaName);  // stack: table, class, metatable, parent, base
            EXPECT_TRUE(lua_rawequal(L, -1, -2)) << info.luaName;
            // Clears the five values of this round, so the stack does not grow with the number of
            // classes.
            lua_settop(L, 0);
        }
        // The names were collected in the module's order, so this fails for a missing class, an
        // extra one or a changed order.
        EXPECT_EQ(names, m.classes);
    }
    // The classic tile maps keep their own type entries; only the plain names moved.
    EXPECT_EQ(luaTypeNameByTypeId[lua_gx_TMXLayer_class.typeName()], "gx.TMXLayer");
    // The bare name TMXLayer exists once in this lookup, so the two classes cannot both keep it:
    // it now leads to gxexp. The lookup by type id has a separate key for each C++ class and is
    // not affected.
    EXPECT_EQ(luaTypeNameByClassName["TMXLayer"], "gxexp.TMXLayer");
    // rawget looks at the gx.Manifest table alone. A plain gx.Manifest.new could find a function
    // in a base class and hide the fact that a script cannot construct a manifest.
    expectRows({
        {"return type(gx.AssetsManagerEx.getInstance) .. ' ' .. type(gx.EventAssetsManagerEx.new) .. ' ' .. "
         "tostring(rawget(gx.Manifest, 'new'))",
         "function function nil"},
        // The hand-written additions are in place, and the core module's classes stay.
        {"return type(gx.EventListenerAssetsManagerEx.create) .. ' ' .. type(gxexp.TMXLayer.getTileGIDAt) .. ' ' .. "
         "type(gx.Node.create) .. ' ' .. type(gx.TMXLayer.getTileGIDAt)",
         "function function function function"},
        {"return tolua.type(gx.EventAssetsManagerEx:new('n', nil, 0)) .. ' ' .. "
         "tostring(gx.EventAssetsManagerEx:new('n', nil, 0).getEventName ~= nil)",
         "gx.EventAssetsManagerEx true"},
    });
}

// Needs no updater and no Lua state, since it only compares what the manifest file says with the
// names scripts and C++ depend on.
TEST(LuaGxExtensionManifest, StatedNamesCountsAndTexts)
{
    const rapidjson::Document manifest = test::readManifest(GX_LUA_EXTENSION_MANIFEST);
    EXPECT_STREQ(manifest["table"].GetString(), "gx");
    // The same function that the test of the error texts below calls to register the module.
    EXPECT_STREQ(manifest["register"].GetString(), "register_extension_bindings");
    test::ManifestIndex index = test::indexManifest(manifest);
    auto& keysOf = index.keysOf;
    // The list ends in "getInstance" where the controls end in "create": a script either takes the
    // updater made at launch or makes one of its own through "new".
    EXPECT_EQ(keysOf["gx.AssetsManagerEx"],
              (std::vector<std::string>{"new", "getState", "getPatchMinVersion", "getMaxConcurrentTask",
                                        "setVersionCompareHandle", "setVerifyCallback", "getStoragePath", "update",
                                        "setLocalSearchPath", "getPatchVersion", "setMaxConcurrentTask",
                                        "getRemoteManifest", "onLuaSuccess", "onLuaError", "downloadFailedAssets",
                                        "getInstance"}));
    EXPECT_EQ(keysOf["gx.Manifest"].size(), 9u);
    EXPECT_EQ(keysOf["gx.EventAssetsManagerEx"].size(), 12u);
    // Scripts also have a create on this class, but it is one of the hand-written additions and so
    // does not appear in the manifest. Its error texts differ from the generated ones for the same
    // reason.
    EXPECT_EQ(keysOf["gx.EventListenerAssetsManagerEx"], (std::vector<std::string>{"new", "init"}));
    // gx.EventAssetsManagerEx:new takes three to nine arguments, and its text states the smallest
    // count, 3. So two arguments and ten arguments both get "was expecting 3". Entries for "new"
    // name the class twice in their text, as in gx.AssetsManagerEx:AssetsManagerEx.
    test::expectStatedEntries(index, {
        {"gx.AssetsManagerEx:new", "lua_gx_extension_AssetsManagerEx_constructor",
         "gx.AssetsManagerEx:AssetsManagerEx", 1, "SpaceNewline", {1}},
        {"gx.AssetsManagerEx:getInstance", "lua_gx_extension_AssetsManagerEx_getInstance",
         "gx.AssetsManagerEx:getInstance", 0, "NewlineSpace", {0}},
        {"gx.AssetsManagerEx:update", "lua_gx_extension_AssetsManagerEx_update", "gx.AssetsManagerEx:update", 0,
         "SpaceNewline", {0}},
        {"gx.EventAssetsManagerEx:new", "lua_gx_extension_EventAssetsManagerEx_constructor",
         "gx.EventAssetsManagerEx:EventAssetsManagerEx", 3, "SpaceNewline", {3, 4, 5, 6, 7, 8, 9}},
        {"gx.EventAssetsManagerEx:setExtraInfo", "lua_gx_extension_EventAssetsManagerEx_setExtraInfo",
         "gx.EventAssetsManagerEx:setExtraInfo", 2, "SpaceNewline", {2}},
        {"gx.EventListenerAssetsManagerEx:new", "lua_gx_extension_EventListenerAssetsManagerEx_constructor",
         "gx.EventListenerAssetsManagerEx:EventListenerAssetsManagerEx", 0, "SpaceNewline", {0}},
        {"gx.EventListenerAssetsManagerEx:init", "lua_gx_extension_EventListenerAssetsManagerEx_init",
         "gx.EventListenerAssetsManagerEx:init", 2, "SpaceNewline", {2}},
        {"gx.Manifest:getSearchPaths", "lua_gx_extension_Manifest_getSearchPaths", "gx.Manifest:getSearchPaths", 0,
         "SpaceNewline", {0}},
    });
}

TEST_F(LuaGxUpdaterTest, EveryEntryRaisesItsOwnTexts)
{
    // Has to come first: three things in the table below, the updater itself, its manifest and an
    // event that names it, are reached through the global u.
    launch();
    // The table gives, for each class, a Lua expression that yields an object to call the methods
    // on. Most use new; gx.Manifest has none and is taken from the updater, while gx.ScrollView
    // and gx.TableViewCell are made by create. A class added to the module needs a line here.
    test::expectEveryEntryRaisesItsOwnTexts(
        L, GX_LUA_EXTENSION_MANIFEST,
        [](lua_State* state) {
            // The core goes first because the extension's classes are put into its gx table and
            // build on its classes; a listener's checkAvailable, for example, is answered by the
            // core's gx.EventListener entry.
            register_core_bindings(state);
            register_extension_bindings(state);
        },
        [this](const std::string& snippet) { return outcome(snippet); },
        {{"gx.AssetsManagerEx", "u"},
         {"gx.Manifest", "u:getRemoteManifest()"},
         {"gx.EventAssetsManagerEx", "gx.EventAssetsManagerEx:new('n', u, 4)"},
         {"gx.EventListenerAssetsManagerEx", "gx.EventListenerAssetsManagerEx:new()"},
         {"gx.Control", "gx.Control:new()"},
         {"gx.ControlButton", "gx.ControlButton:new()"},
         {"gx.ControlHuePicker", "gx.ControlHuePicker:new()"},
         {"gx.ControlSaturationBrightnessPicker", "gx.ControlSaturationBrightnessPicker:new()"},
         {"gx.ControlColourPicker", "gx.ControlColourPicker:new()"},
         {"gx.ControlPotentiometer", "gx.ControlPotentiometer:new()"},
         {"gx.ControlSlider", "gx.ControlSlider:new()"},
         {"gx.ControlStepper", "gx.ControlStepper:new()"},
         {"gx.ControlSwitch", "gx.ControlSwitch:new()"},
         {"gx.ScrollView", "gx.ScrollView:create()"},
         {"gx.TableViewCell", "gx.TableViewCell:create()"},
         {"gx.TableView", "gx.TableView:new()"}});
}

// ---- Section: the updater the launch made

TEST_F(LuaGxUpdaterTest, TheLaunchedUpdaterAnswersItsScripts)
{
    // Before a launch the answer is nil and not an error, and asking does not create an updater.
    EXPECT_EQ(outcome("return gx.AssetsManagerEx:getInstance()"), "nil");
    AssetsManagerEx* updater = launch();
    // Several rows build on each other. The limit is set to 8 from the text '8', the calls with 0
    // and -5 are refused, and the next read must still be 8, so a refused call changes nothing.
    // The last row, onLuaSuccess, starts the completion that the lines below wait for.
    expectRows({
        {"return tolua.type(u) .. ' ' .. tostring(rawequal(u, gx.AssetsManagerEx:getInstance()))",
         "gx.AssetsManagerEx true"},
        {"return u:getStoragePath() == w .. 'patch/'", "true"},
        {"return u:getState() .. ' ' .. u:getPatchMinVersion() .. ' ' .. u:getPatchVersion()", "0 3 3"},
        // The remote patch list has no class of its own: it arrives as a manifest.
        {"local m = u:getRemoteManifest() return tolua.type(m) .. ' [' .. m:getPatch() .. '] ' .. "
         "tostring(m:isUpdateClose()) .. ' ' .. type(m:getSearchPaths()) .. ' ' .. tostring(m:isLoaded())",
         "gx.Manifest [] false table false"},
        {"return rawequal(u:update(), u) and rawequal(u:downloadFailedAssets(), u) and "
         "rawequal(u:setLocalSearchPath(nil), u) and rawequal(u:setLocalSearchPath(true), u)",
         "true"},
        // Numeric texts read as numbers; fewer than one task at once would never download.
        {"u:setMaxConcurrentTask('8') return u:getMaxConcurrentTask()", "8"},
        {"return u:setMaxConcurrentTask(0)",
         "invalid arguments in function 'lua_gx_extension_AssetsManagerEx_setMaxConcurrentTask'"},
        {"return u:setMaxConcurrentTask(-5)",
         "invalid arguments in function 'lua_gx_extension_AssetsManagerEx_setMaxConcurrentTask'"},
        {"return u:getMaxConcurrentTask()", "8"},
        // Native functions cannot come from Lua: the script learns nothing was set.
        {"return u:setVerifyCallback(function() end)",
         "invalid arguments in function 'lua_gx_extension_AssetsManagerEx_setVerifyCallback'"},
        {"return u:setVersionCompareHandle(function() end)",
         "invalid arguments in function 'lua_gx_extension_AssetsManagerEx_setVersionCompareHandle'"},
        {"return gx.EventListenerAssetsManagerEx:new():init(u, function() end)",
         "invalid arguments in function 'lua_gx_extension_EventListenerAssetsManagerEx_init'"},
        {"return u:setVerifyCallback()",
         "gx.AssetsManagerEx:setVerifyCallback has wrong number of arguments: 0, was expecting 1 \n"},
        {"return gx.AssetsManagerEx:getInstance(1)",
         "gx.AssetsManagerEx:getInstance has wrong number of arguments: 1, was expecting 0\n "},
        {"return u:getState(1)", "gx.AssetsManagerEx:getState has wrong number of arguments: 1, was expecting 0 \n"},
        {"return gx.AssetsManagerEx.getState(nil)",
         "invalid 'cobj' in function 'lua_gx_extension_AssetsManagerEx_getState'"},
        {"return gx.AssetsManagerEx.getState(gx.Node:create())",
         "error in function 'lua_gx_extension_AssetsManagerEx_getState'.\n     argument #1 is 'gx.Node'; "
         "'gx.AssetsManagerEx' expected.\n"},
        {"return rawequal(u:onLuaSuccess(), u)", "true"},
    });
    EXPECT_EQ(m_completions, 0) << "the completion runs from the main-thread queue";
    // A single scheduler step is enough to run the function queued by onLuaSuccess. Finding 0
    // before it and 1 after it shows that the call is put off and happens once.
    Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
    EXPECT_EQ(m_completions, 1);
    EXPECT_EQ(updater->getState(), int32_t(AssetsManagerEx::State::COMPLETE));
    // The 8 here is the number of State::COMPLETE, as the line above shows, and has nothing to do
    // with the eight tasks set earlier. The collection is forced first, so a finaliser that
    // released the updater would be noticed.
    EXPECT_EQ(outcome("collectgarbage() return u:getState()"), "8") << "Lua's collector frees no engine object";
}

TEST_F(LuaGxUpdaterTest, AnUpdaterMadeByAScriptStaysInTheWritableFolderAndItsEndClearsTheInstance)
{
    // Makes u the instance, so the rows can check that constructing a second updater does not take
    // its place.
    launch();
    test::LogCapture log;
    // The second path starts with the writable folder and leaves it again through '..', so
    // comparing the beginning of the path would not be enough to refuse it. The accepted name
    // 'own' has no slash at its end, and the storage path gets one. own is a global because it is
    // used again after the pool has been cleared.
    expectRows({
        {"return gx.AssetsManagerEx:new('/tmp/gx_updater_elsewhere/')",
         "invalid arguments in function 'lua_gx_extension_AssetsManagerEx_constructor'"},
        {"return gx.AssetsManagerEx:new(w .. '../outside/')",
         "invalid arguments in function 'lua_gx_extension_AssetsManagerEx_constructor'"},
        {"own = gx.AssetsManagerEx:new(w .. 'own') return own:getStoragePath() == w .. 'own/' and "
         "tostring(rawequal(gx.AssetsManagerEx:getInstance(), u))",
         "true"},
        {"return gx.AssetsManagerEx:new()",
         "gx.AssetsManagerEx:AssetsManagerEx has wrong number of arguments: 0, was expecting 1 \n"},
    });
    EXPECT_NE(::access("/tmp/gx_updater_elsewhere", F_OK), 0) << "nothing made outside";
    // The script's updater dies with the pool; an updater's end clears the instance, whichever it was.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The value in own is still there, but its object died with the pool, so the call must raise
    // an error.
    EXPECT_EQ(outcome("return own:getState()"), "invalid 'cobj' in function 'lua_gx_extension_AssetsManagerEx_getState'");
    // nil although u is still alive: the end of the second updater cleared the instance even
    // though it had never been the instance itself.
    EXPECT_EQ(outcome("return gx.AssetsManagerEx:getInstance()"), "nil");
    // It survived the clearing of the pool because launch() retained it.
    EXPECT_EQ(outcome("return u:getState()"), "0") << "the launch's updater lives on";
    // TearDown does not clear this name, since only this test uses it.
    run("own = nil");
}

// ---- Section: events

TEST_F(LuaGxUpdaterTest, AListenerHandsEveryEventToItsFunctionUntilItDies)
{
    AssetsManagerEx* updater = launch();
    // Without a view the director's dispatcher is off.
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // The dispatcher belongs to the director and is shared with other tests, so its setting is
    // remembered and put back at the end.
    const bool wasEnabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true);
    // The function writes the event's fields into a string at once and does not keep e, so the
    // check afterwards does not depend on the event still existing. The last field compares the
    // event's updater with u by identity.
    run("seen = {} l = gx.EventListenerAssetsManagerEx:create(u, function(e) seen[#seen + 1] = tolua.type(e) .. ' ' "
        "   .. e:getEventCode() .. ' ' .. e:getAssetId() .. ' ' .. e:getMessage() .. ' ' .. e:getCURLECode() .. ' ' "
        "   .. tostring(rawequal(e:getAssetsManagerEx(), u)) end) "
        "gx.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(l, 1)");
    EXPECT_EQ(outcome("return tolua.type(l)"), "gx.EventListenerAssetsManagerEx");
    // The 7 comes back as the getCURLECode value; the last argument, 0, is not read by the script
    // function.
    updater->dispatchUpdateEvent(4, "@check", "checked", 7, 0);
    // The empty asset name leaves two spaces in a row in the expected text, between the 3 and
    // "none".
    updater->dispatchUpdateEvent(3, "", "none", 0, 0);
    EXPECT_EQ(outcome("return table.concat(seen, '|')"),
              "gx.EventAssetsManagerEx 4 @check checked 7 true|gx.EventAssetsManagerEx 3  none 0 true");

    // The function belongs to the listener: gone with it, not kept for the state's life.
    const auto functions = [this] {
        // The registry table is counted with pairs because its keys need not run from 1 without
        // gaps, and the # operator is not reliable for such a table. The count arrives as text and
        // is turned into a number below.
        return outcome("local n = 0 for _ in pairs(debug.getregistry().toluafix_refid_function_mapping) do "
                       "n = n + 1 end return n");
    };
    // Taken while the listener is alive. Other functions may be registered as well, so the test
    // relies on the difference and not on a fixed number.
    const std::string withListener = functions();
    run("gx.Director:getInstance():getEventDispatcher():removeEventListener(l)");
    // The removed listener hears nothing more.
    updater->dispatchUpdateEvent(3, "", "later", 0, 0);
    // Still 2: removal takes effect for the script at once, even though the listener object has
    // not been let go yet.
    EXPECT_EQ(outcome("return #seen"), "2");
    // The removal is applied after the frame is drawn.
    dispatcher->dispatchCustomEvent("director_after_draw");
    // With the dispatcher's hold gone, clearing the pool ends the listener that the script had
    // created.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Exactly one function fewer, so the listener gave back its own function and touched no other.
    EXPECT_EQ(std::stoi(functions()), std::stoi(withListener) - 1);
    // l still holds a value but no object. The function named in the text is the core module's,
    // because checkAvailable comes from the base class.
    EXPECT_EQ(outcome("return l:checkAvailable()"), "invalid 'cobj' in function 'lua_gx_EventListener_checkAvailable'");
    dispatcher->setEnabled(wasEnabled);

    // The hand-written create words its errors differently: the count message starts with a bare
    // "create". Counts leave out the class before the colon, but argument positions include it, so
    // the updater is argument #2 and the function #3. Calling create with a dot and 5 in front
    // puts the wrong value in position #1.
    expectRows({
        {"return gx.EventListenerAssetsManagerEx:create(u)", "create has wrong number of arguments: 1, was expecting 2 \n"},
        {"return gx.EventListenerAssetsManagerEx:create(u, print, 3)",
         "create has wrong number of arguments: 3, was expecting 2 \n"},
        {"return gx.EventListenerAssetsManagerEx:create(u, 5)",
         "error in function 'lua_gx_Extension_EventListenerAssetsManagerEx_create'.\n     argument #3 is 'number'; "
         "'[not function]' expected.\n"},
        {"return gx.EventListenerAssetsManagerEx:create(gx.Node:create(), print)",
         "error in function 'lua_gx_Extension_EventListenerAssetsManagerEx_create'.\n     argument #2 is 'gx.Node'; "
         "'gx.AssetsManagerEx' expected.\n"},
        {"return gx.EventListenerAssetsManagerEx.create(5, u, print)",
         "error in function 'lua_gx_Extension_EventListenerAssetsManagerEx_create'.\n     argument #1 is 'number'; "
         "'gx.EventListenerAssetsManagerEx' expected.\n"},
    });
}

TEST_F(LuaGxUpdaterTest, EventsMadeByScriptsKeepTheirFields)
{
    launch();
    // The global e from the first row is used again by the rows with setExtraInfo, which raise its
    // total bytes from 0 to 100. In the long row the message 'm\0x' has length 3, so it is not cut
    // at the zero byte. Event codes are held to 32 bits: 2^40 becomes 2147483647, -2^40 becomes
    // -2147483648, and NaN becomes 0. nil is accepted as the updater, but a node is not.
    expectRows({
        {"e = gx.EventAssetsManagerEx:new('n', u, 4) return e:getEventCode() .. ' ' .. e:getPercent() .. ' [' .. "
         "e:getMessage() .. '] ' .. e:getTotalBytes() .. ' ' .. e:getEventName()",
         "4 0 [] 0 n"},
        {"local e = gx.EventAssetsManagerEx:new('n', nil, 5, 12.5, 50, 'a.png', 'm\\0x', 28, -3) "
         "return e:getPercent() .. ' ' .. e:getPercentByFile() .. ' ' .. e:getAssetId() .. ' ' .. #e:getMessage() .. "
         "' ' .. e:getCURLECode() .. ' ' .. e:getCURLMCode() .. ' ' .. tostring(e:getAssetsManagerEx())",
         "12.5 50 a.png 3 28 -3 nil"},
        {"return rawequal(e:setExtraInfo(100, 3), e) and e:getTotalBytes() .. ' ' .. e:getTotalFiles()", "100 3"},
        {"return gx.EventAssetsManagerEx:new('n', u)",
         "gx.EventAssetsManagerEx:EventAssetsManagerEx has wrong number of arguments: 2, was expecting 3 \n"},
        {"return gx.EventAssetsManagerEx:new('n', u, 1, 0, 0, '', '', 0, 0, 0)",
         "gx.EventAssetsManagerEx:EventAssetsManagerEx has wrong number of arguments: 10, was expecting 3 \n"},
        {"return gx.EventAssetsManagerEx:new('n', u, 'x')",
         "invalid arguments in function 'lua_gx_extension_EventAssetsManagerEx_constructor'"},
        {"return gx.EventAssetsManagerEx:new('n', gx.Node:create(), 1)",
         "invalid arguments in function 'lua_gx_extension_EventAssetsManagerEx_constructor'"},
        // Numbers beyond 32 bits and NaN have a defined reading.
        {"return gx.EventAssetsManagerEx:new('n', nil, 2^40):getEventCode() .. ' ' .. "
         "gx.EventAssetsManagerEx:new('n', nil, -2^40):getEventCode() .. ' ' .. "
         "gx.EventAssetsManagerEx:new('n', nil, 0/0):getEventCode()",
         "2147483647 -2147483648 0"},
        {"return e:setExtraInfo(1)",
         "gx.EventAssetsManagerEx:setExtraInfo has wrong number of arguments: 1, was expecting 2 \n"},
    });
    // Made by new: gone with the pool.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The global kept the Lua value and not the event, so reading a field must raise an error once
    // the pool has been cleared.
    EXPECT_EQ(outcome("return e:getEventCode()"),
              "invalid 'cobj' in function 'lua_gx_extension_EventAssetsManagerEx_getEventCode'");
}

} // namespace
} // namespace gx
