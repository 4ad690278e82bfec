#include "gx/update/assets_manager_ex.h"

#include "gx/files/updater_codecs.h"
#include "gx/platform/crash_dump.h"
#include "gx/base/scheduler.h"
#include "gx/base/utils.h"
#include "gx/director/director.h"
#include "gx/update/difflist.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/patch_fixture.h"
#include "tests/update/updater_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace gx::update {
namespace {

using test::forgetInstalledVersion;
using test::plistWith;
using test::UpdaterProbe;
using test::UpdaterServiceTest;
using test::UpdaterTest;
using gx::test::HttpFault;
using gx::test::PatchListBuilder;
using gx::test::VersionService;
using Code = EventAssetsManagerEx::EventCode;
using State = AssetsManagerEx::State;

constexpr int32_t kQueryFailed = int32_t(Code::QUERY_FAILED);

// The folder name of patch 0.
std::string firstPatchFolderName()
{
    return patchFolderNames(0).at(0);
}

TEST_F(UpdaterTest, VersionInfoComesFromTheStoreFilledFromTheBundlePlist)
{
    const struct
    {
        const char* what;
        std::string plist;
        UpdaterVersionInfo expected;
        const char* storedAppVersion;
        const char* storedPatch;
    } cases[] = {
        {"no file", "", {}, nullptr, nullptr},
        {"every entry",
         plistWith("<key>app_version</key><string>1.0.5</string><key>patch</key><string>3</string>"
                      "<key>versionUrl</key><string>https://v.example</string>"
                      "<key>reportUrl</key><string>https://r.example</string>"
                      "<key>forShenhe</key><true/><key>forOBB</key><string>1</string>"),
         {"1.0.5", 3, "https://v.example", "https://r.example", true, true}, nullptr, nullptr},
        {"switches written as texts",
         plistWith("<key>patch</key><integer>7</integer><key>forShenhe</key><string>0</string>"
                      "<key>forOBB</key><string>false</string>"),
         {"", 7, "", "", false, false}, nullptr, nullptr},
        {"an installed patch wins",
         plistWith("<key>app_version</key><string>1.0.5</string><key>patch</key><string>3</string>"),
         {"1.0.7", 5, "", "", false, false}, "1.0.7", "5"},
        {"a stored patch 0 is filled again",
         plistWith("<key>app_version</key><string>1.0.5</string><key>patch</key><string>3</string>"),
         {"1.0.5", 3, "", "", false, false}, nullptr, "0"},
    };
    for (const auto& c : cases) {
        forgetInstalledVersion();
        UserDefault* stored = UserDefault::getInstance();
        if (c.storedAppVersion)
            stored->setStringForKey(hashedKey(UpdaterConfig::kStoredAppVersion).c_str(), c.storedAppVersion);
        if (c.storedPatch)
            stored->setStringForKey(hashedKey(UpdaterConfig::kStoredPatch).c_str(), c.storedPatch);
        if (c.plist.empty())
            ::unlink(m_root.at("res/version.plist").c_str());
        else
            m_root.write("res/version.plist", c.plist);
        FileUtils::getInstance()->purgeCachedEntries();
        const UpdaterVersionInfo info = readVersionInfo();
        EXPECT_EQ(info.appVersion, c.expected.appVersion) << c.what;
        EXPECT_EQ(info.patch, c.expected.patch) << c.what;
        EXPECT_EQ(info.versionUrl, c.expected.versionUrl) << c.what;
        EXPECT_EQ(info.reportUrl, c.expected.reportUrl) << c.what;
        EXPECT_EQ(info.forShenhe, c.expected.forShenhe) << c.what;
        EXPECT_EQ(info.forOBB, c.expected.forOBB) << c.what;
        // Read again, the stored values answer.
        EXPECT_EQ(readVersionInfo().patch, c.expected.patch) << c.what;
    }
    EXPECT_EQ(hashedKey("korvel_app1"), utils::getMD5Hex("korvel_app1", 11));
    EXPECT_EQ(versionPrefix("1.2.3"), "1.2");
    EXPECT_EQ(versionPrefix("2.10"), "2");
    EXPECT_EQ(versionPrefix("abc"), "abc");
}

TEST_F(UpdaterTest, ANewBuildDropsThePatchesOfTheOldOne)
{
    m_root.write("res/version.plist",
                 plistWith("<key>app_version</key><string>1.1.0</string><key>patch</key><string>2</string>"));
    m_writable.write("patch/" + firstPatchFolderName() + "/_rvd", "reply of the old build");
    UserDefault* stored = UserDefault::getInstance();
    stored->setStringForKey(hashedKey(UpdaterConfig::kStoredAppVersion).c_str(), "1.0.9");
    stored->setStringForKey(hashedKey(UpdaterConfig::kStoredPatch).c_str(), "6");

    AssetsManagerEx* updater = AssetsManagerEx::create(nullptr, m_writable.at("patch/"));
    ASSERT_NE(updater, nullptr);
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(m_writable.at("patch/" + firstPatchFolderName() + "/_rvd")));
    // Made again at once: the first query of the new build lands in the temporary folder.
    EXPECT_TRUE(FileUtils::getInstance()->isDirectoryExist(m_writable.at("patch/_temp/")));
    const UpdaterVersionInfo info = readVersionInfo();
    EXPECT_EQ(info.appVersion, "1.1.0");
    EXPECT_EQ(info.patch, 2);
    EXPECT_EQ(updater->getPatchMinVersion(), 2);
    EXPECT_EQ(updater->getPatchVersion(), 2);
}

TEST_F(UpdaterTest, CreateMakesTheInstanceAndItsFolders)
{
    EXPECT_EQ(AssetsManagerEx::getInstance(), nullptr);
    auto* scripted = new AssetsManagerEx(m_writable.at("scripted/"));
    EXPECT_EQ(AssetsManagerEx::getInstance(), nullptr) << "an updater built by the script constructor";

    AssetsManagerEx* updater = AssetsManagerEx::create(nullptr, m_writable.at("patch"));
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(AssetsManagerEx::getInstance(), updater);
    EXPECT_EQ(updater->getStoragePath(), m_writable.at("patch/"));
    EXPECT_TRUE(FileUtils::getInstance()->isDirectoryExist(m_writable.at("patch/")));
    EXPECT_TRUE(FileUtils::getInstance()->isDirectoryExist(m_writable.at("patch/_temp/")));
    EXPECT_EQ(updater->getState(), static_cast<int32_t>(AssetsManagerEx::State::NOT_QUERIED));
    EXPECT_EQ(updater->getMaxConcurrentTask(), 64);

    // Any updater's end clears the instance, also one the scripts built.
    scripted->release();
    EXPECT_EQ(AssetsManagerEx::getInstance(), nullptr);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(AssetsManagerEx::getInstance(), nullptr);
}

TEST_F(UpdaterTest, SuccessQueuesTheCompletionForTheNextUpdate)
{
    int completions = 0;
    AssetsManagerEx* updater = AssetsManagerEx::create([&completions] { ++completions; }, m_writable.at("patch/"));
    ASSERT_NE(updater, nullptr);
    updater->retain();
    Scheduler* scheduler = Director::getInstance()->getScheduler();

    updater->onLuaSuccess();
    EXPECT_EQ(completions, 0) << "never from inside the script's call";
    // Only the queued step keeps the updater alive now.
    updater->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(AssetsManagerEx::getInstance(), updater);
    EXPECT_EQ(updater->getState(), static_cast<int32_t>(AssetsManagerEx::State::NOT_QUERIED));

    scheduler->update(1.0f / 60.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(AssetsManagerEx::getInstance(), nullptr) << "released once the step had run";
    scheduler->update(1.0f / 60.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(UpdaterTest, InstalledPatchFoldersGoInFrontOfTheSearchPaths)
{
    m_root.write("res/version.plist", plistWith("<key>patch</key><string>0</string>"));
    FileUtils* files = FileUtils::getInstance();
    const std::vector<std::string> before = files->getSearchPaths();

    AssetsManagerEx* updater = AssetsManagerEx::create(nullptr, m_writable.at("patch/"));
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(files->getSearchPaths(), before) << "nothing installed, nothing changes";

    const std::string folder = m_writable.at("patch/" + firstPatchFolderName() + "/");
    m_writable.write("patch/" + firstPatchFolderName() + "/_rvd", "reply");
    updater->setLocalSearchPath(true);
    std::vector<std::string> expected{folder};
    expected.insert(expected.end(), before.begin(), before.end());
    EXPECT_EQ(files->getSearchPaths(), expected);
}

TEST_F(UpdaterTest, ThePatchListReadsRepliesUnderTheUpdatersKey)
{
    m_writable.write("reply/_rvd", gx::test::PatchListBuilder().patch(4).file("a.lua", "x").reply());
    for (const std::string& key : {gx::test::kTestUpdaterKey, std::string()}) {
        auto* updater = new AssetsManagerEx(m_writable.at("patch/"), key);
        Difflist* list = updater->getRemoteManifest();
        ASSERT_NE(list, nullptr);
        list->parseFile(m_writable.at("reply/_rvd"));
        EXPECT_EQ(list->isLoaded(), !key.empty());
        EXPECT_EQ(list->getPatch(), key.empty() ? "" : "4");
        updater->release();
    }
}

// ---- Version query

// The query as the service deciphered it: everything after the "?" of the version URL.
constexpr const char kFixedQuery[] =
    "arch=x64&plat=ios&app=1.2.3&min_patch=3&patch=3&channel=appstore&tag=cn&xxv=3&t=1700000000.00";

TEST_F(UpdaterServiceTest, TheQueryIsOneEncipheredParameterWithItsSwitchesInOrder)
{
    m_root.write("res/channel.plist",
                 plistWith("<key>channel</key><string>appstore</string><key>tag</key><string>cn</string>"));
    const std::string fixed = kFixedQuery;
    const struct
    {
        const char* what;
        std::string urlSuffix;
        std::string entries;
        bool mappingLoaded;
        std::vector<std::string> writableMarkers;
        std::vector<std::string> bundleMarkers;
        std::string expected;
    } cases[] = {
        {"plain", "", "", false, {}, {}, fixed},
        {"the URL's own parameters go inside", "?game=7&zone=2", "", false, {}, {}, "game=7&zone=2&" + fixed},
        {"review, expansion and fake in that order", "",
         "<key>forShenhe</key><true/><key>forOBB</key><true/>", false, {".fake"}, {},
         fixed + "&shenhe=true&obb=true&fake=true"},
        {"expansion mapping loaded", "", "<key>forOBB</key><true/>", true, {"fake"}, {}, fixed + "&fake=true"},
        {"markers on the search paths do not count", "", "", false, {}, {"fake", ".fake"}, fixed},
    };
    for (const auto& c : cases) {
        dropUpdaters();
        gx::detail::resetCrashDump();
        writeVersionPlist(m_service.url() + c.urlSuffix, c.entries);
        for (const std::string& marker : c.writableMarkers)
            m_writable.write(marker, "");
        for (const std::string& marker : c.bundleMarkers)
            m_root.write(marker, "");

        UpdaterProbe* updater = makeUpdater();
        updater->setExpansionMappingLoaded(c.mappingLoaded);
        updater->update();
        ASSERT_TRUE(pumpUntilAnswered(updater)) << c.what;

        const std::vector<gx::test::HttpRequest> requests = m_server.requestsFor("/version");
        ASSERT_EQ(requests.size(), 1u) << c.what;
        EXPECT_EQ(requests[0].method, "GET") << c.what;
        EXPECT_EQ(requests[0].query.compare(0, 2, "q="), 0) << c.what;
        EXPECT_EQ(requests[0].query.find('&'), std::string::npos) << c.what << ": one parameter only";
        EXPECT_EQ(m_service.queries().back(), c.expected) << c.what;

        const CrashReportParameters reported{{"channel", "appstore"}, {"min_patch", "3"}, {"patch", "3"},
                                             {"platform", "ios"},     {"tag", "cn"},       {"version", "1.2.3"}};
        EXPECT_EQ(CrashDump::getUserInfo(), reported) << c.what;

        for (const std::string& marker : c.writableMarkers)
            ::unlink(m_writable.at(marker).c_str());
        for (const std::string& marker : c.bundleMarkers)
            ::unlink(m_root.at(marker).c_str());
    }
}

TEST_F(UpdaterServiceTest, TheQueryTimeIsTheClockAsA32BitFloat)
{
    writeVersionPlist(m_service.url());
    const struct
    {
        int64_t now;
        const char* time;
    } cases[] = {
        {1700000000, "&t=1700000000.00"},
        // Within the same 128-second step: the same text.
        {1700000063, "&t=1700000000.00"},
        {1700000065, "&t=1700000128.00"},
        {1000, "&t=1000.00"},
    };
    for (const auto& c : cases) {
        dropUpdaters();
        UpdaterProbe* updater = makeUpdater(c.now);
        updater->update();
        ASSERT_TRUE(pumpUntilAnswered(updater)) << c.now;
        const std::string query = m_service.queries().back();
        const std::string time = c.time;
        ASSERT_GE(query.size(), time.size()) << c.now;
        EXPECT_EQ(query.substr(query.size() - time.size()), time) << c.now;
    }
}

TEST_F(UpdaterServiceTest, TheReplyEndsTheRunOrAnnouncesThePatch)
{
    writeVersionPlist(m_service.url());
    const PatchListBuilder patch =
        PatchListBuilder().patch(4).patchUrl("https://cdn.example/p").file("src/main.lua", "print(4)", 4);
    const struct
    {
        const char* what;
        std::optional<VersionService::Answer> answer;
        bool removeTemporaryFolder;
        int32_t finalState;
    } cases[] = {
        {"empty list", VersionService::Answer::EmptyList, false, int32_t(State::COMPLETE)},
        {"closed list", VersionService::Answer::Closed, false, int32_t(State::COMPLETE)},
        {"temporary folder gone before the query", VersionService::Answer::Closed, true, int32_t(State::COMPLETE)},
        {"a patch", std::nullopt, false, int32_t(State::PATCH_PENDING)},
    };
    for (const auto& c : cases) {
        dropUpdaters();
        if (c.answer)
            m_service.answer(*c.answer);
        else
            m_service.answerWithList(patch);
        UpdaterProbe* updater = makeUpdater();
        if (c.removeTemporaryFolder)
            FileUtils::getInstance()->removeDirectory(m_writable.at("patch/_temp/"));
        else
            m_writable.write("patch/_temp/left_by_an_earlier_run.bin", "old");

        updater->update();
        ASSERT_TRUE(pumpUntilAnswered(updater)) << c.what;
        EXPECT_EQ(m_server.requestsFor("/version").size(), 1u) << c.what;
        ASSERT_FALSE(codes().empty()) << c.what;
        if (c.finalState == int32_t(State::COMPLETE)) {
            EXPECT_EQ(codes(), std::vector<int32_t>{int32_t(Code::NO_PATCH)}) << c.what;
            EXPECT_EQ(updater->getState(), c.finalState) << c.what;
            EXPECT_FALSE(updater->isBusy()) << c.what;
            EXPECT_FALSE(FileUtils::getInstance()->isDirectoryExist(m_writable.at("patch/_temp/"))) << c.what;
        } else {
            // What follows the announcement is the patch check's business.
            EXPECT_EQ(codes().front(), int32_t(Code::PATCH_AVAILABLE)) << c.what;
            EXPECT_EQ(eventsOf(int32_t(Code::PATCH_AVAILABLE)).front().state, c.finalState) << c.what;
            EXPECT_TRUE(updater->getRemoteManifest()->isLoaded()) << c.what;
            EXPECT_EQ(updater->getRemoteManifest()->getPatch(), "4") << c.what;
            EXPECT_EQ(updater->getRemoteManifest()->getPackageUrl(), "https://cdn.example/p/") << c.what;
        }
    }
}

TEST_F(UpdaterServiceTest, AFailedQueryIsTriedFourTimesThenReportedOnce)
{
    writeVersionPlist(m_service.url());
    const struct
    {
        const char* what;
        std::optional<VersionService::Answer> answer;
        std::string body;
        bool downloadError;
    } cases[] = {
        {"server error", VersionService::Answer::ServerError, "", true},
        {"connection reset", VersionService::Answer::Reset, "", true},
        // These used to leave the updater busy for good, and the scripts' retry spinning with it.
        {"captive portal page", VersionService::Answer::HtmlPage, "", false},
        {"reply under another key", std::nullopt, PatchListBuilder().patch(4).file("a.lua", "x").reply("another_key_1234"),
         false},
        {"reply that is not a list", std::nullopt, gx::test::encipherReply("[1,2,3]", gx::test::kTestUpdaterKey),
         false},
        {"file outside the patch folder", std::nullopt, PatchListBuilder().patch(4).file("../escape.lua", "x").reply(),
         false},
    };
    for (const auto& c : cases) {
        dropUpdaters();
        if (c.answer)
            m_service.answer(*c.answer);
        else
            m_service.answerWith(200, c.body);
        UpdaterProbe* updater = makeUpdater();
        updater->update();
        ASSERT_TRUE(pumpUntil([this] { return !eventsOf(kQueryFailed).empty(); })) << c.what;

        EXPECT_EQ(m_server.requestsFor("/version").size(), 4u) << c.what;
        EXPECT_EQ(codes(), std::vector<int32_t>{kQueryFailed}) << c.what;
        const test::SeenEvent failed = eventsOf(kQueryFailed).front();
        EXPECT_EQ(failed.assetId, "@version") << c.what;
        EXPECT_FALSE(failed.message.empty()) << c.what;
        EXPECT_EQ(failed.errorCode != 0, c.downloadError) << c.what;
        EXPECT_EQ(failed.state, int32_t(State::FAILED)) << c.what;
        EXPECT_FALSE(updater->isBusy()) << c.what;
        EXPECT_EQ(updater->versionRetries(), 3) << c.what;

        // The mark is clear: the next update asks again.
        updater->update();
        EXPECT_EQ(updater->getState(), int32_t(State::QUERYING)) << c.what;
        // Let that query end here, so none of its requests reaches the server during the next case.
        ASSERT_TRUE(pumpUntil([this] { return eventsOf(kQueryFailed).size() == 2; })) << c.what;
    }

    // One failure, then a reply: the retry answers, and only two retries are left for the next run.
    dropUpdaters();
    m_service.answer(VersionService::Answer::EmptyList);
    HttpFault once = HttpFault::answering(500);
    once.times = 1;
    m_server.setFault("/version", once);
    UpdaterProbe* updater = makeUpdater();
    updater->update();
    ASSERT_TRUE(pumpUntilAnswered(updater));
    EXPECT_EQ(m_server.requestsFor("/version").size(), 2u);
    EXPECT_EQ(codes(), std::vector<int32_t>{int32_t(Code::NO_PATCH)});
    EXPECT_EQ(updater->versionRetries(), 2);
}

TEST_F(UpdaterServiceTest, AQueryThatCannotBeSentFailsAtOnce)
{
    const std::string longChannel(300, 'c');
    const struct
    {
        const char* what;
        bool withUrl;
        std::string channel;
        int32_t errorCode;
        const char* logged;
    } cases[] = {
        {"no version URL", false, "appstore", -1, "no version URL"},
        {"texts longer than the query", true, longChannel, 0, "do not fit"},
    };
    for (const auto& c : cases) {
        dropUpdaters();
        gx::test::LogCapture log;
        writeVersionPlist(c.withUrl ? m_service.url() : std::string());
        m_root.write("res/channel.plist", plistWith("<key>channel</key><string>" + c.channel + "</string>"));
        UpdaterProbe* updater = makeUpdater();
        updater->update();

        // Inside the call: no frame, no connection.
        EXPECT_EQ(codes(), std::vector<int32_t>{kQueryFailed}) << c.what;
        EXPECT_EQ(m_events.front().errorCode, c.errorCode) << c.what;
        EXPECT_EQ(updater->getState(), int32_t(State::FAILED)) << c.what;
        EXPECT_FALSE(updater->isBusy()) << c.what;
        EXPECT_EQ(updater->versionRetries(), 3) << c.what;
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << c.what;
        EXPECT_TRUE(m_server.requests().empty()) << c.what;
    }
}

TEST_F(UpdaterServiceTest, PlainHttpIsWarnedOnceAndTheKeyStaysOutOfTheLog)
{
    gx::test::LogCapture log;
    writeVersionPlist(m_service.url());
    m_service.answer(VersionService::Answer::ServerError);
    UpdaterProbe* updater = makeUpdater();
    updater->update();
    ASSERT_TRUE(pumpUntil([this] { return !eventsOf(kQueryFailed).empty(); }));

    const std::string text = log.text();
    size_t warnings = 0;
    for (size_t at = text.find("plain HTTP"); at != std::string::npos; at = text.find("plain HTTP", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 1u) << "four tries, one warning";
    EXPECT_NE(text.find("version query failed"), std::string::npos);
    EXPECT_EQ(text.find(gx::test::kTestUpdaterKey), std::string::npos);
}

// ---- State machine

TEST_F(UpdaterServiceTest, UpdateStepsByStateAndBusyMark)
{
    writeVersionPlist(m_service.url());
    // Queries stay in flight, so a step that sends one stays busy.
    m_server.setFault("/version", HttpFault::holding());
    const std::string listReply = PatchListBuilder().patch(4).file("a.lua", "x").reply();
    const std::string emptyReply = PatchListBuilder().patch(4).reply();
    const struct
    {
        int32_t state;
        bool busy;
        bool listLoaded;
        int32_t expectedState;
        bool expectedBusy;
        std::vector<int32_t> events;
    } cases[] = {
        {0, false, false, 2, true, {}},
        {1, false, false, 2, true, {}},
        {2, false, false, 2, true, {}},
        {3, false, false, 8, false, {int32_t(Code::NO_PATCH)}},
        {4, false, false, 2, true, {}},
        {9, false, false, 2, true, {}},
        // Nothing runs for a failed run whose list is loaded, so nothing would clear the mark.
        {9, false, true, 9, false, {}},
        // No file to fetch: the patch installs at once, lacks its res/version.plist and is checked again.
        {5, false, true, 5, true, {int32_t(Code::PATCH_AVAILABLE), int32_t(Code::STATUS_TEXT)}},
        {6, false, true, 6, false, {}},
        {7, false, true, 7, false, {}},
        {8, false, true, 8, false, {}},
        {0, true, false, 0, true, {}},
        {9, true, true, 9, true, {}},
    };
    for (const auto& c : cases) {
        dropUpdaters();
        const std::string where = "state " + std::to_string(c.state) + (c.busy ? ", busy" : "");
        UpdaterProbe* updater = makeUpdater();
        m_writable.write("patch/_temp/_rvd", c.listLoaded ? listReply : emptyReply);
        if (c.listLoaded)
            updater->getRemoteManifest()->parseFile(m_writable.at("patch/_temp/_rvd"));
        updater->force(c.state, c.busy);

        updater->update();
        EXPECT_EQ(updater->getState(), c.expectedState) << where;
        EXPECT_EQ(updater->isBusy(), c.expectedBusy) << where;
        EXPECT_EQ(codes(), c.events) << where;
    }
    m_server.releaseAll();
}

TEST_F(UpdaterServiceTest, OnlyEventsThatEndAStepClearTheBusyMark)
{
    const struct
    {
        int32_t code;
        const char* assetId;
        bool clears;
    } cases[] = {
        {0, "", true},  {1, "@version", true}, {2, "", false}, {3, "", true}, {4, "", false}, {4, "@check", true},
        {5, "@version", false}, {6, "a.lua", false}, {7, "a.lua", true}, {8, "", true}, {9, "", true},
        {10, "", true},
    };
    UpdaterProbe* updater = makeUpdater();
    for (const auto& c : cases) {
        updater->force(int32_t(State::FETCHING), true);
        updater->dispatchUpdateEvent(c.code, c.assetId, "", 0, 0);
        EXPECT_EQ(updater->isBusy(), !c.clears) << c.code << " " << c.assetId;
        ASSERT_FALSE(m_events.empty());
        EXPECT_EQ(m_events.back().code, c.code);
        EXPECT_EQ(m_events.back().assetId, c.assetId);
    }
}

TEST_F(UpdaterServiceTest, OnLuaErrorStepsUntilCompleteThenFinishesOnce)
{
    writeVersionPlist(m_service.url());
    m_service.answer(VersionService::Answer::ServerError);
    int completions = 0;
    AssetsManagerEx* updater = watch(AssetsManagerEx::create([&completions] { ++completions; },
                                                             m_writable.at("patch/"), gx::test::kTestUpdaterKey));
    ASSERT_NE(updater, nullptr);
    updater->update();
    ASSERT_TRUE(pumpUntil([this] { return !eventsOf(kQueryFailed).empty(); }));

    // Scripts answer every failure; one chain of retries runs all the same.
    updater->onLuaError();
    updater->onLuaError();
    EXPECT_EQ(m_server.requestsFor("/version").size(), 4u) << "nothing from inside the script's call";
    ASSERT_TRUE(pumpUntil([this] { return m_server.requestsFor("/version").size() > 4; })) << "the query is retried";

    m_service.answer(VersionService::Answer::EmptyList);
    ASSERT_TRUE(pumpUntil([&completions] { return completions > 0; }));
    EXPECT_EQ(updater->getState(), int32_t(State::COMPLETE));
    const size_t requests = m_server.requestsFor("/version").size();
    pumpFrames(30);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(m_server.requestsFor("/version").size(), requests) << "the chain ended";
}

TEST_F(UpdaterServiceTest, OnLuaSuccessDuringRetriesEndsThemWithOneCompletion)
{
    // No service answers: the scripts stop waiting while the retries of onLuaError still run.
    writeVersionPlist(m_service.url());
    m_service.answer(VersionService::Answer::ServerError);
    int completions = 0;
    AssetsManagerEx* updater = watch(AssetsManagerEx::create([&completions] { ++completions; },
                                                             m_writable.at("patch/"), gx::test::kTestUpdaterKey));
    ASSERT_NE(updater, nullptr);
    updater->update();
    ASSERT_TRUE(pumpUntil([this] { return !eventsOf(kQueryFailed).empty(); }));
    updater->onLuaError();
    ASSERT_TRUE(pumpUntil([this] { return m_server.requestsFor("/version").size() > 4; }));

    updater->onLuaSuccess();
    ASSERT_TRUE(pumpUntil([&completions] { return completions > 0; }));
    pumpFrames(30);
    const size_t requests = m_server.requestsFor("/version").size();
    pumpFrames(30);
    EXPECT_EQ(completions, 1) << "the retries ran the completion again";
    EXPECT_EQ(m_server.requestsFor("/version").size(), requests) << "the retries went on after the answer";
}

} // namespace
} // namespace gx::update
