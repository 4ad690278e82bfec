#pragma once
// Test encoders: PNG and JPEG bytes made with libpng and libjpeg, for fixtures built inside the tests.

#include <vector>

namespace gx::test {

using Bytes = std::vector<unsigned char>;

/** PNG colour types. */
enum class PngColour
{
    Grey,
    GreyAlpha,
    Rgb,
    Rgba,
    Palette,
};

/** Encoding choices beyond the colour type. */
struct PngOptions
{
    /** 1, 2, 4, 8 or 16; below 8, rows give one sample a byte and are packed here; at 16, samples are big-endian. */
    int bitDepth = 8;
    bool interlaced = false;
    /** Palette entries as R, G, B triples (Palette colour type). */
    Bytes palette;
    /** tRNS alphas, one per palette entry from the first. */
    Bytes paletteAlpha;
};

/** Encodes height rows of equal length from pixels. */
Bytes encodePng(int width, int height, PngColour colour, const Bytes& pixels, const PngOptions& options = {});

/** Encodes baseline JPEG from 1 (grey), 3 (RGB) or 4 (CMYK) components a pixel. */
Bytes encodeJpeg(int width, int height, int components, const Bytes& pixels);

} // namespace gx::test
