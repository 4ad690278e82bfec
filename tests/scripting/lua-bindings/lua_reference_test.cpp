// The Lua API reference describes the hand-written entries from a list kept by hand: every entry the manual
// patches install must be on it, so a new hand-written entry cannot land without its line in the reference.
#include "gx/scripting/lua-bindings/manual/lua_gx_manual.h"
#include "gx/scripting/lua/lua_class_patch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace gx {
namespace {

std::set<std::string> describedEntries()
{
    std::set<std::string> described;
    std::ifstream in(GX_HAND_WRITTEN_ENTRIES);
    const std::regex line(R"(^(\S+?)[.:](\w+)\s*\()");
    std::string text;
    std::smatch match;
    while (std::getline(in, text)) {
        if (std::regex_search(text, match, line) && text[0] != '#')
            described.insert(match[1].str() + ":" + match[2].str());
    }
    return described;
}

TEST(LuaReference, EveryHandWrittenEntryIsDescribed)
{
    const std::set<std::string> described = describedEntries();
    ASSERT_FALSE(described.empty()) << "cannot read " << GX_HAND_WRITTEN_ENTRIES;
    std::string missing;
    for (const LuaClassPatch& patch : coreClassExtensions()) {
        for (const LuaPatchFunction& function : patch.functions) {
            const std::string key = std::string(patch.luaName) + ":" + function.name;
            if (!described.count(key))
                missing += " " + key;
        }
    }
    EXPECT_EQ(missing, "") << "describe these in " << GX_HAND_WRITTEN_ENTRIES
                           << " and run tools/bindgen/reference.py";
}

} // namespace
} // namespace gx
