#pragma once
// Rendering a text in a system font into premultiplied RGBA pixels, for label textures.

#include "gx/base/data.h"

#include <cstdint>

namespace gx {

struct FontDefinition;

/**
 * Where the text sits in its bitmap, as one code: the low four bits give the horizontal placement (1 left,
 * 2 right, 3 centre), the high four bits the vertical one (1 top, 2 bottom, 3 centre).
 */
enum class TextAlign : uint8_t
{
    CENTER = 0x33,
    TOP = 0x13,
    TOP_RIGHT = 0x12,
    RIGHT = 0x32,
    BOTTOM_RIGHT = 0x22,
    BOTTOM = 0x23,
    BOTTOM_LEFT = 0x21,
    LEFT = 0x31,
    TOP_LEFT = 0x11,
};

/** The side length above which no text bitmap is made: the GL texture limit once known, else 4,096. */
int getMaxTextBitmapSize();

/**
 * The most pixels one text bitmap or glyph image may hold, whatever the side limit: a 4,096-pixel square, 64 MB of
 * RGBA. GL may take sides far longer than a phone can spare the memory for; no label needs more.
 */
constexpr int64_t kMaxTextBitmapPixels = int64_t{4096} * 4096;

/** Whether a text bitmap or glyph image of these sides may be made: each side and the area within the limits above. */
inline bool textBitmapFits(int64_t width, int64_t height)
{
    const int64_t side = getMaxTextBitmapSize();
    return width >= 0 && height >= 0 && width <= side && height <= side && width * height <= kMaxTextBitmapPixels;
}

/**
 * The widest outline a text draws, as a multiple of its font size in whole points. An outline twice as wide as the
 * letters are high already hides them; past it, what a text draws grows with the square of its outline, not with its
 * letters (each glyph is stroked whole, and an atlas keeps each stroked glyph). Every setter of an outline (a label's,
 * a rich text element's, a TrueType configuration's, a font definition drawn into a bitmap) bounds it to this.
 */
constexpr float kMaxOutlinePerFontSize = 2.0f;

/** The outline a text of the font size draws for the one asked: at most kMaxOutlinePerFontSize times the font size
 *  in whole points, never below 1. A wider one (or one that is not a number) is bounded with one log line naming its
 *  setter; others come back as they are. */
float boundedOutline(float outline, float fontSize, const char* setter);

/**
 * Whole pixels by which a text's bitmap reaches past the box its text is laid out in (the definition's dimensions,
 * or the measured text where a side is 0), on each side: room for ink that the box does not hold, such as a letter
 * past its advance, a stroke, or marks in a fixed box with no room for them. The box is what a label reports as its
 * size; a measured text's box already holds the marks above its first line and below its last.
 */
struct TextInkMargins
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

/**
 * Draws UTF-8 text with the definition's font, box, colours, stroke and overflow into width × height × 4 bytes of
 * premultiplied RGBA, rows from the top, and sets the out values (0, 0, false and no margins on failure): the bitmap
 * is the box grown by the ink margins. Empty data when there is nothing to draw: no text, no usable font, invalid
 * UTF-8, a font size of 0 or less, an empty measured size, or a box, or a glyph's square at the font size with its
 * stroke, that textBitmapFits refuses (logged, before anything that size is allocated); where the margins would make
 * the bitmap too large, there are none and the ink is cut at the box.
 */
Data getTextureDataForText(const char* text, const FontDefinition& definition, TextAlign align, int& outWidth,
                           int& outHeight, bool& outHasPremultipliedAlpha, TextInkMargins* outInk = nullptr);

/** The sides of the bitmap getTextureDataForText would draw, and its ink margins, without drawing it; false, with
 *  (0, 0), where it would give empty data (a size it refuses logged as it logs it). */
bool measureTextBitmap(const char* text, const FontDefinition& definition, TextAlign align, int& outWidth,
                       int& outHeight, TextInkMargins* outInk = nullptr);

} // namespace gx
