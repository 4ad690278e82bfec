// The client program on the sample game against a patch service over the sample's patch, as tools/run drives it:
// patched, then up to date, then with the service gone; the scripted input plays the game's whole path online
// and offline.

#include "app/launch_settings.h"
#include "gx/files/updater_codecs.h"
#include "tests/app/client_process.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/http/loopback_http_server.h"
#include "tests/support/http/patch_service.h"
#include "tests/support/patch_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace gx::test {
namespace {

size_t fileRequests(const LoopbackHttpServer& server, const PatchService& service)
{
    size_t count = 0;
    for (const char* name : {"src/main.lua", "res/badge.png", "res/version.plist"})
        count += server.requestsFor(service.filePath(1, name)).size();
    return count;
}

TEST(UpdateRoad, PatchedThenUpToDateThenOfflineAndTheGameAlwaysStarts)
{
    TempDir patches;
    TempDir writable;
    const std::string makePatches = "'" GX_PYTHON "' '" GX_SAMPLE_PATCH_SCRIPT "' '" + patches.path() + "' >/dev/null";
    ASSERT_EQ(std::system(makePatches.c_str()), 0);

    auto server = std::make_unique<LoopbackHttpServer>();
    ASSERT_TRUE(server->isRunning());
    auto service = std::make_unique<PatchService>(*server, patches.path(), kTestUpdaterKey);
    const std::string versionUrl = service->versionUrl();
    // The news the game fetches, served beside the patches as gx-patch-server serves it.
    server->setFile("/news.txt", TempDir::read(patches.at("news.txt")).value_or(std::string()));

    // First run: the patch is fetched, installed in front of the search paths, and the game starts over it; the
    // game shows the news and its scripted input walks the whole path without a script error.
    const int kWholePath = 400;
    const ClientProcess patched = runClient(writable, versionUrl, kWholePath);
    EXPECT_EQ(patched.status, 0) << patched.output;
    EXPECT_NE(summaryOf(patched).find("update: patched to 1, 2 start scripts run, game started: yes"),
              std::string::npos)
        << patched.output;
    EXPECT_NE(summaryOf(patched).find(", news: fetched"), std::string::npos) << patched.output;
    EXPECT_NE(patched.output.find("sample game: back to the title"), std::string::npos) << patched.output;
    EXPECT_EQ(patched.output.find("Lua error:"), std::string::npos) << patched.output;
    EXPECT_NE(patched.output.find(", Lua errors: 0\n"), std::string::npos) << patched.output;
    EXPECT_EQ(fileRequests(*server, *service), 3u);
    EXPECT_EQ(TempDir::read(writable.at("files/patch/" + patchFolderNames(1).at(1) + "/res/badge.png")),
              TempDir::read(patches.at("1/res/badge.png")));
    EXPECT_EQ(TempDir::read(writable.at("files/patch/" + patchFolderNames(1).at(1) + "/src/main.lua")),
              TempDir::read(patches.at("1/src/main.lua")));

    // Second run: the service answers that patch 1 is current; nothing is downloaded.
    const ClientProcess upToDate = runClient(writable, versionUrl, 120);
    EXPECT_EQ(upToDate.status, 0) << upToDate.output;
    EXPECT_NE(summaryOf(upToDate).find("update: up to date, 2 start scripts run, game started: yes"),
              std::string::npos)
        << upToDate.output;
    EXPECT_EQ(fileRequests(*server, *service), 3u) << "the second run downloaded files again";

    // Third run: the service is gone. The updater's retries fail, its scripts give up, and the game starts from
    // the installed patch, which is left as it was.
    service.reset();
    server.reset();
    const ClientProcess offline = runClient(writable, versionUrl, kWholePath);
    EXPECT_EQ(offline.status, 0) << offline.output;
    EXPECT_NE(summaryOf(offline).find("update: offline, 2 start scripts run, game started: yes"), std::string::npos)
        << offline.output;
    EXPECT_NE(summaryOf(offline).find(", news: offline"), std::string::npos) << offline.output;
    EXPECT_NE(offline.output.find("sample game: back to the title"), std::string::npos) << offline.output;
    EXPECT_EQ(offline.output.find("Lua error:"), std::string::npos) << offline.output;
    EXPECT_NE(offline.output.find(", Lua errors: 0\n"), std::string::npos) << offline.output;
    // The updater's retries are the system's diagnostics: they are in the debug log, off the output.
    const std::string debugLog = TempDir::read(writable.at("files/debug.log")).value_or("");
    EXPECT_NE(debugLog.find("the version query failed"), std::string::npos) << debugLog;
    EXPECT_EQ(offline.output.find("the version query failed"), std::string::npos) << offline.output;
    EXPECT_EQ(TempDir::read(writable.at("files/patch/" + patchFolderNames(1).at(1) + "/src/main.lua")),
              TempDir::read(patches.at("1/src/main.lua")));
}

TEST(LaunchSettings, VersionUrlOverrideTakesOnlyWebAddresses)
{
    const struct
    {
        const char* what;
        const char* env;
        std::string file;
        std::string expected;
    } cases[] = {
        {"environment wins", "http://127.0.0.1:4000/version", "https://file.example/v", "http://127.0.0.1:4000/version"},
        {"file without environment", nullptr, "https://file.example/v", "https://file.example/v"},
        {"empty environment is absent", "", "https://file.example/v", "https://file.example/v"},
        {"neither", nullptr, "", ""},
        {"a local file is refused", "file:///etc/passwd", "", ""},
        {"another scheme falls back to the file", "ftp://host/v", "http://host/v", "http://host/v"},
        {"no host", "http:///version", "", ""},
        {"spaces", "http://host/a b", "", ""},
        {"control characters", "http://host/\nv", "", ""},
    };
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_EQ(LaunchSettings::resolveVersionUrl(c.env, c.file), c.expected) << c.what;
    }
}

} // namespace
} // namespace gx::test
