#pragma once
// gx::Font: what every font kind (TrueType, bitmap font, character map) offers its atlas and labels.

#include "gx/base/ref.h"

#include <memory>
#include <string>

namespace gx {

class FontAtlas;

/** A font that can fill a glyph atlas and answer kerning questions. */
class Font : public Ref
{
public:
    /** The font's atlas (a TrueType font keeps the one it made); null on failure. */
    virtual FontAtlas* createFontAtlas() = 0;
    /** One kerning amount in pixels per character of the text, entry i adjusting characters i-1 and i (entry 0
     *  is 0); outCount is set to the text length. Null when the font has no kerning or the text is empty. */
    virtual std::unique_ptr<int[]> getHorizontalKerning(const std::u32string& text, int& outCount) const = 0;
    /** Line height in pixels. */
    virtual int getFontMaxHeight() const { return 0; }
};

} // namespace gx
