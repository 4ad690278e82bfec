// NinePatchImageParser: stretch marks of whole images and of frames in a sheet (rotated too), the content scale, images
// without marks or without alpha, frames reaching out of the image, and the names that count as nine-patch images.
#include "gx/renderer/nine_patch_image_parser.h"

#include "gx/renderer/image.h"
#include "gx/director/director.h"
#include "tests/support/image_encoders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

using Bytes = std::vector<unsigned char>;

// A transparent RGBA image with opaque marks along a row (columns [from, to]) and a column (rows [from, to]).
struct Marks
{
    int width = 10;
    int height = 10;
    int row = 0;
    int rowFrom = -1;
    int rowTo = -1;
    int column = 0;
    int columnFrom = -1;
    int columnTo = -1;
};

Bytes markedPixels(const Marks& marks)
{
    Bytes pixels(static_cast<size_t>(marks.width * marks.height * 4), 0);
    auto opaque = [&](int x, int y) { pixels[static_cast<size_t>((y * marks.width + x) * 4 + 3)] = 255; };
    for (int x = marks.rowFrom; x >= 0 && x <= marks.rowTo; ++x)
        opaque(x, marks.row);
    for (int y = marks.columnFrom; y >= 0 && y <= marks.columnTo; ++y)
        opaque(marks.column, y);
    return pixels;
}

TEST(NinePatchImageParser, ReadsTheMarksOfImagesAndFrames)
{
    struct Case
    {
        const char* name;
        Marks marks;
        Rect frame;
        bool rotated;
        float scale;
        Rect expected;
    };
    const Case cases[] = {
        {"pixels 3 to 6 of 10 give (3, 7)", {10, 10, 0, 3, 6, 0, 2, 5}, Rect(0, 0, 10, 10), false, 1.0f,
         Rect(3, 2, 4, 4)},
        {"no marks", {}, Rect(0, 0, 10, 10), false, 1.0f, Rect::ZERO},
        {"marks reaching the end give an end of 0", {10, 10, 0, 3, 9, 0, 4, 9}, Rect(0, 0, 10, 10), false, 1.0f,
         Rect(3, 4, -3, -4)},
        {"content scale 2 halves", {10, 10, 0, 4, 7, 0, 2, 5}, Rect(0, 0, 10, 10), false, 2.0f, Rect(2, 1, 2, 2)},
        // A frame at (2, 1) of a sheet: its top row is image row 1, its left column image column 2.
        {"frame in a sheet", {12, 12, 1, 4, 6, 2, 3, 8}, Rect(2, 1, 8, 9), false, 1.0f, Rect(2, 2, 3, 6)},
        // Rotated: the frame's top row is the image's column x + height - 1, its left column the image's row y.
        {"rotated frame", {12, 12, 1, 2, 4, 7, 3, 5}, Rect(1, 1, 5, 7), true, 1.0f, Rect(5, 3, 3, 3)},
        // A frame reaching out of the image is read only as far as the image goes.
        {"frame beyond the image", {10, 10, 8, 8, 8, 8, 8, 8}, Rect(8, 8, 10, 10), false, 1.0f, Rect(0, 0, 1, 1)},
    };
    Director* director = Director::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes pixels = markedPixels(c.marks);
        Image image;
        ASSERT_TRUE(image.initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), c.marks.width,
                                          c.marks.height, 8));
        director->setContentScaleFactor(c.scale);
        const Rect insets = NinePatchImageParser(&image, c.frame, c.rotated).parseCapInset();
        director->setContentScaleFactor(1.0f);
        EXPECT_FLOAT_EQ(c.expected.origin.x, insets.origin.x);
        EXPECT_FLOAT_EQ(c.expected.origin.y, insets.origin.y);
        EXPECT_FLOAT_EQ(c.expected.size.width, insets.size.width);
        EXPECT_FLOAT_EQ(c.expected.size.height, insets.size.height);
    }
}

TEST(NinePatchImageParser, ImagesWithoutFourBytesAPixelHaveNoInsets)
{
    // Opaque grey marks on black would read as marks if the scan took 4 bytes a pixel.
    Bytes grey(100, 0);
    for (int x = 3; x <= 6; ++x)
        grey[static_cast<size_t>(x)] = 255;
    const Bytes png = test::encodePng(10, 10, test::PngColour::Grey, grey);
    Image image;
    ASSERT_TRUE(image.initWithImageData(png.data(), static_cast<int64_t>(png.size())));
    NinePatchImageParser parser;
    EXPECT_TRUE(parser.parseCapInset().equals(Rect::ZERO)) << "no image";
    parser.setSpriteFrameInfo(&image, Rect(0, 0, 10, 10), false);
    EXPECT_TRUE(parser.parseCapInset().equals(Rect::ZERO));
}

TEST(NinePatchImageParser, KnowsNinePatchNames)
{
    const struct
    {
        const char* path;
        bool ninePatch;
    } cases[] = {
        {"a.9.png", true}, {"ui/button.9.png", true}, {".9.png", false},
        {"a.9.PNG", false}, {"a.png", false},       {"a.9.png.bak", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.ninePatch, NinePatchImageParser::isNinePatchImage(c.path)) << c.path;
}

} // namespace
} // namespace gx
