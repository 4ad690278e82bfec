#pragma once
// Decoding of URL queries and form bodies as a standard server does: "%XX" to a byte, "+" to a space.

#include <string>
#include <utility>
#include <vector>

namespace gx::test {

/** "%XX" decoded (a "%" without two hex digits stays) and "+" read as a space. */
std::string urlDecode(const std::string& text);

/** The key=value pairs of an application/x-www-form-urlencoded body (or query), decoded, in order; a pair without
 *  "=" has an empty value. */
std::vector<std::pair<std::string, std::string>> decodeForm(const std::string& body);

} // namespace gx::test
