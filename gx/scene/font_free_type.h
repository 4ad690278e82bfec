#pragma once
// gx::FontFreeType: TrueType fonts rendered through FreeType.

namespace gx {

/** A TrueType font; the FreeType library is started on first use. */
class FontFreeType
{
public:
    /** Releases the FreeType library and the cached font data when they were started. */
    static void shutdownFreeType();
};

} // namespace gx
