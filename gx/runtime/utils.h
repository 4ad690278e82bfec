#pragma once
// gx::utils: engine-wide helper functions.

namespace gx::utils {

/** Reads a double from text, keeping at most 255 characters and 7 digits after the first "."; null gives 0. */
double atof(const char* str);

} // namespace gx::utils
