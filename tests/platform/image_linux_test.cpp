/*
 * Saves images to a temporary folder and judges the results by reading the files back. Signature
 * bytes tell which encoder ran, decoding shows whether the pixels survived, and the folder listing
 * reveals leftovers. The sources are generated gradients handed over as raw RGBA, with
 * premultiplied alpha on decoding switched off by the fixture so that stored values can be
 * compared directly.
 */
#include "gx/renderer/image.h"

#include "tests/files/file_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace gx {
namespace {

using PixelFormat = Texture2D::PixelFormat;

// A missing file reads as empty. Neither signature check accepts that, so a save that reported
// success without writing still fails the test.
std::vector<unsigned char> readFile(const std::string& path)
{
    const std::string bytes = test::TempDir::read(path).value_or(std::string());
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

bool isPng(const std::vector<unsigned char>& bytes)
{
    // The length is tested first, so short or empty input is never indexed.
    return bytes.size() > 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
}

bool isJpeg(const std::vector<unsigned char>& bytes)
{
    return bytes.size() > 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// Smooth colours with varying alpha, so JPEG's loss stays small.
std::vector<unsigned char> gradientPixels(int width, int height)
{
    // Both sides must be at least 2, as the ramps divide by width - 1 and height - 1. Alpha runs
    // from 40 to 255 and so is never 0, which keeps the colours recoverable after premultiplying.
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<unsigned char>(x * 255 / (width - 1));
            p[1] = static_cast<unsigned char>(y * 255 / (height - 1));
            p[2] = 128;
            p[3] = static_cast<unsigned char>(40 + (x + y) * 215 / (width + height - 2));
        }
    }
    return pixels;
}

// Images are references: released at the end of the scope.
struct ImageHolder
{
    // Holds the single reference that the destructor gives back. A copied holder would release it
    // a second time, so tests pass the raw pointer around instead.
    Image* image = new Image();
    ~ImageHolder() { image->release(); }
    Image* operator->() const { return image; }
};

class ImageSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.path().empty());
        // Decoded PNGs keep their stored values, so saved pixels can be compared as written.
        Image::setPNGPremultipliedAlphaEnabled(false);
    }
    // The switch is global to Image, so it is turned back on for whichever test runs next.
    void TearDown() override { Image::setPNGPremultipliedAlphaEnabled(true); }

    std::string path(const std::string& name) const { return m_dir.at(name); }

    test::TempDir m_dir;
};

TEST_F(ImageSaveTest, FileNameChoosesPngAnywhereCaseAsideElseJpeg)
{
    const std::vector<unsigned char> pixels = gradientPixels(8, 6);
    ImageHolder image;
    ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), 8, 6, 8));
    const struct
    {
        const char* name;
        // PNG needs the text ".png" somewhere in the name, in either case. "shot.png.bak"
        // qualifies; "shot_png" lacks the dot and "shot.pn" the last letter, so both become JPEG.
        bool png;
    } cases[] = {
        {"shot.png", true},   {"SHOT.PNG", true},  {"shot.Png", true}, {"shot.png.bak", true},
        {"shot.jpg", false},  {"shot.JPEG", false}, {"shot", false},    {"shot.pn", false},
        {"shot_png", false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(image->saveToFile(path(c.name), false)) << c.name;
        const std::vector<unsigned char> bytes = readFile(path(c.name));
        // Both signatures are checked, so a file that is neither format fails too.
        EXPECT_EQ(isPng(bytes), c.png) << c.name;
        EXPECT_EQ(isJpeg(bytes), !c.png) << c.name;
    }
}

TEST_F(ImageSaveTest, DecodedFileHoldsThePixels)
{
    const int width = 16;
    const int height = 9;
    const std::vector<unsigned char> rgba = gradientPixels(width, height);
    // Colour times alpha over 255, cut to a whole number: 128 at alpha 40 becomes 5120 / 255,
    // stored as 20.
    std::vector<unsigned char> premultiplied = rgba;
    for (size_t i = 0; i < premultiplied.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            premultiplied[i + c] = static_cast<unsigned char>(premultiplied[i + c] * premultiplied[i + 3] / 255);

    const struct
    {
        const char* name;
        bool premultipliedSource;
        bool toRGB;
        PixelFormat decodedFormat;
        // Largest difference allowed per channel: none for lossless PNG, 4 for JPEG. It is not
        // used for the premultiplied row, which has its own limit below.
        int tolerance;
    } cases[] = {
        {"straight.png", false, false, PixelFormat::RGBA8888, 0},
        {"premultiplied.png", true, false, PixelFormat::RGBA8888, 0},
        {"flattened.png", false, true, PixelFormat::RGB888, 0},
        {"photo.jpg", false, false, PixelFormat::RGB888, 4},
        {"photo-rgb.jpg", false, true, PixelFormat::RGB888, 4},
    };
    for (const auto& c : cases) {
        const std::vector<unsigned char>& source = c.premultipliedSource ? premultiplied : rgba;
        ImageHolder image;
        ASSERT_TRUE(image->initWithRawData(source.data(), static_cast<int64_t>(source.size()), width, height, 8,
                                           c.premultipliedSource));
        ASSERT_TRUE(image->saveToFile(path(c.name), c.toRGB)) << c.name;

        const std::vector<unsigned char> bytes = readFile(path(c.name));
        ImageHolder decoded;
        ASSERT_TRUE(decoded->initWithImageData(bytes.data(), static_cast<int64_t>(bytes.size()))) << c.name;
        ASSERT_EQ(decoded->getWidth(), width) << c.name;
        ASSERT_EQ(decoded->getHeight(), height) << c.name;
        // The format shows whether alpha was kept: only a PNG saved without toRGB comes back with
        // four channels.
        ASSERT_EQ(decoded->getRenderFormat(), c.decodedFormat) << c.name;
        const int channels = c.decodedFormat == PixelFormat::RGBA8888 ? 4 : 3;
        // Collects the largest difference, so a bad image gives one failure instead of one per
        // pixel.
        int worst = 0;
        for (int i = 0; i < width * height; ++i) {
            const unsigned char* expected = &source[static_cast<size_t>(i) * 4];
            const unsigned char* actual = decoded->getData() + static_cast<size_t>(i) * channels;
            for (int ch = 0; ch < 3; ++ch) {
                if (c.premultipliedSource) {
                    // Stored straight: multiplied by alpha again it gives the premultiplied value back.
                    worst = std::max(worst, std::abs(actual[ch] * expected[3] / 255 - expected[ch]));
                } else {
                    // For files without alpha this also shows that flattening drops the alpha: the
                    // colours must match the source unblended.
                    worst = std::max(worst, std::abs(actual[ch] - expected[ch]));
                }
            }
            if (channels == 4)
                worst = std::max(worst, std::abs(actual[3] - expected[3]));
        }
        // Dividing by alpha and multiplying again can lose one step. A premultiplied 20 at alpha
        // 40 stands for 127.5; stored as 127 it gives 127 × 40 / 255 = 19.
        EXPECT_LE(worst, c.premultipliedSource ? 1 : c.tolerance) << c.name;
    }
}

TEST_F(ImageSaveTest, ImagesItCannotSaveAndFailedWritesReturnFalse)
{
    const std::vector<unsigned char> pixels = gradientPixels(4, 4);
    ImageHolder image;
    ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), 4, 4, 8));

    // A 2 × 1 greyscale PNG decodes to one byte per pixel, a format neither encoder takes.
    const unsigned char greyPng[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0xD1, 0x49, 0x20, 0x56, 0x00,
        0x00, 0x00, 0x0B, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x10, 0x68, 0x00, 0x00, 0x00, 0xA3, 0x00,
        0x91, 0x0E, 0x65, 0x2B, 0xB0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    ImageHolder grey;
    ASSERT_TRUE(grey->initWithImageData(greyPng, sizeof greyPng));
    // Confirms the premise, since a decoder that widened grey to RGB would make the image savable.
    ASSERT_EQ(grey->getRenderFormat(), PixelFormat::I8);
    ImageHolder empty;

    // A folder already bearing the target's name makes the write fail at a path that is otherwise
    // valid.
    ASSERT_EQ(::mkdir(path("taken.png").c_str(), 0755), 0);
    const struct
    {
        const char* what;
        // Borrowed from the holders above, which outlive the table.
        Image* image;
        std::string file;
    } cases[] = {
        {"greyscale pixels", grey.image, path("grey.png")},
        {"greyscale pixels as JPEG", grey.image, path("grey.jpg")},
        {"no pixels", empty.image, path("empty.png")},
        {"empty file name", image.image, ""},
        {"missing folder", image.image, path("missing/shot.png")},
        {"a folder in the way", image.image, path("taken.png")},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(c.image->saveToFile(c.file)) << c.what;

    // Nothing was written, and no temporary file was left behind.
    EXPECT_EQ(m_dir.entries(), std::vector<std::string>{"taken.png"});
    ::rmdir(path("taken.png").c_str());
}

TEST_F(ImageSaveTest, SavingReplacesAnExistingFileWhole)
{
    const std::string file = path("shot.png");
    // Much longer than the new file and not a PNG, so remains of it would be noticed.
    m_dir.write("shot.png", std::string(100000, '\xAB'));
    const std::vector<unsigned char> pixels = gradientPixels(4, 4);
    ImageHolder image;
    ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), 4, 4, 8));
    ASSERT_TRUE(image->saveToFile(file, false));

    const std::vector<unsigned char> bytes = readFile(file);
    EXPECT_TRUE(isPng(bytes));
    // 4 × 4 RGBA pixels are 64 bytes, so a PNG of them stays far below 1000. A larger file would
    // mean that the tail of the old 100000 bytes survived.
    EXPECT_LT(bytes.size(), 1000u);
    // A temporary file left over from the replacement would appear here as a second entry.
    EXPECT_EQ(m_dir.entries(), std::vector<std::string>{"shot.png"});
}

} // namespace
} // namespace gx
