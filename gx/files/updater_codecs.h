#pragma once
// The updater's text codecs (query and reply), its URL encoding, the patch folder names and two text searches.
//
// The codec keys are the updater's settings: they never appear in the source or in a log line. The XXTEA codec
// hides the query and the reply but does not authenticate them: a successful decode says nothing about who wrote
// the bytes, so never treat it as proof that a reply came from the update server.

#include "gx/files/zip_utils.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace gx {

class Data;

/** The highest patch index patchFolderNames accepts; the index comes from the update server. */
constexpr int32_t kMaxPatchFolderIndex = 100000;

/** Enciphers text under key, then Base64- and URL-encodes it; empty when a step fails. */
std::string encodeTextWithKey(const std::string& text, const std::string& key);

/** Inflates gzip bytes (at most maxInflatedLength), Base64-decodes and deciphers data in place; false on failure. */
bool decodeTextWithKey(Data& data, const std::string& key, bool release,
                       int64_t maxInflatedLength = ZipUtils::kDefaultInflateLimit);

/** Keeps letters, digits and "-._~", turns a space into "+" and every other byte into "%XX". */
std::string urlEncode(std::string_view text);

/** The integer in lower-case hex (negative ones as their 32-bit pattern), zero-padded to at least width. */
std::string formatHex(int32_t value, int width);

/** The MD5 hex of the leading number's two-digit hex form; "0" for exactly "0", the text itself when negative. */
std::string patchNumberName(const std::string& text);

/** The patch folder name tried for a patch index at an attempt: six hex digits. */
std::string patchFolderName(int32_t patch, int32_t attempt);

/** Distinct folder names for patches 0 to highest; empty when highest is negative or above kMaxPatchFolderIndex. */
std::unordered_map<int32_t, std::string> patchFolderNames(int32_t highest);

/** The first position at or after start where the pattern's first four bytes occur, before a NUL and the limit; or -1. */
int64_t findFourCharPattern(std::string_view text, int64_t start, std::string_view pattern, int64_t limit);

/** The last position at or before position holding character; -1 when none or position is negative. */
int64_t findCharBackward(std::string_view text, int64_t position, char character);

} // namespace gx
