#pragma once
// Small text helpers of the JSON parser and the skeleton JSON reader.

#include "gx/base/hex_digit.h"

namespace sinew::detail {

/** Equality of two texts ignoring ASCII case. */
inline bool sameIgnoringCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
        if (x == '\0')
            return true;
    }
}

} // namespace sinew::detail
