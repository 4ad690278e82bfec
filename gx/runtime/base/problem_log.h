#pragma once
// Lines for the game's author kept apart from the engine's own diagnostics, which may go to a debug log instead.

#include <cstdio>

namespace gx {

/** Formats like log, for a problem the game's author must act on (a script error, a missing file): it stays on
 *  standard output when the engine's own diagnostic lines go to the debug log, and is written there too. */
void logProblem(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

namespace detail {
/** Sends the engine's own diagnostic lines (log, the audio layer's texts) to file instead of standard output;
 *  null: standard output again. The caller owns the file and clears it before closing it. */
void setDebugLog(std::FILE* file);
/** Writes text as it is (no line feed added) to the debug log when one is set, else to standard output. */
void writeDiagnosticText(const char* text);
} // namespace detail

} // namespace gx
