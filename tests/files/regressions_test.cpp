#include "gx/files/file_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace gx {
namespace {

// First calls racing from several threads (a file worker, the console listener, the main thread) all get the
// same instance, and never one whose set-up has not finished.
TEST(Regression, Issue13_ConcurrentFirstCallsShareOneReadyFileUtils)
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

} // namespace
} // namespace gx
