#pragma once
// gx::NinePatchImageParser: reads the stretch marks in the border of ".9.png" images into cap insets.

#include "gx/base/math/geometry.h"

#include <string>

namespace gx {

class Image;

/** Reads the opaque marks in the top row and left column of an image, or of a frame inside a sprite sheet, and gives
 *  the cap insets they mark in points. Only RGBA8888 images carry marks; others give the zero rectangle. */
class NinePatchImageParser
{
public:
    /** No image, the zero frame, not rotated. */
    NinePatchImageParser() = default;
    /** The image is neither retained nor owned; the frame is in pixels. */
    NinePatchImageParser(Image* image, const Rect& frame, bool rotated);
    virtual ~NinePatchImageParser();

    /** Replaces the image, the frame and the rotation. */
    void setSpriteFrameInfo(Image* image, const Rect& frame, bool rotated);
    /** The insets the marks give, divided by the director's content scale factor. */
    Rect parseCapInset() const;

    /** Whether the path names a nine-patch image: longer than 6 characters and ending with ".9.png" (case counts). */
    static bool isNinePatchImage(const std::string& filepath);

private:
    // (first, end) of the marks along the frame's top row or its left column, counted from the line's start.
    void parseMarks(bool horizontal, int* outFirst, int* outEnd) const;

    Image* m_image = nullptr;
    Rect m_imageFrame;
    bool m_isRotated = false;
};

} // namespace gx
