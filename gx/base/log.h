#pragma once
// gx::log, the engine's one logging call, and the GX_ASSERT check that offers failures to scripts first.

#include <cstdio>

namespace gx {

/** Formats printf-style, appends a line feed and writes the line to standard output and the log file. */
void log(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

namespace detail {
/** Sets (or clears, with null) the file that log lines are also written to; the console owns it. */
void setLogFile(std::FILE* file);
std::FILE* logFile();
/** Clears the log file when it is still `file`, so its owner may close it; a line being written finishes first. */
void releaseLogFile(std::FILE* file);
/** Records the calling thread as the main thread, the one that runs scripts; the director and the script engine's installer call it. */
void setMainThread();
/** True on the thread last recorded by setMainThread. */
bool isMainThread();
/** On the main thread offers a failed check's message to the script engine; otherwise, or when it declines, logs "Assert failed: <message>". */
void reportAssert(const char* message);
} // namespace detail

} // namespace gx

/** Engine assertion: never stops the process; the caller goes on with a safe result. */
#define GX_ASSERT(cond, message)                                                                                   \
    do {                                                                                                           \
        if (!(cond))                                                                                               \
            ::gx::detail::reportAssert(message);                                                                   \
    } while (0)
