#include "gx/audio/engine/internal/audio_print.h"

#include "gx/base/problem_log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace gx::experimental::detail {

void printAudioText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length >= 0) {
        std::vector<char> text(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        // The system's own chatter: the debug log when the client keeps one, else standard output.
        gx::detail::writeDiagnosticText(text.data());
    }
    va_end(args);
}

} // namespace gx::experimental::detail
