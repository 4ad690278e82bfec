#pragma once
// Checks of a generated module against the manifest its generator wrote: the formats it records and the texts every
// entry actually raises (wrong receiver, nil receiver, wrong count).

#include "gx/scripting/lua/lua_binding_checks.h"

#include <lua.hpp>
#include <rapidjson/document.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace gx::test {

inline rapidjson::Document readLuaManifest(const char* path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document manifest;
    manifest.Parse(text.str().c_str());
    EXPECT_FALSE(manifest.HasParseError()) << path;
    return manifest;
}

/** The argument counts of an entry's trials, in trial order. */
inline std::vector<int> manifestTrials(const rapidjson::Value& entry)
{
    std::vector<int> trials;
    for (const auto& count : entry["trials"].GetArray())
        trials.push_back(count.GetInt());
    return trials;
}

inline LuaArgCountText countTextNamed(const std::string& name)
{
    if (name == "NewlineSpace")
        return LuaArgCountText::NewlineSpace;
    if (name == "Bare")
        return LuaArgCountText::Bare;
    return LuaArgCountText::SpaceNewline;
}

/** The C function a class table holds under the key itself (null for none). */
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

/**
 * Every entry of the manifest raises its own texts in the engine's state: a number as receiver, nil as receiver and
 * a count one above its largest with a sample object of its class (samples: Lua class -> Lua expression). Entries
 * that hand-written code replaced in the engine's state (plain holds the generated module alone) are skipped, and
 * so are the count rows of classes in noSample. outcome runs a snippet and answers its result or error text.
 */
inline void expectEveryEntryRaisesItsOwnTexts(const rapidjson::Document& manifest, lua_State* engine, lua_State* plain,
                                             const std::function<std::string(const std::string&)>& outcome,
                                             const std::map<std::string, std::string>& samples,
                                             const std::set<std::string>& noSample = {})
{
    for (const auto& entry : manifest["entries"].GetArray()) {
        const std::string cls = entry["class"].GetString();
        const std::string key = entry["key"].GetString();
        const std::string wrapper = entry["wrapper"].GetString();
        const std::string form = entry["form"].GetString();
        const std::vector<int> trials = manifestTrials(entry);
        const int argc = form == "new" ? -1 : *std::max_element(trials.begin(), trials.end()) + 1;
        const std::string expectedCount = luaArgCountMessage(countTextNamed(entry["text"].GetString()),
                                                             entry["display"].GetString(), argc,
                                                             entry["expected"].GetInt());
        // The manifest's format is the runtime's.
        char formatted[256];
        std::snprintf(formatted, sizeof formatted, entry["format"].GetString(), entry["display"].GetString(), argc,
                      entry["expected"].GetInt());
        EXPECT_EQ(expectedCount, formatted) << wrapper;
        if (classFunction(plain, cls, key) != classFunction(engine, cls, key))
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
        if (noSample.count(cls))
            continue;
        const auto sample = samples.find(cls);
        if (sample == samples.end()) {
            ADD_FAILURE() << "no sample object for " << cls;
            continue;
        }
        EXPECT_EQ(outcome("return " + field + "(" + sample->second + extra + ")"), expectedCount) << wrapper;
    }
}

} // namespace gx::test
