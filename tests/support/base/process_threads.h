#pragma once
// gx::test::processThreadCount: the threads of this process, so a test can tell that the threads it started ended.

#include <cstddef>
#include <filesystem>

namespace gx::test {

/** The threads of this process now, as the kernel lists them: a thread counts until it has exited. */
inline size_t processThreadCount()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

} // namespace gx::test
