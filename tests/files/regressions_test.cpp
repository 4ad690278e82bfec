#include "gx/files/file_utils.h"

#include "gx/files/path_check.h"
#include "tests/files/file_test_support.h"
#include "tests/files/resource_packer.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace gx {
namespace {

// First calls racing from several threads (a file worker, the console listener, the main thread) all get the
// same instance, and never one whose set-up has not finished.
TEST(Regression, ConcurrentFirstCallsShareOneReadyFileUtils)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 100;
    int badRounds = 0;
    for (int round = 0; round < kRounds; ++round) {
        FileUtils::destroyInstance();
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        std::vector<FileUtils*> seen(kThreads, nullptr);
        std::vector<char> searchable(kThreads, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                ++ready;
                while (!go.load())
                    std::this_thread::yield();
                seen[t] = FileUtils::getInstance();
                searchable[t] = seen[t] && !seen[t]->getSearchPaths().empty();
            });
        }
        while (ready.load() < kThreads)
            std::this_thread::yield();
        go.store(true);
        for (std::thread& thread : threads)
            thread.join();
        bool good = seen[0] == FileUtils::getInstance();
        for (int t = 0; t < kThreads; ++t)
            good = good && seen[t] == seen[0] && searchable[t];
        badRounds += good ? 0 : 1;
    }
    EXPECT_EQ(badRounds, 0);
    FileUtils::destroyInstance();
}

// Callers pass a relative root with the path they open (root plus entry): the answer is for that path, not for
// root/root/entry, which a planted link does not reach.
TEST(Regression, ARelativeRootJudgesThePathTheCallerOpens)
{
    test::TempDir dir;
    dir.makeDirectory("root/sub");
    dir.makeDirectory("outside");
    ASSERT_EQ(0, ::symlink(dir.at("outside").c_str(), dir.at("root/link").c_str()));
    test::ScopedWorkingDirectory inside(dir.path());
    ASSERT_TRUE(inside.entered());
    EXPECT_FALSE(isPathUnder("root", "root/link/new.txt"));
    EXPECT_FALSE(isPathUnder("root/", "root/link"));
    EXPECT_TRUE(isPathUnder("root", "root/sub/new.txt"));
    EXPECT_FALSE(isEntryUnder("root", "link/new.txt"));
    EXPECT_TRUE(isEntryUnder("root", "sub/new.txt"));
}

// A relative writable folder was handed out as it is, so a file task's relative path got it twice.
TEST(Regression, ARelativeWritablePathIsMadeAbsoluteWhenRead)
{
    test::TempDir dir;
    test::ScopedWorkingDirectory inside(dir.path());
    ASSERT_TRUE(inside.entered());
    test::ScopedEnv env("GX_WRITABLE_PATH", "rel/data");
    FileUtils::destroyInstance();
    EXPECT_EQ(FileUtils::getInstance()->getWritablePath(), dir.at("rel/data/"));
    EXPECT_EQ(::access(dir.at("rel/data").c_str(), F_OK), 0);
    FileUtils::destroyInstance();
}

// A value of 16 characters was taken as the key's raw bytes, and other lengths were reported without naming the
// setting: the key must be 32 hexadecimal digits, and anything else is refused with a line that names it.
TEST(Regression, AResourceKeySettingThatIsNotThirtyTwoHexDigitsIsRefusedByName)
{
    const std::string raw = "0123456789abcdef";
    const std::string payload = test::packer::prose(300);
    test::TempDir dir;
    dir.write("packed", test::packer::bothContainer(payload, raw));
    const struct
    {
        const char* what;
        const char* value;
        bool reads;
    } cases[] = {
        {"16 characters", "0123456789abcdef", false},
        {"31 digits", "3031323334353637383961626364656", false},
        {"33 digits", "3031323334353637383961626364656600", false},
        {"not hexadecimal", "303132333435363738396162636465ZZ", false},
        {"32 digits", "30313233343536373839616263646566", true},
    };
    for (const auto& c : cases) {
        for (int slot = 0; slot < FileUtils::kResourceKeySlots; ++slot)
            FileUtils::setResourceKey(nullptr, 0, slot);
        test::LogCapture log;
        {
            test::ScopedEnv env("GX_RESOURCE_KEY", c.value);
            FileUtils::destroyInstance();
            FileUtils::getInstance()->setDefaultResourceRootPath(dir.path());
        }
        const std::string text = log.text();
        EXPECT_EQ(FileUtils::getInstance()->getStringFromFile("packed") == payload, c.reads) << c.what;
        if (c.reads) {
            EXPECT_EQ(text.find("GX_RESOURCE_KEY"), std::string::npos) << c.what << ": " << text;
        } else {
            EXPECT_NE(text.find("GX_RESOURCE_KEY is not 32 hexadecimal digits"), std::string::npos)
                << c.what << ": " << text;
        }
        EXPECT_EQ(text.find(c.value), std::string::npos) << c.what << ": the key was logged";
    }
    for (int slot = 0; slot < FileUtils::kResourceKeySlots; ++slot)
        FileUtils::setResourceKey(nullptr, 0, slot);
    FileUtils::destroyInstance();
}

} // namespace
} // namespace gx
