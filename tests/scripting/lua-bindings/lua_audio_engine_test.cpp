// gxexp.AudioEngine and gxexp.AudioProfile from scripts: the play2d forms and counts, preload's single form, profiles
// made in Lua and looked up by name, a restart after endToLua, and a profile the engine freed.
#include "gx/audio/engine/audio_engine.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace gx {
namespace {

using experimental::AudioEngine;

// A 0.1 s mono 16-bit WAV of silence, written by hand.
std::string writeSilence(const std::string& name)
{
    const std::uint32_t rate = 8000, frames = 800, dataBytes = frames * 2;
    auto le = [](std::vector<char>& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    std::vector<char> file;
    file.insert(file.end(), {'R', 'I', 'F', 'F'});
    le(file, 36 + dataBytes, 4);
    file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    le(file, 16, 4);
    le(file, 1, 2); // PCM
    le(file, 1, 2); // mono
    le(file, rate, 4);
    le(file, rate * 2, 4);
    le(file, 2, 2);
    le(file, 16, 2);
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    le(file, dataBytes, 4);
    file.resize(file.size() + dataBytes, 0);
    const std::string path = std::filesystem::absolute(name).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    return path;
}

class LuaAudioEngineTest : public test::LuaBindingTest
{
protected:
    void SetUp() override
    {
        LuaBindingTest::SetUp();
        const std::string path =
            writeSilence(std::string("lua-audio-") + testing::UnitTest::GetInstance()->current_test_info()->name() +
                         ".wav");
        lua_pushstring(L, path.c_str());
        lua_setglobal(L, "path");
        run("AE = gxexp.AudioEngine");
    }
    void TearDown() override
    {
        run("AE = nil profile = nil kept = nil collectgarbage() collectgarbage()");
        AudioEngine::end();
        LuaBindingTest::TearDown();
    }
};

TEST_F(LuaAudioEngineTest, CallsAndTheirCounts)
{
    const struct
    {
        const char* snippet;
        const char* expected; // the result, or a part of the error text
    } rows[] = {
        {"return AE:play2d(path) >= 0", "true"},
        {"return AE:play2d(path, true) >= 0", "true"},
        {"local id = AE:play2d(path, false, 0.5) return AE:getVolume(id)", "0.5"},
        {"local id = AE:play2d(path, false, 0 / 0) return AE:getVolume(id)", "1"},
        {"return AE:play2d(path, false, 1, gxexp.AudioProfile:new()) >= 0", "true"},
        {"return AE:play2d(path, false, 1, nil, 5)", "wrong number of arguments: 5, was expecting 1"},
        {"return AE:play2d('no/such/file.wav')", "-1"},
        {"return AE:preload(path, function() end)", "wrong number of arguments: 2, was expecting 1"},
        {"AE:preload(path) return AE:getMaxAudioInstance()", "24"},
        {"return tostring(AE:setMaxAudioInstance(25)) .. ' ' .. tostring(AE:setMaxAudioInstance(24))", "false true"},
        {"return AE:getState(12345)", "-1"},
        {"return AE:getDuration(12345)", "-1"},
        {"return AE:getProfile(12345)", "nil"},
    };
    for (const auto& row : rows) {
        const std::string result = outcome(row.snippet);
        EXPECT_NE(result.find(row.expected), std::string::npos) << row.snippet << " gave " << result;
    }
}

TEST_F(LuaAudioEngineTest, ProfilesFromScripts)
{
    run("profile = gxexp.AudioProfile:new() profile.name = '3' profile.maxInstances = 1 profile.minDelay = 0\n"
        "first = AE:play2d(path, false, 1, profile)");
    // A number looks up the name first, so an id never reaches the id form.
    EXPECT_EQ(outcome("return AE:getProfile(3).name"), "3");
    EXPECT_EQ(outcome("return AE:getProfile(first)"), "nil");
    EXPECT_EQ(outcome("return AE:getProfile('3').maxInstances"), "1");
    EXPECT_EQ(outcome("return AE:play2d(path, false, 1, profile)"), "-1");
    // The script's profile is Lua's: collecting it leaves the engine's record alone.
    run("profile = nil collectgarbage() collectgarbage()");
    EXPECT_EQ(outcome("return AE:getProfile('3').name"), "3");
    // A negative count stores 0; a value of the wrong type raises the setter's text.
    EXPECT_EQ(outcome("local p = gxexp.AudioProfile:new() p.maxInstances = -1 return p.maxInstances"), "0");
    EXPECT_NE(outcome("local p = gxexp.AudioProfile:new() p.name = {}").find("lua_set_AudioProfile_name"),
              std::string::npos);
}

TEST_F(LuaAudioEngineTest, EndToLuaFreesProfilesAndAPlayRestarts)
{
    run("kept = AE:getDefaultProfile() kept.minDelay = 0 first = AE:play2d(path)");
    EXPECT_EQ(outcome("return kept.minDelay"), "0");
    run("AE:endToLua()");
    EXPECT_EQ(outcome("return AE:getState(first)"), "-1");
    // The freed profile is no longer reachable.
    EXPECT_NE(outcome("return kept.minDelay").find("invalid"), std::string::npos) << outcome("return kept.minDelay");
    // A new engine starts, numbering from 0 again.
    EXPECT_EQ(outcome("return AE:play2d(path)"), "0");
}

} // namespace
} // namespace gx
