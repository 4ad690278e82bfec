#pragma once
// The audio layer's level-tagged texts ("E/AudioCache (284): ..."), written straight to standard output.

namespace gx::experimental::detail {

/** Prints one formatted text to standard output and flushes it, so it is not lost if the process dies next. */
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void printAudioText(const char* format, ...);

} // namespace gx::experimental::detail
