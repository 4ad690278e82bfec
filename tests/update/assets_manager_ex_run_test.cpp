// Whole update runs against a patch server on the loopback: the check, the downloads, the verification and the
// installation of a patch, the faults that may hit each of them, the patch folders on the search paths, and the
// unpacking of downloaded archives.

#include "gx/update/assets_manager_ex.h"

#include "gx/files/updater_codecs.h"
#include "gx/base/data.h"
#include "gx/base/utils.h"
#include "gx/update/difflist.h"
#include "tests/support/base/game_folder.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/http/patch_service.h"
#include "tests/support/http/test_certificates.h"
#include "tests/update/updater_test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace gx::update {
namespace {

namespace fs = std::filesystem;
using gx::test::HttpFault;
using gx::test::kTestUpdaterKey;
using gx::test::PatchListBuilder;
using test::UpdaterProbe;
using test::UpdaterServiceTest;
using test::UpdaterTest;
using test::writeZip;
using test::ZipEntry;
using Code = EventAssetsManagerEx::EventCode;
using State = AssetsManagerEx::State;

// The recorded events carry their codes as int32_t, so the enumerators are cast once here to be
// compared with codes() and handed to eventsOf().
constexpr int32_t kFileInstalled = int32_t(Code::FILE_INSTALLED);
constexpr int32_t kFileFailed = int32_t(Code::FILE_FAILED);
constexpr int32_t kPatchInstalled = int32_t(Code::PATCH_INSTALLED);
constexpr int32_t kPatchFailed = int32_t(Code::PATCH_FAILED);
constexpr int32_t kProgress = int32_t(Code::PROGRESS_CHANGED);
using test::folderName;
using test::kFrameCap;

// What a relaunch makes of the stored data: its search paths and what it reads for some names.
struct RelaunchView
{
    // Order counts in the comparison: the same folders in another order would resolve a name to
    // another file, so two such views are unequal.
    std::vector<std::string> searchPaths;
    // Keyed by the name asked for, not by the file found. A patch folder that slipped onto the
    // search paths therefore shows up as changed contents under the same key.
    std::map<std::string, std::string> reads;
    bool operator==(const RelaunchView& other) const
    {
        return searchPaths == other.searchPaths && reads == other.reads;
    }
};

// The stored data a failed run must leave as it was.
struct StoredData
{
    // Installed folder name, then file path inside it, then MD5 of its bytes.
    std::map<std::string, std::map<std::string, std::string>> installed;
    // The two recorded values are kept as the raw stored strings, so a rewritten value counts as a
    // change even if it would parse to the same number.
    std::string recordedAppVersion;
    std::string recordedPatch;
    RelaunchView relaunch;
};

/** The patch-server fixture with the steps of whole runs: retries, installations, relaunches and what they leave. */
class UpdaterRunTest : public test::PatchServerTest
{
protected:
    /** Retries the failed files, then frames until the run has ended again. */
    bool retry(AssetsManagerEx* updater)
    {
        // The events of the failed run go first, so what codes() and eventsOf() return afterwards
        // belongs to the retry alone. A caller that still needs the old events has to read them
        // before this call.
        m_events.clear();
        updater->downloadFailedAssets();
        // Each frame moves the clock by a quarter of a second, so the one second between placing
        // the files and the "@verify" step takes about four frames.
        return pumpUntil([this] { return runEnded(); }, 0.25f, kFrameCap);
    }
    /** Installs the patches on the server with an updater of its own, as an earlier launch did. */
    void installAll()
    {
        // The ASSERT macros leave only this method when they fail. The calling test then goes on,
        // with the failure recorded, so callers that depend on the installed patch check it again
        // themselves.
        UpdaterProbe* updater = makeUpdater();
        ASSERT_TRUE(check(updater));
        ASSERT_TRUE(fetch(updater));
        ASSERT_EQ(updater->getState(), int32_t(State::COMPLETE));
        dropUpdaters();
    }

    /** A new file singleton over the bundle, as at a launch: no mapping, the bundle's search paths. */
    void freshFileUtils()
    {
        // Tasks still on the worker threads may be using the current file singleton, so they are
        // finished before it is replaced. Pointers from an earlier getInstance() must not be used
        // after this call.
        drainWorkers();
        gx::test::openGameFolder(m_root.path(), m_writable.path());
    }

    /** The search paths and reads of a relaunch: a fresh file singleton and a new updater. */
    RelaunchView relaunch()
    {
        freshFileUtils();
        FileUtils* files = FileUtils::getInstance();
        // Only the constructor runs here: neither a check nor setLocalSearchPath() follows. Patch
        // folders that appear in the view were put on the search paths by the constructor itself,
        // from the recorded values and the folders on disk.
        auto* updater = new AssetsManagerEx(storage(), kTestUpdaterKey);
        RelaunchView view;
        view.searchPaths = files->getSearchPaths();
        // Patches 4 and 5 both carry src/main.lua, which tells which of them is in effect. In the
        // fault test src/new.lua comes with patch 5 only, so it shows whether that patch leaked in
        // next to an unchanged main.lua.
        for (const char* name : {"src/main.lua", "src/new.lua"})
            view.reads[name] = files->getStringFromFile(name);
        // The updater is released only after the reads, so they are made under the same conditions
        // as in a running launch.
        updater->release();
        return view;
    }

    // Takes the snapshot in a fixed order: the folders on disk, then the recorded values, then the
    // relaunch. It is not a pure read, as the relaunch replaces the file singleton and constructs
    // an updater.
    StoredData storedData()
    {
        StoredData data;
        // With an error_code the iterator of a folder that does not exist is simply empty instead
        // of throwing, so a storage folder not yet created gives an empty snapshot.
        std::error_code error;
        for (const fs::directory_entry& folder : fs::directory_iterator(storage(), error)) {
            const std::string name = folder.path().filename().string();
            if (!fs::exists(folder.path() / "_rvd"))
                continue;
            // The marker is a regular file of the folder too, so its bytes are hashed along with
            // the patch files, and a rewritten marker counts as a change.
            for (const fs::directory_entry& file : fs::recursive_directory_iterator(folder.path(), error)) {
                if (!file.is_regular_file())
                    continue;
                // A file that cannot be read is hashed as an empty one. It stays in the map, so
                // the comparison reports different contents rather than a shorter list.
                const std::string bytes = gx::test::TempDir::read(file.path().string()).value_or(std::string());
                // The key is the path below the patch folder with forward slashes, for example
                // "src/main.lua" for src/main.lua inside the folder of patch 4.
                data.installed[name][fs::relative(file.path(), folder.path()).generic_string()] =
                    utils::getMD5Hex(bytes.data(), bytes.size());
            }
        }
        UserDefault* stored = UserDefault::getInstance();
        data.recordedAppVersion = stored->getStringForKey(hashedKey(UpdaterConfig::kStoredAppVersion).c_str());
        data.recordedPatch = stored->getStringForKey(hashedKey(UpdaterConfig::kStoredPatch).c_str());
        // This comes last because the updater's constructor may itself lower the recorded patch
        // and change the search paths. Taken earlier, it could alter the values the lines above
        // are meant to capture.
        data.relaunch = relaunch();
        return data;
    }

    /** The invariant of a failed run: installed folders byte-identical, the recorded values and what a relaunch
     *  makes of them unchanged, no marker without all its files, nothing else outside the temporary folder. */
    void expectIntact(const StoredData& before, const std::string& what)
    {
        const StoredData after = storedData();
        // Only folders that were there before are compared. A folder the failed run added is no
        // error at this point; the loop over the storage folder below judges it.
        for (const auto& [folder, files] : before.installed) {
            const auto now = after.installed.find(folder);
            // An ASSERT and not an EXPECT, since the next line dereferences the iterator and must
            // not do so at the end of the map.
            ASSERT_NE(now, after.installed.end()) << what << ": " << folder;
            EXPECT_EQ(now->second, files) << what << ": " << folder;
        }
        EXPECT_EQ(after.recordedAppVersion, before.recordedAppVersion) << what;
        EXPECT_EQ(after.recordedPatch, before.recordedPatch) << what;
        EXPECT_EQ(after.relaunch.searchPaths, before.relaunch.searchPaths) << what;
        EXPECT_EQ(after.relaunch.reads, before.relaunch.reads) << what;

        std::error_code error;
        // The folder is listed after storedData() has relaunched once, so this judges what the
        // next launch leaves on disk and not just what the failed run did.
        for (const fs::directory_entry& entry : fs::directory_iterator(storage(), error)) {
            const std::string name = entry.path().filename().string();
            // A failed run may keep its downloads here for the retry, complete or partial, so this
            // folder is exempt from the rule about markers.
            if (name == "_temp")
                continue;
            EXPECT_TRUE(fs::exists(entry.path() / "_rvd")) << what << ": " << name << " holds no marker";
            // The slash is required: expectComplete() builds its paths by appending names directly
            // to the folder string.
            expectComplete(entry.path().string() + "/", what);
        }
    }

    /** Every file the folder's marker lists is there with its MD5. */
    void expectComplete(const std::string& folder, const std::string& what)
    {
        // The marker is read as stored and then decoded in place with the updater's key. What
        // comes out is the patch list that parsePatchInfo() understands.
        Data marker = FileUtils::getInstance()->getDataFromFileRaw(folder + "_rvd");
        ASSERT_TRUE(decodeTextWithKey(marker, kTestUpdaterKey, true)) << what << ": " << folder;
        UpdaterPatchInfo info;
        ASSERT_TRUE(parsePatchInfo(
            std::string(reinterpret_cast<const char*>(marker.getBytes()), size_t(marker.getSize())), info));
        for (const UpdaterPatchFile& file : info.files) {
            // The stand-by text makes an absent file fail the digest comparison with its name in
            // the message. With an empty string, an absent file that is listed as empty would pass
            // unnoticed.
            const std::string bytes = gx::test::TempDir::read(folder + file.name).value_or("<missing>");
            EXPECT_EQ(utils::getMD5Hex(bytes.data(), bytes.size()), file.md5) << what << ": " << folder << file.name;
        }
    }

};

std::string bigScript(const std::string& tag)
{
    std::string text = "-- " + tag + "\n";
    while (text.size() < 8192)
        text += "local x = \"" + tag + "\"\n";
    return text;
}

// ---- The main road

TEST_F(UpdaterRunTest, AFullRunInstallsThePatchAndItsScriptsAreRead)
{
    // Enough files, each answered late, that the limit of 64 at a time is reached.
    std::map<std::string, std::string> files{{"src/main.lua", "-- patch 4 main"}};
    // Sizes run from 100 to 249 bytes and the letters repeat every 26 files, so no two files share
    // their contents. With src/main.lua and the patch's res/version.plist this makes the 152 files
    // named in the status texts.
    for (int i = 0; i < 150; ++i)
        files["res/data/" + std::to_string(i) + ".bin"] = std::string(size_t(100 + i), char('a' + i % 26));
    writePatch(4, files);
    HttpFault slow;
    // Without the delay the loopback might answer each request before the next one starts, and the
    // limit on concurrent requests would never be put to the test.
    slow.delay = std::chrono::milliseconds(30);
    for (const auto& [name, bytes] : files)
        m_server.setFault(m_patches.filePath(4, name), slow);

    UpdaterProbe* updater = makeUpdater();
    ASSERT_TRUE(check(updater));
    ASSERT_EQ(updater->getState(), int32_t(State::CHECKING));
    EXPECT_FALSE(updater->isBusy()) << "\"@check\" ends the step";
    // The exact list matters: after the available patch come just the two status texts, so no file
    // event has been sent before the downloads are asked for.
    EXPECT_EQ(codes(), (std::vector<int32_t>{int32_t(Code::PATCH_AVAILABLE), int32_t(Code::STATUS_TEXT),
                                             int32_t(Code::STATUS_TEXT)}));
    EXPECT_EQ(eventsOf(int32_t(Code::STATUS_TEXT)).front().message, "152 files need be check.");
    EXPECT_EQ(eventsOf(int32_t(Code::STATUS_TEXT)).back().message, "152 files need be download.");
    EXPECT_TRUE(m_server.requestsFor(m_patches.filePath(4, "src/main.lua")).empty()) << "nothing fetched yet";

    // Files in place: the recorded values wait for the "@verify" step a second later.
    updater->update();
    // Frames pass with no time on the clock, so the loop stops right after the marker arrives
    // while the delayed "@verify" step cannot have come due. That makes the state between placing
    // and recording visible.
    ASSERT_TRUE(pumpUntil([this] { return fs::exists(folderOf(4) + "_rvd"); }, 0.0f, kFrameCap));
    const double placed = m_time;
    EXPECT_FALSE(fs::exists(storage() + "_temp")) << "the temporary folder became the patch folder";
    EXPECT_EQ(readVersionInfo().patch, 3);
    EXPECT_FALSE(sawEvent(kPatchInstalled));
    // Now the clock moves again and the delay can run out.
    ASSERT_TRUE(pumpUntil([this] { return runEnded(); }, 0.25f, kFrameCap));

    EXPECT_EQ(eventsOf(kFileInstalled).size(), 152u);
    EXPECT_TRUE(eventsOf(kFileFailed).empty());
    ASSERT_EQ(codes().back(), kPatchInstalled);
    // Both times are read from the test's own clock, which only the pumped frames advance, so a
    // slow machine cannot make this pass or fail.
    EXPECT_GE(m_events.back().time - placed, 1.0);
    EXPECT_EQ(updater->getState(), int32_t(State::COMPLETE));
    EXPECT_EQ(updater->getPatchVersion(), 4);
    EXPECT_EQ(readVersionInfo().appVersion, "1.2.4");
    // The upper bound is strict. The lower one is deliberately loose, because how many requests
    // overlap depends on thread timing; more than 8 is enough to show that the downloads run side
    // by side.
    EXPECT_LE(m_server.maxConcurrentRequests(), 64);
    EXPECT_GT(m_server.maxConcurrentRequests(), 8);
    expectComplete(folderOf(4), "installed");

    // As the launch does once the update is done: the bundle's search paths, then the patch folders.
    FileUtils* fileUtils = FileUtils::getInstance();
    // The paths are set back first because the patch folders go in front of whatever is there. The
    // checks below then see just the bundle's paths plus what setLocalSearchPath() adds.
    fileUtils->setSearchPaths(m_bundleSearchPaths);
    updater->setLocalSearchPath(true);
    EXPECT_EQ(fileUtils->getSearchPaths().front(), folderOf(4));
    EXPECT_EQ(fileUtils->getStringFromFile("src/main.lua"), "-- patch 4 main");
    // This file holds 107 times the letter h (100 + 7 bytes, seven letters after a), read through
    // the patch folder and not from the server's copy.
    EXPECT_EQ(fileUtils->getStringFromFile("res/data/7.bin"), files["res/data/7.bin"]);
}

// Three addresses compete: one set by the launch, one in the installed patch's version file and
// one in the bundle's. The test walks from the bundle's to the set one, installs a patch, then
// clears the setting to uncover the patch's.
TEST_F(UpdaterRunTest, TheLaunchsVersionUrlHoldsOverTheBundlesAndThePatchs)
{
    // Neither address is the patch server's, so a run that ends with the patch installed shows
    // that the set address was used for the query.
    const std::string dead = "http://127.0.0.1:1/bundle";
    const std::string patchOwn = "http://127.0.0.1:1/patch";
    writeVersionPlist(dead);
    // The patch is written by hand here because its version file must carry an address of its own.
    m_patchRoot.write("4/src/main.lua", "-- patch 4 main");
    m_patchRoot.write("4/res/version.plist",
                      test::plistWith("<key>app_version</key><string>1.2.4</string><key>patch</key><string>4</string>"
                                      "<key>versionUrl</key><string>" + patchOwn + "</string>"));
    // The bundle's version file was just rewritten, and a path or content remembered from before
    // would hide the new address from the updater.
    FileUtils::getInstance()->purgeCachedEntries();

    UpdaterProbe* updater = makeUpdater();
    EXPECT_EQ(updater->getVersionUrl(), dead);
    updater->setVersionUrl(m_patches.versionUrl());
    ASSERT_TRUE(check(updater));
    updater->update();
    ASSERT_TRUE(pumpUntil([this] { return runEnded(); }, 0.25f, kFrameCap));
    ASSERT_EQ(codes().back(), kPatchInstalled);
    FileUtils::getInstance()->setSearchPaths(m_bundleSearchPaths);
    updater->setLocalSearchPath(true);
    // This reads the address from the version file now in front, which proves that the patch's
    // file really is in effect. Otherwise the next check would pass without a competitor.
    EXPECT_EQ(readVersionInfo().versionUrl, patchOwn);
    EXPECT_EQ(updater->getVersionUrl(), m_patches.versionUrl()) << "the patch's own address replaced the setting";

    // An empty address removes the setting, and the lookup falls through to the version file,
    // which is now the patch's and no longer the bundle's.
    updater->setVersionUrl(std::string());
    EXPECT_EQ(updater->getVersionUrl(), patchOwn);
}

// ---- Faults

TEST_F(UpdaterRunTest, EveryFaultLeavesStoredDataIntact)
{
    // Each case installs patch 4, takes a snapshot, publishes patch 5 and lets one thing go wrong.
    // The snapshot must still hold afterwards. Where the case can be mended, the same updater
    // retries and has to end with patch 5 installed.
    const std::string main5 = bigScript("patch 5 main");
    std::string flipped = main5;
    // One changed bit keeps the length, so a size check passes and only the digest can tell. Index
    // 100 lies 9 bytes into the fourth repeated line (16 + 3 * 25 + 9), where a space becomes a
    // zero byte.
    flipped[100] ^= 0x20;
    const std::string mainPath = m_patches.filePath(5, "src/main.lua");
    // A folder of patch 5 that a run stopped before its "@verify" step left installed but unrecorded.
    const auto leaveFolderOfPatch5 = [this] {
        const std::string folder = "patch/" + folderName(5) + "/";
        m_writable.write(folder + "src/main.lua", "-- stale 5");
        // The marker lists the old script with its matching MD5, so the folder is complete in
        // itself. Only the recorded patch number tells that it was never finished.
        m_writable.write(folder + "_rvd", PatchListBuilder().patch(5).file("src/main.lua", "-- stale 5", 5).reply());
    };
    // The marker makes a folder count as installed, so it has to arrive after the files it vouches
    // for. If it came earlier, a stop between two moves would leave an incomplete folder that
    // looks finished.
    const auto markerMovedLast = [this](UpdaterProbe* updater) {
        ASSERT_FALSE(updater->movedTo().empty());
        EXPECT_EQ(updater->movedTo().back(), folderOf(5) + "_rvd");
        EXPECT_FALSE(updater->movedAfterMarker());
    };
    // Patch 5's files besides its marker; a few at the top, so the marker is not last in a folder listing.
    const std::map<std::string, std::string> files5{{"src/main.lua", main5}, {"src/new.lua", "-- new"},
                                                    {"a.txt", "a"}, {"k.txt", "k"}, {"z.txt", "z"}};
    // Counts the moves up to the marker's: the try with the whole folder, five files,
    // res/version.plist and the marker itself, so 1 + 5 + 1 + 1 = 8. Adding a file to files5
    // shifts the number along.
    const int markerMove = 1 + int(files5.size()) + 1 + 1;
    const struct
    {
        const char* what;
        // Runs before the snapshot, so what it writes belongs to the state that has to survive. A
        // case with this step also skips the check that patch 5 has no folder.
        std::function<void()> arrange;
        // Runs once the updater exists and before its check. It gets the updater because some
        // faults sit in the updater's own file moves or verify callback and not in the server.
        std::function<void(UpdaterProbe*)> fault;
        // Patch 5's res/version.plist names this patch.
        int32_t plistPatch;
        // Compared with the tail of the events only. A single code leaves open what came before,
        // while the three codes of the last case also show that no file event came between the
        // status text and the failure.
        std::vector<int32_t> endCodes;
        // The one event 7 expected: its message (a part of it) and codes.
        std::optional<std::pair<std::string, int32_t>> failedFile;
        // Null for cases that are not retried; for those, afterFix is never called either.
        std::function<void(UpdaterProbe*)> fix;
        std::function<void(UpdaterProbe*)> afterFix;
    } cases[] = {
        {"reset mid-file", nullptr,
         [&](UpdaterProbe*) { m_server.setFault(mainPath, HttpFault::cutting(HttpFault::Cut::Reset, 3000)); }, 5,
         {kPatchFailed}, std::make_pair(std::string(), -3), [&](UpdaterProbe*) { m_server.clearFault(mainPath); },
         nullptr},
        {"wrong digest", nullptr, [&](UpdaterProbe*) { m_server.setFault(mainPath, HttpFault::answering(200, flipped)); },
         5, {kPatchFailed}, std::make_pair(std::string("Asset file verification failed after downloaded"), 0),
         [&](UpdaterProbe*) { m_server.clearFault(mainPath); }, nullptr},
        {"verify callback says no", nullptr,
         [](UpdaterProbe* updater) {
             updater->setVerifyCallback([](const std::string& path, Manifest::Asset asset) {
                 // Refuses the script whatever its bytes are, and lets the other files pass as
                 // long as they carry a digest. The file arrives unharmed, so the failure comes
                 // from the callback alone.
                 return path.find("main.lua") == std::string::npos && !asset.md5.empty();
             });
         },
         5, {kPatchFailed}, std::make_pair(std::string("Asset file verification failed after downloaded"), 0),
         [](UpdaterProbe* updater) { updater->setVerifyCallback(nullptr); }, nullptr},
        {"server error on a file", nullptr, [&](UpdaterProbe*) { m_server.setFault(mainPath, HttpFault::answering(500)); },
         5, {kPatchFailed}, std::make_pair(std::string("status code (500)"), -3),
         [&](UpdaterProbe*) { m_server.clearFault(mainPath); }, nullptr},
        {"server error on the query", nullptr,
         [&](UpdaterProbe*) { m_server.setFault("/p/version", HttpFault::answering(500)); }, 5,
         {int32_t(Code::QUERY_FAILED)}, std::nullopt, nullptr, nullptr},
        // The first move is the whole folder's; then one per file, the marker last. The retry moves file by file.
        {"a file move fails", nullptr, [](UpdaterProbe* updater) { updater->failMoves({1, 3}); }, 5, {kPatchFailed},
         std::nullopt, [](UpdaterProbe* updater) { updater->failMoves({1}); }, markerMovedLast},
        {"the marker's move fails", nullptr, [=](UpdaterProbe* updater) { updater->failMoves({1, markerMove}); }, 5,
         {kPatchFailed}, std::nullopt, [](UpdaterProbe* updater) { updater->failMoves({1}); }, markerMovedLast},
        // Set aside first, then the whole folder's move, then the files.
        {"a move fails over a folder an earlier run left", leaveFolderOfPatch5,
         [](UpdaterProbe* updater) { updater->failMoves({2, 4}); }, 5, {kPatchFailed}, std::nullopt,
         [](UpdaterProbe* updater) { updater->failMoves({}); }, nullptr},
        {"res/version.plist names another patch", nullptr, nullptr, 6,
         {int32_t(Code::PATCH_AVAILABLE), int32_t(Code::STATUS_TEXT), kPatchFailed}, std::nullopt, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // The order matters: the updaters go first, then the file singleton is renewed, and only
        // then are the folders they worked on removed.
        dropUpdaters();
        freshFileUtils();
        m_server.clearFaults();
        FileUtils::getInstance()->removeDirectory(storage());
        FileUtils::getInstance()->removeDirectory(m_patchRoot.at("4/"));
        // Patch 5 of the previous case must be gone from the server before installAll(), which is
        // meant to find patch 4 as the newest.
        FileUtils::getInstance()->removeDirectory(m_patchRoot.at("5/"));
        // The recorded values live outside the storage folder, so removing that folder does not
        // reset them. A patch 5 recorded by the previous case would otherwise carry over.
        test::forgetInstalledVersion();
        writePatch(4, {{"src/main.lua", "-- patch 4 main"}});
        installAll();
        if (c.arrange)
            c.arrange();
        const StoredData before = storedData();
        // Makes sure patch 4 is in effect before the fault. Without this, unchanged reads could
        // also mean that nothing was ever installed. It also shows that a leftover folder of patch
        // 5 is not read.
        ASSERT_EQ(before.relaunch.reads.at("src/main.lua"), "-- patch 4 main") << c.what;
        writePatch(5, files5, c.plistPatch);

        // Capturing starts after the installation of patch 4, so a line found later comes from the
        // failing run.
        gx::test::LogCapture log;
        UpdaterProbe* updater = makeUpdater();
        if (c.fault)
            c.fault(updater);
        ASSERT_TRUE(check(updater)) << c.what;
        // A failed query or a wrong version file ends the run within the check, and then there is
        // no download step to start.
        if (!runEnded()) {
            ASSERT_TRUE(fetch(updater)) << c.what;
        }

        const std::vector<int32_t> seen = codes();
        // The tail below starts at end() minus the expected count, which would lie before begin()
        // if fewer events had come.
        ASSERT_GE(seen.size(), c.endCodes.size()) << c.what;
        EXPECT_EQ(std::vector<int32_t>(seen.end() - c.endCodes.size(), seen.end()), c.endCodes) << c.what;
        EXPECT_EQ(updater->getState(), int32_t(State::FAILED)) << c.what;
        EXPECT_FALSE(updater->isBusy()) << c.what;
        // Each download that ended, well or badly, must have given back its place in the count. A
        // place lost here would narrow the limit for the retry.
        EXPECT_EQ(updater->runningTasks(), 0) << c.what;
        EXPECT_FALSE(log.text().empty()) << c.what << ": no log line";
        const std::vector<test::SeenEvent> failed = eventsOf(kFileFailed);
        if (c.failedFile) {
            ASSERT_EQ(failed.size(), 1u) << c.what;
            EXPECT_EQ(failed[0].assetId, "src/main.lua") << c.what;
            // An empty expected text is found at position 0 of every message, so the reset case
            // checks only the file and its error code.
            EXPECT_NE(failed[0].message.find(c.failedFile->first), std::string::npos) << c.what << ": " << failed[0].message;
            EXPECT_EQ(failed[0].errorCode, c.failedFile->second) << c.what;
        } else {
            EXPECT_TRUE(failed.empty()) << c.what;
        }
        // The patch list and the files of patch 5 are in the temporary folder at most, none on a search path.
        if (!c.arrange) {
            EXPECT_FALSE(fs::exists(folderOf(5))) << c.what;
        }
        expectIntact(before, c.what);

        if (c.fix) {
            c.fix(updater);
            // The retry goes through the same updater, after expectIntact() has already relaunched
            // over the failed run. It has to work from the temporary folder that the failed run
            // left.
            ASSERT_TRUE(retry(updater)) << c.what;
            EXPECT_EQ(codes().back(), kPatchInstalled) << c.what;
            EXPECT_EQ(storedData().relaunch.reads.at("src/main.lua"), main5) << c.what;
            EXPECT_EQ(storedData().relaunch.reads.at("src/new.lua"), "-- new") << c.what;
            // Only the failed file was fetched again (a reset one resumed from its partial file).
            EXPECT_EQ(m_server.requestsFor(m_patches.filePath(5, "src/new.lua")).size(), 1u) << c.what;
            // Replacing an existing folder first moves it to this name. It is only a fallback
            // while the new files are placed, so it must be gone once the patch is installed.
            EXPECT_FALSE(fs::exists(storage() + folderName(5) + "_aside")) << c.what;
            if (c.afterFix)
                c.afterFix(updater);
        }
    }
}

TEST_F(UpdaterRunTest, AnInstallationStoppedBeforeItIsRecordedIsIgnoredThenRedone)
{
    writePatch(4, {{"src/main.lua", "-- patch 4 main"}});
    installAll();
    writePatch(5, {{"src/main.lua", "-- patch 5 main"}});
    // Taken after patch 5 is published, which changes only the server's folder. The snapshot still
    // describes patch 4 alone.
    const StoredData before = storedData();

    UpdaterProbe* updater = makeUpdater();
    ASSERT_TRUE(check(updater));
    updater->update();
    // Moved, and the process ends before the "@verify" step.
    ASSERT_TRUE(pumpUntil([this] { return fs::exists(folderOf(5) + "_rvd"); }, 0.0f, kFrameCap));
    // Dropping the updater while the clock stands still imitates a process that ends between
    // placing the files and recording them: the folder has its marker, but the recorded patch is
    // still 4.
    dropUpdaters();
    EXPECT_EQ(storedData().relaunch, before.relaunch) << "the new folder is not on the search paths";
    EXPECT_EQ(readVersionInfo().patch, 4);

    // The second updater starts from the recorded patch and so finds patch 5 available again. It
    // has to replace the complete but unrecorded folder rather than stumble over it.
    UpdaterProbe* again = makeUpdater();
    ASSERT_TRUE(check(again));
    ASSERT_TRUE(fetch(again));
    EXPECT_EQ(codes().back(), kPatchInstalled);
    EXPECT_EQ(storedData().relaunch.reads.at("src/main.lua"), "-- patch 5 main");
    EXPECT_FALSE(fs::exists(storage() + folderName(5) + "_aside"));
}

// Calls the retry at two moments when no run has failed and checks that it fetches and installs
// nothing. Then it lets the run go on, to show that the refused call did no lasting harm.
TEST_F(UpdaterRunTest, RetriesAreRefusedOutsideAFailedRun)
{
    writePatch(4, {{"src/main.lua", "-- patch 4 main"}, {"src/more.lua", "-- more"}});
    const struct
    {
        const char* what;
        bool checkDone;
    } cases[] = {
        {"while the check runs", false},
        {"after the check, before the downloads", true},
    };
    for (const auto& c : cases) {
        dropUpdaters();
        FileUtils::getInstance()->removeDirectory(storage());
        UpdaterProbe* updater = makeUpdater();
        // The check waits behind a task that holds its queue's worker.
        std::atomic<bool> release{c.checkDone};
        AsyncTaskPool::getInstance()->enqueue(AsyncTaskPool::TaskType::UPDATE, nullptr, nullptr, [&release] {
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        updater->update();
        ASSERT_TRUE(pumpUntil([updater] { return updater->getState() == int32_t(State::CHECKING); })) << c.what;
        if (c.checkDone) {
            ASSERT_TRUE(pumpUntil([this] { return sawEvent(int32_t(Code::STATUS_TEXT), "@check"); })) << c.what;
        } else {
            // Even with the busy mark clear (a check that installation restarted), nothing starts meanwhile.
            updater->force(int32_t(State::CHECKING), false);
            updater->update();
        }
        updater->downloadFailedAssets();
        // The condition is never met on purpose: five frames pass so that a wrongly started
        // download would have a chance to show. The result is ignored for that reason.
        pumpUntil([] { return false; }, 0.0f, 5);
        EXPECT_TRUE(m_server.requestsFor(m_patches.filePath(4, "src/main.lua")).empty()) << c.what;
        EXPECT_EQ(updater->getState(), int32_t(State::CHECKING)) << c.what;
        EXPECT_FALSE(fs::exists(folderOf(4))) << c.what << ": nothing installed without its files";

        release = true;
        // In the second case this event was seen before, so the wait ends immediately. In the
        // first case the check only gets its worker now.
        ASSERT_TRUE(pumpUntil([this] { return sawEvent(int32_t(Code::STATUS_TEXT), "@check"); })) << c.what;
        // The scripts' retry chain goes on with the downloads.
        updater->onLuaError();
        ASSERT_TRUE(pumpUntil([this] { return runEnded(); }, 0.25f, kFrameCap)) << c.what;
        EXPECT_EQ(codes().back(), kPatchInstalled) << c.what;
    }
}

TEST_F(UpdaterServiceTest, InstallationWithoutItsFolderRecordsOrRefusesThePatch)
{
    writeVersionPlist(m_service.url());
    // This folder stands for a patch installed earlier. It lies directly in the storage folder and
    // would be swept away if the installation took the storage folder itself as its destination.
    const std::string installedMarker = "patch/" + folderName(0) + "/_rvd";
    const struct
    {
        const char* what;
        int32_t patch;
        bool removeTemporaryFolder;
        int32_t endCode;
        std::string recordedPatch;
    } cases[] = {
        // As the updater has always done: the patch is recorded, the empty version filled again from the bundle.
        {"no temporary folder", 4, true, kPatchInstalled, "4"},
        // A patch number without a folder name would make the storage folder itself the destination.
        {"a patch number without a folder", -2, false, kPatchFailed, "3"},
    };
    for (const auto& c : cases) {
        dropUpdaters();
        test::forgetInstalledVersion();
        m_writable.write(installedMarker, "an installed patch");
        m_service.answerWithList(PatchListBuilder().patch(c.patch).file("src/a.lua", "a", c.patch));
        UpdaterProbe* updater = makeUpdater();
        updater->update();
        // The emptiness test comes first because back() on an empty vector is undefined. The last
        // status text is the one that counts, as the check sends more than one.
        ASSERT_TRUE(pumpUntil([this] { return !eventsOf(int32_t(Code::STATUS_TEXT)).empty() &&
                                              eventsOf(int32_t(Code::STATUS_TEXT)).back().assetId == "@check"; }))
            << c.what;
        // Done after the check, which still needs the folder, and before the installation, which
        // then finds nothing to move.
        if (c.removeTemporaryFolder)
            FileUtils::getInstance()->removeDirectory(m_writable.at("patch/_temp/"));
        // A failed run with nothing left to fetch installs at once.
        updater->force(int32_t(State::FAILED), false);
        updater->downloadFailedAssets();
        // Waits for either ending, so a wrong outcome shows up at once as a mismatched code below
        // instead of a wait that runs to the frame limit.
        ASSERT_TRUE(pumpUntil([this] { return !eventsOf(kPatchInstalled).empty() || !eventsOf(kPatchFailed).empty(); },
                              0.25f, kFrameCap))
            << c.what;
        EXPECT_EQ(codes().back(), c.endCode) << c.what;
        EXPECT_TRUE(fs::exists(m_writable.at(installedMarker))) << c.what;
        EXPECT_EQ(UserDefault::getInstance()->getStringForKey(hashedKey(UpdaterConfig::kStoredPatch).c_str()),
                  c.recordedPatch)
            << c.what;
        EXPECT_EQ(readVersionInfo().appVersion, "1.2.3") << c.what;
    }
}

TEST_F(UpdaterServiceTest, HttpsPeersAreVerifiedForTheQueryAndTheFiles)
{
    gx::test::TestCertificates certificates;
    ASSERT_TRUE(certificates.isReady());
    // Neither certificate is one the system trusts; the second does not even name the host.
    for (const char* name : {"self_signed", "wrong_host"}) {
        dropUpdaters();
        gx::test::LoopbackHttpServer secure;
        ASSERT_TRUE(secure.useTls(certificates.certificate(name), certificates.key(name)));
        gx::test::VersionService secureService(secure);
        // One list serves both halves: its patch address points at the TLS server in either case,
        // whichever service delivers the list.
        const PatchListBuilder list = PatchListBuilder().patch(4).patchUrl(secure.url("/files")).file("a.lua", "a", 4);
        // The file really is there under the right name, so a failed download cannot be put down
        // to an address that leads nowhere.
        secure.setFile("/files/" + patchNumberName("4") + "/a.lua", "a");
        secureService.answerWithList(list);

        // The query: four tries, none of which reaches the service.
        writeVersionPlist(secureService.url());
        UpdaterProbe* updater = makeUpdater();
        updater->update();
        ASSERT_TRUE(pumpUntil([this] { return !eventsOf(int32_t(Code::QUERY_FAILED)).empty(); })) << name;
        // A refused certificate ends the connection during the handshake, before an HTTP request
        // is sent. An empty request list therefore shows that the peer was rejected and not just
        // its answer.
        EXPECT_TRUE(secure.requests().empty()) << name;

        // The files, listed by a reply over plain HTTP.
        dropUpdaters();
        m_service.answerWithList(list);
        writeVersionPlist(m_service.url());
        updater = makeUpdater();
        updater->update();
        ASSERT_TRUE(pumpUntil([this] { return !eventsOf(int32_t(Code::STATUS_TEXT)).empty() &&
                                              eventsOf(int32_t(Code::STATUS_TEXT)).back().assetId == "@check"; }))
            << name;
        // The first update() ran the check; this second one starts the downloads from the TLS
        // server.
        updater->update();
        ASSERT_TRUE(pumpUntil([this] { return !eventsOf(kPatchFailed).empty(); })) << name;
        ASSERT_EQ(eventsOf(kFileFailed).size(), 1u) << name;
        EXPECT_EQ(eventsOf(kFileFailed)[0].errorCode, -3) << name;
        EXPECT_TRUE(secure.requests().empty()) << name;
    }
}

// ---- Progress

TEST_F(UpdaterServiceTest, ProgressCountsSizesAsTheyBecomeKnownAndComesOncePerFrame)
{
    writeVersionPlist(m_service.url());
    // b.bin is listed without a size: the totals wait for its first progress report.
    PatchListBuilder list = PatchListBuilder().patch(4).file("a.bin", std::string(100, 'a'), 4);
    // The size is given as 0 while the digest is that of the real 100 bytes, so the entry is valid
    // and only its size is unknown.
    list.entry({"b.bin", gx::test::md5Hex(std::string(100, 'b')), 0, 4, std::nullopt, std::nullopt});
    list.file("c.bin", std::string(100, 'c'), 4).file("d.bin", std::string(100, 'd'), 4);
    m_service.answerWithList(list);
    UpdaterProbe* updater = makeUpdater();
    updater->update();
    ASSERT_TRUE(pumpUntil([this] { return !eventsOf(int32_t(Code::STATUS_TEXT)).empty() &&
                                          eventsOf(int32_t(Code::STATUS_TEXT)).back().assetId == "@check"; }));
    // Nothing is handed to the downloader: the steps are driven by hand.
    updater->setMaxConcurrentTask(0);
    updater->update();
    EXPECT_FALSE(updater->isTotalEnabled());

    Director* director = Director::getInstance();
    // Runs one frame with no time passing. The limit on progress events counts frames, so a frame
    // is what opens the way for the next event.
    const auto nextFrame = [director] {
        director->setDirtyDraw();
        director->mainLoop(0.0f);
    };
    const auto progressEvents = [this] {
        size_t count = 0;
        // The events of the version query share this code and are left out, so the counts below
        // concern the patch files only.
        for (const test::SeenEvent& event : eventsOf(kProgress))
            count += event.assetId == "@version" ? 0 : 1;
        return count;
    };

    nextFrame();
    // The first report for b.bin brings its size of 100, the last one unknown, and the totals
    // become valid. This report and the two finished files share a frame and lead to a single
    // event.
    updater->onProgress(100, 10, "", "b.bin");
    EXPECT_TRUE(updater->isTotalEnabled()) << "every size known";
    updater->fileSuccess("a.bin");
    updater->fileSuccess("b.bin");
    EXPECT_EQ(progressEvents(), 1u) << "two files in one frame";
    nextFrame();
    updater->fileSuccess("c.bin");
    updater->onProgress(100, 50, "", "d.bin");
    // Three calls in the second frame, one finished file and two reports, raise the count only
    // from 1 to 2.
    updater->onProgress(100, 60, "", "d.bin");
    EXPECT_EQ(progressEvents(), 2u);
    // None of them was handed out: ends never take the running count below zero.
    EXPECT_EQ(updater->runningTasks(), 0);
    updater->fileSuccess("d.bin");
    // The second frame has already had its event, so the limit alone would swallow this one. The
    // last file is exempt, as no later call would bring the display to its end.
    EXPECT_EQ(progressEvents(), 3u) << "the last file reports even in the same frame";
    EXPECT_EQ(updater->runningTasks(), 0);
}

// ---- The patch server program

TEST_F(UpdaterRunTest, ThePatchServerProgramServesAFolderOfPatches)
{
    // Port 0 lets the system pick a free port. The program then prints its version address as the
    // first line of its standard output, which is why that stream is the one captured.
    const test::SpawnedProgram program = test::spawnPatchServer({"--root", m_patchRoot.path(), "--port", "0"},
                                                                STDOUT_FILENO);
    ASSERT_GT(program.pid, 0);
    const pid_t child = program.pid;

    // The stream takes over the descriptor, so the fclose() below closes both and the descriptor
    // must not be closed separately.
    FILE* output = ::fdopen(program.output, "r");
    char line[256] = {};
    const bool printed = std::fgets(line, sizeof(line), output) != nullptr;
    std::string versionUrl = line;
    // Cuts the line end that fgets() keeps. For an empty line the search gives npos, and npos + 1
    // wraps to 0, so nothing is out of range.
    versionUrl.erase(versionUrl.find_last_not_of('\n') + 1);
    if (printed) {
        writeVersionPlist(versionUrl);
        writePatch(4, {{"src/main.lua", "-- served by the program"}});
        UpdaterProbe* updater = makeUpdater();
        // Expectations and not assertions up to the waitpid() call: an early return would leave
        // the child process running.
        EXPECT_TRUE(check(updater));
        EXPECT_TRUE(fetch(updater));
    }
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::fclose(output);

    ASSERT_TRUE(printed);
    // The prefix has 17 characters, up to and including the colon, so the port after it stays
    // open.
    EXPECT_EQ(versionUrl.compare(0, 17, "http://127.0.0.1:"), 0) << versionUrl;
    ASSERT_FALSE(codes().empty());
    EXPECT_EQ(codes().back(), kPatchInstalled);
    EXPECT_EQ(storedData().relaunch.reads.at("src/main.lua"), "-- served by the program");
    EXPECT_EQ(readVersionInfo().versionUrl, versionUrl) << "the patch's version file names the program";
    // SIGTERM would normally end a process by signal, for which WIFEXITED is false. The program
    // has to catch it and leave with status 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// ---- Patch folders on the search paths

TEST_F(UpdaterTest, PatchFoldersGoInFrontAndTheirListsAreMapped)
{
    m_root.write("res/version.plist", test::plistWith("<key>app_version</key><string>1.2.3</string>"
                                                      "<key>patch</key><string>3</string>"));
    m_root.write("src/a.lua", "bundle");
    // The bundle's file list names a file only it maps.
    m_root.write("patch/src/zero.lua", "zero");
    // The list gives src/zero.lua, while the file lies under patch/src/. The name is found only
    // once this list has been applied, which makes it a probe for whether the bundle's list was
    // used.
    m_root.write("patch/0.json", "{\"files\":[{\"name\":\"src/zero.lua\",\"md5\":\"" +
                                     utils::getMD5Hex("zero", 4) + "\",\"size\":4,\"patch\":0}]}");
    const std::string storage = m_writable.at("patch/");
    const auto install = [&](int32_t patch, const std::string& bytes, const std::string& marker) {
        const std::string folder = "patch/" + folderName(patch) + "/";
        m_writable.write(folder + "src/a.lua", bytes);
        m_writable.write(folder + "_rvd", marker);
    };
    const auto markerOf = [](int32_t patch, const std::string& bytes) {
        return PatchListBuilder().patch(patch).file("src/a.lua", bytes, patch).reply();
    };
    // In the first case the folders stand in patch order with 3 ahead of 5, yet the read gives
    // "patch 5". The applied list maps the name straight to a file and wins over the search order.
    // With a corrupt marker at 4 that mapping is absent, and the read falls back to patch 3.
    const struct
    {
        const char* what;
        std::vector<int32_t> installed;
        int32_t current;
        // Whether each list down to the bundle's is applied or only the current one. When the
        // recorded patch is the bundle's own, even true leaves the bundle's list unapplied, as the
        // fourth case shows.
        bool applyAll;
        // A marker that does not decode.
        std::optional<int32_t> corrupt;
        std::vector<int32_t> expectedFolders;
        std::string expectedRead;
        bool zeroMapped;
        int32_t expectedRecorded;
    } cases[] = {
        {"markers at 3 and 5", {3, 5}, 5, false, std::nullopt, {3, 5}, "patch 5", false, 5},
        {"every list applied", {3, 5}, 5, true, std::nullopt, {3, 5}, "patch 5", true, 5},
        // The updater's constructor already set the recorded patch back to 4, whose list is then applied.
        {"markers up to 4", {3, 4}, 5, false, std::nullopt, {3, 4}, "patch 4", false, 4},
        {"current is the bundle's", {3}, 3, true, std::nullopt, {3}, "patch 3", false, 3},
        {"a corrupt marker", {3, 4}, 4, true, 4, {3, 4}, "patch 3", true, 3},
    };
    for (const auto& c : cases) {
        gx::test::openGameFolder(m_root.path());
        FileUtils* files = FileUtils::getInstance();
        files->setWritablePath(m_writable.path());
        files->removeDirectory(storage);
        // An empty optional equals no number, so without a corrupt entry each folder gets a proper
        // marker.
        for (int32_t patch : c.installed)
            install(patch, "patch " + std::to_string(patch),
                    c.corrupt == patch ? std::string("not a patch list") : markerOf(patch, "patch " + std::to_string(patch)));
        UserDefault::getInstance()->setStringForKey(hashedKey(UpdaterConfig::kStoredPatch).c_str(),
                                                    std::to_string(c.current));
        // Taken before the updater exists, because its constructor already changes the search
        // paths. They are put back after construction, so setLocalSearchPath() starts from the
        // bundle's paths alone.
        const std::vector<std::string> bundlePaths = files->getSearchPaths();

        auto* updater = new AssetsManagerEx(storage, kTestUpdaterKey);
        files->setSearchPaths(bundlePaths);
        updater->setLocalSearchPath(c.applyAll);
        std::vector<std::string> expected;
        for (int32_t patch : c.expectedFolders)
            expected.push_back(storage + folderName(patch) + "/");
        expected.insert(expected.end(), bundlePaths.begin(), bundlePaths.end());
        EXPECT_EQ(files->getSearchPaths(), expected) << c.what << ": in patch order";
        EXPECT_EQ(files->getStringFromFile("src/a.lua"), c.expectedRead) << c.what;
        EXPECT_EQ(files->getStringFromFile("src/zero.lua") == "zero", c.zeroMapped) << c.what;
        EXPECT_EQ(readVersionInfo().patch, c.expectedRecorded) << c.what;
        // A corrupt marker's folder goes once the recorded patch fell back below it; others are listed once.
        if (!c.corrupt) {
            // The second call must recognise the folders it added before; otherwise each call
            // would make the search paths longer.
            updater->setLocalSearchPath(c.applyAll);
            EXPECT_EQ(files->getSearchPaths(), expected) << c.what << ": called twice";
        }
        updater->release();
    }
}

// ---- Unpacking

TEST_F(UpdaterTest, ArchivesUnpackBelowTheirFolderOnly)
{
    std::string large;
    // 7919 leaves 15 when divided by 26, so the letters advance by 15 places: a, p, e and so on
    // through the whole alphabet. The 40000 bytes have a known order, and a block lost or swapped
    // while unpacking would show.
    for (int i = 0; i < 40000; ++i)
        large += char('a' + (i * 7919) % 26);
    // The refused names each try another way out of the folder or past a limit. In the second case
    // a harmless entry comes first, so one bad entry is enough to fail the whole archive.
    const struct
    {
        const char* what;
        std::vector<ZipEntry> entries;
        bool unpacks;
    } cases[] = {
        {"nested folders and a large entry",
         {{"res/", ""}, {"res/deep/inner/", ""}, {"res/deep/inner/big.bin", large}, {"src/main.lua", "-- zipped"}},
         true},
        {"parent folder", {{"ok.lua", "x"}, {"../escape.lua", "x"}}, false},
        {"parent folder inside", {{"res/../../escape.lua", "x"}}, false},
        {"absolute", {{"/tmp/escape.lua", "x"}}, false},
        {"backslash", {{"res\\..\\..\\escape.lua", "x"}}, false},
        {"drive letter", {{"C:escape.lua", "x"}}, false},
        {"name of 600 bytes", {{std::string(600, 'n'), "x"}}, false},
        {"symbolic link", {{"link", "/etc/passwd", true}}, false},
    };
    for (const auto& c : cases) {
        gx::test::TempDir dir;
        const std::string archive = dir.at("patch/_temp/a.zip");
        dir.write("patch/_temp/keep.txt", "kept");
        writeZip(archive, c.entries);
        gx::test::LogCapture log;
        EXPECT_EQ(UpdaterProbe::decompress(archive), c.unpacks) << c.what;
        // Seen from patch/_temp, "../escape.lua" and "res/../../escape.lua" both lead to this
        // path. The next line looks one level higher.
        EXPECT_FALSE(fs::exists(dir.at("patch/escape.lua"))) << c.what;
        EXPECT_FALSE(fs::exists(dir.at("escape.lua"))) << c.what;
        // is_symlink() looks at the link itself and does not follow it, so a link with a target
        // that exists is not mistaken for a plain file.
        EXPECT_FALSE(fs::is_symlink(dir.at("patch/_temp/link"))) << c.what;
        if (c.unpacks) {
            EXPECT_EQ(gx::test::TempDir::read(dir.at("patch/_temp/res/deep/inner/big.bin")), large) << c.what;
            EXPECT_EQ(gx::test::TempDir::read(dir.at("patch/_temp/src/main.lua")), "-- zipped") << c.what;
        } else {
            EXPECT_NE(log.text().find("decompress"), std::string::npos) << c.what;
        }
    }

    // Through a link placed in the folder beforehand.
    gx::test::TempDir dir;
    gx::test::TempDir outside;
    fs::create_directories(dir.at("patch/_temp"));
    fs::create_directory_symlink(outside.path(), dir.at("patch/_temp/res"));
    // The entry's name holds nothing suspicious. Only the link already on disk leads outside, so
    // checking names alone would not stop this write.
    writeZip(dir.at("patch/_temp/a.zip"), {{"res/escape.lua", "x"}});
    EXPECT_FALSE(UpdaterProbe::decompress(dir.at("patch/_temp/a.zip")));
    EXPECT_FALSE(fs::exists(outside.at("escape.lua")));
}

TEST_F(UpdaterServiceTest, AnArchiveThatDoesNotUnpackFailsItsFile)
{
    // A ZIP file ends with its directory, and the closing record alone takes 22 bytes, so cutting
    // 30 destroys it. The second case leaves the directory alone and damages the entry's data
    // instead.
    const struct
    {
        const char* what;
        std::function<void(const std::string&)> spoil;
    } cases[] = {
        {"truncated", [](const std::string& path) { fs::resize_file(path, fs::file_size(path) - 30); }},
        {"flipped bytes",
         [](const std::string& path) {
             std::string bytes = gx::test::TempDir::read(path).value();
             // The local header has 30 bytes and the name "res/pack.txt" 12, so index 60 lies
             // beyond both when no extra field follows. The archive still opens, and the damage
             // shows only while the entry is unpacked.
             for (size_t i = 60; i < 200; ++i)
                 bytes[i] = char(bytes[i] ^ 0x5A);
             FILE* file = std::fopen(path.c_str(), "wb");
             std::fwrite(bytes.data(), 1, bytes.size(), file);
             std::fclose(file);
         }},
    };
    for (const auto& c : cases) {
        dropUpdaters();
        UpdaterProbe* updater = makeUpdater();
        const std::string archive = m_writable.at("patch/_temp/pack.zip");
        std::string bytes;
        // Varied digits keep the archive well above 200 bytes even when compressed, so the changed
        // range stays inside the file.
        for (int i = 0; i < 5000; ++i)
            bytes += std::to_string(i * 31);
        writeZip(archive, {{"res/pack.txt", bytes}});
        c.spoil(archive);

        // Unpacking finishes on a later frame, so the result is awaited through the events and not
        // taken from the call.
        updater->decompressDownloadedZip("pack.zip", archive);
        ASSERT_TRUE(pumpUntil([this] { return !eventsOf(kFileFailed).empty(); })) << c.what;
        EXPECT_EQ(codes(), (std::vector<int32_t>{int32_t(Code::UNZIP_FAILED), kFileFailed})) << c.what;
        EXPECT_EQ(m_events[0].message, "Unable to decompress file " + archive) << c.what;
        EXPECT_EQ(m_events[1].message, m_events[0].message) << c.what;
        EXPECT_EQ(m_events[1].assetId, "pack.zip") << c.what;
        // The spoiled archive has to go: if it stayed, a retry could take it for a finished
        // download and fail the same way again.
        EXPECT_FALSE(fs::exists(archive)) << c.what << ": fetched again on a retry";
    }
}

} // namespace
} // namespace gx::update
