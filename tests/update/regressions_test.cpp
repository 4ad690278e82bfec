// Regressions of the update area: the updater and the patch server program against planted links, hostile
// servers and unusable settings.
#include "gx/update/assets_manager_ex.h"

#include "tests/network/network_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/update/updater_test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace gx::update {
namespace {

namespace fs = std::filesystem;
using gx::test::HttpFault;
using test::UpdaterProbe;
using Code = EventAssetsManagerEx::EventCode;
using State = AssetsManagerEx::State;

// A bundle at patch 3 and a patch server whose patch 4 brings src/main.lua.
class Regression : public test::PatchServerTest
{
protected:
    void SetUp() override
    {
        PatchServerTest::SetUp();
        writePatch(4, {{"src/main.lua", kPatchMain}});
    }

    static constexpr const char kPatchMain[] = "-- patch 4 main";
};

// Links planted under the patch folder took the version reply, the files or the whole patch outside the writable
// folder (a linked "_temp" passed the check made through it). Each link is removed and the run installs.
TEST_F(Regression, LinksUnderThePatchFolderNeverReceiveTheUpdate)
{
    const struct
    {
        const char* what;
        // Where the link goes, below the writable folder; "victim" links point at a file, others at the folder.
        const char* link;
        bool toFile;
    } cases[] = {
        {"the patch folder", "patch", false},
        {"the temporary folder", "patch/_temp", false},
        {"a folder inside the temporary folder", "patch/_temp/src", false},
        {"the version reply's partial file", "patch/_temp/_rvd.tmp", true},
        {"a file's partial file", "patch/_temp/src/main.lua.tmp", true},
    };
    for (const auto& c : cases) {
        dropUpdaters();
        test::forgetInstalledVersion();
        FileUtils::getInstance()->removeDirectory(storage());
        test::TempDir outside;
        outside.write("keep.txt", "kept");
        const std::string link = m_writable.at(c.link);
        fs::create_directories(fs::path(link).parent_path());
        ASSERT_EQ(::symlink(c.toFile ? outside.at("keep.txt").c_str() : outside.path().c_str(), link.c_str()), 0)
            << c.what;

        gx::test::LogCapture log;
        UpdaterProbe* updater = makeUpdater();
        ASSERT_TRUE(check(updater)) << c.what;
        if (!runEnded()) {
            ASSERT_TRUE(fetch(updater)) << c.what;
        }
        EXPECT_EQ(codes().back(), int32_t(Code::PATCH_INSTALLED)) << c.what << "\n" << log.text();
        EXPECT_EQ(outside.entries(), std::vector<std::string>{"keep.txt"}) << c.what;
        EXPECT_EQ(gx::test::TempDir::read(outside.at("keep.txt")), "kept") << c.what;
        EXPECT_EQ(gx::test::TempDir::read(folderOf(4) + "src/main.lua"), kPatchMain) << c.what;
        EXPECT_FALSE(fs::is_symlink(link)) << c.what;
        EXPECT_NE(log.text().find("symbolic link"), std::string::npos) << c.what << ": no line names the link";
    }
}

// A file served larger than the list says (or without end) was taken whole, and only then failed its digest: it
// stops at its listed size and leaves nothing behind.
TEST_F(Regression, AFileServedLargerThanListedFailsAtItsListedSize)
{
    const std::string path = m_patches.filePath(4, "src/main.lua");
    for (const bool chunked : {false, true}) {
        const char* what = chunked ? "without a length" : "with a larger length";
        dropUpdaters();
        FileUtils::getInstance()->removeDirectory(storage());
        HttpFault larger = HttpFault::answering(200, std::string(2 * 1024 * 1024, 'x'));
        larger.chunked = chunked;
        m_server.setFault(path, larger);

        UpdaterProbe* updater = makeUpdater();
        ASSERT_TRUE(check(updater)) << what;
        ASSERT_TRUE(fetch(updater)) << what;
        EXPECT_EQ(codes().back(), int32_t(Code::PATCH_FAILED)) << what;
        const std::vector<test::SeenEvent> failed = eventsOf(int32_t(Code::FILE_FAILED));
        ASSERT_EQ(failed.size(), 1u) << what;
        EXPECT_EQ(failed[0].errorCode, -3) << what;
        EXPECT_EQ(failed[0].message.find("verification"), std::string::npos) << what << ": " << failed[0].message;
        for (const char* left : {"src/main.lua", "src/main.lua.tmp", "src/main.lua.tmp.resume"})
            EXPECT_FALSE(fs::exists(storage() + "_temp/" + left)) << what << ": " << left;
    }
}

// A service that accepted the query and then sent nothing, or a trickle, left about 20 s of frames without a line.
TEST_F(Regression, AVersionQueryWithoutAnAnswerIsLoggedWhileItWaits)
{
    const struct
    {
        const char* what;
        HttpFault fault;
    } cases[] = {
        {"no answer", HttpFault::holding()},
        {"a trickle", HttpFault::cutting(HttpFault::Cut::Stall, 8)},
    };
    for (const auto& c : cases) {
        dropUpdaters();
        m_server.setFault("/p/version", c.fault);
        gx::test::LogCapture log;
        UpdaterProbe* updater = makeUpdater();
        updater->update();
        const double start = m_time;
        const auto logged = [&log] { return log.text().find("has not answered") != std::string::npos; };
        ASSERT_TRUE(pumpUntil(logged, 0.25f, 200)) << c.what;
        EXPECT_GE(m_time - start, AssetsManagerEx::kQueryWaitSeconds) << c.what;
        EXPECT_EQ(updater->getState(), int32_t(State::QUERYING)) << c.what;
        EXPECT_NE(log.text().find("try 1 of 4"), std::string::npos) << c.what << ": " << log.text();
        m_server.clearFault("/p/version");
        m_server.releaseAll();
    }
}

// The client's summary said "offline" also when the service answered and the patch was refused: the updater tells
// an answer (a status, a redirect, a reply whose patch failed) from none.
TEST_F(Regression, TheUpdaterTellsARefusedPatchFromNoAnswer)
{
    const std::string mainPath = m_patches.filePath(4, "src/main.lua");
    const struct
    {
        const char* what;
        std::function<void()> arrange;
        bool answered;
    } cases[] = {
        {"nothing listens",
         [this] {
             writeVersionPlist("http://127.0.0.1:" + std::to_string(gx::test::unusedPort()) + "/version");
         },
         false},
        {"status 500 on the query", [this] { m_server.setFault("/p/version", HttpFault::answering(500)); }, true},
        {"a redirect to another scheme",
         [this] {
             HttpFault redirect;
             redirect.redirectTo = "ftp://127.0.0.1/version";
             m_server.setFault("/p/version", redirect);
         },
         true},
        {"a wrong digest", [&] { m_server.setFault(mainPath, HttpFault::answering(200, "-- not patch 4")); }, true},
        {"no res/version.plist", [this] { fs::remove(m_patchRoot.at("4/res/version.plist")); }, true},
    };
    for (const auto& c : cases) {
        dropUpdaters();
        FileUtils::getInstance()->removeDirectory(storage());
        m_server.clearFaults();
        writeVersionPlist(m_patches.versionUrl());
        writePatch(4, {{"src/main.lua", kPatchMain}});
        c.arrange();

        UpdaterProbe* updater = makeUpdater();
        ASSERT_TRUE(check(updater)) << c.what;
        if (!runEnded()) {
            ASSERT_TRUE(fetch(updater)) << c.what;
        }
        EXPECT_EQ(updater->getState(), int32_t(State::FAILED)) << c.what;
        EXPECT_EQ(updater->hasServiceAnswered(), c.answered) << c.what;
    }
}

// An archive named by a relative path was unpacked through a link inside its folder: the check read the entry as
// below root/root.
TEST_F(Regression, AnArchiveGivenByARelativePathUnpacksBelowItsFolderOnly)
{
    test::TempDir dir;
    test::TempDir outside;
    fs::create_directories(dir.at("patch/_temp"));
    fs::create_directory_symlink(outside.path(), dir.at("patch/_temp/res"));
    test::writeZip(dir.at("patch/_temp/a.zip"), {{"res/escape.lua", "x"}, {"src/main.lua", "-- zipped"}});
    gx::test::ScopedWorkingDirectory inside(dir.path());
    ASSERT_TRUE(inside.entered());
    gx::test::LogCapture log;
    EXPECT_FALSE(UpdaterProbe::decompress("patch/_temp/a.zip"));
    EXPECT_FALSE(fs::exists(outside.at("escape.lua")));
    EXPECT_NE(log.text().find("leads out of the archive's folder"), std::string::npos) << log.text();
}

// The patch server program served a missing root, or a file, as "highest patch 0", took --port "" as port 0 and
// served a patch that no client can install. Each is refused with the usage and a non-zero status.
TEST_F(Regression, ThePatchServerRefusesAnUnusableRootPortOrPatch)
{
    test::TempDir roots;
    roots.write("file", "not a folder");
    roots.write("bare/1/src/main.lua", "-- no version file");
    const struct
    {
        const char* what;
        std::vector<std::string> arguments;
        std::string reason;
    } cases[] = {
        {"a missing root", {"--root", roots.at("none")}, "is not a folder"},
        {"a root that is a file", {"--root", roots.at("file")}, "is not a folder"},
        {"an empty port", {"--root", m_patchRoot.path(), "--port", ""}, "--port takes a number"},
        {"a patch without res/version.plist", {"--root", roots.at("bare")}, "has no res/version.plist"},
        {"an SDK folder that is not there", {"--root", m_patchRoot.path(), "--sdk", roots.at("none")},
         "--sdk " + roots.at("none") + " is not a folder"},
    };
    for (const auto& c : cases) {
        const test::SpawnedProgram program = test::spawnPatchServer(c.arguments, STDERR_FILENO);
        ASSERT_GT(program.pid, 0) << c.what;
        int status = 0;
        pid_t ended = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while ((ended = ::waitpid(program.pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (ended == 0) {
            ::kill(program.pid, SIGTERM);
            ::waitpid(program.pid, &status, 0);
        }
        std::string errors;
        char buffer[1024];
        ssize_t read = 0;
        while ((read = ::read(program.output, buffer, sizeof(buffer))) > 0)
            errors.append(buffer, size_t(read));
        ::close(program.output);
        EXPECT_NE(ended, 0) << c.what << ": it served";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.what;
        EXPECT_NE(errors.find(c.reason), std::string::npos) << c.what << ": " << errors;
        EXPECT_NE(errors.find("usage: gx-patch-server"), std::string::npos) << c.what;
    }
}

} // namespace
} // namespace gx::update
