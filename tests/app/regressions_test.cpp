// Regressions of the client program, run as a player would.
#include "tests/app/client_program.h"
#include "tests/files/file_test_support.h"
#include "tests/network/network_test_support.h"
#include "tests/support/http/loopback_http_server.h"
#include "tests/support/http/patch_service.h"
#include "tests/support/patch_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace gx::test {
namespace {

// The folders runClient points the client at.
void makeWritableFolders(const TempDir& writable)
{
    for (const char* folder : {"files", "config", "caches"})
        writable.makeDirectory(folder);
}

std::string nobodyListens()
{
    return "http://127.0.0.1:" + std::to_string(unusedPort()) + "/version";
}

// A missing GX_RESOURCE_ROOT ran the client over nothing with status 0, and a second client over the same writable
// folder installed its partial files under the first: both are refused with a line and status 2.
TEST(Regression, Issue71_TheClientDoesNotStartOverAMissingResourceRootOrAWritableFolderInUse)
{
    TempDir writable;
    makeWritableFolders(writable);
    writable.write("a file", "x");
    const struct
    {
        const char* what;
        std::string environment;
        const char* reason;
    } cases[] = {
        {"a missing resource root", "GX_RESOURCE_ROOT='" + writable.at("none") + "'", "does not exist"},
        {"a resource root that is a file", "GX_RESOURCE_ROOT='" + writable.at("a file") + "'", "is not a folder"},
    };
    for (const auto& c : cases) {
        const ClientRun run = runClient(writable, nobodyListens(), 1, c.environment);
        EXPECT_EQ(run.status, 2) << c.what << "\n" << run.output;
        EXPECT_NE(run.output.find("GX_RESOURCE_ROOT"), std::string::npos) << c.what << "\n" << run.output;
        EXPECT_NE(run.output.find(c.reason), std::string::npos) << c.what << "\n" << run.output;
        EXPECT_EQ(run.output.find("frames run"), std::string::npos) << c.what << "\n" << run.output;
    }

    // Another client holds the folder.
    const int held = ::open(writable.at("files/gx-client.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const ClientRun second = runClient(writable, nobodyListens(), 1);
    EXPECT_EQ(second.status, 2) << second.output;
    EXPECT_NE(second.output.find("is in use by another running client"), std::string::npos) << second.output;
    EXPECT_FALSE(std::filesystem::exists(writable.at("files/patch"))) << "the second client wrote into the folder";
    ::close(held);

    const ClientRun alone = runClient(writable, nobodyListens(), 1);
    EXPECT_EQ(alone.status, 0) << alone.output;
    EXPECT_NE(summaryOf(alone).find("1 frames run"), std::string::npos) << alone.output;
}

// The summary said "offline" whenever no patch came, also when the service had answered and the patch was
// refused; "offline" stays for no answer at all.
TEST(Regression, Issue71_TheSummarySaysRefusedWhenTheServiceAnsweredAndOfflineWhenNothingDid)
{
    TempDir patches;
    ASSERT_EQ(std::system(("python3 '" GX_SAMPLE_PATCH_SCRIPT "' '" + patches.path() + "' >/dev/null").c_str()), 0);
    // A patch no client can install.
    std::filesystem::remove(patches.at("1/res/version.plist"));
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isRunning());
    PatchService service(server, patches.path(), kTestUpdaterKey);
    server.setHandler("/failing", [](const HttpRequest&) {
        HttpResponse response;
        response.status = 500;
        return response;
    });
    const struct
    {
        const char* what;
        std::string versionUrl;
        const char* result;
    } cases[] = {
        {"a patch without res/version.plist", service.versionUrl(), "update: refused,"},
        {"status 500", server.url("/failing"), "update: refused,"},
        {"nothing listens", nobodyListens(), "update: offline,"},
    };
    for (const auto& c : cases) {
        TempDir writable;
        makeWritableFolders(writable);
        const ClientRun run = runClient(writable, c.versionUrl, 120);
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.output;
        EXPECT_NE(summaryOf(run).find(c.result), std::string::npos) << c.what << "\n" << run.output;
        EXPECT_NE(summaryOf(run).find("game started: yes"), std::string::npos) << c.what << "\n" << run.output;
    }
}

} // namespace
} // namespace gx::test
