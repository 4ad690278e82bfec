#pragma once
// Restoration of scrambled file headers (the tag kinds and the body descrambler of resource_format.h).

#include <cstdint>

namespace gx::detail {

/** Puts a tagged file's real first bytes back and descrambles its body in place; returns how many bytes the
 *  caller must drop from the end (4 for a tail tag, else 0). Untagged data and data under 4 bytes stay as they are. */
int restoreFileHeader(unsigned char* bytes, int64_t length);

} // namespace gx::detail
