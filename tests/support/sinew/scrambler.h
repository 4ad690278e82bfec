#pragma once
// Converting skeleton binaries between the plain and the scrambled form: the reader reads the file through a hook
// that copies every byte and rewrites each 4-byte value and text on the way.

#include <string>
#include <vector>

namespace gx::test {

using SkeletonBytes = std::vector<unsigned char>;

/** A plain file scrambled, or a scrambled file made plain (the marker decides); empty with error set when the file
 *  does not read. */
SkeletonBytes convertSkeletonBinary(const SkeletonBytes& input, std::string* error);

} // namespace gx::test
