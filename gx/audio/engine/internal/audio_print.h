#pragma once
// The audio layer's level-tagged texts ("E/AudioCache (284): ..."), written as they are: to the debug log, or
// standard output without one.

namespace gx::experimental::detail {

/** Writes one formatted text to the debug log (standard output without one) and flushes it, so it is not lost if
 *  the process dies next. */
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void printAudioText(const char* format, ...);

} // namespace gx::experimental::detail
