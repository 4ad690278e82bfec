#pragma once
// gx::FontDefinition: how a label's text is drawn by the system font renderer (font, layout, colours, stroke, fit).

#include "gx/base/color.h"
#include "gx/base/math/geometry.h"

#include <cstdint>
#include <string>

namespace gx {

/** Horizontal placement of text lines in their box. */
enum class TextHAlignment : int32_t
{
    LEFT = 0,
    CENTER = 1,
    RIGHT = 2,
};

/** Vertical placement of the text in its box. */
enum class TextVAlignment : int32_t
{
    TOP = 0,
    CENTER = 1,
    BOTTOM = 2,
};

/** What happens to text that does not fit its dimensions; other values act as NONE. */
enum class TextOverflow : int32_t
{
    NONE = 0,
    CLAMP = 1,
    SHRINK = 2,
};

/** A drop shadow; kept with the definition but not drawn by the system font renderer. */
struct FontShadow
{
    bool shadowEnabled = false;
    Size shadowOffset;
    float shadowBlur = 0.0f;
    float shadowOpacity = 0.0f;
};

/** An outline around the glyphs, drawn under the fill. */
struct FontStroke
{
    bool strokeEnabled = false;
    Color3B strokeColor;
    uint8_t strokeAlpha = 255;
    /** Width of the outline in points. */
    float strokeSize = 0.0f;
};

/** Everything the system font renderer reads to turn a text into a bitmap. */
struct FontDefinition
{
    /** A font name, or a path whose last component without extension names the font. */
    std::string fontName;
    /** Points. */
    int32_t fontSize = 0;
    TextHAlignment alignment = TextHAlignment::CENTER;
    TextVAlignment vertAlignment = TextVAlignment::TOP;
    /** Extra points between lines. */
    float lineSpacing = 0.0f;
    /** Box of the text in points; 0 leaves that side unconstrained. */
    Size dimensions;
    Color3B fontFillColor = Color3B::WHITE;
    uint8_t fontAlpha = 255;
    FontShadow shadow;
    FontStroke stroke;
    bool enableWrap = true;
    TextOverflow overflow = TextOverflow::NONE;
};

} // namespace gx
