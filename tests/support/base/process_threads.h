#pragma once
// gx::test::processThreadCount: the threads of this process, so a test can tell that the threads it started ended.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <thread>

namespace gx::test {

/** The threads of this process now, as the kernel lists them: a thread counts until it has exited. */
inline size_t processThreadCount()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

/**
 * The threads of this process once those already joined have left the kernel's list, waiting while there are more
 * than expected (at most ten seconds): a join returns as its thread clears its id, a moment before the kernel drops
 * the thread, so a count taken at once may still hold it on a busy machine. A thread still running keeps it high.
 */
inline size_t processThreadCountAfterJoins(size_t expected)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    size_t count = processThreadCount();
    while (count > expected && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = processThreadCount();
    }
    return count;
}

} // namespace gx::test
