#pragma once
// Text helpers shared by the engine's dumps and formatting.

#include <string>

namespace gx {

/** A run of `depth` tab characters; none for a depth of 0 or less. */
std::string getTabs(int depth);

} // namespace gx
