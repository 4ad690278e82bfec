#pragma once
// Checks a generated module's manifest against what its entries actually raise: shared by every module's tests.

#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>
#include <rapidjson/document.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace gx::test {

inline rapidjson::Document readManifest(const char* path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document manifest;
    manifest.Parse(text.str().c_str());
    EXPECT_FALSE(manifest.HasParseError()) << path;
    return manifest;
}

inline std::vector<int> trialsOf(const rapidjson::Value& entry)
{
    std::vector<int> trials;
    for (const auto& count : entry["trials"].GetArray())
        trials.push_back(count.GetInt());
    return trials;
}

// A manifest's entries: each class's keys in their order, and each entry under "class:key".
struct ManifestIndex
{
    std::map<std::string, std::vector<std::string>> keysOf;
    std::map<std::string, const rapidjson::Value*> byKey;
};

inline ManifestIndex indexManifest(const rapidjson::Value& manifest)
{
    ManifestIndex index;
    for (const auto& entry : manifest["entries"].GetArray()) {
        index.keysOf[entry["class"].GetString()].push_back(entry["key"].GetString());
        index.byKey[std::string(entry["class"].GetString()) + ":" + entry["key"].GetString()] = &entry;
    }
    return index;
}
// The index points into the document, so it cannot be built from a temporary one.
ManifestIndex indexManifest(const rapidjson::Document&&) = delete;

// What a test states of one generated entry: its C function, the name its errors show, the argument count and
// count text of its refusal, and the argument counts it tries.
struct StatedEntry
{
    const char* key;
    const char* wrapper;
    const char* display;
    int expected;
    const char* text;
    std::vector<int> trials;
};

inline void expectStatedEntries(const ManifestIndex& index, const std::vector<StatedEntry>& stated)
{
    for (const StatedEntry& s : stated) {
        const auto found = index.byKey.find(s.key);
        ASSERT_NE(found, index.byKey.end()) << s.key;
        const rapidjson::Value& entry = *found->second;
        EXPECT_STREQ(entry["wrapper"].GetString(), s.wrapper);
        EXPECT_STREQ(entry["display"].GetString(), s.display);
        EXPECT_EQ(entry["expected"].GetInt(), s.expected) << s.key;
        EXPECT_STREQ(entry["text"].GetString(), s.text) << s.key;
        EXPECT_EQ(trialsOf(entry), s.trials) << s.key;
    }
}

// The C function a class table holds under the key itself (null for none).
inline lua_CFunction classFunction(lua_State* state, const std::string& cls, const std::string& key)
{
    luaL_getmetatable(state, cls.c_str()); // stack: class
    lua_CFunction function = nullptr;
    if (lua_istable(state, -1)) {
        lua_pushstring(state, key.c_str());
        lua_rawget(state, -2); // stack: class, value
        function = lua_tocfunction(state, -1);
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    return function;
}

inline LuaArgCountText countTextNamed(const std::string& name)
{
    if (name == "NewlineSpace")
        return LuaArgCountText::NewlineSpace;
    if (name == "Bare")
        return LuaArgCountText::Bare;
    return LuaArgCountText::SpaceNewline;
}

/** What every entry of the manifest raises in the engine's state L: the receiver check, the missing object and the
 *  wrong count (on a sample object of its class from samples). Entries that hand-written code replaced in L are
 *  left to their own tests: a state with only the modules registerModules registers tells them. */
inline void expectEveryEntryRaisesItsOwnTexts(lua_State* L, const char* manifestPath,
                                              const std::function<void(lua_State*)>& registerModules,
                                              const std::function<std::string(const std::string&)>& outcome,
                                              const std::map<std::string, std::string>& samples,
                                              const std::vector<std::string>& unreachable = {})
{
    lua_State* plain = luaL_newstate();
    luaL_openlibs(plain);
    toluafix_open(plain);
    registerModules(plain);
    const rapidjson::Document manifest = readManifest(manifestPath);
    for (const auto& entry : manifest["entries"].GetArray()) {
        const std::string cls = entry["class"].GetString();
        const std::string key = entry["key"].GetString();
        const std::string wrapper = entry["wrapper"].GetString();
        const std::string form = entry["form"].GetString();
        const std::vector<int> trials = trialsOf(entry);
        const int argc = form == "new" ? -1 : *std::max_element(trials.begin(), trials.end()) + 1;
        const std::string expectedCount = luaArgCountMessage(countTextNamed(entry["text"].GetString()),
                                                             entry["display"].GetString(), argc,
                                                             entry["expected"].GetInt());
        // The manifest's format is the runtime's.
        char formatted[256];
        std::snprintf(formatted, sizeof formatted, entry["format"].GetString(), entry["display"].GetString(), argc,
                      entry["expected"].GetInt());
        EXPECT_EQ(expectedCount, formatted) << wrapper;
        if (classFunction(plain, cls, key) != classFunction(L, cls, key))
            continue;

        const std::string field = cls + "['" + key + "']";
        std::string extra;
        for (int i = 0; i < argc; ++i)
            extra += ", nil";
        if (form == "new") {
            EXPECT_EQ(outcome("return " + field + "()"), expectedCount) << wrapper;
            continue;
        }
        EXPECT_EQ(outcome("return " + field + "(5)"), "error in function '" + wrapper +
                                                           "'.\n     argument #1 is 'number'; '" + cls +
                                                           "' expected.\n")
            << wrapper;
        if (form == "static") {
            EXPECT_EQ(outcome("return " + field + "(" + cls + extra + ")"), expectedCount) << wrapper;
            continue;
        }
        EXPECT_EQ(outcome("return " + field + "(nil)"), "invalid 'cobj' in function '" + wrapper + "'");
        if (std::find(unreachable.begin(), unreachable.end(), cls) != unreachable.end())
            continue;
        const auto sample = samples.find(cls);
        if (sample == samples.end()) {
            ADD_FAILURE() << "no sample object for " << cls;
            continue;
        }
        EXPECT_EQ(outcome("return " + field + "(" + sample->second + extra + ")"), expectedCount) << wrapper;
    }
    lua_close(plain);
}

} // namespace gx::test
