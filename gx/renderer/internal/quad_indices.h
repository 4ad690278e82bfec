#pragma once
// Growth of the index array that every quad command shares.

namespace gx::detail {

/** The most quads one quad command draws: their 98304 indices fill the renderer's index staging array, and every
 *  index value (below 65536) still fits in 16 bits. */
inline constexpr int kMaxQuadsPerCommand = 16384;
inline constexpr int kMaxSharedQuadIndices = kMaxQuadsPerCommand * 6;

/**
 * The capacity the shared quad indices need for `requested` indices, given the current capacity (-1 before the first
 * quad command): at least 2048 on first use; when that exceeds the capacity, 25 % more, capped at
 * kMaxSharedQuadIndices; otherwise the capacity stays.
 */
inline int grownQuadIndexCapacity(int capacity, int requested)
{
    if (capacity == -1 && requested < 2048)
        requested = 2048;
    if (requested <= capacity)
        return capacity;
    const int grown = static_cast<int>(static_cast<double>(requested) * 1.25);
    return grown < kMaxSharedQuadIndices ? grown : kMaxSharedQuadIndices;
}

} // namespace gx::detail
