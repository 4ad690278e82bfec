#pragma once
// gx::test::runAndEnd: the statement of a death test whose subject changes the process for good (the network's end),
// so that it never reaches the tests that share the program.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>

namespace gx::test {

/**
 * Runs body, then ends the process at once, without its exit handlers: status 0 when none of its checks failed, each
 * failed one written to standard error (all a death test shows of its statement). Give it to a death test in the
 * threadsafe style, which runs the test again in a fresh copy of the program (its fixture's servers included) up to
 * the statement:
 *     GTEST_FLAG_SET(death_test_style, "threadsafe");
 *     EXPECT_EXIT(runAndEnd(body), ::testing::ExitedWithCode(0), "");
 */
[[noreturn]] inline void runAndEnd(const std::function<void()>& body)
{
    ::testing::TestPartResultArray results;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        body();
    }
    int failed = 0;
    for (int i = 0; i < results.size(); ++i) {
        const ::testing::TestPartResult& result = results.GetTestPartResult(i);
        if (!result.failed())
            continue;
        ++failed;
        std::fprintf(stderr, "%s:%d: Failure\n%s\n", result.file_name() ? result.file_name() : "?",
                     result.line_number(), result.message());
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(failed == 0 ? 0 : 1);
}

} // namespace gx::test
