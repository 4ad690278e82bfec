/*
 * Runs the application's launch from the updater's scripts to the start of the game, and checks
 * what passes between the two. A test writes its scripts and version file, calls launch(), which
 * runs the updater's script, and then frame(), in which a finished update starts the game in a new
 * Lua state. global() reads the state that is current at the call, so the same name can answer
 * differently before and after that change. The director, the search paths, the updater and the
 * crash report's parameters are shared by the process. The last tests cover the keys: which source
 * wins, what a malformed text does, and that no key reaches the log.
 */
#include "app/app_delegate.h"

#include "app/launch_settings.h"
#include "gx/studio/timeline/action_timeline.h"
#include "gx/studio/loader/action_timeline_cache.h"
#include "gx/files/updater_codecs.h"
#include "gx/files/zip_utils.h"
#include "gx/base/memory_pool.h"
#include "gx/scene/scene.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "gx/update/assets_manager_ex.h"
#include "gx/update/difflist.h"
#include "tests/app/launch_test_support.h"
#include "tests/files/resource_packer.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/patch_fixture.h"

#include <cinttypes>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gx::test {
namespace {

// Whether the launch ran the update check: a check leaves the updater's first state, whether its query failed at
// once (no version URL here) or was dropped because the scripts had already ended the update.
bool updateCheckRan()
{
    // The updater can be gone already, since the launch drops its reference once the update ends.
    // That counts as no check, so ask before the pool is cleared.
    const update::AssetsManagerEx* updater = update::AssetsManagerEx::getInstance();
    return updater && updater->getState() != int32_t(update::AssetsManagerEx::State::NOT_QUERIED);
}

// The folder of patch n below the updater's storage.
std::string installedPatchFolder(int patch)
{
    return patchFolderNames(patch).at(patch);
}

// A scene that reports, when it is cleaned up, through the callback.
class WatchedScene : public Scene
{
public:
    // The scene comes back autoreleased and the caller owns no reference. It has to be handed to
    // the director before the current pool is cleared, or it is deleted.
    static WatchedScene* create(std::function<void()> onCleanup)
    {
        auto* scene = new WatchedScene(std::move(onCleanup));
        scene->init();
        scene->autorelease();
        return scene;
    }
    // The callback runs before the base class cleans up, so it sees the world as it is when the
    // cleanup begins. An empty callback is allowed.
    void cleanup() override
    {
        if (m_onCleanup)
            m_onCleanup();
        Scene::cleanup();
    }

private:
    // Private, so that scenes come from create(), which also calls init() and autoreleases them.
    explicit WatchedScene(std::function<void()> onCleanup) : m_onCleanup(std::move(onCleanup)) {}
    std::function<void()> m_onCleanup;
};

TEST_F(LaunchTest, LaunchRecordsReportsAndRunsTheUpdatersScriptsFirst)
{
    // Kept from before the launch to show that the launch leaves the paths alone. Patch folders
    // are added only when the game starts.
    const std::vector<std::string> searchPathsAtLaunch = FileUtils::getInstance()->getSearchPaths();
    launch();

    EXPECT_FLOAT_EQ(Director::getInstance()->getAnimationInterval(), 1.0f / 60.0f);
    EXPECT_EQ(CrashDump::getBaseAddress(), "https://reports.example");
    // The launch's parameters, and the query's.
    const CrashReportParameters expected{{"arch", "x64"},  {"channel", ""},       {"min_patch", "3"},
                                         {"patch", "3"},   {"platform", "ios"},  {"platform_id", "1"},
                                         {"tag", ""},      {"version", "1.2.3"}};
    EXPECT_EQ(CrashDump::getUserInfo(), expected);

    // The updater exists before its scripts run, and they run under the updater's package path.
    ASSERT_NE(update::AssetsManagerEx::getInstance(), nullptr);
    EXPECT_EQ(update::AssetsManagerEx::getInstance()->getStoragePath(), m_writable.at("patch/"));
    EXPECT_EQ(global("updaterRan"), "true");
    EXPECT_EQ(global("updaterPath"), kUpdaterPackagePath);
    // global() answers with text, so a global that was never set reads "nil". The game's script
    // has not run yet, and the one counted start script is the updater's.
    EXPECT_EQ(global("gameRuns"), "nil");
    EXPECT_TRUE(updateCheckRan());
    EXPECT_EQ(m_app->getStartScriptRuns(), 1);
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths(), searchPathsAtLaunch);
}

TEST_F(LaunchTest, ReviewGateSkipsTheUpdateUntilItsDate)
{
    // The gate includes its end: at kReviewGateEnd the update is still skipped, one later it is
    // not. With the review flag off, the time makes no difference.
    const struct
    {
        bool forShenhe;
        int64_t now;
        bool gated;
    } cases[] = {
        {true, AppDelegate::kReviewGateEnd, true},
        {true, AppDelegate::kReviewGateEnd + 1, false},
        {true, 0, true},
        {false, AppDelegate::kReviewGateEnd, false},
        {false, 0, false},
    };
    eachOnAFreshLaunch(cases, [&](const auto& c) {
        const std::string where = std::string("review ") + (c.forShenhe ? "on" : "off") + ", now " +
                                  std::to_string(c.now);
        m_root.write("res/version.plist", versionPlist(c.forShenhe, 3));
        // This updater script does not end the update by itself. When the game starts in a gated
        // row, it is therefore the gate that started it.
        m_root.write("updater/main.lua", kUpdaterWaits);
        m_app->setClock([&c] { return c.now; });

        launch();
        EXPECT_EQ(updateCheckRan(), !c.gated) << where;

        // A gated launch does not change over in the first frame: the updater's state is still
        // there after it, and the game's script runs in the second. That makes two start scripts,
        // the updater's and the game's. Without the gate the count stays at 1, as the updater is
        // still waiting.
        frame();
        EXPECT_EQ(global("updaterRan"), "true") << where << ": still the updater's state after one frame";
        frame();
        EXPECT_EQ(global("gameRuns"), c.gated ? "1" : "nil") << where << ": after the second frame";
        EXPECT_EQ(m_app->getStartScriptRuns(), c.gated ? 2 : 1) << where;
    });
}

TEST_F(LaunchTest, CompletionStartsTheGameInAFreshStateOverThePatchedPaths)
{
    const std::vector<std::string> searchPathsAtLaunch = FileUtils::getInstance()->getSearchPaths();
    // The updater reads installed patch lists under the launch's key.
    ScopedEnv key(LaunchSettings::kUpdaterKeyVariable, gx::test::kTestUpdaterKey.c_str());
    // The game-start hook runs once, over the fresh state's search paths, before the game's script.
    std::vector<std::string> hookCalls;
    // Each call notes the number of start scripts run and the game's global. The single "1 nil"
    // expected at the end means that only the updater's script had run and the game's had not. It
    // also means that the second onUpdateFinished() did not call the hook again.
    m_app->setGameStartHook([&] {
        hookCalls.push_back(std::to_string(m_app->getStartScriptRuns()) + " " + global("gameRuns"));
    });
    launch();
    bool cleanedUp = false;
    // This scene stands for one the updater left running. Starting the game must clean it up and
    // leave the director without a running scene.
    Director::getInstance()->runWithScene(WatchedScene::create([&cleanedUp] { cleanedUp = true; }));

    // While the updater ran, patch 4 was installed and recorded.
    m_writable.write("patch/" + installedPatchFolder(4) + "/_rvd", PatchListBuilder().patch(4).reply());
    // The patch is recorded in two places, its list in the patch folder and its number under the
    // hashed key. After the frame, the search paths and the crash report both have to show patch
    // 4.
    UserDefault::getInstance()->setIntegerForKey(
        update::hashedKey(update::UpdaterConfig::kStoredPatch).c_str(), 4);

    frame();

    // The patch folder goes in front of the launch's paths, so that a patched file is found before
    // the one it replaces.
    std::vector<std::string> expectedPaths{m_writable.at("patch/" + installedPatchFolder(4) + "/")};
    expectedPaths.insert(expectedPaths.end(), searchPathsAtLaunch.begin(), searchPathsAtLaunch.end());
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths(), expectedPaths);
    EXPECT_EQ(global("gamePath"), kGamePackagePath);
    EXPECT_EQ(global("gameRuns"), "1");
    EXPECT_EQ(global("gameSawUpdater"), "false") << "a fresh Lua state";
    EXPECT_EQ(global("updaterRan"), "nil");
    EXPECT_TRUE(cleanedUp);
    EXPECT_EQ(Director::getInstance()->getRunningScene(), nullptr);
    EXPECT_EQ(CrashDump::getUserInfo()["patch"], "4");
    EXPECT_EQ(m_app->getStartScriptRuns(), 2);

    // The launch's reference goes at the end of the frame; a late second answer changes nothing.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(update::AssetsManagerEx::getInstance(), nullptr);
    m_app->onUpdateFinished();
    EXPECT_EQ(global("gameRuns"), "1");
    EXPECT_EQ(m_app->getStartScriptRuns(), 2);
    EXPECT_EQ(hookCalls, std::vector<std::string>{"1 nil"});
}

TEST_F(LaunchTest, TheGameDoesNotGetTimelinesTheUpdaterCached)
{
    launch();
    studio::timeline::ActionTimelineCache* cache = studio::timeline::ActionTimelineCache::getInstance();
    // Fills the cache under the name the game will use. Were the entry kept, the second load of
    // ui/act.json would return this timeline with its 30 and ignore the new content with 40.
    ASSERT_EQ(30, cache->loadAnimationActionWithContent("ui/act.json", R"({"action":{"duration":30}})")->getDuration());

    frame();
    ASSERT_EQ(global("gameRuns"), "1");
    // The patch may have replaced the file: the game reads it afresh.
    EXPECT_EQ(40, cache->loadAnimationActionWithContent("ui/act.json", R"({"action":{"duration":40}})")->getDuration());
    // The cache is shared by the process, so the test's entry must not stay for later tests.
    cache->purge();
}

// The updater's scenes and script timers must not reach into the game's Lua state.
TEST_F(LaunchTest, UpdaterScenesAndTimersStayWithTheUpdatersState)
{
    // Each script defines a function that only its own state knows. The waiting updater together
    // with the closed review gate starts the game in the second frame, which leaves time to plant
    // a timer and a scene before the change.
    m_root.write("updater/main.lua", std::string(kUpdaterWaits) + "function updaterTick() end\n");
    m_root.write("src/main.lua", std::string(kGameMain) + "function gameTick() gameTicks = (gameTicks or 0) + 1 end\n");
    m_root.write("res/version.plist", versionPlist(true, 3));
    m_app->setClock([] { return AppDelegate::kReviewGateEnd; });
    launch();

    // A timer the updater's scripts scheduled.
    lua_State* updaterState = state();
    lua_getglobal(updaterState, "updaterTick");
    // Registers the function at the top of the stack and returns its number. The function itself
    // stays on the stack, hence the pop. A result of 0 would mean that no function was there,
    // which the ASSERT rules out.
    const int updaterHandler = toluafix_ref_function(updaterState, -1, 0);
    lua_pop(updaterState, 1);
    ASSERT_GT(updaterHandler, 0);
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    // With interval 0 and not paused, the timer is due in every frame. The entry number is kept to
    // unschedule it after its state has gone.
    const int updaterEntry = scheduler->scheduleScriptFunc(updaterHandler, 0.0f, false);

    // A scene of the updater's; its cleanup must still find the updater's state.
    std::string stateAtCleanup;
    // global() is called inside the cleanup, so it reads the state of that moment. "true" shows it
    // was still the updater's; in the game's state updaterRan is "nil".
    Director::getInstance()->runWithScene(
        WatchedScene::create([this, &stateAtCleanup] { stateAtCleanup = global("updaterRan"); }));

    frame();
    frame();
    ASSERT_EQ(global("gameRuns"), "1");
    EXPECT_EQ(stateAtCleanup, "true");

    lua_State* gameState = state();
    lua_getglobal(gameState, "gameTick");
    const int gameHandler = toluafix_ref_function(gameState, -1, 0);
    lua_pop(gameState, 1);
    // The timer knows its function only by number. If the game's function got the same one, a
    // leftover updater timer would call it.
    EXPECT_NE(gameHandler, updaterHandler);

    // The updater's timer went with its state: nothing of the game's runs or is released by it.
    frame();
    frame();
    EXPECT_EQ(global("gameTicks"), "nil");
    // Ending the old entry may release a handler by its number, perhaps only in a later frame or
    // when the pool is cleared. Both are done before the game's handler is called, and gameTicks
    // going from "nil" to "1" shows that it is still registered and had not run before.
    scheduler->unscheduleScriptEntry(updaterEntry);
    frame();
    PoolManager::getInstance()->getCurrentPool()->clear();
    LuaEngine* engine = LuaEngine::getInstance();
    EXPECT_EQ(engine->getLuaStack()->executeFunctionByHandler(gameHandler, 0), 0);
    EXPECT_EQ(global("gameTicks"), "1");
}

TEST_F(LaunchTest, MissingMappingVersionAndScriptsDoNotStopTheLaunch)
{
    ::unlink(m_root.at("res/version.plist").c_str());
    ::unlink(m_root.at("updater/main.lua").c_str());
    ::unlink(m_root.at("src/main.lua").c_str());

    launch();
    // Without the version file both patch numbers fall back to "0" and the version to an empty
    // text. The other parameters are the same as in a full launch.
    const CrashReportParameters expected{{"arch", "x64"},  {"channel", ""},       {"min_patch", "0"},
                                         {"patch", "0"},   {"platform", "ios"},  {"platform_id", "1"},
                                         {"tag", ""},      {"version", ""}};
    EXPECT_EQ(CrashDump::getUserInfo(), expected);
    EXPECT_NE(update::AssetsManagerEx::getInstance(), nullptr);
    EXPECT_FALSE(update::AssetsManagerEx::getInstance()->isExpansionMappingLoaded());
    // The update check does not depend on the scripts: it runs although no start script was found.
    EXPECT_TRUE(updateCheckRan());
    EXPECT_EQ(m_app->getStartScriptRuns(), 0) << "the updater's start script is missing";
    EXPECT_EQ(m_app->getGameStart(), AppDelegate::GameStart::NoUpdaterScript);
    // The loader is switched only when a script without its ending is found. Here neither form
    // exists, so it stays as it was.
    EXPECT_FALSE(luaLoadWithoutExtension);
}

TEST_F(LaunchTest, ScriptsStoredWithoutTheirEndingSwitchTheLoader)
{
    ::unlink(m_root.at("updater/main.lua").c_str());
    // The same script under its name without .lua. It has to be found and run, and the switch then
    // holds for the scripts loaded after it.
    m_root.write("updater/main", kUpdaterWaits);
    launch();
    EXPECT_TRUE(luaLoadWithoutExtension);
    EXPECT_EQ(global("updaterRan"), "true");
}

// What the gxz reader was given: a file enciphered under the key inflates.
bool readerHasKey(const GxzKey& key)
{
    const std::string payload = "payload under the expected key";
    // Not const, because the reader takes a pointer to bytes it may change.
    std::string file = packer::gxzFile(payload, key.data());
    unsigned char* out = nullptr;
    const int64_t length = ZipUtils::inflateGXZBuffer(reinterpret_cast<unsigned char*>(file.data()),
                                                      static_cast<int64_t>(file.size()), &out);
    // The length is tested first, so the output is read only after a successful inflate. Comparing
    // the text as well refuses a wrong key that still yields some bytes. The output belongs to the
    // caller and goes back through MemoryPool on both outcomes.
    const bool matches = length > 0 && std::string(reinterpret_cast<const char*>(out), size_t(length)) == payload;
    MemoryPool::free(out);
    return matches;
}

// Lists the forms in which a key could show up in a log: all 32 hex digits in lower and in upper
// case, then each of the four words in hex and in decimal, ten texts in all. The word 0x00112233
// gives "00112233" and "1122867". A log that prints keys in a new form needs that form added here.
std::vector<std::string> keySpellings(const GxzKey& key)
{
    std::vector<std::string> spellings;
    char text[64];
    std::snprintf(text, sizeof(text), "%08" PRIx32 "%08" PRIx32 "%08" PRIx32 "%08" PRIx32, key[0], key[1], key[2],
                  key[3]);
    spellings.push_back(text);
    std::snprintf(text, sizeof(text), "%08" PRIX32 "%08" PRIX32 "%08" PRIX32 "%08" PRIX32, key[0], key[1], key[2],
                  key[3]);
    spellings.push_back(text);
    for (uint32_t part : key) {
        std::snprintf(text, sizeof(text), "%08" PRIx32, part);
        spellings.push_back(text);
        std::snprintf(text, sizeof(text), "%" PRIu32, part);
        spellings.push_back(text);
    }
    return spellings;
}

TEST_F(LaunchTest, GxzKeyComesFromTheSettingAndStaysOutOfTheLog)
{
    const std::string fileKey = "00112233445566778899aabbccddeeff";
    const std::string envKey = "F0E1D2C3B4A5968778695A4B3C2D1E0F";
    // With no environment text and an empty file text only the built-in key is left, so the test
    // gets it without spelling it out.
    const GxzKey builtIn = LaunchSettings::resolveGxzKey(nullptr, "");
    GxzKey fromFile{};
    GxzKey fromEnv{};
    ASSERT_TRUE(LaunchSettings::parseGxzKey(fileKey, &fromFile));
    ASSERT_TRUE(LaunchSettings::parseGxzKey(envKey, &fromEnv));

    // The environment comes before the launch file, and the file before the built-in key. A
    // malformed text counts as absent: the next source is used and the launch goes on.
    const struct
    {
        const char* what;
        std::optional<std::string> file;
        const char* env;
        GxzKey expected;
    } cases[] = {
        {"built in", std::nullopt, nullptr, builtIn},
        {"launch file", fileKey, nullptr, fromFile},
        {"environment over the file", fileKey, envKey.c_str(), fromEnv},
        {"malformed environment", fileKey, "0011-not-a-key", fromFile},
        {"malformed file", std::string("short"), nullptr, builtIn},
    };
    eachOnAFreshLaunch(cases, [&](const auto& c) {
        // A row without a file deletes it, so that the key of another row cannot answer in its
        // place.
        if (c.file)
            m_root.write("launch.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                         "<key>gxz_key</key><string>" + *c.file + "</string></dict></plist>\n");
        else
            ::unlink(m_root.at("launch.plist").c_str());
        ScopedEnv env(LaunchSettings::kGxzKeyVariable, c.env);

        const std::string output = launch();
        EXPECT_TRUE(readerHasKey(c.expected)) << c.what;
        // All the keys are looked for in each row, not just the one in use. A key that was
        // overridden must stay out of the log as well.
        for (const GxzKey& key : {c.expected, fromFile, fromEnv, builtIn}) {
            for (const std::string& spelling : keySpellings(key))
                EXPECT_EQ(output.find(spelling), std::string::npos) << c.what << ": " << spelling << " was logged";
        }
        // True only for the malformed environment text. The log has to name the variable, so that
        // the mistake can be found, but must not repeat what was in it.
        if (c.env && std::string(c.env) != envKey) {
            EXPECT_NE(output.find(LaunchSettings::kGxzKeyVariable), std::string::npos) << c.what;
            EXPECT_EQ(output.find(c.env), std::string::npos) << c.what;
        }
    });
}

TEST_F(LaunchTest, UpdaterKeyComesFromTheSettingAndStaysOutOfTheLog)
{
    const std::string envKey = "envkey_@abcdefgh";
    const std::string fileKey = "filekey@abcdefgh";
    const std::string buildKey = "buildky@abcdefgh";
    // The accepted keys are 16 characters long; the refused texts have 9 or 17. A refused text
    // falls through to the next source, in the order environment, launch file, build setting. With
    // none left the result is empty and the log says that no key is set.
    const struct
    {
        const char* what;
        const char* env;
        std::string file;
        std::string build;
        std::string expected;
    } cases[] = {
        {"none set", nullptr, "", "", ""},
        {"build setting", nullptr, "", buildKey, buildKey},
        {"launch file over the build", nullptr, fileKey, buildKey, fileKey},
        {"environment over the file", envKey.c_str(), fileKey, buildKey, envKey},
        {"malformed environment", "short@key", fileKey, "", fileKey},
        {"malformed file", nullptr, "with space@abcdef", buildKey, buildKey},
        {"too long", "envkey_@abcdefghi", "", "", ""},
    };
    for (const auto& c : cases) {
        // A new capture for each row, so a message from an earlier row cannot satisfy or fail this
        // one.
        LogCapture log;
        EXPECT_EQ(LaunchSettings::resolveUpdaterKey(c.env, c.file, c.build), c.expected) << c.what;
        // The refused "short@key" is looked for too. The text that is too long begins with envKey,
        // so the search for envKey would also find it.
        for (const std::string& key : {envKey, fileKey, buildKey, std::string("short@key")})
            EXPECT_EQ(log.text().find(key), std::string::npos) << c.what << ": " << key << " was logged";
        if (c.expected.empty()) {
            EXPECT_NE(log.text().find("no updater key is set"), std::string::npos) << c.what;
        }
    }

    // The launch hands the key to the updater, whose patch list then reads replies enciphered under it.
    ScopedEnv env(LaunchSettings::kUpdaterKeyVariable, envKey.c_str());
    const std::string output = launch();
    EXPECT_EQ(output.find(envKey), std::string::npos);
    update::AssetsManagerEx* updater = update::AssetsManagerEx::getInstance();
    ASSERT_NE(updater, nullptr);
    // The list is enciphered under envKey, so it loads only if the launch gave the updater that
    // same key. Patch 6 goes in as a number and comes back as the text "6".
    m_writable.write("reply/_rvd", PatchListBuilder().patch(6).reply(envKey));
    updater->getRemoteManifest()->parseFile(m_writable.at("reply/_rvd"));
    EXPECT_TRUE(updater->getRemoteManifest()->isLoaded());
    EXPECT_EQ(updater->getRemoteManifest()->getPatch(), "6");
}

TEST(LaunchSettings, KeyTextsAreExactlyThirtyTwoHexDigits)
{
    // Each eight digits fill one word, highest digit first and in either case: "01234567" becomes
    // 0x01234567 and is the first word. The refused texts have 31 digits, 33 digits, a g at the
    // end, a leading blank and nothing at all. The blank matters because common number parsers
    // skip it.
    const struct
    {
        const char* text;
        bool valid;
        GxzKey key;
    } cases[] = {
        {"0123456789abcdef0123456789ABCDEF", true, {0x01234567u, 0x89abcdefu, 0x01234567u, 0x89abcdefu}},
        {"ffffffff000000000000000000000001", true, {0xffffffffu, 0u, 0u, 1u}},
        {"0123456789abcdef0123456789abcde", false, {}},
        {"0123456789abcdef0123456789abcdef0", false, {}},
        {"0123456789abcdef0123456789abcdeg", false, {}},
        {" 123456789abcdef0123456789abcdef", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        GxzKey key{};
        EXPECT_EQ(LaunchSettings::parseGxzKey(c.text, &key), c.valid) << c.text;
        // After a refusal only the answer is checked, so callers should not rely on what the key
        // then holds.
        if (c.valid) {
            EXPECT_EQ(key, c.key) << c.text;
        }
    }
}

} // namespace
} // namespace gx::test
