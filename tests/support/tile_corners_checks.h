#pragma once
// Checks on a tile's four corners shared by the grid effect tests.

#include "gx/actions/tiled_grid_3d.h"

namespace gx::test {

/** True when every corner of the tile is at the origin: the tile is turned off. */
inline bool isOff(const TileCorners& c)
{
    for (const Vec3& v : {c.bl, c.br, c.tl, c.tr})
        if (!(v == Vec3::ZERO))
            return false;
    return true;
}

inline bool same(const TileCorners& a, const TileCorners& b)
{
    return a.bl == b.bl && a.br == b.br && a.tl == b.tl && a.tr == b.tr;
}

} // namespace gx::test
