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
/** Offers a failed check's message to the script engine, else logs "Assert failed: <message>". */
void reportAssert(const char* message);
} // namespace detail

} // namespace gx

/** Engine assertion: never stops the process; the caller goes on with a safe result. */
#define GX_ASSERT(cond, message)                                                                                   \
    do {                                                                                                           \
        if (!(cond))                                                                                               \
            ::gx::detail::reportAssert(message);                                                                   \
    } while (0)
