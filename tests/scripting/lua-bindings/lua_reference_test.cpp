// The Lua API reference describes the hand-written entries from a list kept by hand. An entry is hand-written when
// the engine's script state holds a function that the generated registrations alone do not put there (a class, a
// table or a global of its own, or a generated entry replaced): every such entry must be on the list, and every
// entry on the list must exist, so the reference can neither miss a hand-written entry nor describe a gone one.
// Each entry is listed as it is called: with a colon when it takes its object, class or table first.
#include "gx/scripting/lua-bindings/generated/deprecated/lua_gx_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_audioengine_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_deprecated_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_experimental_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_extension_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_gl_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_gx_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_gxs_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_gxsound_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_gxui_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_sn_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_studioloader_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_video_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_webview_auto.h"
#include "gx/scripting/lua/lua_preload_modules.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/game_folder.h"
#include "tests/support/base/requirements.h"

#include <lua.hpp>
#include <tolua++.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <stdlib.h>

namespace gx {
namespace {

// "Table/entry" (fields "Table/field" and "Table/field (set)") -> the C function behind it.
using Entries = std::map<std::string, lua_CFunction>;

std::set<std::string> describedEntries()
{
    std::set<std::string> described;
    std::ifstream in(GX_HAND_WRITTEN_ENTRIES);
    // "Class:entry (", "Class.entry (", "{ClassA ClassB}:entry (" or a field "Class.field : kind".
    const std::regex line(R"(^(\{[^}]*\}|\S+?)[.:](\w+)(\s*\(|\s+:\s))");
    const std::regex word(R"([^\s{}]+)");
    std::string text;
    std::smatch match;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#' || !std::regex_search(text, match, line))
            continue;
        const std::string owners = match[1].str();
        for (auto it = std::sregex_iterator(owners.begin(), owners.end(), word); it != std::sregex_iterator(); ++it)
            described.insert(it->str() + "/" + match[2].str());
    }
    return described;
}

int absolute(lua_State* L, int index)
{
    return index < 0 ? lua_gettop(L) + index + 1 : index;
}

// The C functions a table holds under plain names, and its variables' accessors (tolua keeps them in ".get" and
// ".set"); metamethods and other dotted keys (".collector") are the machinery's, not entries.
void collectTable(lua_State* L, int index, const std::string& name, Entries* out)
{
    index = absolute(L, index);
    lua_pushnil(L); // stack: key
    while (lua_next(L, index)) { // stack: key, value
        if (lua_type(L, -2) == LUA_TSTRING) {
            const std::string key = lua_tostring(L, -2);
            if (lua_iscfunction(L, -1) && key.compare(0, 2, "__") != 0 && key[0] != '.') {
                (*out)[name + "/" + key] = lua_tocfunction(L, -1);
            } else if ((key == ".get" || key == ".set") && lua_istable(L, -1)) {
                const std::string suffix = key == ".set" ? " (set)" : "";
                lua_pushnil(L); // stack: key, accessors, field
                while (lua_next(L, -2)) { // stack: key, accessors, field, function
                    if (lua_type(L, -2) == LUA_TSTRING && lua_iscfunction(L, -1))
                        (*out)[name + "/" + lua_tostring(L, -2) + suffix] = lua_tocfunction(L, -1);
                    lua_pop(L, 1); // stack: key, accessors, field
                }
            }
        }
        lua_pop(L, 1); // stack: key
    }
}

bool isEntryName(const std::string& name)
{
    static const std::regex plain(R"(^[A-Za-z]\w*(\.\w+)*$)");
    return std::regex_match(name, plain) && name.compare(0, 5, "tolua") != 0;
}

// Every entry a script can reach: the class tables tolua keeps in the registry by name, then the global
// functions, the global tables and the plain tables inside them that are no class. Modules found through
// require (the package table) are libraries of their own, not engine entries.
Entries scriptEntries(lua_State* L)
{
    Entries entries;
    std::set<const void*> classes;
    lua_pushnil(L); // stack: key
    while (lua_next(L, LUA_REGISTRYINDEX)) { // stack: key, value
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1) && isEntryName(lua_tostring(L, -2))) {
            classes.insert(lua_topointer(L, -1));
            collectTable(L, -1, lua_tostring(L, -2), &entries);
        }
        lua_pop(L, 1); // stack: key
    }
    lua_pushvalue(L, LUA_GLOBALSINDEX); // stack: globals
    lua_pushnil(L);                     // stack: globals, key
    while (lua_next(L, -2)) {           // stack: globals, key, value
        if (lua_type(L, -2) == LUA_TSTRING) {
            const std::string name = lua_tostring(L, -2);
            if (lua_iscfunction(L, -1)) {
                entries["_G/" + name] = lua_tocfunction(L, -1);
            } else if (lua_istable(L, -1) && name != "_G" && name != "package" && isEntryName(name) &&
                       !classes.count(lua_topointer(L, -1))) {
                collectTable(L, -1, name, &entries);
                lua_pushnil(L);           // stack: globals, key, table, inner key
                while (lua_next(L, -2)) { // stack: globals, key, table, inner key, inner
                    if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1) && !classes.count(lua_topointer(L, -1)))
                        collectTable(L, -1, name + "." + lua_tostring(L, -2), &entries);
                    lua_pop(L, 1); // stack: globals, key, table, inner key
                }
            }
        }
        lua_pop(L, 1); // stack: globals, key
    }
    lua_pop(L, 1); // stack: (empty)
    return entries;
}

// A state with the Lua libraries and only what the class descriptions generate.
Entries generatedEntries()
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    tolua_open(L);
    for (lua_CFunction registration :
         {register_core_bindings, register_gl_functions, register_tmx_experimental_bindings, register_extension_bindings,
          register_ui_bindings, register_video_bindings, register_webview_bindings, register_audioengine_bindings, register_deprecated_auto_bindings,
          register_deprecated_label_bindings, register_sinew_bindings, register_gxsound_bindings, register_studio_bindings,
          register_studioloader_bindings})
        registration(L);
    Entries entries = scriptEntries(L);
    lua_close(L);
    return entries;
}

std::string withoutAccessorMark(const std::string& key)
{
    const std::string mark = " (set)";
    return key.size() > mark.size() && key.compare(key.size() - mark.size(), mark.size(), mark) == 0
               ? key.substr(0, key.size() - mark.size())
               : key;
}

using LuaReference = test::LuaBindingTest;

TEST_F(LuaReference, EveryHandWrittenEntryIsDescribedAndEveryDescribedOneExists)
{
    const std::set<std::string> described = describedEntries();
    ASSERT_FALSE(described.empty()) << "cannot read " << GX_HAND_WRITTEN_ENTRIES;
    const Entries generated = generatedEntries();
    const Entries engine = scriptEntries(L);
    ASSERT_GT(generated.size(), 1000u);

    std::string missing;
    std::set<std::string> present;
    for (const auto& [key, function] : engine) {
        const std::string entry = withoutAccessorMark(key);
        present.insert(entry);
        const auto same = generated.find(key);
        const bool handWritten = same == generated.end() || same->second != function;
        if (handWritten && !described.count(entry) && missing.find(" " + entry + " ") == std::string::npos)
            missing += " " + entry + " ";
    }
    EXPECT_EQ(missing, "") << "describe these (Table/entry) in " << GX_HAND_WRITTEN_ENTRIES
                           << " and run tools/bindgen/reference.py";

    std::string gone;
    for (const std::string& entry : described) {
        if (!present.count(entry))
            gone += " " + entry;
    }
    EXPECT_EQ(gone, "") << "described in " << GX_HAND_WRITTEN_ENTRIES << " but no script can reach them";
}

// "module name" -> its described functions as "table/entry".
std::map<std::string, std::set<std::string>> describedRequiredModules()
{
    std::map<std::string, std::set<std::string>> described;
    std::ifstream in(GX_REQUIRED_MODULES);
    const std::regex moduleLine(R"(^module\s+(\S+))");
    const std::regex entryLine(R"(^(\S+?)[.:](\w+)\s*\()");
    std::string text;
    std::string module;
    std::smatch match;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#')
            continue;
        if (std::regex_search(text, match, moduleLine)) {
            module = match[1].str();
            described[module];
        } else if (!module.empty() && std::regex_search(text, match, entryLine)) {
            described[module].insert(match[1].str() + "/" + match[2].str());
        }
    }
    return described;
}

// The functions of the table at index under string keys, and those of the tables inside it.
void collectModule(lua_State* L, int index, const std::string& name, std::set<std::string>* out, int depth)
{
    index = absolute(L, index);
    lua_pushnil(L); // stack: key
    while (lua_next(L, index)) { // stack: key, value
        if (lua_type(L, -2) == LUA_TSTRING) {
            const std::string key = lua_tostring(L, -2);
            if (lua_isfunction(L, -1))
                out->insert(name + "/" + key);
            else if (lua_istable(L, -1) && depth > 0)
                collectModule(L, -1, name + "." + key, out, depth - 1);
        }
        lua_pop(L, 1); // stack: key
    }
}

TEST_F(LuaReference, EveryModuleReachedThroughRequireIsDescribedFunctionByFunction)
{
    const auto described = describedRequiredModules();
    size_t count = 0;
    const LuaPreloadModule* modules = luaPreloadModules(&count);
    ASSERT_GT(count, 0u);
    for (size_t i = 0; i < count; ++i) {
        const std::string name = modules[i].name;
        SCOPED_TRACE(name);
        const auto found = described.find(name);
        ASSERT_NE(found, described.end()) << "describe the module in " << GX_REQUIRED_MODULES
                                          << " and run tools/bindgen/reference.py";
        lua_getglobal(L, "require"); // stack: require
        lua_pushstring(L, name.c_str());
        ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0) << lua_tostring(L, -1); // stack: module
        ASSERT_TRUE(lua_istable(L, -1));
        std::set<std::string> present;
        collectModule(L, -1, name, &present, 1);
        lua_pop(L, 1); // stack: (empty)

        std::string missing;
        std::string gone;
        for (const std::string& entry : present) {
            if (!found->second.count(entry))
                missing += " " + entry;
        }
        for (const std::string& entry : found->second) {
            if (!present.count(entry))
                gone += " " + entry;
        }
        EXPECT_EQ(missing, "") << "describe these in " << GX_REQUIRED_MODULES << " and run tools/bindgen/reference.py";
        EXPECT_EQ(gone, "") << "described in " << GX_REQUIRED_MODULES << " but not in the module";
    }
}

// A row of a reference page: the entry as the page says to call it, its kind and its first argument list.
struct ListedEntry
{
    std::string page;
    std::string call;
    std::string kind;
    std::string arguments;
};

std::vector<ListedEntry> listedEntries()
{
    std::vector<ListedEntry> entries;
    DIR* folder = opendir(GX_LUA_REFERENCE_DIR);
    if (!folder)
        return entries;
    const std::regex row(R"(^\| `([^`]+)` \| ([a-z-]+) \| `\(([^)]*)\))");
    while (const dirent* file = readdir(folder)) {
        const std::string name = file->d_name;
        if (name.size() < 4 || name.compare(name.size() - 3, 3, ".md") != 0)
            continue;
        std::ifstream in(std::string(GX_LUA_REFERENCE_DIR) + "/" + name);
        std::string text;
        std::smatch match;
        while (std::getline(in, text)) {
            if (std::regex_search(text, match, row))
                entries.push_back({name, match[1].str(), match[2].str(), match[3].str()});
        }
    }
    closedir(folder);
    return entries;
}

// A value of each argument kind the plain tables' hand-written entries take.
const std::map<std::string, std::string>& argumentValues()
{
    static const std::map<std::string, std::string> values = {
        {"int", "1"},
        {"uint", "1"},
        {"float", "1"},
        {"double", "1"},
        {"number", "1"},
        {"bool", "false"},
        {"string", "'reference.txt'"},
        {"function", "function() end"},
        {"table", "{}"},
        {"ValueMap", "{}"},
        {"Vec2", "{x = 1, y = 1}"},
        {"[Vec2]", "{{x = 1, y = 1}, {x = 2, y = 2}}"},
        {"Color4F", "{r = 1, g = 1, b = 1, a = 1}"},
        {"gx.Node", "gx.Node:create()"},
        {"gx.Ref", "gx.Node:create()"},
    };
    return values;
}

// The call of a listed entry with a value for each argument that has no default; empty, with a failure, for a kind
// argumentValues lacks.
std::string callWithArguments(const ListedEntry& entry)
{
    std::string arguments;
    std::stringstream list(entry.arguments);
    std::string argument;
    while (std::getline(list, argument, ',')) {
        std::stringstream words(argument);
        std::string kind;
        words >> kind;
        if (kind.empty() || argument.find('=') != std::string::npos)
            continue;
        const auto value = argumentValues().find(kind);
        if (value == argumentValues().end()) {
            ADD_FAILURE() << entry.call << ": give the kind " << kind << " a value in argumentValues";
            return std::string();
        }
        arguments += (arguments.empty() ? "" : ", ") + value->second;
    }
    return entry.call + "(" + arguments + ")";
}

class LuaReferenceCalls : public test::LuaScreenTest
{
protected:
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        GX_REQUIRE_GL(openScreen(64, 64));
        runSceneGlobal();
    }

    // Whether the registry holds a class of that name (its entries take an object or the class table).
    bool isClass(const std::string& table)
    {
        lua_getfield(L, LUA_REGISTRYINDEX, table.c_str()); // stack: class or nil
        const bool found = lua_istable(L, -1);
        lua_pop(L, 1);
        return found;
    }
};

// The pages listed constructors and gx.utils' functions with a dot, but each takes its class or table first: called as
// listed they failed ("wrong number of arguments: -1", "argument #1 is ...; 'table' expected"). Called exactly as its
// row lists it, every constructor makes an object of its class and every function of a plain table runs.
TEST_F(LuaReferenceCalls, Issue159_EachEntryIsListedAsItIsCalled)
{
    const std::vector<ListedEntry> entries = listedEntries();
    ASSERT_GT(entries.size(), 3000u) << "cannot read the pages in " << GX_LUA_REFERENCE_DIR;
    // A screen capture the calls ask for is written here, at the frame drawn last.
    test::TempDir writable;
    test::ScopedWritablePath writing(writable.path());
    int constructors = 0;
    int functions = 0;
    for (const ListedEntry& entry : entries) {
        const size_t split = entry.call.find_last_of(".:");
        const std::string table = entry.call.substr(0, split);
        if (entry.kind == "constructor" && entry.arguments.empty()) {
            ++constructors;
            EXPECT_EQ(outcome("return tolua.type(" + entry.call + "())"), table) << entry.page << ": " << entry.call;
        } else if (entry.kind == "hand-written" && table != "_G" && table != "gl" && !isClass(table)) {
            // Globals are called by name alone; the gl functions are GL's, and change state the engine caches.
            ++functions;
            const std::string call = callWithArguments(entry);
            const std::string result = outcome("local ok, message = pcall(function() return " + call +
                                               " end) return ok or message");
            EXPECT_EQ(result.find("argument #"), std::string::npos) << entry.page << ": " << call << ": " << result;
            EXPECT_EQ(result.find("wrong number of arguments"), std::string::npos)
                << entry.page << ": " << call << ": " << result;
        }
    }
    EXPECT_GT(constructors, 300);
    EXPECT_GT(functions, 20);
    m_screen->drawFrame();
}

// The description of the hand-written entries is what the build reads: a malformed one stops the build with its
// line, and a good one gives each entry its function, its names and its place in its patch table.
std::string readHandEntriesFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(HandEntries, TheGeneratorRefusesBadLinesAndWritesTheTablesInOrder)
{
    char base[] = "/tmp/gx_hand_entries_XXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    const std::string dir = base;
    struct Case
    {
        const char* text;
        const char* expected; // in the error output, or "succeeded"
    };
    const Case cases[] = {
        {"  = c Newline 1\n", "e.ref:1: an indented '= ...' line belongs under an entry"},
        {"a.B:f ()\n  = c Sideways 1\n", "e.ref:2: expected '= cName Count expected"},
        {"a.B:f ()\n  = c Newline one\n", "e.ref:2: expected '= cName Count expected"},
        {"a.B:f ()\n  = c Newline 1 Loud\n", "e.ref:2: expected '= cName Count expected"},
        {"a.B:f ()\n  = c Newline 1\n  = d Bare 0\n", "e.ref:3: a.B:f is bound twice"},
        {"a.B:f ()\n  = text=x\n", "e.ref:2: text= needs the names"},
        {"patch t\na.B:f ()\npatch none\na.B:f (int x)\n", "e.ref:4: a.B:f belongs to patch t above"},
        {"a.B.x : int\na.B.x : int\n", "e.ref:2: a.B.x is described twice"},
        {"class a.B collector=c\n", "e.ref:1: a class line belongs to a patch table"},
        {"a.B f ()\n", "e.ref:1: expected 'gx.Class:entry"},
        {"a.B:f ()\n  = member c Newline\n", "e.ref:2: expected '= member cName Count expected"},
        {"a.B:f ()\n  = c Newline 1 detail=\"B\"\n", "e.ref:2: type= and detail= belong to a member line"},
        {"patch t\na.B:f ()\n  = also=.call\n", "e.ref:2: also= belongs to an entry of a function list"},
        {"functions l\na.B:f ()\n  = also=.call,x-y\n", "e.ref:3: also= takes keys separated by commas"},
        {"patch t host\na.B:f ()\n", "e.ref:1: host belongs to the first line of a function list"},
        {"functions l\na.B:f ()\nfunctions l host\n", "e.ref:3: host belongs to the first line of a function list"},
        {"patch t\na.B:f ()\n  = member lua_f OfClass 2 detail=\"B \"\n{a.C a.B}:g (int x)\n"
         "  = lua_g Newline 1 InvalidSelf text=\"g\"\n",
         "succeeded"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.text);
        std::ofstream(dir + "/e.ref") << row.text;
        const std::string command = std::string(GX_PYTHON) + " " + GX_HAND_ENTRIES_GENERATOR + " " + dir +
                                    "/e.ref --out " + dir + "/out --include-dir m --source e.ref 2>" + dir + "/errors";
        const int status = std::system(command.c_str());
        const std::string errors = readHandEntriesFile(dir + "/errors");
        if (std::string(row.expected) == "succeeded") {
            EXPECT_EQ(status, 0) << errors;
        } else {
            EXPECT_NE(status, 0);
            EXPECT_NE(errors.find(row.expected), std::string::npos) << errors;
        }
    }

    // The last case: a.B gets f (with member texts) then g, a.C gets g, each class its own function.
    const std::string header = readHandEntriesFile(dir + "/out/lua_hand_entries.h");
    const std::string source = readHandEntriesFile(dir + "/out/lua_hand_entries.cpp");
    for (const char* declared : {"int a_B_f(lua_State* L);", "int a_B_g(lua_State* L);", "int a_C_g(lua_State* L);",
                                 "constexpr LuaBindingNames a_C_g{\"lua_g\", \"g\", LuaArgCountText::Newline, 1, "
                                 "LuaErrorText::InvalidSelf};",
                                 "const std::vector<LuaClassPatch>& t();"})
        EXPECT_NE(header.find(declared), std::string::npos) << declared << "\n" << header;
    const std::string members = readHandEntriesFile(dir + "/out/lua_hand_member_names.h");
    EXPECT_NE(members.find("constexpr detail::LuaMemberNames a_B_f{\"a.B\", \"f\", \"lua_f\", "
                           "LuaArgCountText::OfClass, \"f\", \"B \", 2};"),
              std::string::npos)
        << members;
    const size_t f = source.find("{\"f\", a_B_f}");
    const size_t g = source.find("{\"g\", a_B_g}");
    EXPECT_NE(f, std::string::npos) << source;
    EXPECT_NE(g, std::string::npos) << source;
    EXPECT_LT(f, g) << "line order is patching order";
    EXPECT_NE(source.find("{\"g\", a_C_g}"), std::string::npos) << source;

    // A function list: one function under its own key, the keys also= adds and the key of an entry naming it.
    std::ofstream(dir + "/e.ref") << "functions l\na.B:new ()\n  = also=.call\na.B:new_local ()\n  = fn=a_B_new\n";
    ASSERT_EQ(std::system((std::string(GX_PYTHON) + " " + GX_HAND_ENTRIES_GENERATOR + " " + dir + "/e.ref --out " +
                           dir + "/out --include-dir m --source e.ref").c_str()),
              0);
    EXPECT_NE(readHandEntriesFile(dir + "/out/lua_hand_entries.cpp")
                  .find("{\"new\", a_B_new},\n        {\".call\", a_B_new},\n        "
                        "{\"new_local\", a_B_new},\n    };"),
              std::string::npos)
        << readHandEntriesFile(dir + "/out/lua_hand_entries.cpp");
    const std::string listHeader = readHandEntriesFile(dir + "/out/lua_hand_entries.h");
    EXPECT_EQ(listHeader.find("int a_B_new("), listHeader.rfind("int a_B_new(")) << "declared once\n" << listHeader;

    // A host list goes only into the host's files (--host), the rest only into the bindings' files.
    std::ofstream(dir + "/e.ref") << "functions l host\na.B:f ()\nfunctions k\na.B:g ()\n";
    const std::string generate =
        std::string(GX_PYTHON) + " " + GX_HAND_ENTRIES_GENERATOR + " " + dir + "/e.ref --include-dir m --source e.ref";
    ASSERT_EQ(std::system((generate + " --out " + dir + "/host --host").c_str()), 0);
    ASSERT_EQ(std::system((generate + " --out " + dir + "/bindings").c_str()), 0);
    const std::string hostSource = readHandEntriesFile(dir + "/host/lua_host_entries.cpp");
    const std::string bindingsSource = readHandEntriesFile(dir + "/bindings/lua_hand_entries.cpp");
    EXPECT_NE(hostSource.find("{\"f\", a_B_f}"), std::string::npos) << hostSource;
    EXPECT_EQ(hostSource.find("a_B_g"), std::string::npos) << hostSource;
    EXPECT_NE(bindingsSource.find("{\"g\", a_B_g}"), std::string::npos) << bindingsSource;
    EXPECT_EQ(bindingsSource.find("a_B_f"), std::string::npos) << bindingsSource;
    EXPECT_EQ(readHandEntriesFile(dir + "/bindings/lua_hand_entries.h").find("a_B_f"), std::string::npos);
    std::system(("rm -rf " + dir).c_str());
}

} // namespace
} // namespace gx
