#pragma once
// The character image of the director's statistics labels, drawn at run time from a system monospace font.

#include <cstdint>
#include <vector>

namespace gx::detail {

/** Image size in pixels and the cell of each character, "." to "~" from the left edge. */
constexpr int kStatsImageWidth = 999;
constexpr int kStatsImageHeight = 54;
constexpr int kStatsCellWidth = 12;
constexpr int kStatsCellHeight = 32;
constexpr char kStatsFirstCharacter = '.';
constexpr char kStatsLastCharacter = '~';

/** Fills outPixels with premultiplied RGBA8888 rows, top row first; false when no font could be rendered. */
bool renderStatsCharacterImage(std::vector<uint8_t>& outPixels);

} // namespace gx::detail
