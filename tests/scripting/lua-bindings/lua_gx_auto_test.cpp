// The generated module gx: registration order, inheritance and type names, the manifest against the stated names
// and counts, every entry's own texts, the node tree and geometry from scripts, refusals and dead objects.
#include "gx/scripting/lua-bindings/generated/lua_gx_auto.h"

#include "gx/actions/cardinal_spline.h"
#include "gx/actions/point_array.h"
#include "gx/base/scheduler.h"
#include "gx/platform/application.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/material.h"
#include "gx/scene/node.h"
#include "gx/scripting/lua-bindings/runtime/binding_runtime.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_types.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "gx/services/properties.h"
#include "gx/services/user_default.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua-bindings/binding_manifest_checks.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/held_gl_view.h"
#include "tests/support/settings_environment.h"

#include <rapidjson/document.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace gx {
namespace {

// A node whose clean-up (which stops its actions and timers) is seen; it has no Lua class of its own.
class CleanupNode : public Node
{
public:
    // The first reference goes to the autorelease pool, so the caller gets a borrowed pointer: it
    // must not release it, and the object lasts until the pool is cleared, or longer if a parent
    // or a retain holds it.
    static CleanupNode* create()
    {
        auto* node = new CleanupNode();
        node->autorelease();
        return node;
    }
    // Removal reaches this through the virtual call, so it sees clean-ups started from a script as
    // well as from C++.
    void cleanup() override
    {
        ++cleanups;
        // Counting must not replace the engine's own clean-up, or actions and timers would keep
        // running on a removed node.
        Node::cleanup();
    }
    // Read directly by the removal test: 1 means removed with clean-up, 0 means removed without
    // it.
    int cleanups = 0;
};

// The smallest application object, for the entries of gx.Application.
class SampleApplication : public Application
{
public:
    // The three overrides exist to make the class concrete. The tests need an object for the
    // receiver check and never start an application loop.
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// One script snippet with the text it must produce. The text is either the returned value as a
// string or the message of the raised error, so successes and refusals can stand in one table.
struct Row
{
    // Runs as a chunk of its own, so a local ends with the row while a global stays for the rows
    // after it.
    const char* snippet;
    // Compared character by character, including the space and newline at the end of the count
    // texts.
    const char* expected;
};

// Parses the file anew on each call. The returned document owns its values, so pointers into it
// are good just as long as the caller keeps the document.
rapidjson::Document readManifest()
{
    return test::readManifest(GX_LUA_GX_MANIFEST);
}

using test::classFunction;
using test::trialsOf;

// The Lua state L, the stack object, run and outcome come from the base fixture. This class adds
// the table runner and the small node tree several tests start from.
class LuaGxAutoTest : public test::LuaBindingTest
{
protected:
    // Rows run in order in the same Lua state, so a table may build up state step by step:
    // reordering its rows can change their results.
    void expectRows(const std::vector<Row>& rows)
    {
        // EXPECT lets the rest of the table run after a mismatch, and the snippet is printed
        // because many rows expect similar texts.
        for (const Row& row : rows)
            EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
    }

    // The objects of the tree tests: n holds a (tag 7) and b (name "x").
    void makeTree()
    {
        // create leaves n with one pending release, so the extra retain keeps the tree alive
        // whatever the pool does, and each test that calls this has to end with n:release(). Both
        // children get the z order 3. The third argument is a string each time, but '7' reads as a
        // number and becomes a tag, while 'x' becomes a name.
        run("n = gx.Node:create() n:retain() a = gx.Node:new() b = gx.Node:new() "
            "n:addChild(a, 3, '7') n:addChild(b, 3, 'x')");
    }
};

// ---- Section: registration

TEST_F(LuaGxAutoTest, ClassesRegisterInOrderWithTheirTypeNames)
{
    // Fatal, because the next check reads the first class, which must exist.
    ASSERT_GE(lua_gx_module.classCount, 2u);
    EXPECT_STREQ(lua_gx_module.classes[0]->luaName, "gx.Ref");
    // The Lua names met so far in registration order, against which each class's base is looked
    // up.
    std::vector<std::string> earlier;
    for (size_t i = 0; i < lua_gx_module.classCount; ++i) {
        const gxb::ClassInfo& info = *lua_gx_module.classes[i];
        // tolua++ links a class to its base when it registers, so bases come first.
        const std::string base = info.baseLuaName;
        // An empty base marks a root class and passes at once. Otherwise the base must already be
        // in the list: gx.Action, for instance, may not come before gx.Ref.
        EXPECT_TRUE(base.empty() || std::find(earlier.begin(), earlier.end(), base) != earlier.end()) << info.luaName;
        earlier.push_back(info.luaName);
        // Userdata hold the pushed pointer: any cast of it must find the engine object (-1: held as itself).
        EXPECT_TRUE(info.refOffset() == 0 || info.refOffset() == -1) << info.luaName;
        // This map goes from the C++ type name to the Lua name and lets an object arrive in
        // scripts under its real class. A class absent from it arrives under the declared class
        // instead, as the removal test shows with CleanupNode.
        EXPECT_EQ(luaTypeNameByTypeId[info.typeName()], info.luaName);
        // Plain names the experimental tile maps registered later take over.
        const std::string plainName = info.name;
        // The map by plain name has one slot per name, and the last registration wins. So
        // "TMXLayer" leads to "gxexp.TMXLayer" in this state, although the map by type still
        // answers "gx.TMXLayer" for the class of this module.
        const bool takenOver = plainName == "TMXLayer" || plainName == "TMXTiledMap";
        EXPECT_EQ(luaTypeNameByClassName[info.name], takenOver ? "gxexp." + plainName : info.luaName);
        // Stock tolua++: the module field is the class's metatable.
        lua_getglobal(L, "gx");              // stack: gx
        lua_getfield(L, -1, info.name);      // stack: gx, class
        luaL_getmetatable(L, info.luaName);  // stack: gx, class, metatable
        // The table check is not redundant: if both the field and the metatable were missing, two
        // nils would compare as equal and the class would pass unregistered.
        EXPECT_TRUE(lua_istable(L, -1) && lua_rawequal(L, -1, -2)) << info.luaName;
        // Each turn pushes three values. Without clearing them, 269 classes would leave 807 on a
        // stack that Lua guarantees for far fewer.
        lua_settop(L, 0);
    }
    // Ties the type name a class record reports to the one typeid gives, since both are used as
    // keys of the same map.
    EXPECT_EQ(std::string(lua_gx_Node_class.typeName()), typeid(Node).name());

    // A later registration overwrites: the maps are restored, one module stays, the updater's field is kept.
    luaTypeNameByTypeId[typeid(Node).name()] = "stale";
    // Both maps get a wrong value on purpose, so the checks below can pass only if registering
    // again writes the entries anew.
    luaTypeNameByClassName["Node"] = "stale";
    // Keeps the present module table under a second name, to be compared by identity after the
    // second registration.
    run("first = gx");
    // The return value is a plain success number here and not a count of results: the next check
    // finds the stack empty.
    EXPECT_EQ(register_core_bindings(L), 1);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(luaTypeNameByTypeId[typeid(Node).name()], "gx.Node");
    EXPECT_EQ(luaTypeNameByClassName["Node"], "gx.Node");
    // If a second module table had replaced the first, the and would stop at its left side and the
    // outcome would be "false". The text "function" therefore proves two things at once: the table
    // is the same one, and a field added to it from elsewhere has survived.
    EXPECT_EQ(outcome("return rawequal(first, gx) and type(gx.AssetsManagerEx.getInstance)"), "function");
}

// Every class's metatables chain through its declared bases to tolua++'s common class, and the class table answers
// every entry of every base it does not define itself: a class registered before its base would miss them.
TEST_F(LuaGxAutoTest, EveryClassChainsToItsBasesAndAnswersTheirEntries)
{
    // The class count is pinned exactly, so adding or dropping a class has to be matched here, as
    // with the entry total below.
    EXPECT_EQ(lua_gx_module.classCount, 269u);
    // The generated module alone: the engine's state adds hand-written entries to some subclasses.
    lua_State* plain = luaL_newstate();
    // The check script further down uses the debug, table and base libraries, so a bare state
    // would not do.
    luaL_openlibs(plain);
    toluafix_open(plain);
    // Comes last of the three set-up calls, since registering classes relies on the tolua++ tables
    // of the state.
    register_core_bindings(plain);

    // Summed from the class records compiled into the module, not from the manifest, so it is an
    // independent count.
    int entries = 0;
    std::vector<std::string> withoutBase;
    // Builds a Lua table that maps each Lua class name to its plain name, its base and a set of
    // keys, for the check script to walk. The key sets stay empty until the manifest is read
    // below.
    lua_newtable(plain); // stack: classes
    for (size_t i = 0; i < lua_gx_module.classCount; ++i) {
        const gxb::ClassInfo& info = *lua_gx_module.classes[i];
        entries += info.entryCount;
        // Looks at the first character, so a class without a base must carry an empty string here
        // and not a null pointer.
        if (!*info.baseLuaName)
            withoutBase.push_back(info.name);
        // Each lua_setfield pops the value it stores, so the nested tables close from the inside
        // out and one turn leaves nothing but the outer table on the stack.
        lua_newtable(plain); // stack: classes, class
        lua_pushstring(plain, info.name);
        lua_setfield(plain, -2, "name");
        lua_pushstring(plain, info.baseLuaName);
        lua_setfield(plain, -2, "base");
        lua_newtable(plain); // stack: classes, class, keys
        lua_setfield(plain, -2, "keys");
        lua_setfield(plain, -2, info.luaName); // stack: classes
    }
    // The total over all classes. A class may contribute 0, as some classes add no entries to
    // those of their base.
    EXPECT_EQ(entries, 2081);
    // The comparison covers order as well as membership: these fourteen roots must appear in
    // exactly this registration order.
    EXPECT_EQ(withoutBase, (std::vector<std::string>{"Ref", "TransitionEaseScene", "GLProgramStateCache", "Director",
                                                     "AutoPolygon", "Application", "AsyncTaskPool", "Device",
                                                     "Properties", "UserDefault", "PolygonInfo", "ParticleData",
                                                     "TMXMapInfo", "FileUtils"}));
    // The entry keys each class registers, from the manifest.
    const rapidjson::Document manifest = readManifest();
    // Fills each class's set with the keys registered for that class itself. Inherited keys are
    // left out, which is what allows the script to tell which ancestor should answer a key.
    for (const auto& entry : manifest["entries"].GetArray()) {
        // The manifest may name registered classes only: for an unknown one this pushes nil, and
        // the next lua_getfield would raise an error outside any protected call.
        lua_getfield(plain, -1, entry["class"].GetString()); // stack: classes, class
        lua_getfield(plain, -1, "keys");                     // stack: classes, class, keys
        lua_pushboolean(plain, 1);
        lua_setfield(plain, -2, entry["key"].GetString());
        // Drops the key set and the class entry, so that index -1 is the outer table again for the
        // next entry.
        lua_pop(plain, 2);
    }
    // Pops the table, leaving the stack empty before the script is run.
    lua_setglobal(plain, "classes");

    // For each class the script follows the base names up to a root, then walks the real
    // metatables in parallel and notes the first place where they part. After the last ancestor
    // the next metatable must be tolua_commonclass. It then looks up each key through the class
    // table and compares the result with the raw field of the nearest ancestor that owns the key.
    // The seen set makes the nearest one win where a key is overridden, and new is left out.
    // Sorting gives a stable message, since pairs has no fixed order.
    const char* check = R"(
        local registry, faults = debug.getregistry(), {}
        for lua, class in pairs(classes) do
            local chain, name = {}, lua
            while name ~= '' do chain[#chain + 1] = name name = classes[name].base end
            local metatable = registry[lua]
            for _, ancestor in ipairs(chain) do
                if metatable ~= registry[ancestor] then faults[#faults + 1] = lua .. ' misses ' .. ancestor break end
                metatable = getmetatable(metatable)
            end
            if metatable ~= registry.tolua_commonclass then faults[#faults + 1] = lua .. ': chain does not end' end
            local seen = {}
            for _, ancestor in ipairs(chain) do
                for key in pairs(classes[ancestor].keys) do
                    if not seen[key] and key ~= 'new' then
                        seen[key] = true
                        if gx[class.name][key] ~= rawget(registry[ancestor], key) then
                            faults[#faults + 1] = lua .. '.' .. key .. ' is not ' .. ancestor .. "'s"
                        end
                    end
                end
            end
        end
        table.sort(faults)
        return table.concat(faults, '; '))";
    // A nonzero result means the script failed to load or raised an error, in which case the top
    // of the stack holds the message and not the list of faults.
    ASSERT_EQ(luaL_dostring(plain, check), 0) << lua_tostring(plain, -1);
    // An empty string means no faults. Otherwise the text lists all of them at once, such as a
    // class that misses an ancestor.
    EXPECT_STREQ(lua_tostring(plain, -1), "");
    // The state has to stay open until here, because the compared text belongs to it.
    lua_close(plain);

    // From here on the rows use the fixture's own state. The first row walks nine metatables from
    // gx.FadeOutDownTiles to gx.Ref, turning each into its name through the registry, which holds
    // that mapping as well as the one from name to metatable.
    expectRows({
        // The longest chain, walked by name.
        {"local r, names, t = debug.getregistry(), {}, gx.FadeOutDownTiles while t ~= r.tolua_commonclass do "
         "names[#names + 1] = r[t] t = getmetatable(t) end return table.concat(names, ' ')",
         "gx.FadeOutDownTiles gx.FadeOutUpTiles gx.FadeOutTRTiles gx.TiledGrid3DAction gx.GridAction "
         "gx.ActionInterval gx.FiniteTimeAction gx.Action gx.Ref"},
        // Instances answer their bases' entries too.
        {"local l = gx.TMXLayer:new() return tostring(l.getTileAt == gx.TMXLayer.getTileAt and "
         "l.getTextureAtlas == gx.SpriteBatchNode.getTextureAtlas and l.addChild ~= nil and l.retain == gx.Ref.retain)",
         "true"},
        {"local a = gx.FadeOutDownTiles:create(1, {width = 2, height = 2}) return tostring(a.testFunc ~= nil and "
         "a.transformTile == gx.FadeOutUpTiles.transformTile and a.getDuration == gx.FiniteTimeAction.getDuration)",
         "true"},
        // Classes without a base answer their own entries only.
        {"local d = gx.Director:getInstance() return tostring(d.retain) .. ' ' .. tostring(d.release) .. ' ' .. "
         "tostring(gx.FileUtils.retain) .. ' ' .. type(d.getWinSize)",
         "nil nil nil function"},
    });
}

// Calls with a dot instead of a colon leave out the receiver. A static entry insists on its own
// class table there, so even gx.Ref, the base class, is turned away by gx.Node.create. A fresh
// node reports a count of 1, the reference whose release is still pending.
TEST_F(LuaGxAutoTest, ClassTablesStaticsInheritanceAndScriptMethods)
{
    // The count in a text is the number of arguments without the receiver. gx.Node.new() passes
    // nothing at all, so 0 - 1 gives the -1 in its message. The last two rows belong together: the
    // method greet added to gx.Node must still exist when gx.Ref's table is searched for it.
    expectRows({
        {"return tolua.type(gx.Node:create())", "gx.Node"},
        {"return gx.Node:create():getReferenceCount()", "1"},

        {"return gx.Node:getAttachedNodeCount()", "0"},
        {"return gx.Node.create()",
         "error in function 'lua_gx_Node_create'.\n     argument #1 is '[no object]'; 'gx.Node' expected.\n"},
        {"return gx.Node.create(gx.Ref)",
         "error in function 'lua_gx_Node_create'.\n     argument #1 is 'class gx.Ref'; 'gx.Node' expected.\n"},
        {"return gx.Node:create(1)", "gx.Node:create has wrong number of arguments: 1, was expecting 0\n "},
        {"return gx.Node.new()", "gx.Node:Node has wrong number of arguments: -1, was expecting 0 \n"},
        // A script method lands in gx.Node's own table and reaches its instances, not gx.Ref's table.
        {"function gx.Node:greet() return 'hello ' .. self:getName() end "
         "local n = gx.Node:create() n:setName('n') return n:greet()",
         "hello n"},
        {"return tostring(rawget(gx.Ref, 'greet'))", "nil"},
    });
}

// ---- Section: the manifest and every entry's texts

TEST(LuaGxAutoManifest, StatedNamesCountsAndTexts)
{
    // A local that lives to the end of the test, which matters because the index built further
    // down points into it.
    const rapidjson::Document manifest = readManifest();
    // One entry as it has to stand in the manifest. All fields but the first two, which locate the
    // entry, are compared with it.
    struct Stated
    {
        // The full Lua name with its gx. prefix. Together with the key it forms the lookup text,
        // such as "gx.Node:addChild".
        const char* cls;
        // The name scripts call, which can differ from the name in the texts: getId displays as
        // gx.Touch:getID, and _create of gx.LabelAtlas displays as create.
        const char* key;
        // The name that appears in the receiver and invalid argument texts. It follows the
        // engine's method where the script name was shortened: removeAllChildren belongs to
        // lua_gx_Node_removeAllChildrenWithCleanup.
        const char* wrapper;
        // The name used in the count texts. For the key new it repeats the class, as in
        // gx.Node:Node.
        const char* display;
        // Either "single" or "overloaded". It decides what a wrong kind of argument yields: a
        // single entry names its wrapper in an invalid argument text, while an overloaded one
        // falls through its forms to the count text, even when the count itself was right.
        const char* shape;
        // The one number the count text names, even if several counts are accepted. For the single
        // entries listed here it is the first of the trials: gx.Label:createWithSystemFont takes 3
        // to 6 arguments and names 3.
        int expected;
        // How the count text ends: "SpaceNewline" puts a space and a newline after the number,
        // "NewlineSpace" the reverse, and "Bare" nothing.
        const char* text;
        // The argument counts the entry accepts, compared in order. A count listed twice stands
        // for two forms of equal length, such as {4, 4, 1} for gx.Label:createWithCharMap.
        std::vector<int> trials;
    };
    // A sample of the module's entries, not the full list, so a new entry need not be added for
    // the test to pass. The rows mix the shapes, the text endings, renamed keys and entries with
    // optional arguments.
    const Stated stated[] = {
        {"gx.Ref", "release", "lua_gx_Ref_release", "gx.Ref:release", "single", 0, "SpaceNewline", {0}},
        {"gx.Node", "new", "lua_gx_Node_constructor", "gx.Node:Node", "single", 0, "SpaceNewline", {0}},
        {"gx.Node", "create", "lua_gx_Node_create", "gx.Node:create", "single", 0, "NewlineSpace", {0}},
        {"gx.Node", "addChild", "lua_gx_Node_addChild", "gx.Node:addChild", "overloaded", 3, "SpaceNewline",
         {2, 1, 3, 3}},
        {"gx.Node", "setPosition", "lua_gx_Node_setPosition", "gx.Node:setPosition", "overloaded", 1, "SpaceNewline",
         {2, 1}},
        {"gx.Node", "setScale", "lua_gx_Node_setScale", "gx.Node:setScale", "overloaded", 1, "SpaceNewline", {2, 1}},
        {"gx.Node", "removeChild", "lua_gx_Node_removeChild", "gx.Node:removeChild", "single", 1, "SpaceNewline",
         {1, 2}},
        {"gx.Node", "removeChildByTag", "lua_gx_Node_removeChildByTag", "gx.Node:removeChildByTag", "single", 1,
         "SpaceNewline", {1, 2}},
        {"gx.Node", "removeChildByName", "lua_gx_Node_removeChildByName", "gx.Node:removeChildByName", "single", 1,
         "SpaceNewline", {1, 2}},
        {"gx.Node", "removeAllChildren", "lua_gx_Node_removeAllChildrenWithCleanup", "gx.Node:removeAllChildren",
         "overloaded", 0, "SpaceNewline", {1, 0}},
        {"gx.Node", "removeFromParent", "lua_gx_Node_removeFromParentAndCleanup", "gx.Node:removeFromParent",
         "overloaded", 0, "SpaceNewline", {1, 0}},
        {"gx.Node", "getChildren", "lua_gx_Node_getChildren", "gx.Node:getChildren", "overloaded", 0, "SpaceNewline",
         {0, 0}},
        {"gx.Node", "getParent", "lua_gx_Node_getParent", "gx.Node:getParent", "overloaded", 0, "SpaceNewline",
         {0, 0}},
        {"gx.Node", "getNodeToParentTransform", "lua_gx_Node_getNodeToParentTransform",
         "gx.Node:getNodeToParentTransform", "overloaded", 0, "SpaceNewline", {1, 0}},
        {"gx.Node", "getAttachedNodeCount", "lua_gx_Node_getAttachedNodeCount", "gx.Node:getAttachedNodeCount",
         "single", 0, "NewlineSpace", {0}},
        {"gx.Configuration", "getValue", "lua_gx_Configuration_getValue", "gx.Configuration:getValue", "single", 1,
         "SpaceNewline", {1, 2}},
        {"gx.Configuration", "getInstance", "lua_gx_Configuration_getInstance", "gx.Configuration:getInstance",
         "single", 0, "NewlineSpace", {0}},
        {"gx.Properties", "getNamespace", "lua_gx_Properties_getNamespace", "gx.Properties:getNamespace",
         "overloaded", 1, "SpaceNewline", {0, 1, 2, 3}},
        {"gx.Properties", "getColor", "lua_gx_Properties_getColor", "gx.Properties:getColor", "overloaded", 2,
         "SpaceNewline", {2, 2}},
        {"gx.Properties", "parseColor", "lua_gx_Properties_parseColor", "gx.Properties:parseColor", "overloaded", 2,
         "Bare", {2, 2}},
        {"gx.Properties", "getPath", "lua_gx_Properties_getPath", "gx.Properties:getPath", "single", 2,
         "SpaceNewline", {2}},
        {"gx.Properties", "getString", "lua_gx_Properties_getString", "gx.Properties:getString", "single", 0,
         "SpaceNewline", {0, 1, 2}},
        {"gx.UserDefault", "getFloatForKey", "lua_gx_UserDefault_getFloatForKey", "gx.UserDefault:getFloatForKey",
         "overloaded", 1, "SpaceNewline", {2, 1}},
        {"gx.UserDefault", "getXMLFilePath", "lua_gx_UserDefault_getXMLFilePath", "gx.UserDefault:getXMLFilePath",
         "single", 0, "NewlineSpace", {0}},
        {"gx.FileUtils", "renameFile", "lua_gx_FileUtils_renameFile", "gx.FileUtils:renameFile", "overloaded", 3,
         "SpaceNewline", {4, 3, 2, 3}},
        {"gx.FileUtils", "writeStringToFile", "lua_gx_FileUtils_writeStringToFile", "gx.FileUtils:writeStringToFile",
         "overloaded", 2, "SpaceNewline", {3, 2}},
        {"gx.FileUtils", "writeValueMapToFile", "lua_gx_FileUtils_writeValueMapToFile",
         "gx.FileUtils:writeValueMapToFile", "overloaded", 2, "SpaceNewline", {3, 2}},
        {"gx.FileUtils", "writeValueVectorToFile", "lua_gx_FileUtils_writeValueVectorToFile",
         "gx.FileUtils:writeValueVectorToFile", "overloaded", 2, "SpaceNewline", {3, 2}},
        {"gx.FileUtils", "listFilesAsync", "lua_gx_FileUtils_listFilesAsync", "gx.FileUtils:listFilesAsync", "single",
         2, "SpaceNewline", {2}},
        {"gx.FileUtils", "listFilesRecursivelyAsync", "lua_gx_FileUtils_listFilesRecursivelyAsync",
         "gx.FileUtils:listFilesRecursivelyAsync", "single", 2, "SpaceNewline", {2}},
        {"gx.FileUtils", "isFileExist", "lua_gx_FileUtils_isFileExist", "gx.FileUtils:isFileExist", "overloaded", 1,
         "SpaceNewline", {2, 1}},
        {"gx.FileUtils", "removeFile", "lua_gx_FileUtils_removeFile", "gx.FileUtils:removeFile", "overloaded", 1,
         "SpaceNewline", {2, 1}},
        {"gx.FileUtils", "addSearchPath", "lua_gx_FileUtils_addSearchPath", "gx.FileUtils:addSearchPath", "single", 1,
         "SpaceNewline", {1, 2}},
        {"gx.FileUtils", "getInstance", "lua_gx_FileUtils_getInstance", "gx.FileUtils:getInstance", "single", 0,
         "NewlineSpace", {0}},
        {"gx.FileUtils", "destroyInstance", "lua_gx_FileUtils_destroyInstance", "gx.FileUtils:destroyInstance",
         "single", 0, "NewlineSpace", {0}},
        {"gx.FileUtils", "loadFilenameLookup", "lua_gx_FileUtils_loadFilenameLookupDictionaryFromFile",
         "gx.FileUtils:loadFilenameLookupDictionaryFromFile", "single", 1, "SpaceNewline", {1}},
        {"gx.Console", "setCommandSeparator", "lua_gx_Console_setCommandSeparator", "gx.Console:setCommandSeparator",
         "single", 1, "SpaceNewline", {1}},
        {"gx.Texture2D", "new", "lua_gx_Texture2D_constructor", "gx.Texture2D:Texture2D", "single", 0,
         "SpaceNewline", {0}},
        {"gx.Texture2D", "initWithString", "lua_gx_Texture2D_initWithString", "gx.Texture2D:initWithString",
         "overloaded", 3, "SpaceNewline", {2, 3, 4, 5, 6, 7, 8}},
        {"gx.Texture2D", "initWithImage", "lua_gx_Texture2D_initWithImage", "gx.Texture2D:initWithImage",
         "overloaded", 1, "SpaceNewline", {2, 1}},
        {"gx.Texture2D", "getBitsPerPixelForFormat", "lua_gx_Texture2D_getBitsPerPixelForFormat",
         "gx.Texture2D:getBitsPerPixelForFormat", "overloaded", 0, "SpaceNewline", {1, 0}},
        {"gx.Texture2D", "setDefaultAlphaPixelFormat", "lua_gx_Texture2D_setDefaultAlphaPixelFormat",
         "gx.Texture2D:setDefaultAlphaPixelFormat", "single", 1, "NewlineSpace", {1}},
        {"gx.Scene", "render", "lua_gx_Scene_render", "gx.Scene:render", "overloaded", 2, "SpaceNewline", {4, 2, 3}},
        {"gx.GLView", "endToLua", "lua_gx_GLView_end", "gx.GLView:end", "single", 0, "SpaceNewline", {0}},
        {"gx.GLView", "setGLContextAttrs", "lua_gx_GLView_setGLContextAttrs", "gx.GLView:setGLContextAttrs",
         "single", 1, "NewlineSpace", {1}},
        {"gx.GLView", "setIcon", "lua_gx_GLView_setIcon", "gx.GLView:setIcon", "overloaded", 1, "SpaceNewline",
         {1, 1}},
        {"gx.GLView", "setCursor", "lua_gx_GLView_setCursor", "gx.GLView:setCursor", "single", 1, "SpaceNewline",
         {1, 2}},
        {"gx.Director", "endToLua", "lua_gx_Director_end", "gx.Director:end", "single", 0, "SpaceNewline", {0}},
        {"gx.Director", "getInstance", "lua_gx_Director_getInstance", "gx.Director:getInstance", "single", 0,
         "NewlineSpace", {0}},
        {"gx.Director", "mainLoop", "lua_gx_Director_mainLoop", "gx.Director:mainLoop", "overloaded", 0,
         "SpaceNewline", {1, 0}},
        {"gx.Director", "pushMatrix", "lua_gx_Director_pushMatrix", "gx.Director:pushMatrix", "overloaded", 1,
         "SpaceNewline", {2, 1}},
        {"gx.Timer", "setupTimerWithInterval", "lua_gx_Timer_setupTimerWithInterval",
         "gx.Timer:setupTimerWithInterval", "single", 3, "SpaceNewline", {3}},
        {"gx.Scheduler", "new", "lua_gx_Scheduler_constructor", "gx.Scheduler:Scheduler", "single", 0,
         "SpaceNewline", {0}},
        {"gx.AsyncTaskPool", "enqueue", "lua_gx_AsyncTaskPool_enqueue", "gx.AsyncTaskPool:enqueue", "overloaded", 4,
         "SpaceNewline", {2, 4}},
        {"gx.AsyncTaskPool", "destroyInstance", "lua_gx_AsyncTaskPool_destroyInstance",
         "gx.AsyncTaskPool:destroyInstance", "single", 0, "NewlineSpace", {0}},
        {"gx.Image", "saveToFile", "lua_gx_Image_saveToFile", "gx.Image:saveToFile", "single", 1, "SpaceNewline",
         {1, 2}},
        {"gx.Touch", "getId", "lua_gx_Touch_getID", "gx.Touch:getID", "single", 0, "SpaceNewline", {0}},
        {"gx.Touch", "setTouchInfo", "lua_gx_Touch_setTouchInfo", "gx.Touch:setTouchInfo", "overloaded", 3,
         "SpaceNewline", {5, 3}},
        {"gx.Event", "new", "lua_gx_Event_constructor", "gx.Event:Event", "single", 1, "SpaceNewline", {1}},
        {"gx.EventKeyboard", "new", "lua_gx_EventKeyboard_constructor", "gx.EventKeyboard:EventKeyboard", "single",
         2, "SpaceNewline", {2}},
        {"gx.Component", "create", "lua_gx_Component_create", "gx.Component:create", "single", 0, "NewlineSpace",
         {0}},
        {"gx.Node", "setCameraMask", "lua_gx_Node_setCameraMask", "gx.Node:setCameraMask", "single", 1,
         "SpaceNewline", {1, 2}},
        {"gx.Node", "removeComponent", "lua_gx_Node_removeComponent", "gx.Node:removeComponent", "overloaded", 1,
         "SpaceNewline", {1, 1}},
        {"gx.Node", "getScheduler", "lua_gx_Node_getScheduler", "gx.Node:getScheduler", "overloaded", 0,
         "SpaceNewline", {0, 0}},
        {"gx.Node", "visit", "lua_gx_Node_visit", "gx.Node:visit", "overloaded", 3, "SpaceNewline", {0, 3}},
        {"gx.Node", "setonExitTransitionDidStartCallback", "lua_gx_Node_setonExitTransitionDidStartCallback",
         "gx.Node:setonExitTransitionDidStartCallback", "single", 1, "SpaceNewline", {1}},
        {"gx.EventDispatcher", "new", "lua_gx_EventDispatcher_constructor", "gx.EventDispatcher:EventDispatcher",
         "single", 0, "SpaceNewline", {0}},
        {"gx.EventDispatcher", "dispatchCustomEvent", "lua_gx_EventDispatcher_dispatchCustomEvent",
         "gx.EventDispatcher:dispatchCustomEvent", "single", 1, "SpaceNewline", {1, 2}},
        {"gx.EventDispatcher", "addCustomEventListener", "lua_gx_EventDispatcher_addCustomEventListener",
         "gx.EventDispatcher:addCustomEventListener", "single", 2, "SpaceNewline", {2}},
        {"gx.EventDispatcher", "pauseEventListenersForTarget", "lua_gx_EventDispatcher_pauseEventListenersForTarget",
         "gx.EventDispatcher:pauseEventListenersForTarget", "single", 1, "SpaceNewline", {1, 2}},
        {"gx.EventController", "new", "lua_gx_EventController_constructor", "gx.EventController:EventController",
         "overloaded", 3, "SpaceNewline", {3, 3}},
        {"gx.EventListenerAcceleration", "init", "lua_gx_EventListenerAcceleration_init",
         "gx.EventListenerAcceleration:init", "single", 1, "SpaceNewline", {1}},
        {"gx.Speed", "new", "lua_gx_Speed_constructor", "gx.Speed:Speed", "single", 0, "SpaceNewline", {0}},
        {"gx.Follow", "create", "lua_gx_Follow_create", "gx.Follow:create", "single", 1, "NewlineSpace", {1, 2}},
        {"gx.Follow", "createWithOffset", "lua_gx_Follow_createWithOffset", "gx.Follow:createWithOffset", "single", 3,
         "NewlineSpace", {3, 4}},
        {"gx.Follow", "initWithTarget", "lua_gx_Follow_initWithTarget", "gx.Follow:initWithTarget", "single", 1,
         "SpaceNewline", {1, 2}},
        {"gx.Sequence", "init", "lua_gx_Sequence_init", "gx.Sequence:init", "single", 1, "SpaceNewline", {1}},
        {"gx.Spawn", "initWithTwoActions", "lua_gx_Spawn_initWithTwoActions", "gx.Spawn:initWithTwoActions",
         "single", 2, "SpaceNewline", {2}},
        {"gx.Repeat", "create", "lua_gx_Repeat_create", "gx.Repeat:create", "single", 2, "NewlineSpace", {2}},
        {"gx.RotateTo", "create", "lua_gx_RotateTo_create", "gx.RotateTo:create", "overloaded", 2, "Bare", {2, 3, 2}},
        {"gx.RotateTo", "initWithDuration", "lua_gx_RotateTo_initWithDuration", "gx.RotateTo:initWithDuration",
         "overloaded", 3, "SpaceNewline", {2, 3}},
        {"gx.RotateBy", "initWithDuration", "lua_gx_RotateBy_initWithDuration", "gx.RotateBy:initWithDuration",
         "overloaded", 2, "SpaceNewline", {3, 2, 2}},
        {"gx.MoveBy", "create", "lua_gx_MoveBy_create", "gx.MoveBy:create", "overloaded", 2, "Bare", {2, 2}},
        {"gx.SkewTo", "create", "lua_gx_SkewTo_create", "gx.SkewTo:create", "single", 3, "NewlineSpace", {3}},
        {"gx.BezierBy", "initWithDuration", "lua_gx_BezierBy_initWithDuration", "gx.BezierBy:initWithDuration",
         "single", 2, "SpaceNewline", {2}},
        {"gx.ScaleTo", "create", "lua_gx_ScaleTo_create", "gx.ScaleTo:create", "overloaded", 4, "Bare", {3, 2, 4}},
        {"gx.ScaleBy", "create", "lua_gx_ScaleBy_create", "gx.ScaleBy:create", "overloaded", 4, "Bare", {3, 2, 4}},
        {"gx.FadeIn", "setReverseAction", "lua_gx_FadeIn_setReverseAction", "gx.FadeIn:setReverseAction", "single",
         1, "SpaceNewline", {1}},
        {"gx.TintTo", "create", "lua_gx_TintTo_create", "gx.TintTo:create", "overloaded", 4, "Bare", {2, 4}},
        {"gx.TintBy", "create", "lua_gx_TintBy_create", "gx.TintBy:create", "single", 4, "NewlineSpace", {4}},
        {"gx.EaseElasticIn", "create", "lua_gx_EaseElasticIn_create", "gx.EaseElasticIn:create", "single", 1,
         "NewlineSpace", {1, 2}},
        {"gx.EaseIn", "create", "lua_gx_EaseIn_create", "gx.EaseIn:create", "single", 2, "NewlineSpace", {2}},
        {"gx.EaseElastic", "initWithAction", "lua_gx_EaseElastic_initWithAction", "gx.EaseElastic:initWithAction",
         "single", 1, "SpaceNewline", {1, 2}},
        {"gx.EaseBezierAction", "setBezierParamer", "lua_gx_EaseBezierAction_setBezierParamer",
         "gx.EaseBezierAction:setBezierParamer", "single", 4, "SpaceNewline", {4}},
        {"gx.RemoveSelf", "create", "lua_gx_RemoveSelf_create", "gx.RemoveSelf:create", "single", 0, "NewlineSpace",
         {0, 1}},
        {"gx.CallFunc", "setTargetCallback", "lua_gx_CallFunc_setTargetCallback", "gx.CallFunc:setTargetCallback",
         "single", 1, "SpaceNewline", {1}},
        {"gx.ActionFloat", "create", "lua_gx_ActionFloat_create", "gx.ActionFloat:create", "single", 4,
         "NewlineSpace", {4}},
        {"gx.TargetedAction", "initWithTarget", "lua_gx_TargetedAction_initWithTarget",
         "gx.TargetedAction:initWithTarget", "single", 2, "SpaceNewline", {2}},
        {"gx.CatmullRomBy", "initWithDuration", "lua_gx_CatmullRomBy_initWithDuration",
         "gx.CatmullRomBy:initWithDuration", "single", 2, "SpaceNewline", {2}},
        {"gx.ActionCamera", "setEye", "lua_gx_ActionCamera_setEye", "gx.ActionCamera:setEye", "overloaded", 1,
         "SpaceNewline", {3, 1}},
        {"gx.OrbitCamera", "create", "lua_gx_OrbitCamera_create", "gx.OrbitCamera:create", "single", 7,
         "NewlineSpace", {7}},
        {"gx.GLProgram", "setUniformLocationI32", "lua_gx_GLProgram_setUniformLocationWith1i",
         "gx.GLProgram:setUniformLocationWith1i", "single", 2, "SpaceNewline", {2}},
        {"gx.GLProgram", "initWithByteArrays", "lua_gx_GLProgram_initWithByteArrays", "gx.GLProgram:initWithByteArrays",
         "overloaded", 4, "SpaceNewline", {3, 2, 4}},
        {"gx.GLProgram", "createWithFilenames", "lua_gx_GLProgram_createWithFilenames",
         "gx.GLProgram:createWithFilenames", "overloaded", 4, "Bare", {3, 2, 4}},
        {"gx.GLProgram", "setUniformsForBuiltins", "lua_gx_GLProgram_setUniformsForBuiltins",
         "gx.GLProgram:setUniformsForBuiltins", "overloaded", 1, "SpaceNewline", {0, 1}},
        {"gx.GLProgramCache", "new", "lua_gx_GLProgramCache_constructor", "gx.GLProgramCache:GLProgramCache",
         "single", 0, "SpaceNewline", {0}},
        {"gx.GLProgramStateCache", "getInstance", "lua_gx_GLProgramStateCache_getInstance",
         "gx.GLProgramStateCache:getInstance", "single", 0, "NewlineSpace", {0}},
        {"gx.Pass", "bind", "lua_gx_Pass_bind", "gx.Pass:bind", "overloaded", 1, "SpaceNewline", {2, 1}},
        {"gx.Material", "createWithFilename", "lua_gx_Material_createWithFilename", "gx.Material:createWithFilename",
         "single", 1, "NewlineSpace", {1}},
        {"gx.TextureCache", "removeLongTimeUnusedTextures", "lua_gx_TextureCache_removeLongTimeUnusedTextures",
         "gx.TextureCache:removeLongTimeUnusedTextures", "single", 0, "SpaceNewline", {0, 1, 2}},
        {"gx.TextureCache", "addImage", "lua_gx_TextureCache_addImage", "gx.TextureCache:addImage", "overloaded", 1,
         "SpaceNewline", {2, 1}},
        {"gx.TextureCache", "getETC1AlphaFileSuffix", "lua_gx_TextureCache_getETC1AlphaFileSuffix",
         "gx.TextureCache:getETC1AlphaFileSuffix", "single", 0, "NewlineSpace", {0}},
        {"gx.Device", "vibrate", "lua_gx_Device_vibrate", "gx.Device:vibrate", "single", 1, "NewlineSpace", {1}},
        {"gx.Application", "setAnimationInterval", "lua_gx_Application_setAnimationInterval",
         "gx.Application:setAnimationInterval", "single", 1, "SpaceNewline", {1}},
        {"gx.GLViewImpl", "createWithRect", "lua_gx_GLViewImpl_createWithRect", "gx.GLViewImpl:createWithRect",
         "single", 2, "NewlineSpace", {2, 3}},
        {"gx.Camera", "new", "lua_gx_Camera_constructor", "gx.Camera:Camera", "single", 0, "SpaceNewline", {0}},
        {"gx.Camera", "lookAt", "lua_gx_Camera_lookAt", "gx.Camera:lookAt", "single", 1, "SpaceNewline", {1, 2}},
        {"gx.Camera", "setDefaultViewport", "lua_gx_Camera_setDefaultViewport", "gx.Camera:setDefaultViewport",
         "single", 1, "NewlineSpace", {1}},
        {"gx.CameraBackgroundBrush", "createDepthBrush", "lua_gx_CameraBackgroundBrush_createDepthBrush",
         "gx.CameraBackgroundBrush:createDepthBrush", "single", 0, "NewlineSpace", {0, 1}},
        {"gx.CameraBackgroundSkyBoxBrush", "create", "lua_gx_CameraBackgroundSkyBoxBrush_create",
         "gx.CameraBackgroundSkyBoxBrush:create", "overloaded", 6, "Bare", {0, 6}},
        {"gx.GridBase", "initWithSize", "lua_gx_GridBase_initWithSize", "gx.GridBase:initWithSize", "overloaded", 4,
         "SpaceNewline", {2, 1, 3, 4}},
        {"gx.GridBase", "create", "lua_gx_GridBase_create", "gx.GridBase:create", "overloaded", 3, "Bare", {1, 3}},
        {"gx.Grid3D", "create", "lua_gx_Grid3D_create", "gx.Grid3D:create", "overloaded", 4, "Bare", {2, 1, 3, 4}},
        {"gx.TiledGrid3D", "create", "lua_gx_TiledGrid3D_create", "gx.TiledGrid3D:create", "overloaded", 4, "Bare",
         {2, 1, 3, 4}},
        {"gx.DirectionLight", "create", "lua_gx_DirectionLight_create", "gx.DirectionLight:create", "single", 2,
         "NewlineSpace", {2}},
        {"gx.SpotLight", "create", "lua_gx_SpotLight_create", "gx.SpotLight:create", "single", 6, "NewlineSpace",
         {6}},
        {"gx.GLProgramState", "setUniformFloat", "lua_gx_GLProgramState_setUniformFloat",
         "gx.GLProgramState:setUniformFloat", "overloaded", 2, "SpaceNewline", {2, 2}},
        {"gx.GLProgramState", "setUniformFloatv", "lua_gx_GLProgramState_setUniformFloatv",
         "gx.GLProgramState:setUniformFloatv", "overloaded", 3, "SpaceNewline", {3, 3}},
        {"gx.GLProgramState", "applyAttributes", "lua_gx_GLProgramState_applyAttributes",
         "gx.GLProgramState:applyAttributes", "single", 0, "SpaceNewline", {0, 1}},
        {"gx.GLProgramState", "getOrCreateWithGLProgramName", "lua_gx_GLProgramState_getOrCreateWithGLProgramName",
         "gx.GLProgramState:getOrCreateWithGLProgramName", "overloaded", 1, "Bare", {2, 1}},
        {"gx.GLProgramState", "create", "lua_gx_GLProgramState_create", "gx.GLProgramState:create", "single", 1,
         "NewlineSpace", {1}},
        {"gx.PolygonInfo", "new", "lua_gx_PolygonInfo_constructor", "gx.PolygonInfo:PolygonInfo", "single", 0,
         "SpaceNewline", {0}},
        {"gx.PolygonInfo", "setQuads", "lua_gx_PolygonInfo_setQuads", "gx.PolygonInfo:setQuads", "single", 2,
         "SpaceNewline", {2}},
        {"gx.AutoPolygon", "new", "lua_gx_AutoPolygon_constructor", "gx.AutoPolygon:AutoPolygon", "single", 1,
         "SpaceNewline", {1}},
        {"gx.SpriteFrame", "create", "lua_gx_SpriteFrame_create", "gx.SpriteFrame:create", "overloaded", 2, "Bare",
         {5, 2}},
        {"gx.SpriteFrame", "createWithTexture", "lua_gx_SpriteFrame_createWithTexture",
         "gx.SpriteFrame:createWithTexture", "overloaded", 2, "Bare", {5, 2}},
        {"gx.SpriteFrame", "initWithTexture", "lua_gx_SpriteFrame_initWithTexture", "gx.SpriteFrame:initWithTexture",
         "overloaded", 2, "SpaceNewline", {5, 2}},
        {"gx.AnimationFrame", "getUserInfo", "lua_gx_AnimationFrame_getUserInfo", "gx.AnimationFrame:getUserInfo",
         "overloaded", 0, "SpaceNewline", {0, 0}},
        {"gx.Animation", "create", "lua_gx_Animation_create", "gx.Animation:create", "overloaded", 0, "Bare",
         {2, 3, 0}},
        {"gx.Animation", "createWithSpriteFrames", "lua_gx_Animation_createWithSpriteFrames",
         "gx.Animation:createWithSpriteFrames", "single", 1, "NewlineSpace", {1, 2, 3}},
        {"gx.Animation", "initWithSpriteFrames", "lua_gx_Animation_initWithSpriteFrames",
         "gx.Animation:initWithSpriteFrames", "single", 1, "SpaceNewline", {1, 2, 3}},
        {"gx.DrawNode", "new", "lua_gx_DrawNode_constructor", "gx.DrawNode:DrawNode", "single", 0, "SpaceNewline",
         {0, 1}},
        {"gx.DrawNode", "create", "lua_gx_DrawNode_create", "gx.DrawNode:create", "single", 0, "NewlineSpace",
         {0, 1}},
        {"gx.DrawNode", "drawRect", "lua_gx_DrawNode_drawRect", "gx.DrawNode:drawRect", "overloaded", 3,
         "SpaceNewline", {5, 3}},
        {"gx.DrawNode", "drawCircle", "lua_gx_DrawNode_drawCircle", "gx.DrawNode:drawCircle", "overloaded", 8,
         "SpaceNewline", {6, 8}},
        {"gx.DrawNode", "drawSolidCircle", "lua_gx_DrawNode_drawSolidCircle", "gx.DrawNode:drawSolidCircle",
         "overloaded", 7, "SpaceNewline", {5, 7}},
        {"gx.DrawNode", "drawSolidSector", "lua_gx_DrawNode_drawSolidSector", "gx.DrawNode:drawSolidSector",
         "single", 7, "SpaceNewline", {7}},
        {"gx.DrawNode", "onDraw", "lua_gx_DrawNode_onDraw", "gx.DrawNode:onDraw", "single", 2, "SpaceNewline", {2}},
        {"gx.ActionManager", "new", "lua_gx_ActionManager_constructor", "gx.ActionManager:ActionManager", "single",
         0, "SpaceNewline", {0}},
        {"gx.ActionManager", "getNumberOfRunningActionsInTargetByTag",
         "lua_gx_ActionManager_getNumberOfRunningActionsInTargetByTag",
         "gx.ActionManager:getNumberOfRunningActionsInTargetByTag", "single", 2, "SpaceNewline", {2}},
        {"gx.ActionManager", "resumeTargets", "lua_gx_ActionManager_resumeTargets",
         "gx.ActionManager:resumeTargets", "single", 1, "SpaceNewline", {1}},
        {"gx.ProgressTimer", "new", "lua_gx_ProgressTimer_constructor", "gx.ProgressTimer:ProgressTimer", "single",
         0, "SpaceNewline", {0}},
        {"gx.ProgressTimer", "create", "lua_gx_ProgressTimer_create", "gx.ProgressTimer:create", "single", 1,
         "NewlineSpace", {1}},
        {"gx.ProgressTimer", "setType", "lua_gx_ProgressTimer_setType", "gx.ProgressTimer:setType", "single", 1,
         "SpaceNewline", {1}},
        {"gx.ProtectedNode", "new", "lua_gx_ProtectedNode_constructor", "gx.ProtectedNode:ProtectedNode", "single",
         0, "SpaceNewline", {0}},
        {"gx.ProtectedNode", "addProtectedChild", "lua_gx_ProtectedNode_addProtectedChild",
         "gx.ProtectedNode:addProtectedChild", "overloaded", 3, "SpaceNewline", {2, 1, 3}},
        {"gx.ProtectedNode", "removeProtectedChild", "lua_gx_ProtectedNode_removeProtectedChild",
         "gx.ProtectedNode:removeProtectedChild", "single", 1, "SpaceNewline", {1, 2}},
        {"gx.ProtectedNode", "removeProtectedChildByTag", "lua_gx_ProtectedNode_removeProtectedChildByTag",
         "gx.ProtectedNode:removeProtectedChildByTag", "single", 1, "SpaceNewline", {1, 2}},
        {"gx.ProtectedNode", "reorderProtectedChild", "lua_gx_ProtectedNode_reorderProtectedChild",
         "gx.ProtectedNode:reorderProtectedChild", "single", 2, "SpaceNewline", {2}},
        {"gx.TransitionScene", "getInScene", "lua_gx_TransitionScene_getInScene", "gx.TransitionScene:getInScene",
         "single", 0, "SpaceNewline", {0}},
        {"gx.TransitionScene", "initWithDuration", "lua_gx_TransitionScene_initWithDuration",
         "gx.TransitionScene:initWithDuration", "single", 2, "SpaceNewline", {2}},
        {"gx.TransitionScene", "create", "lua_gx_TransitionScene_create", "gx.TransitionScene:create", "single", 2,
         "NewlineSpace", {2}},
        {"gx.TransitionSceneOriented", "initWithDuration", "lua_gx_TransitionSceneOriented_initWithDuration",
         "gx.TransitionSceneOriented:initWithDuration", "single", 3, "SpaceNewline", {3}},
        {"gx.TransitionSceneOriented", "create", "lua_gx_TransitionSceneOriented_create",
         "gx.TransitionSceneOriented:create", "single", 3, "NewlineSpace", {3}},
        {"gx.TransitionEaseScene", "easeActionWithAction", "lua_gx_TransitionEaseScene_easeActionWithAction",
         "gx.TransitionEaseScene:easeActionWithAction", "single", 1, "SpaceNewline", {1}},
        {"gx.TransitionMoveInL", "action", "lua_gx_TransitionMoveInL_action", "gx.TransitionMoveInL:action",
         "single", 0, "SpaceNewline", {0}},
        {"gx.TransitionFadeTR", "actionWithSize", "lua_gx_TransitionFadeTR_actionWithSize",
         "gx.TransitionFadeTR:actionWithSize", "single", 1, "SpaceNewline", {1}},
        {"gx.TransitionFlipX", "create", "lua_gx_TransitionFlipX_create", "gx.TransitionFlipX:create", "overloaded",
         3, "Bare", {2, 3}},
        {"gx.TransitionZoomFlipY", "create", "lua_gx_TransitionZoomFlipY_create", "gx.TransitionZoomFlipY:create",
         "overloaded", 3, "Bare", {2, 3}},
        {"gx.TransitionFade", "create", "lua_gx_TransitionFade_create", "gx.TransitionFade:create", "overloaded", 3,
         "Bare", {2, 3}},
        {"gx.TransitionFade", "initWithDuration", "lua_gx_TransitionFade_initWithDuration",
         "gx.TransitionFade:initWithDuration", "overloaded", 3, "SpaceNewline", {2, 3}},
        {"gx.TransitionPageTurn", "initWithDuration", "lua_gx_TransitionPageTurn_initWithDuration",
         "gx.TransitionPageTurn:initWithDuration", "single", 3, "SpaceNewline", {3}},
        {"gx.TransitionPageTurn", "create", "lua_gx_TransitionPageTurn_create", "gx.TransitionPageTurn:create",
         "single", 3, "NewlineSpace", {3}},
        {"gx.TransitionProgressOutIn", "new", "lua_gx_TransitionProgressOutIn_constructor",
         "gx.TransitionProgressOutIn:TransitionProgressOutIn", "single", 0, "SpaceNewline", {0}},
        {"gx.MenuItem", "rect", "lua_gx_MenuItem_rect", "gx.MenuItem:rect", "single", 0, "SpaceNewline", {0}},
        {"gx.MenuItemFont", "setFontName", "lua_gx_MenuItemFont_setFontName", "gx.MenuItemFont:setFontName",
         "single", 1, "NewlineSpace", {1}},
        {"gx.MenuItemToggle", "setSubItems", "lua_gx_MenuItemToggle_setSubItems", "gx.MenuItemToggle:setSubItems",
         "single", 1, "SpaceNewline", {1}},
        {"gx.MenuItemToggle", "setSelectedIndex", "lua_gx_MenuItemToggle_setSelectedIndex",
         "gx.MenuItemToggle:setSelectedIndex", "single", 1, "SpaceNewline", {1}},
        {"gx.AtlasNode", "new", "lua_gx_AtlasNode_constructor", "gx.AtlasNode:AtlasNode", "single", 0,
         "SpaceNewline", {0}},
        {"gx.AtlasNode", "setQuadsToDraw", "lua_gx_AtlasNode_setQuadsToDraw", "gx.AtlasNode:setQuadsToDraw",
         "single", 1, "SpaceNewline", {1}},
        {"gx.AtlasNode", "create", "lua_gx_AtlasNode_create", "gx.AtlasNode:create", "single", 4, "NewlineSpace",
         {4}},
        {"gx.ClippingNode", "init", "lua_gx_ClippingNode_init", "gx.ClippingNode:init", "single", 1,
         "SpaceNewline", {1}},
        {"gx.ClippingNode", "create", "lua_gx_ClippingNode_create", "gx.ClippingNode:create", "overloaded", 0,
         "Bare", {1, 0}},
        {"gx.ClippingRectangleNode", "create", "lua_gx_ClippingRectangleNode_create",
         "gx.ClippingRectangleNode:create", "overloaded", 1, "Bare", {0, 1}},
        {"gx.LabelAtlas", "new", "lua_gx_LabelAtlas_constructor", "gx.LabelAtlas:LabelAtlas", "single", 0,
         "SpaceNewline", {0}},
        {"gx.LabelAtlas", "_create", "lua_gx_LabelAtlas_create", "gx.LabelAtlas:create", "overloaded", 2, "Bare",
         {5, 0, 2}},
        {"gx.LabelAtlas", "initWithString", "lua_gx_LabelAtlas_initWithString", "gx.LabelAtlas:initWithString",
         "overloaded", 5, "SpaceNewline", {2, 5, 5}},
        {"gx.Layer", "new", "lua_gx_Layer_constructor", "gx.Layer:Layer", "single", 0, "SpaceNewline", {0}},
        {"gx.Layer", "create", "lua_gx_Layer_create", "gx.Layer:create", "single", 0, "NewlineSpace", {0}},
        {"gx.LayerColor", "create", "lua_gx_LayerColor_create", "gx.LayerColor:create", "overloaded", 1, "Bare",
         {3, 0, 1}},
        {"gx.LayerColor", "initWithColor", "lua_gx_LayerColor_initWithColor", "gx.LayerColor:initWithColor",
         "overloaded", 3, "SpaceNewline", {1, 3}},
        {"gx.LayerColor", "changeWidthAndHeight", "lua_gx_LayerColor_changeWidthAndHeight",
         "gx.LayerColor:changeWidthAndHeight", "single", 2, "SpaceNewline", {2}},
        {"gx.LayerGradient", "new", "lua_gx_LayerGradient_constructor", "gx.LayerGradient:LayerGradient", "single",
         0, "SpaceNewline", {0}},
        {"gx.LayerGradient", "create", "lua_gx_LayerGradient_create", "gx.LayerGradient:create", "overloaded", 3,
         "Bare", {2, 0, 3}},
        {"gx.LayerGradient", "initWithColor", "lua_gx_LayerGradient_initWithColor",
         "gx.LayerGradient:initWithColor", "overloaded", 2, "SpaceNewline", {3, 2}},
        {"gx.Sprite", "new", "lua_gx_Sprite_constructor", "gx.Sprite:Sprite", "single", 0, "SpaceNewline", {0}},
        {"gx.Sprite", "createWithTexture", "lua_gx_Sprite_createWithTexture", "gx.Sprite:createWithTexture",
         "overloaded", 1, "Bare", {2, 3, 1}},
        {"gx.Sprite", "createWithSpriteFrameName", "lua_gx_Sprite_createWithSpriteFrameName",
         "gx.Sprite:createWithSpriteFrameName", "single", 1, "NewlineSpace", {1}},
        {"gx.Sprite", "initWithTexture", "lua_gx_Sprite_initWithTexture", "gx.Sprite:initWithTexture", "overloaded",
         3, "SpaceNewline", {2, 1, 3}},
        {"gx.Sprite", "initWithFile", "lua_gx_Sprite_initWithFile", "gx.Sprite:initWithFile", "overloaded", 1,
         "SpaceNewline", {2, 1}},
        {"gx.Sprite", "setTextureRect", "lua_gx_Sprite_setTextureRect", "gx.Sprite:setTextureRect", "overloaded", 1,
         "SpaceNewline", {3, 1}},
        {"gx.Sprite", "setDisplayFrameWithAnimationName", "lua_gx_Sprite_setDisplayFrameWithAnimationName",
         "gx.Sprite:setDisplayFrameWithAnimationName", "single", 2, "SpaceNewline", {2}},
        {"gx.Label", "create", "lua_gx_Label_create", "gx.Label:create", "single", 0, "NewlineSpace", {0}},
        {"gx.Label", "createWithBMFont", "lua_gx_Label_createWithBMFont", "gx.Label:createWithBMFont", "single", 2,
         "NewlineSpace", {2, 3, 4, 5}},
        {"gx.Label", "createWithCharMap", "lua_gx_Label_createWithCharMap", "gx.Label:createWithCharMap",
         "overloaded", 1, "Bare", {4, 4, 1}},
        {"gx.Label", "createWithSystemFont", "lua_gx_Label_createWithSystemFont", "gx.Label:createWithSystemFont",
         "single", 3, "NewlineSpace", {3, 4, 5, 6}},
        {"gx.Label", "initWithTTF", "lua_gx_Label_initWithTTF", "gx.Label:initWithTTF", "overloaded", 3,
         "SpaceNewline", {2, 3, 4, 3, 4, 5, 6}},
        {"gx.Label", "setBMFontFilePath", "lua_gx_Label_setBMFontFilePath", "gx.Label:setBMFontFilePath", "single",
         1, "SpaceNewline", {1, 2, 3}},
        {"gx.Label", "setCharMap", "lua_gx_Label_setCharMap", "gx.Label:setCharMap", "overloaded", 1,
         "SpaceNewline", {4, 4, 1}},
        {"gx.Label", "enableShadow", "lua_gx_Label_enableShadow", "gx.Label:enableShadow", "single", 0,
         "SpaceNewline", {0, 1, 2, 3}},
        {"gx.Label", "enableOutline", "lua_gx_Label_enableOutline", "gx.Label:enableOutline", "single", 1,
         "SpaceNewline", {1, 2}},
        {"gx.Label", "disableEffect", "lua_gx_Label_disableEffect", "gx.Label:disableEffect", "overloaded", 0,
         "SpaceNewline", {1, 0}},
        {"gx.Label", "setAlignment", "lua_gx_Label_setAlignment", "gx.Label:setAlignment", "overloaded", 1,
         "SpaceNewline", {2, 1}},
        {"gx.Label", "setDimensions", "lua_gx_Label_setDimensions", "gx.Label:setDimensions", "single", 2,
         "SpaceNewline", {2}},
        {"gx.MotionStreak", "create", "lua_gx_MotionStreak_create", "gx.MotionStreak:create", "overloaded", 5, "Bare",
         {5, 5}},
        {"gx.MotionStreak", "initWithFade", "lua_gx_MotionStreak_initWithFade", "gx.MotionStreak:initWithFade",
         "overloaded", 5, "SpaceNewline", {5, 5}},
        {"gx.NodeGrid", "create", "lua_gx_NodeGrid_create", "gx.NodeGrid:create", "overloaded", 0, "Bare", {1, 0}},
        {"gx.GridAction", "initWithDuration", "lua_gx_GridAction_initWithDuration", "gx.GridAction:initWithDuration",
         "single", 2, "SpaceNewline", {2}},
        {"gx.FlipX3D", "initWithSize", "lua_gx_FlipX3D_initWithSize", "gx.FlipX3D:initWithSize", "single", 2,
         "SpaceNewline", {2}},
        {"gx.Waves", "create", "lua_gx_Waves_create", "gx.Waves:create", "single", 6, "NewlineSpace", {6}},
        {"gx.Twirl", "initWithDuration", "lua_gx_Twirl_initWithDuration", "gx.Twirl:initWithDuration", "single", 5,
         "SpaceNewline", {5}},
        {"gx.ShuffleTiles", "new", "lua_gx_ShuffleTiles_constructor", "gx.ShuffleTiles:ShuffleTiles", "single", 0,
         "SpaceNewline", {0}},
        {"gx.TurnOffTiles", "create", "lua_gx_TurnOffTiles_create", "gx.TurnOffTiles:create", "overloaded", 2, "Bare",
         {3, 2}},
        {"gx.ShakyTiles3D", "create", "lua_gx_ShakyTiles3D_create", "gx.ShakyTiles3D:create", "single", 4,
         "NewlineSpace", {4}},
        {"gx.ParticleBatchNode", "create", "lua_gx_ParticleBatchNode_create", "gx.ParticleBatchNode:create", "single",
         1, "NewlineSpace", {1, 2}},
        {"gx.ParticleBatchNode", "createWithTexture", "lua_gx_ParticleBatchNode_createWithTexture",
         "gx.ParticleBatchNode:createWithTexture", "single", 1, "NewlineSpace", {1, 2}},
        {"gx.ParticleData", "new", "lua_gx_ParticleData_constructor", "gx.ParticleData:ParticleData", "single", 0,
         "SpaceNewline", {0}},
        {"gx.ParticleSystem", "initWithDictionary", "lua_gx_ParticleSystem_initWithDictionary",
         "gx.ParticleSystem:initWithDictionary", "overloaded", 1, "SpaceNewline", {2, 1}},
        {"gx.ParticleSystem", "getAllParticleSystems", "lua_gx_ParticleSystem_getAllParticleSystems",
         "gx.ParticleSystem:getAllParticleSystems", "single", 0, "NewlineSpace", {0}},
        {"gx.ParticleSystem", "setLife", "lua_gx_ParticleSystem_setLife", "gx.ParticleSystem:setLife", "single", 1,
         "SpaceNewline", {1}},
        {"gx.ParticleSystemQuad", "create", "lua_gx_ParticleSystemQuad_create", "gx.ParticleSystemQuad:create",
         "overloaded", 1, "Bare", {1, 0, 1}},
        {"gx.ParticleSystemQuad", "setTextureWithRect", "lua_gx_ParticleSystemQuad_setTextureWithRect",
         "gx.ParticleSystemQuad:setTextureWithRect", "single", 2, "SpaceNewline", {2}},
        {"gx.ParticleRain", "createWithTotalParticles", "lua_gx_ParticleRain_createWithTotalParticles",
         "gx.ParticleRain:createWithTotalParticles", "single", 1, "NewlineSpace", {1}},
        {"gx.ParticleRain", "new", "lua_gx_ParticleRain_constructor", "gx.ParticleRain:ParticleRain", "single", 0,
         "SpaceNewline", {0}},
        {"gx.TMXObjectGroup", "new", "lua_gx_TMXObjectGroup_constructor", "gx.TMXObjectGroup:TMXObjectGroup",
         "single", 0, "SpaceNewline", {0}},
        {"gx.TMXMapInfo", "new", "lua_gx_TMXMapInfo_constructor", "gx.TMXMapInfo:TMXMapInfo", "single", 0,
         "SpaceNewline", {0}},
        {"gx.TMXMapInfo", "setLayers", "lua_gx_TMXMapInfo_setLayers", "gx.TMXMapInfo:setLayers", "single", 1,
         "SpaceNewline", {1}},
        {"gx.TMXMapInfo", "create", "lua_gx_TMXMapInfo_create", "gx.TMXMapInfo:create", "single", 1, "NewlineSpace",
         {1}},
        {"gx.TMXMapInfo", "createWithXML", "lua_gx_TMXMapInfo_createWithXML", "gx.TMXMapInfo:createWithXML", "single",
         2, "NewlineSpace", {2}},
        {"gx.TMXTilesetInfo", "getRectForGID", "lua_gx_TMXTilesetInfo_getRectForGID",
         "gx.TMXTilesetInfo:getRectForGID", "single", 1, "SpaceNewline", {1}},
        {"gx.TMXLayer", "setTileGID", "lua_gx_TMXLayer_setTileGID", "gx.TMXLayer:setTileGID", "overloaded", 2,
         "SpaceNewline", {3, 2}},
        {"gx.TMXLayer", "initWithTilesetInfo", "lua_gx_TMXLayer_initWithTilesetInfo",
         "gx.TMXLayer:initWithTilesetInfo", "single", 3, "SpaceNewline", {3}},
        {"gx.TMXLayer", "create", "lua_gx_TMXLayer_create", "gx.TMXLayer:create", "single", 3, "NewlineSpace", {3}},
        {"gx.TMXLayer", "new", "lua_gx_TMXLayer_constructor", "gx.TMXLayer:TMXLayer", "single", 0, "SpaceNewline",
         {0}},
        {"gx.TMXTiledMap", "create", "lua_gx_TMXTiledMap_create", "gx.TMXTiledMap:create", "single", 1,
         "NewlineSpace", {1}},
        {"gx.TMXTiledMap", "createWithXML", "lua_gx_TMXTiledMap_createWithXML", "gx.TMXTiledMap:createWithXML",
         "single", 2, "NewlineSpace", {2}},
        {"gx.TileMapAtlas", "create", "lua_gx_TileMapAtlas_create", "gx.TileMapAtlas:create", "single", 4,
         "NewlineSpace", {4}},
        {"gx.TileMapAtlas", "setTile", "lua_gx_TileMapAtlas_setTile", "gx.TileMapAtlas:setTile", "single", 2,
         "SpaceNewline", {2}},
        {"gx.ComponentLua", "new", "lua_gx_ComponentLua_constructor", "gx.ComponentLua:ComponentLua", "single", 1,
         "SpaceNewline", {1}},
        {"gx.ComponentLua", "update", "lua_gx_ComponentLua_update", "gx.ComponentLua:update", "single", 1,
         "SpaceNewline", {1}},
        {"gx.ComponentLua", "create", "lua_gx_ComponentLua_create", "gx.ComponentLua:create", "single", 1,
         "NewlineSpace", {1}},
        {"gx.LayerRadialGradient", "new", "lua_gx_LayerRadialGradient_constructor",
         "gx.LayerRadialGradient:LayerRadialGradient", "single", 0, "SpaceNewline", {0}},
        {"gx.LayerRadialGradient", "create", "lua_gx_LayerRadialGradient_create", "gx.LayerRadialGradient:create",
         "overloaded", 5, "Bare", {0, 5}},
        {"gx.LayerRadialGradient", "setStartColor", "lua_gx_LayerRadialGradient_setStartColor",
         "gx.LayerRadialGradient:setStartColor", "overloaded", 1, "SpaceNewline", {1, 1}},
        {"gx.LayerRadialGradient", "setEndColor", "lua_gx_LayerRadialGradient_setEndColor",
         "gx.LayerRadialGradient:setEndColor", "overloaded", 1, "SpaceNewline", {1, 1}},
        {"gx.LayerRadialGradient", "initWithColor", "lua_gx_LayerRadialGradient_initWithColor",
         "gx.LayerRadialGradient:initWithColor", "single", 5, "SpaceNewline", {5}},
        {"gx.LayerMultiplex", "initWithArray", "lua_gx_LayerMultiplex_initWithArray", "gx.LayerMultiplex:initWithArray",
         "single", 1, "SpaceNewline", {1}},
        {"gx.LayerMultiplex", "switchTo", "lua_gx_LayerMultiplex_switchTo", "gx.LayerMultiplex:switchTo", "overloaded",
         1, "SpaceNewline", {2, 1}},
        {"gx.RenderTexture", "new", "lua_gx_RenderTexture_constructor", "gx.RenderTexture:RenderTexture", "single", 0,
         "SpaceNewline", {0}},
        {"gx.RenderTexture", "saveToFile", "lua_gx_RenderTexture_saveToFile", "gx.RenderTexture:saveToFile",
         "overloaded", 1, "SpaceNewline", {2, 3, 4, 1, 2, 3}},
        {"gx.RenderTexture", "beginWithClear", "lua_gx_RenderTexture_beginWithClear",
         "gx.RenderTexture:beginWithClear", "overloaded", 6, "SpaceNewline", {5, 4, 6}},
        {"gx.RenderTexture", "initWithWidthAndHeight", "lua_gx_RenderTexture_initWithWidthAndHeight",
         "gx.RenderTexture:initWithWidthAndHeight", "overloaded", 3, "SpaceNewline", {4, 3}},
        {"gx.RenderTexture", "create", "lua_gx_RenderTexture_create", "gx.RenderTexture:create", "overloaded", 2,
         "Bare", {3, 4, 2}},
        {"gx.RenderTexture", "createWithNode", "lua_gx_RenderTexture_createWithNode",
         "gx.RenderTexture:createWithNode", "single", 3, "NewlineSpace", {3, 4}},
        {"gx.RenderTexture", "endToLua", "lua_gx_RenderTexture_end", "gx.RenderTexture:end", "single", 0,
         "SpaceNewline", {0}},
        {"gx.RenderTexture", "drawOnce", "lua_gx_RenderTexture_drawOnce", "gx.RenderTexture:drawOnce", "single", 0,
         "SpaceNewline", {0, 1}},
        {"gx.RenderTexture", "newImage", "lua_gx_RenderTexture_newImage", "gx.RenderTexture:newImage", "single", 0,
         "SpaceNewline", {0, 1}},
        {"gx.RenderTexture", "setVirtualViewport", "lua_gx_RenderTexture_setVirtualViewport",
         "gx.RenderTexture:setVirtualViewport", "single", 3, "SpaceNewline", {3}},
        {"gx.AnimationCache", "addAnimations", "lua_gx_AnimationCache_addAnimationsWithFile",
         "gx.AnimationCache:addAnimationsWithFile", "single", 1, "SpaceNewline", {1}},
        {"gx.AnimationCache", "addAnimation", "lua_gx_AnimationCache_addAnimation", "gx.AnimationCache:addAnimation",
         "single", 2, "SpaceNewline", {2}},
        {"gx.AnimationCache", "getInstance", "lua_gx_AnimationCache_getInstance", "gx.AnimationCache:getInstance",
         "single", 0, "NewlineSpace", {0}},
        {"gx.SpriteBatchNode", "new", "lua_gx_SpriteBatchNode_constructor", "gx.SpriteBatchNode:SpriteBatchNode",
         "single", 0, "SpaceNewline", {0}},
        {"gx.SpriteBatchNode", "initWithTexture", "lua_gx_SpriteBatchNode_initWithTexture",
         "gx.SpriteBatchNode:initWithTexture", "single", 1, "SpaceNewline", {1, 2}},
        {"gx.SpriteBatchNode", "initWithFile", "lua_gx_SpriteBatchNode_initWithFile", "gx.SpriteBatchNode:initWithFile",
         "single", 1, "SpaceNewline", {1, 2}},
        {"gx.SpriteBatchNode", "create", "lua_gx_SpriteBatchNode_create", "gx.SpriteBatchNode:create", "single", 1,
         "NewlineSpace", {1, 2}},
        {"gx.SpriteBatchNode", "createWithTexture", "lua_gx_SpriteBatchNode_createWithTexture",
         "gx.SpriteBatchNode:createWithTexture", "single", 1, "NewlineSpace", {1, 2}},
        {"gx.SpriteBatchNode", "addSpriteWithoutQuad", "lua_gx_SpriteBatchNode_addSpriteWithoutQuad",
         "gx.SpriteBatchNode:addSpriteWithoutQuad", "single", 3, "SpaceNewline", {3}},
        {"gx.SpriteBatchNode", "setBlendFunc", "lua_gx_SpriteBatchNode_setBlendFunc",
         "gx.SpriteBatchNode:setBlendFunc", "single", 1, "SpaceNewline", {1}},
        {"gx.SpriteFrameCache", "addSpriteFrames", "lua_gx_SpriteFrameCache_addSpriteFramesWithFile",
         "gx.SpriteFrameCache:addSpriteFramesWithFile", "overloaded", 2, "SpaceNewline", {2, 1, 2}},
        {"gx.SpriteFrameCache", "getSpriteFrame", "lua_gx_SpriteFrameCache_getSpriteFrameByName",
         "gx.SpriteFrameCache:getSpriteFrameByName", "single", 1, "SpaceNewline", {1}},
        {"gx.SpriteFrameCache", "reloadTexture", "lua_gx_SpriteFrameCache_reloadTexture",
         "gx.SpriteFrameCache:reloadTexture", "single", 1, "SpaceNewline", {1}},
        {"gx.SpriteFrameCache", "destroyInstance", "lua_gx_SpriteFrameCache_destroyInstance",
         "gx.SpriteFrameCache:destroyInstance", "single", 0, "NewlineSpace", {0}},
        {"gx.ParallaxNode", "new", "lua_gx_ParallaxNode_constructor", "gx.ParallaxNode:ParallaxNode", "single", 0,
         "SpaceNewline", {0}},
        {"gx.ParallaxNode", "addChild", "lua_gx_ParallaxNode_addChild", "gx.ParallaxNode:addChild", "single", 4,
         "SpaceNewline", {4}},
        {"gx.ParallaxNode", "removeAllChildrenWithCleanup", "lua_gx_ParallaxNode_removeAllChildrenWithCleanup",
         "gx.ParallaxNode:removeAllChildrenWithCleanup", "single", 1, "SpaceNewline", {1}},
        {"gx.ParallaxNode", "create", "lua_gx_ParallaxNode_create", "gx.ParallaxNode:create", "single", 0,
         "NewlineSpace", {0}},
    };
    // Holds pointers to values inside the manifest document, keyed by class and entry name, and is
    // valid while that document lives.
    std::map<std::string, const rapidjson::Value*> byKey;
    // Lists the keys per class in manifest order, which is what makes the front, back and whole
    // list checks below meaningful.
    std::map<std::string, std::vector<std::string>> keysOf;
    // The loop variable has to be a reference: the address stored in the index must be that of the
    // element in the document, not of a copy that ends with the turn.
    for (const auto& entry : manifest["entries"].GetArray()) {
        const std::string cls = entry["class"].GetString();
        byKey[cls + ":" + entry["key"].GetString()] = &entry;
        // A key listed twice for a class would overwrite its slot in the index but still appear
        // twice here, so the counts per class would reveal it.
        keysOf[cls].push_back(entry["key"].GetString());
    }
    for (const Stated& s : stated) {
        const auto found = byKey.find(std::string(s.cls) + ":" + s.key);
        // Fatal, because the iterator is dereferenced right after. A missing entry therefore ends
        // the test and is named in the message.
        ASSERT_NE(found, byKey.end()) << s.cls << ":" << s.key;
        const rapidjson::Value& entry = *found->second;
        EXPECT_STREQ(entry["wrapper"].GetString(), s.wrapper);
        EXPECT_STREQ(entry["display"].GetString(), s.display);
        EXPECT_STREQ(entry["shape"].GetString(), s.shape) << s.key;
        // Read as a number and not as text, since the generator writes it as a JSON integer.
        EXPECT_EQ(entry["expected"].GetInt(), s.expected) << s.key;
        EXPECT_STREQ(entry["text"].GetString(), s.text) << s.key;
        // The helper turns the entry's list into a vector, so the length, the order and the
        // repeats of the counts are all compared at once.
        EXPECT_EQ(trialsOf(entry), s.trials) << s.key;
    }
    // Spelled out in full: the base of most script objects offers these four entries, in this
    // order, and no new.
    EXPECT_EQ(keysOf["gx.Ref"], (std::vector<std::string>{"release", "retain", "getReferenceCount", "autorelease"}));
    // Counts the entries gx.Node registers itself, without the four it inherits from gx.Ref.
    EXPECT_EQ(keysOf["gx.Node"].size(), 140u);
    EXPECT_EQ(keysOf["gx.Node"].front(), "new");
    // Each count is 0 or 1, so a sum of 0 proves that neither long name exists on gx.Node. They
    // are offered as removeAllChildren and removeFromParent there, while gx.ParallaxNode does keep
    // removeAllChildrenWithCleanup as a key.
    EXPECT_EQ(byKey.count("gx.Node:removeAllChildrenWithCleanup") + byKey.count("gx.Node:removeFromParentAndCleanup"),
              0u);
    // Entry counts per class as stated by hand. They cover a class's own entries only, so 0 is a
    // proper value: gx.EventAcceleration, for example, adds nothing to what its base offers.
    const std::pair<const char*, size_t> statedCounts[] = {
        {"gx.Configuration", 27}, {"gx.Properties", 27}, {"gx.UserDefault", 15}, {"gx.FileUtils", 52},
        {"gx.Console", 8},        {"gx.Texture2D", 34},   {"gx.Scene", 8},        {"gx.GLView", 39},
        {"gx.Director", 93},      {"gx.Timer", 7},        {"gx.Scheduler", 5},    {"gx.AsyncTaskPool", 5},
        {"gx.Image", 17}, {"gx.GLProgramState", 29}, {"gx.PolygonInfo", 11}, {"gx.AutoPolygon", 1},
        {"gx.SpriteFrame", 28}, {"gx.AnimationFrame", 10}, {"gx.Animation", 20},
        {"gx.Touch", 12}, {"gx.Event", 5}, {"gx.EventTouch", 3}, {"gx.EventKeyboard", 1}, {"gx.Component", 11},
        {"gx.EventAcceleration", 0}, {"gx.EventCustom", 2}, {"gx.EventListener", 4}, {"gx.EventDispatcher", 19},
        {"gx.EventFocus", 1}, {"gx.EventMouse", 16}, {"gx.EventController", 7}, {"gx.EventListenerAcceleration", 2},
        {"gx.EventListenerController", 0}, {"gx.EventListenerCustom", 1}, {"gx.EventListenerFocus", 2},
        {"gx.EventListenerKeyboard", 2}, {"gx.EventListenerMouse", 2}, {"gx.EventListenerTouchAllAtOnce", 2},
        {"gx.EventListenerTouchOneByOne", 4}, {"gx.GLProgram", 15}, {"gx.GLProgramCache", 8},
        {"gx.GLProgramStateCache", 5}, {"gx.RenderState", 8}, {"gx.Pass", 9}, {"gx.Technique", 8}, {"gx.Material", 13},
        {"gx.TextureCache", 23}, {"gx.Device", 7}, {"gx.Application", 7}, {"gx.GLViewImpl", 3},
        {"gx.Sprite", 42}, {"gx.Label", 75}, {"gx.AnimationCache", 9}, {"gx.SpriteBatchNode", 24},
        {"gx.SpriteFrameCache", 15}, {"gx.ParallaxNode", 4},
        {"gx.Action", 15}, {"gx.FiniteTimeAction", 2}, {"gx.Speed", 7}, {"gx.Follow", 7}, {"gx.ActionInterval", 4},
        {"gx.Sequence", 3}, {"gx.Repeat", 5}, {"gx.RepeatForever", 5}, {"gx.Spawn", 3}, {"gx.RotateTo", 3},
        {"gx.RotateBy", 3}, {"gx.MoveBy", 3}, {"gx.MoveTo", 3}, {"gx.SkewTo", 3}, {"gx.SkewBy", 3}, {"gx.JumpBy", 3},
        {"gx.JumpTo", 3}, {"gx.BezierBy", 2}, {"gx.BezierTo", 2}, {"gx.ScaleTo", 3}, {"gx.ScaleBy", 2},
        {"gx.Blink", 3}, {"gx.FadeTo", 3}, {"gx.FadeIn", 3}, {"gx.FadeOut", 3}, {"gx.TintTo", 3}, {"gx.TintBy", 3},
        {"gx.Camera", 41}, {"gx.CameraBackgroundBrush", 9}, {"gx.CameraBackgroundDepthBrush", 3},
        {"gx.CameraBackgroundColorBrush", 3}, {"gx.CameraBackgroundSkyBoxBrush", 6}, {"gx.GridBase", 22},
        {"gx.Grid3D", 4}, {"gx.TiledGrid3D", 2}, {"gx.BaseLight", 7}, {"gx.DirectionLight", 5}, {"gx.PointLight", 4},
        {"gx.SpotLight", 13}, {"gx.AmbientLight", 2}, {"gx.ActionEase", 2}, {"gx.EaseRateAction", 4},
        {"gx.EaseElastic", 3}, {"gx.EaseBounce", 0}, {"gx.EaseBezierAction", 3}, {"gx.EaseSineIn", 2},
        {"gx.EaseInOut", 2}, {"gx.EaseElasticOut", 2}, {"gx.ActionInstant", 0}, {"gx.Show", 2}, {"gx.Hide", 2},
        {"gx.ToggleVisibility", 2}, {"gx.RemoveSelf", 3}, {"gx.FlipX", 3}, {"gx.FlipY", 3}, {"gx.Place", 3},
        {"gx.CallFunc", 4}, {"gx.DelayTime", 2}, {"gx.Animate", 6}, {"gx.TargetedAction", 5}, {"gx.ActionFloat", 3},
        {"gx.CardinalSplineTo", 4}, {"gx.CardinalSplineBy", 1}, {"gx.CatmullRomTo", 1}, {"gx.CatmullRomBy", 1},
        {"gx.ActionCamera", 7}, {"gx.OrbitCamera", 3},
        {"gx.MotionStreak", 15}, {"gx.NodeGrid", 7},
        {"gx.GridAction", 2}, {"gx.Grid3DAction", 1}, {"gx.TiledGrid3DAction", 0}, {"gx.StopGrid", 2},
        {"gx.ReuseGrid", 3}, {"gx.Waves3D", 7}, {"gx.FlipX3D", 4}, {"gx.FlipY3D", 2}, {"gx.Lens3D", 8},
        {"gx.Ripple3D", 9}, {"gx.Shaky3D", 3}, {"gx.Liquid", 7}, {"gx.Waves", 7}, {"gx.Twirl", 9},
        {"gx.PageTurn3D", 1}, {"gx.ShakyTiles3D", 3}, {"gx.ShatteredTiles3D", 3}, {"gx.ShuffleTiles", 4},
        {"gx.FadeOutTRTiles", 6}, {"gx.FadeOutBLTiles", 2}, {"gx.FadeOutUpTiles", 2}, {"gx.FadeOutDownTiles", 2},
        {"gx.TurnOffTiles", 5}, {"gx.WavesTiles3D", 7}, {"gx.JumpTiles3D", 7}, {"gx.SplitRows", 3},
        {"gx.SplitCols", 3},
        {"gx.ParticleBatchNode", 15}, {"gx.ParticleData", 5}, {"gx.ParticleSystem", 110},
        {"gx.ParticleSystemQuad", 6}, {"gx.ParticleFire", 3}, {"gx.ParticleFireworks", 5}, {"gx.ParticleRain", 5},
        {"gx.ProgressTo", 3}, {"gx.ProgressFromTo", 3}, {"gx.ActionTween", 2},
        {"gx.TransitionEaseScene", 1}, {"gx.TransitionScene", 7}, {"gx.TransitionSceneOriented", 3},
        {"gx.TransitionRotoZoom", 2}, {"gx.TransitionMoveInL", 4}, {"gx.TransitionMoveInR", 2},
        {"gx.TransitionSlideInL", 4}, {"gx.TransitionShrinkGrow", 3}, {"gx.TransitionFlipX", 2},
        {"gx.TransitionFade", 3}, {"gx.TransitionTurnOffTiles", 3}, {"gx.TransitionSplitCols", 4},
        {"gx.TransitionFadeTR", 4}, {"gx.TransitionPageTurn", 4}, {"gx.TransitionProgressInOut", 2},
        // Without the entries whose engine call takes a menu callback (hand-written).
        {"gx.MenuItem", 8}, {"gx.MenuItemLabel", 8}, {"gx.MenuItemAtlasFont", 2}, {"gx.MenuItemFont", 10},
        {"gx.MenuItemSprite", 11}, {"gx.MenuItemImage", 6}, {"gx.MenuItemToggle", 7}, {"gx.Menu", 8},
        {"gx.TMXObjectGroup", 11}, {"gx.TMXLayerInfo", 3}, {"gx.TMXTilesetInfo", 2}, {"gx.TMXMapInfo", 42},
        {"gx.TMXLayer", 22}, {"gx.TMXTiledMap", 20}, {"gx.TileMapAtlas", 6}, {"gx.ComponentLua", 4},
        {"gx.LayerRadialGradient", 21}, {"gx.LayerMultiplex", 5}, {"gx.RenderTexture", 30}};
    // Looking up a class that has no entries creates an empty list for it, so the stated zeros
    // compare without special treatment.
    for (const auto& [cls, count] : statedCounts)
        EXPECT_EQ(keysOf[cls].size(), count) << cls;
    // Counts the classes that have at least one entry and a name beginning with gx.Transition.
    size_t transitionClasses = 0;
    // Searching backwards from position 0 can match at the very start only, so this is a prefix
    // test and a name with the words further in does not count.
    for (const auto& [cls, keys] : keysOf)
        transitionClasses += cls.rfind("gx.Transition", 0) == 0 ? 1 : 0;
    // The 36 transitions that scripts can make with new, listed in the receiver test below, plus
    // gx.TransitionEaseScene.
    EXPECT_EQ(transitionClasses, 37u);
    // Compared as a whole list, so a second entry on this interface would fail just as a missing
    // one would.
    EXPECT_EQ(keysOf["gx.TransitionEaseScene"], std::vector<std::string>{"easeActionWithAction"});
    // gx.ParticleFire is stated above with three entries of its own, and the two initialisers must
    // not be among them.
    EXPECT_EQ(byKey.count("gx.ParticleFire:init") + byKey.count("gx.ParticleFire:initWithTotalParticles"), 0u);
    // This class has no base, so the release in its list is an entry of its own and not the one
    // from gx.Ref.
    EXPECT_EQ(keysOf["gx.ParticleData"],
              (std::vector<std::string>{"new", "release", "getMaxCount", "init", "copyParticle"}));
    // The long name survives in the display text and the wrapper name, but scripts must find the
    // entry under loadFilenameLookup alone.
    EXPECT_EQ(byKey.count("gx.FileUtils:loadFilenameLookupDictionaryFromFile"), 0u);
    // Renamed entries answer under their Lua names only; scripts reach the frame cache through getInstance.
    EXPECT_EQ(byKey.count("gx.AnimationCache:addAnimationsWithFile") +
                  byKey.count("gx.SpriteFrameCache:addSpriteFramesWithFile") +
                  byKey.count("gx.SpriteFrameCache:getSpriteFrameByName") + byKey.count("gx.SpriteFrameCache:new"),
              0u);
    // Added by hand-written code after registration, never generated.
    EXPECT_EQ(byKey.count("gx.Sprite:create") + byKey.count("gx.Label:new") + byKey.count("gx.Label:createWithTTF") +
                  byKey.count("gx.LayerMultiplex:create"),
              0u);
    // The constructor comes first in the list, as it does for gx.Node.
    EXPECT_EQ(keysOf["gx.Sprite"].front(), "new");
    // Registration order as scripts see it; the layer's GID array stays the engine's.
    EXPECT_EQ(keysOf["gx.TMXMapInfo"].front() + " " + keysOf["gx.TMXMapInfo"][1] + " " + keysOf["gx.TMXMapInfo"].back(),
              "new setCurrentString createWithXML");
    // Both the set and the order are fixed: the constructor first, then the methods, and the
    // static create last.
    EXPECT_EQ(keysOf["gx.ComponentLua"], (std::vector<std::string>{"new", "getScriptObject", "update", "create"}));
    // Neither direction of access to that array may appear among the keys of gx.TMXLayer.
    EXPECT_EQ(byKey.count("gx.TMXLayer:setTiles") + byKey.count("gx.TMXLayer:getTiles"), 0u);
    // The uniform setter is offered as setUniformLocationI32, and the state cache is reached
    // through getInstance, so neither of these two keys may exist.
    EXPECT_EQ(byKey.count("gx.GLProgram:setUniformLocationWith1i") + byKey.count("gx.GLProgramStateCache:new"), 0u);
    // Cross-checks the manifest against itself: the number each class record declares must equal
    // the entries found for it. A class without entries gets an empty list from the lookup and so
    // compares as 0.
    for (const auto& cls : manifest["classes"].GetArray())
        EXPECT_EQ(cls["entries"].GetInt(), static_cast<int>(keysOf[cls["class"].GetString()].size()));
}

// Every entry of the manifest raises its own receiver and count texts; a class needs a row here for its methods.
TEST_F(LuaGxAutoTest, EveryEntryRaisesItsOwnTexts)
{
    // Classes whose objects scripts get from hand-written entries are pushed here.
    test::TempDir dir;
    // The contents hardly matter. The file exists so that a Properties object can be loaded from
    // it.
    dir.write("sample.properties", "a = 1\n");
    // Scripts hold a plain pointer to this object, since gx.Properties has no reference counting
    // base. The unique_ptr keeps ownership and must outlive the checks that use the global.
    const std::unique_ptr<Properties> properties(Properties::createNonRefCounted(dir.at("sample.properties")));
    ASSERT_NE(properties, nullptr);
    // Pushes the object under the given Lua class, and the following lua_setglobal pops it into a
    // global, so each pair leaves the stack as it was. The other sample globals are made the same
    // way.
    object_to_luaval(L, "gx.Properties", properties.get());
    lua_setglobal(L, "sampleProperties");
    object_to_luaval(L, "gx.UserDefault", UserDefault::getInstance());
    lua_setglobal(L, "sampleUserDefault");
    // Declared before the checks and destroyed after them, as the global below refers to the view
    // it holds.
    test::HeldGLView view;
    object_to_luaval(L, "gx.GLView", view.get());
    lua_setglobal(L, "sampleGLView");
    // Made with new and not autoreleased, so this test owns the one reference and gives it back in
    // its last line. The object is a subclass, pushed under the name of its base gx.Timer.
    auto* timer = new TimerTargetCallback();
    object_to_luaval(L, "gx.Timer", timer);
    lua_setglobal(L, "sampleTimer");
    // A material needs a GL context for its program state.
    Material* material = Material::createWithGLStateProgram(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderPositionTextureColor));
    // Fatal, since pushing a null object would leave the gx.Material entries without a receiver to
    // test.
    ASSERT_NE(material, nullptr);
    object_to_luaval(L, "gx.Material", material);
    lua_setglobal(L, "sampleMaterial");
    // The samples below ask gx.Application:getInstance() for a receiver, so an application object
    // has to exist until the checks are over.
    SampleApplication application;
    // A state without a program (made without GL); its class has no Lua name, so it arrives as the declared one.
    struct SampleProgramState : GLProgramState
    {
    };
    auto* programState = new SampleProgramState();
    // Hands the first reference to the pool, so no release is needed at the end, unlike for the
    // timer.
    programState->autorelease();
    // The cast passes the object as its declared class, the one that has a Lua name, and not as
    // the local helper type.
    object_to_luaval(L, "gx.GLProgramState", static_cast<GLProgramState*>(programState));
    lua_setglobal(L, "sampleProgramState");
    // Scripts make these splines with a hand-written create from a list of points.
    PointArray* points = PointArray::create(1);
    // A single point is enough, because the two splines serve as receivers and are never run.
    points->addControlPoint(Vec2(0, 0));
    // The duration of 1 is arbitrary. Both splines are made from the same point list.
    object_to_luaval(L, "gx.CatmullRomTo", CatmullRomTo::create(1, points));
    lua_setglobal(L, "sampleCatmullRomTo");
    object_to_luaval(L, "gx.CatmullRomBy", CatmullRomBy::create(1, points));
    lua_setglobal(L, "sampleCatmullRomBy");
    // Maps a Lua class to an expression that yields an object of it, to be used as receiver for
    // that class's methods. The expression may give a subclass, as for gx.Ref, gx.Action or
    // gx.BaseLight, since an object of a subclass passes the receiver check of its base. Most
    // expressions make a fresh object, so calls on one entry do not touch the next.
    std::map<std::string, std::string> samples = {
        {"gx.Ref", "gx.Node:create()"},
        {"gx.Node", "gx.Node:create()"},
        {"gx.Configuration", "gx.Configuration:getInstance()"},
        {"gx.Properties", "sampleProperties"},
        {"gx.UserDefault", "sampleUserDefault"},
        {"gx.FileUtils", "gx.FileUtils:getInstance()"},
        {"gx.Console", "gx.Director:getInstance():getConsole()"},
        {"gx.Texture2D", "gx.Texture2D:new()"},
        {"gx.Image", "gx.Image:new()"},
        {"gx.GLProgramState", "sampleProgramState"},
        {"gx.PolygonInfo", "gx.PolygonInfo:new()"},
        {"gx.SpriteFrame", "gx.SpriteFrame:new()"},
        {"gx.AnimationFrame", "gx.AnimationFrame:new()"},
        {"gx.Animation", "gx.Animation:new()"},
        {"gx.Sprite", "gx.Sprite:new()"},
        {"gx.Label", "gx.Label:create()"},
        {"gx.Scene", "gx.Scene:new()"},
        {"gx.GLView", "sampleGLView"},
        {"gx.Director", "gx.Director:getInstance()"},
        {"gx.Timer", "sampleTimer"},
        {"gx.GLProgram", "gx.GLProgram:new()"},
        {"gx.GLProgramCache", "gx.GLProgramCache:new()"},
        {"gx.GLProgramStateCache", "gx.GLProgramStateCache:getInstance()"},
        {"gx.RenderState", "gx.Technique:create(nil)"},
        {"gx.Pass", "gx.Pass:create(nil)"},
        {"gx.Technique", "gx.Technique:create(nil)"},
        {"gx.Material", "sampleMaterial"},
        {"gx.TextureCache", "gx.TextureCache:new()"},
        {"gx.AnimationCache", "gx.AnimationCache:new()"},
        {"gx.SpriteBatchNode", "gx.SpriteBatchNode:new()"},
        {"gx.SpriteFrameCache", "gx.SpriteFrameCache:getInstance()"},
        {"gx.ParallaxNode", "gx.ParallaxNode:new()"},
        {"gx.Application", "gx.Application:getInstance()"},
        {"gx.Scheduler", "gx.Scheduler:new()"},
        {"gx.AsyncTaskPool", "gx.AsyncTaskPool:getInstance()"},
        {"gx.Touch", "gx.Touch:new()"},
        {"gx.Event", "gx.Event:new(1)"},
        {"gx.EventTouch", "gx.EventTouch:new()"},
        {"gx.Component", "gx.Component:create()"},
        {"gx.EventCustom", "gx.EventCustom:new('x')"},
        {"gx.EventListener", "gx.EventListenerKeyboard:new()"},
        {"gx.EventDispatcher", "gx.EventDispatcher:new()"},
        {"gx.EventMouse", "gx.EventMouse:new(1)"},
        {"gx.EventController", "gx.EventController:new(2, nil, true)"},
        {"gx.EventListenerAcceleration", "gx.EventListenerAcceleration:new()"},
        {"gx.EventListenerFocus", "gx.EventListenerFocus:new()"},
        {"gx.EventListenerKeyboard", "gx.EventListenerKeyboard:new()"},
        {"gx.EventListenerMouse", "gx.EventListenerMouse:new()"},
        {"gx.EventListenerTouchAllAtOnce", "gx.EventListenerTouchAllAtOnce:new()"},
        {"gx.EventListenerTouchOneByOne", "gx.EventListenerTouchOneByOne:new()"},
        {"gx.Action", "gx.MoveBy:new()"},
        {"gx.FiniteTimeAction", "gx.MoveBy:new()"},
        {"gx.ActionInterval", "gx.MoveBy:new()"},
        {"gx.Camera", "gx.Camera:new()"},
        {"gx.CameraBackgroundBrush", "gx.CameraBackgroundBrush:new()"},
        {"gx.CameraBackgroundDepthBrush", "gx.CameraBackgroundDepthBrush:new()"},
        {"gx.CameraBackgroundColorBrush", "gx.CameraBackgroundColorBrush:new()"},
        {"gx.CameraBackgroundSkyBoxBrush", "gx.CameraBackgroundSkyBoxBrush:new()"},
        {"gx.GridBase", "gx.Grid3D:new()"},
        {"gx.Grid3D", "gx.Grid3D:new()"},
        {"gx.TiledGrid3D", "gx.TiledGrid3D:new()"},
        {"gx.BaseLight", "gx.PointLight:new()"},
        {"gx.DirectionLight", "gx.DirectionLight:new()"},
        {"gx.PointLight", "gx.PointLight:new()"},
        {"gx.SpotLight", "gx.SpotLight:new()"},
        {"gx.AmbientLight", "gx.AmbientLight:new()"},
        {"gx.DrawNode", "gx.DrawNode:create()"},
        {"gx.ProgressTimer", "gx.ProgressTimer:new()"},
        {"gx.ProtectedNode", "gx.ProtectedNode:new()"},
        {"gx.AtlasNode", "gx.AtlasNode:new()"},
        {"gx.ClippingNode", "gx.ClippingNode:create()"},
        {"gx.ClippingRectangleNode", "gx.ClippingRectangleNode:create()"},
        {"gx.LabelAtlas", "gx.LabelAtlas:new()"},
        {"gx.Layer", "gx.Layer:new()"},
        {"gx.LayerColor", "gx.LayerColor:new()"},
        {"gx.LayerGradient", "gx.LayerGradient:new()"},
        {"gx.LayerRadialGradient", "gx.LayerRadialGradient:new()"},
        {"gx.LayerMultiplex", "gx.LayerMultiplex:new()"},
        {"gx.RenderTexture", "gx.RenderTexture:new()"},
        {"gx.ActionManager", "gx.ActionManager:new()"},
        {"gx.ProgressTo", "gx.ProgressTo:new()"},
        {"gx.ProgressFromTo", "gx.ProgressFromTo:new()"},
        {"gx.MotionStreak", "gx.MotionStreak:new()"},
        {"gx.NodeGrid", "gx.NodeGrid:new()"},
        {"gx.ParticleBatchNode", "gx.ParticleBatchNode:new()"},
        {"gx.ParticleData", "gx.ParticleData:new()"},
        {"gx.ParticleSystem", "gx.ParticleSystem:new()"},
        {"gx.ParticleSystemQuad", "gx.ParticleSystemQuad:new()"},
        {"gx.TMXObjectGroup", "gx.TMXObjectGroup:new()"},
        {"gx.TMXLayerInfo", "gx.TMXLayerInfo:new()"},
        {"gx.TMXTilesetInfo", "gx.TMXTilesetInfo:new()"},
        {"gx.TMXMapInfo", "gx.TMXMapInfo:new()"},
        {"gx.TMXLayer", "gx.TMXLayer:new()"},
        {"gx.TMXTiledMap", "gx.TMXTiledMap:new()"},
        {"gx.TileMapAtlas", "gx.TileMapAtlas:new()"},
        {"gx.ComponentLua", "gx.ComponentLua:new('absent.lua')"},
    };
    // These loops add the classes whose new takes no arguments, where the class name alone
    // determines the expression. "Fire" gives gx.ParticleFire:new().
    for (const char* cls : {"Fire", "Fireworks", "Sun", "Galaxy", "Flower", "Meteor", "Spiral", "Explosion", "Smoke",
                            "Snow", "Rain"})
        samples[std::string("gx.Particle") + cls] = std::string("gx.Particle") + cls + ":new()";
    // Actions that stand alone after construction with new. Their receivers hold no inner action
    // or target, which is enough to raise the texts.
    for (const char* cls : {"Speed", "Follow", "Sequence", "Repeat", "RepeatForever", "Spawn", "RotateTo",
                            "RotateBy", "MoveBy", "MoveTo", "SkewTo", "SkewBy", "JumpBy", "JumpTo", "BezierBy",
                            "BezierTo", "ScaleTo", "ScaleBy", "Blink", "FadeTo", "FadeIn", "FadeOut", "TintTo",
                            "TintBy", "RemoveSelf", "FlipX", "FlipY", "Place", "CallFunc", "Animate",
                            "TargetedAction", "ActionFloat", "CardinalSplineTo", "EaseBezierAction"})
        samples[std::string("gx.") + cls] = std::string("gx.") + cls + ":new()";
    // These are the 36 transitions besides the ease interface, which has no object to offer. A new
    // transition with methods has to be added here.
    for (const char* cls : {"Scene", "SceneOriented", "RotoZoom", "JumpZoom", "MoveInL", "MoveInR", "MoveInT",
                            "MoveInB", "SlideInL", "SlideInR", "SlideInB", "SlideInT", "ShrinkGrow", "FlipX", "FlipY",
                            "FlipAngular", "ZoomFlipX", "ZoomFlipY", "ZoomFlipAngular", "Fade", "CrossFade",
                            "TurnOffTiles", "SplitCols", "SplitRows", "FadeTR", "FadeBL", "FadeUp", "FadeDown",
                            "PageTurn", "Progress", "ProgressRadialCCW", "ProgressRadialCW", "ProgressHorizontal",
                            "ProgressVertical", "ProgressInOut", "ProgressOutIn"})
        samples[std::string("gx.Transition") + cls] = std::string("gx.Transition") + cls + ":new()";
    // The empty name is deliberate and yields gx.MenuItem itself next to its subclasses.
    for (const char* cls : {"", "Label", "AtlasFont", "Font", "Sprite", "Image", "Toggle"})
        samples[std::string("gx.MenuItem") + cls] = std::string("gx.MenuItem") + cls + ":new()";
    samples["gx.Menu"] = "gx.Menu:new()";
    // The grid actions are handled like the lists above. The two abstract sounding ones,
    // GridAction and Grid3DAction, follow separately.
    for (const char* cls : {"StopGrid", "ReuseGrid", "Waves3D", "FlipX3D", "FlipY3D", "Lens3D", "Ripple3D", "Shaky3D",
                            "Liquid", "Waves", "Twirl", "ShakyTiles3D", "ShatteredTiles3D", "ShuffleTiles",
                            "FadeOutTRTiles", "FadeOutBLTiles", "FadeOutUpTiles", "FadeOutDownTiles", "TurnOffTiles",
                            "WavesTiles3D", "JumpTiles3D", "SplitRows", "SplitCols"})
        samples[std::string("gx.") + cls] = std::string("gx.") + cls + ":new()";
    // Both bases borrow a gx.Waves3D, whose metatables chain through them.
    samples["gx.GridAction"] = "gx.Waves3D:new()";
    samples["gx.Grid3DAction"] = "gx.Waves3D:new()";
    // Classes without new of their own take a subclass's object.
    samples["gx.ActionCamera"] = "gx.ActionCamera:new()";
    // This class has a new of its own, like the camera action on the line before.
    samples["gx.OrbitCamera"] = "gx.OrbitCamera:new()";
    // The ease bases borrow from three different subclasses, each chosen because the base in
    // question lies on its chain.
    samples["gx.ActionEase"] = "gx.EaseSineIn:new()";
    samples["gx.EaseRateAction"] = "gx.EaseIn:new()";
    samples["gx.EaseElastic"] = "gx.EaseElasticIn:new()";
    // Names a global prepared above and not a constructor call, as the registered entries of this
    // class offer scripts no new.
    samples["gx.CatmullRomTo"] = "sampleCatmullRomTo";
    samples["gx.CatmullRomBy"] = "sampleCatmullRomBy";
    // Made with create, as its entries do not include a plain new. The arguments are a duration, a
    // key and a range from 0 to 1, and the action is never run.
    samples["gx.ActionTween"] = "gx.ActionTween:create(1, 'k', 0, 1)";
    // No userdata of the ease interface ever exists (objects go out under their own class), so no receiver can
    // reach its counts; the transition tests show the receiver check refusing a kind.
    test::expectEveryEntryRaisesItsOwnTexts(
        L, GX_LUA_GX_MANIFEST, [](lua_State* state) { register_core_bindings(state); },
        [this](const std::string& snippet) { return outcome(snippet); }, samples, {"gx.TransitionEaseScene"});
    // Lets go of the globals while the objects behind them still exist. The view in particular is
    // a local of this function and ends with it.
    run("sampleGLView = nil sampleTimer = nil sampleMaterial = nil sampleCatmullRomTo = nil sampleCatmullRomBy = nil");
    // Gives back the reference taken by new, after the script's name for the timer is gone.
    timer->release();
}

// ---- Section: the node tree and geometry

TEST_F(LuaGxAutoTest, TreeFormsLookupsAndRemovalTexts)
{
    // Leaves the globals n, a and b behind, which the rows below share.
    makeTree();
    // The tree changes from row to row. Refused calls must leave both children in place, which the
    // count of 2 near the end confirms, and the last row then removes one child by name and the
    // other by tag. A tag never set is -1, so looking up -1 finds b. Passing nil as receiver gives
    // the 'cobj' text, while a number there gives the kind text.
    expectRows({
        // A third argument that reads as a number is a tag; the child's name stays.
        {"return a:getTag() .. ' [' .. a:getName() .. '] ' .. a:getLocalZOrder()", "7 [] 3"},
        {"return b:getTag() .. ' ' .. b:getName()", "-1 x"},
        {"return rawequal(n:getChildByName('x'), b) and tolua.type(n:getChildByName('x'))", "gx.Node"},
        {"return rawequal(n:getChildByTag(7), a) and rawequal(n:getChildByTag(-1), b)", "true"},
        {"return tostring(n:getChildByTag(8)) .. ' ' .. tostring(n:getParent())", "nil nil"},
        {"return rawequal(a:getParent(), n) and n:getChildrenCount()", "2"},
        {"return tostring(n:getScene())", "nil"},
        {"return n:addChild(gx.Node:new(), 3, true)",
         "gx.Node:addChild has wrong number of arguments: 3, was expecting 3 \n"},
        {"return n:removeChild(42)", "invalid arguments in function 'lua_gx_Node_removeChild'"},
        {"return n:removeChild(a, true, 1)", "gx.Node:removeChild has wrong number of arguments: 3, was expecting 1 \n"},
        {"return n:removeAllChildren(1)",
         "gx.Node:removeAllChildren has wrong number of arguments: 1, was expecting 0 \n"},
        {"return gx.Node.removeAllChildren(nil)",
         "invalid 'cobj' in function 'lua_gx_Node_removeAllChildrenWithCleanup'"},
        {"return gx.Node.removeFromParent(5)",
         "error in function 'lua_gx_Node_removeFromParentAndCleanup'.\n     argument #1 is 'number'; 'gx.Node' "
         "expected.\n"},
        {"return rawequal(gx.Node:create():removeFromParent(), nil)", "false"},
        {"return rawequal(n:removeChild(nil), n) and n:getChildrenCount()", "2"},
        {"n:removeChildByName('x') n:removeChildByTag(7, false) return n:getChildrenCount() .. tostring(a:getParent())",
         "0nil"},
    });
    // Balances the retain in makeTree. The checks above do not stop the test, so this line is
    // reached after a mismatch too.
    run("n:release()");
}

TEST_F(LuaGxAutoTest, RemovalCleansUpUnlessToldNotToAndListsSkipUnregisteredChildren)
{
    // Kept alive by the pool for the length of the test, so no release follows below.
    auto* parent = Node::create();
    // Still readable after its removal: the pending release from create keeps the object alive
    // when the parent lets go of it, so its counter can be inspected at the end.
    auto* cleaned = CleanupNode::create();
    auto* kept = CleanupNode::create();
    // The registered and the unregistered class alternate, so skipping must happen in the middle
    // of the list as well as at its end. The two plain nodes at places 1 and 3 have to move up to
    // 1 and 2.
    parent->addChild(Node::create());
    parent->addChild(cleaned);
    parent->addChild(Node::create());
    parent->addChild(kept);
    // Pushed by name from C++, because scripts have no way to make a CleanupNode themselves.
    m_stack->pushObject(parent, "gx.Node");
    lua_setglobal(L, "p");
    m_stack->pushObject(cleaned, "gx.Node");
    lua_setglobal(L, "c");
    m_stack->pushObject(kept, "gx.Node");
    lua_setglobal(L, "k");

    // The children of an unregistered class are left out of the list, which keeps no holes.
    EXPECT_EQ(outcome("local l = p:getChildren() return #l .. ' ' .. tostring(l[3]) .. ' ' .. p:getChildrenCount()"),
              "2 nil 4");
    EXPECT_EQ(outcome("return tolua.type(c)"), "gx.Node") << "an unregistered class arrives as the declared one";
    // The second argument is the clean-up flag, and leaving it out means true. Either way the node
    // leaves the tree, so two of the four children remain.
    EXPECT_EQ(outcome("p:removeChild(c) p:removeChild(k, false) return p:getChildrenCount()"), "2");
    // Exactly 1, so this also rules out that a single removal cleans up twice.
    EXPECT_EQ(cleaned->cleanups, 1);
    // Removed from the same parent in the same snippet, so the flag is the sole difference between
    // the two nodes.
    EXPECT_EQ(kept->cleanups, 0);
}

TEST_F(LuaGxAutoTest, GeometryFromScripts)
{
    // The rows need a parent and a child: moving n changes where a lies in the world, while a
    // itself stays at the origin of n.
    makeTree();
    // The first row leaves n at (30, 40), and later rows build on it: the point (1, 2) of a lies
    // at (31, 42) in the world. Element 13 of a matrix is its x translation, 0 for a in its parent
    // and 30 in the world, so the two differ. Setting two scales leaves z at 5, while the single
    // value 4 sets all three. A matrix given with 3 numbers in place of 16 is refused.
    expectRows({
        {"n:setPosition(10, 20) local p = n:getPositionX() .. ',' .. n:getPositionY() "
         "n:setPosition({x = 30, y = 40}) return p .. ' ' .. n:getPositionX() .. ',' .. n:getPositionY()",
         "10,20 30,40"},
        {"return n:setPosition(10)", "gx.Node:setPosition has wrong number of arguments: 1, was expecting 1 \n"},
        // A nil ancestor gives the node-to-world transform.
        {"local t, w, own = a:getNodeToParentTransform(nil), a:getNodeToWorldTransform(), "
         "a:getNodeToParentTransform() for i = 1, 16 do if t[i] ~= w[i] then return 'differs at ' .. i end end "
         "return #t .. ' ' .. tostring(own[13] ~= w[13])",
         "16 true"},
        {"local t = a:getNodeToParentAffineTransform(nil) return t.tx .. ',' .. t.ty", "30,40"},
        {"local p = a:convertToWorldSpace({x = 1, y = 2}) return p.x .. ',' .. p.y", "31,42"},
        {"local p = n:convertTouchToNodeSpace(nil) return p.x .. ',' .. p.y", "0,0"},
        {"local s = n:getContentSize() return s.width .. 'x' .. s.height", "0x0"},
        {"n:setUserObject(gx.Node:create()) return n:getDescription()", "<Node | Tag = -1"},
        {"n:setScaleZ(5) n:setScale(2, 3) local z = n:getScaleZ() n:setScale(4) "
         "return z .. ' ' .. n:getScaleX() .. ' ' .. n:getScaleY() .. ' ' .. n:getScaleZ()",
         "5 4 4 4"},
        {"n:setNodeToParentTransform({1,0,0,0, 0,1,0,0, 0,0,1,0, 7,8,0,1}) return n:getNodeToParentTransform()[13]",
         "7"},
        {"return n:setNodeToParentTransform({1, 2, 3})",
         "invalid arguments in function 'lua_gx_Node_setNodeToParentTransform'"},
    });
    // Gives back the reference that makeTree took.
    run("n:release()");
}

// ---- Section: refusals and dead objects

TEST_F(LuaGxAutoTest, EngineRefusalsRaiseLuaErrorsAndLeaveTheTree)
{
    // The refusals are tried on an existing parent and child, so that both a node already placed
    // and a real ancestor are at hand.
    makeTree();
    // The engine's own message follows a fixed prefix, and the error is caught as any Lua error,
    // so the rows go on. A node is refused as its own child, and so is n under its child a, which
    // would close a loop. Reordering nil is no error and answers the receiver. The last row
    // confirms that none of the calls moved anything: two children, no parent for n, and a still
    // under n.
    expectRows({
        {"return n:addChild(nil)", "ASSERT FAILED ON LUA EXECUTE: Node::addChild: child must not be null"},
        {"return gx.Node:create():addChild(a, 1)", "ASSERT FAILED ON LUA EXECUTE: Node::addChild: child already has "
                                                   "a parent"},
        {"return n:addChild(n)",
         "ASSERT FAILED ON LUA EXECUTE: Node::addChild: a node cannot be added to itself or its subtree"},
        {"return a:addChild(n, 1, 'loop')",
         "ASSERT FAILED ON LUA EXECUTE: Node::addChild: a node cannot be added to itself or its subtree"},
        {"return n:setParent(n)", "ASSERT FAILED ON LUA EXECUTE: Node::setParent: a node cannot be its own ancestor"},
        {"return n:setParent(a)", "ASSERT FAILED ON LUA EXECUTE: Node::setParent: a node cannot be its own ancestor"},
        {"return rawequal(n:reorderChild(nil, 1), n)", "true"},
        {"return n:getChildrenCount() .. ' ' .. tostring(n:getParent()) .. ' ' .. tostring(rawequal(a:getParent(), n))",
         "2 nil true"},
    });
    // Drops the extra reference from makeTree, which the refused calls must not have used up.
    run("n:release()");
}

TEST_F(LuaGxAutoTest, ReleasesThatWouldFreeAPendingObjectAreRefusedAndDeadObjectsRaiseCobj)
{
    // Has to exist before the first refused call, since the reason for a refusal goes to the log
    // and not into the error text.
    test::LogCapture log;
    // Sets up two cases side by side: m has a count of 1 with one release pending, and k has a
    // count of 2 with one release pending, so k survives a drain and m does not.
    run("m = gx.Node:create() k = gx.Node:create() k:retain()");
    // Count 1 with one pending release: releasing now would leave the pool a freed pointer.
    EXPECT_EQ(outcome("return m:release()"), "invalid arguments in function 'lua_gx_Ref_release'");
    // The error text alone does not say which rule was broken. The log names the wrapper and the
    // rule.
    EXPECT_NE(log.text().find("lua_gx_Ref_release: the receiver is refused (releasable)"), std::string::npos);
    // The same release is accepted once a retain stands against it: the count goes from 1 to 2 and
    // back to 1, which still covers the pending one.
    EXPECT_EQ(outcome("m:retain() m:release() return m:getReferenceCount()"), "1");
    // A second pending release would be one too many at the drain; with a retain it is the matching release.
    EXPECT_EQ(outcome("return m:autorelease()"), "invalid arguments in function 'lua_gx_Ref_autorelease'");
    // With a count of 2 and one release pending, a second pending release uses up both references
    // at the drain and not one more.
    EXPECT_EQ(outcome("local o = gx.Node:create() o:retain() return rawequal(o:autorelease(), o)"), "true");

    // Carries out the pending releases now and not at some later frame: m goes from 1 to 0 and is
    // destroyed, k goes from 2 to 1 and lives on.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Scripts still hold the userdata of destroyed objects, and calls on them must end in a Lua
    // error and not reach freed memory. The rows for k rely on their order: its count falls from 1
    // to 0 in the third, so the fourth meets a dead object.
    expectRows({
        // m died with the pool; its userdata holds nothing.
        {"return m:getName()", "invalid 'cobj' in function 'lua_gx_Node_getName'"},
        {"return m:release()", "invalid 'cobj' in function 'lua_gx_Ref_release'"},
        // k is no longer pending: its last release destroys it and still answers the receiver.
        {"return rawequal(k:release(), k)", "true"},
        {"return k:getReferenceCount()", "invalid 'cobj' in function 'lua_gx_Ref_getReferenceCount'"},
    });
}

} // namespace
} // namespace gx
