// gx.SimpleAudioEngine from scripts: the short names, their argument counts and the texts that keep the engine's
// names, the reserved effect ids, the gate before the first load, and a userdata kept past destroyInstance.
#include "gx/audio/simple/simple_audio_engine.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <filesystem>
#include <string>
#include <vector>

namespace gx {
namespace {

// Runs short Lua snippets against the audio engine's binding and matches the text each one gives
// back, whether a result or an error. The fixture writes a silent WAV and leaves three Lua
// globals, `path`, `SAE` and `engine`, that the snippets share. All snippets of a test reach the
// same native engine, so a volume or a loaded file set by one is seen by the next. Teardown has to
// drop the script's references and then end the engine, so that the next test meets an engine that
// has loaded nothing.
class LuaSimpleAudioEngineTest : public test::LuaBindingTest
{
protected:
    void SetUp() override
    {
        LuaBindingTest::SetUp();
        // Named after the running test, so two tests never write the same file, and absolute, so
        // it does not depend on how the engine resolves relative names.
        const std::string path = std::filesystem::absolute(
            std::string("lua-simple-") + testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav");
        SF_INFO info{};
        info.samplerate = 8000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        // A fatal failure here makes gtest skip the test body, but TearDown still runs.
        ASSERT_NE(file, nullptr);
        std::vector<short> silence(800, 0);
        // The count is in samples, not bytes; with one channel that equals frames, so 800 at 8000
        // Hz is 0.1 s.
        sf_write_short(file, silence.data(), static_cast<sf_count_t>(silence.size()));
        // Closing completes the file on disk before the engine opens it.
        sf_close(file);
        lua_pushstring(L, path.c_str());
        lua_setglobal(L, "path");
        run("SAE = gx.SimpleAudioEngine engine = SAE:getInstance()");
    }
    void TearDown() override
    {
        // Runs while the Lua state is still usable; `kept` is cleared too, for the test that holds
        // an engine past its instance.
        run("SAE = nil engine = nil kept = nil collectgarbage()");
        gx::simple_audio::SimpleAudioEngine::end();
        LuaBindingTest::TearDown();
    }
};

// The rows run in order on one engine and their order matters: the volumes read 0 in the first row
// because nothing is loaded yet, and later rows rely on the loads before them. Volumes are clamped
// to 0..1, so 2 reads back as 1 and -3 as 0, and NaN (0/0) leaves 1.
TEST_F(LuaSimpleAudioEngineTest, CallsAndTheirCounts)
{
    const struct
    {
        const char* snippet;
        const char* expected; // the result, or a part of the error text
    } rows[] = {
        {"return engine:getMusicVolume() .. ' ' .. engine:getEffectsVolume()", "0 0"},
        {"return tostring(engine:isMusicPlaying()) .. tostring(engine:willPlayMusic())", "falsefalse"},
        {"return engine:stopMusic() == engine", "true"},
        {"return engine:stopMusic(true, 1)", "gx.SimpleAudioEngine:stopBackgroundMusic has wrong number of "
                                             "arguments: 2, was expecting 0"},
        {"return engine:preloadMusic()", "gx.SimpleAudioEngine:preloadBackgroundMusic has wrong number of "
                                         "arguments: 0, was expecting 1"},
        {"return engine:preloadMusic({})", "function 'lua_gx_gxsound_SimpleAudioEngine_preloadBackgroundMusic'"},
        {"return engine:playEffect(path, false, 1, 0, 1, 9)",
         "gx.SimpleAudioEngine:playEffect has wrong number of arguments: 6, was expecting 1"},
        {"return engine:playEffect('no/such/effect.wav')", "267312043"},
        {"local id = engine:playEffect(path) return id ~= 267312043 and id ~= 267313068", "true"},
        {"return engine:playEffect(path, true, 1.5) > 0", "true"},
        {"return engine:playEffect(path, true, 1, -1, 0.5) > 0", "true"},
        {"engine:setEffectsVolume(2) return engine:getEffectsVolume()", "1"},
        {"engine:setEffectsVolume(0/0) return engine:getEffectsVolume()", "1"},
        {"engine:setMusicVolume(-3) return engine:getMusicVolume()", "0"},
        {"return engine:playMusic(path, true, 1)", "gx.SimpleAudioEngine:playBackgroundMusic has wrong number of "
                                                   "arguments: 3, was expecting 1"},
        {"engine:playMusic(path) return engine:willPlayMusic()", "false"},
        {"return engine:preloadMusic(42) == engine", "true"},
        {"return engine:stopEffect(267312043) == engine", "true"},
        {"return engine:pauseEffect(267313068) == engine", "true"},
        {"engine:unloadEffect(path) return engine:resumeEffect(1) == engine", "true"},
        {"return engine:stopAllEffects():pauseAllEffects():resumeAllEffects() == engine", "true"},
        {"return engine:rewindMusic():pauseMusic():resumeMusic() == engine", "true"},
        {"return SAE:destroyInstance() == SAE", "true"},
    };
    for (const auto& row : rows) {
        // A substring match, so a row can give just the telling part of a long error text.
        const std::string result = outcome(row.snippet);
        EXPECT_NE(result.find(row.expected), std::string::npos) << row.snippet << " gave " << result;
    }
}

TEST_F(LuaSimpleAudioEngineTest, AKeptEngineIsCutOffByDestroyInstance)
{
    // The preload starts the engine, so the check below sees destroyInstance stop one that was
    // running.
    run("kept = engine engine:preloadEffect(path) SAE:destroyInstance()");
    EXPECT_FALSE(gx::simple_audio::SimpleAudioEngine::isStarted());
    EXPECT_NE(outcome("return kept:getEffectsVolume()").find("invalid 'cobj'"), std::string::npos)
        << outcome("return kept:getEffectsVolume()");
    // A new front starts the engine again.
    EXPECT_EQ(outcome("engine = SAE:getInstance() engine:preloadEffect(path) return engine:getEffectsVolume()"),
              "1");
    EXPECT_TRUE(gx::simple_audio::SimpleAudioEngine::isStarted());
}

} // namespace
} // namespace gx
