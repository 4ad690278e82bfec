/*
 * Hands its variable arguments to vprintf in one pass, then flushes stdout before returning.
 */
#include "gx/audio/internal/audio_print.h"

#include <cstdarg>
#include <cstdio>

namespace gx::experimental::detail {

void printAudioText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

} // namespace gx::experimental::detail
