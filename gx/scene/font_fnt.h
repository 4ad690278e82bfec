#pragma once
// gx::FontFNT: fonts drawn from bitmap-font (.fnt) configurations.

namespace gx {

/** A bitmap font; the parsed configurations are cached process-wide. */
class FontFNT
{
public:
    /** Drops every parsed bitmap-font configuration. */
    static void purgeCachedData();
};

} // namespace gx
