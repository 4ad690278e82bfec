#pragma once
// Lines for the game's author kept apart from the engine's own diagnostics, which may be kept off standard output.

#include <cstdio>

namespace gx {

/** Formats like log, for a problem the game's author must act on (a script error, a missing file): it stays on
 *  standard output when the engine's own diagnostic lines are kept off it, and goes to the log file too. */
void logProblem(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

namespace detail {
/** While set, the engine's own diagnostic lines (log, the audio layer's texts) go only to the log file (the
 *  console's "debug.log") and not to standard output; with no log file they still reach standard output. */
void setQuietStandardOutput(bool quiet);
/** Writes text as it is (no line feed added): to the log file while standard output is quiet, else to
 *  standard output. */
void writeDiagnosticText(const char* text);
} // namespace detail

} // namespace gx
