// gx.Image, gx.Texture2D and gx.Console from scripts: an image's defaults, decoding by content, alpha premultiplied
// both ways, saving by name inside the writable folder only; textures from images and text, formats and the
// default format's range; the console's separator code and what it refuses to listen on.
#include "gx/renderer/image.h"

#include "gx/files/file_utils.h"
#include "gx/renderer/texture_2d.h"
#include "gx/services/console.h"
#include "gx/director/director.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/game_folder.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"
#include "tests/support/image_encoders.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <optional>
#include <string>

namespace gx {
namespace {

// The range constructor copies every byte by length, so the zero bytes that fill image files
// survive. Building the string from a char pointer would stop at the first zero.
std::string bytesOf(const test::Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Each test gets its own temporary folder with a writable folder w/ inside it, so a path can lie
// in the temporary folder and still be outside the writable one. Scripts reach the files through
// the Lua global dir. No screen is opened here: a test that uploads textures opens one itself.
class LuaGxImageTest : public test::LuaScreenTest
{
protected:
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        m_writablePath.emplace(m_dir.at("w/"));
        m_dir.makeDirectory("w");
        // Two pixels: one half transparent, one fully transparent.
        m_dir.write("pair.png", bytesOf(test::encodePng(2, 1, test::PngColour::Rgba, {200, 100, 50, 128, 10, 20, 30, 0})));
        // One channel and no alpha: a valid image that is neither premultiplied nor saved, for the
        // cases that need an unsupported format.
        m_dir.write("grey.png", bytesOf(test::encodePng(1, 1, test::PngColour::Grey, {7})));
        // Scripts append file names straight to dir, so the path has to end with a separator.
        run("dir = '" + m_dir.path() + "'");
    }
    void TearDown() override
    {
        run("dir = nil img = nil");
        // The switch is static and would outlive the test that turned it off. It is restored here
        // rather than in that test, whose ASSERT can return early.
        Image::setPNGPremultipliedAlphaEnabled(true);
        m_writablePath.reset();
        LuaScreenTest::TearDown();
    }

    // Reads four bytes from index * 4, so index 1 is bytes 4 to 7. The image must be loaded with
    // four bytes a pixel and the index must be in range, since nothing here checks either.
    // Widening to int makes a failed comparison print numbers instead of characters.
    std::array<int, 4> pixel(Image* held, int index)
    {
        const unsigned char* p = held->getData() + index * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    // Declared before m_writablePath and so destroyed after it: the folder outlasts the override
    // that points into it.
    test::TempDir m_dir;
    std::optional<test::ScopedWritablePath> m_writablePath;
};

TEST_F(LuaGxImageTest, DefaultsAndDecodingByContent)
{
    // The length is passed because the data holds zero bytes. The name says PNG but the bytes open
    // with a TIFF signature, so the reported type shows whether the content or the name was
    // believed. The WebP file below works the same way.
    m_dir.write("tiff.png", std::string("II*\0\x08\0\0\0\0\0", 10));
    m_dir.write("webp.png", std::string("RIFF\x10\0\0\0WEBPVP8 \0\0", 16));
    // 1 × 1, 24 bits, uncompressed.
    m_dir.write("plain.tga", std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x01\0\x01\0\x18\0\x01\x02\x03", 21));
    // In a PNG the signature takes 8 bytes and the header chunk 25, so 40 bytes keep both whole
    // and break off inside the next chunk. The file is recognised as PNG but cannot be decoded.
    m_dir.write("cut.png", bytesOf(test::encodePng(2, 1, test::PngColour::Rgba, {1, 2, 3, 4, 5, 6, 7, 8})).substr(0, 40));
    // Answers success, file type, render format and size in one string, so a failed load also
    // shows what it left in the image.
    run("function load(name) local i = gx.Image:new() local ok = i:initWithImageFile(dir .. name) "
        "return tostring(ok) .. ' ' .. i:getFileType() .. ' ' .. i:getRenderFormat() .. ' ' .. i:getWidth() .. 'x' .. "
        "i:getHeight() end");
    // A recognised file that fails to decode still records its type (2, 3 and 1 below), while its
    // format stays -1 and its size 0x0. A missing file leaves type 10, the same as a new image.
    expectRows({
        {"local i = gx.Image:new() return table.concat({i:getWidth(), i:getHeight(), i:getFileType(), "
         "i:getRenderFormat(), i:getNumberOfMipmaps(), tostring(i:hasPremultipliedAlpha()), '[' .. i:getFilePath() .. "
         "']', i:getBitPerPixel(), tostring(i:hasAlpha()), tostring(i:isCompressed())}, ' ')",
         "0 0 10 -1 0 false [] 0 false false"},
        // Unloaded: nothing to save and nothing to touch.
        {"local i = gx.Image:new() i:premultiplyAlpha() i:reversePremultipliedAlpha() "
         "return tostring(i:saveToFile(dir .. 'w/none.png')) .. ' ' .. tostring(i:hasPremultipliedAlpha())",
         "false false"},
        {"return load('pair.png')", "true 1 2 2x1"},
        {"return load('missing.png')", "false 10 -1 0x0"},
        {"return load('tiff.png')", "false 2 -1 0x0"},
        {"return load('webp.png')", "false 3 -1 0x0"},
        {"return load('plain.tga')", "true 8 3 1x1"},
        {"return load('cut.png')", "false 1 -1 0x0"},
        {"local i = gx.Image:new() i:initWithImageFile(dir .. 'pair.png') "
         "return i:getFilePath() == dir .. 'pair.png' and i:getBitPerPixel()",
         "32"},
    });
    run("load = nil");
}

TEST_F(LuaGxImageTest, AlphaIsPremultipliedBothWays)
{
    // The switch acts during decoding, so it has to be set before the file is loaded. Changing it
    // later would not alter pixels already decoded.
    run("gx.Image:setPNGPremultipliedAlphaEnabled(false) img = gx.Image:new() img:initWithImageFile(dir .. 'pair.png')");
    // A bare pointer to the object that img refers to. It must not be used once img is given
    // another image, which is why the later checks fetch the global again.
    Image* held = global<Image>("img");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(pixel(held, 0), (std::array<int, 4>{200, 100, 50, 128})) << "the stored colours";
    // The flag is true although the pixels were just seen to be the stored ones, and it does not
    // stop the explicit premultiplyAlpha call below from multiplying them.
    EXPECT_EQ(outcome("return img:hasPremultipliedAlpha()"), "true") << "PNG alpha counts as premultiplied";

    EXPECT_EQ(outcome("return rawequal(img:premultiplyAlpha(), img)"), "true");
    // Alpha 128 of 255 scales 200, 100 and 50 to about 100.4, 50.2 and 25.1, kept as 100, 50 and
    // 25.
    EXPECT_EQ(pixel(held, 0), (std::array<int, 4>{100, 50, 25, 128}));
    EXPECT_EQ(outcome("img:reversePremultipliedAlpha() return img:hasPremultipliedAlpha()"), "false");
    // Undoing it gives 100 * 255 / 128 = 199.2, then 99.6 and 49.8. The stored colours return only
    // if these round up; cutting the fractions off would give 199, 99 and 49.
    EXPECT_EQ(pixel(held, 0), (std::array<int, 4>{200, 100, 50, 128}));
    // Premultiplying by 0 has already wiped the colours 10, 20, 30, and they cannot be recovered.
    // The reversal has to skip such a pixel, as it would otherwise divide by zero.
    EXPECT_EQ(pixel(held, 1), (std::array<int, 4>{0, 0, 0, 0})) << "alpha 0 is left alone";

    // The switch on (the start state): colours are premultiplied while decoding.
    run("gx.Image:setPNGPremultipliedAlphaEnabled(true) img = gx.Image:new() img:initWithImageFile(dir .. 'pair.png')");
    EXPECT_EQ(pixel(global<Image>("img"), 0), (std::array<int, 4>{100, 50, 25, 128}));

    // Another render format is left as it is.
    run("img = gx.Image:new() img:initWithImageFile(dir .. 'grey.png') img:premultiplyAlpha()");
    // The single grey byte keeps its value and the flag stays false, so the call did not treat the
    // data as four-byte pixels.
    EXPECT_EQ(global<Image>("img")->getData()[0], 7);
    EXPECT_EQ(outcome("return img:hasPremultipliedAlpha()"), "false");
}

TEST_F(LuaGxImageTest, SavesByNameInsideTheWritableFolderOnly)
{
    test::LogCapture log;
    run("img = gx.Image:new() img:initWithImageFile(dir .. 'pair.png')");
    // The number after png is the file's colour type: 2 is RGB, 6 is RGB with alpha. A.PNG shows
    // that case is ignored and that alpha is dropped by default; x.png.jpg shows that .png wins
    // even when it is not the last extension. Names without it become JPEG.
    const struct
    {
        const char* name;
        const char* rgb; // the second argument, or none
        const char* format;
    } rows[] = {
        {"A.PNG", nullptr, "png 2"},  {"x.png.jpg", "false", "png 6"}, {"y.png", "true", "png 2"},
        {"x.jpg", "false", "jpeg"},   {"noext", nullptr, "jpeg"},
    };
    for (const auto& row : rows) {
        // A null rgb leaves the second argument out of the call altogether, which tests the
        // default rather than an explicit nil.
        const std::string call = std::string("img:saveToFile(dir .. 'w/") + row.name + "'" +
                                 (row.rgb ? std::string(", ") + row.rgb : std::string()) + ")";
        EXPECT_EQ(outcome("return " + call), "true") << call;
        // A file that cannot be read becomes an empty string, which ends as format "none" and
        // fails the comparison with the call named.
        const std::string written = test::TempDir::read(m_dir.at(std::string("w/") + row.name)).value_or("");
        // The format is judged from the written bytes, not the name. In a PNG, byte 25 is the
        // colour type: 8 of signature, 8 of chunk length and name, 8 of width and height, 1 of bit
        // depth. The size check keeps that index in range.
        std::string format = "none";
        if (written.compare(0, 4, "\x89PNG") == 0 && written.size() > 25)
            format = "png " + std::to_string(static_cast<int>(written[25]));
        else if (written.compare(0, 2, "\xFF\xD8") == 0)
            format = "jpeg";
        EXPECT_EQ(format, row.format) << call;
    }
    // The w/../ row begins with the writable folder yet leads out of it, so comparing prefixes
    // alone would let it through. A number is not taken for the boolean. The grey image passes the
    // argument checks and then answers false, since its format cannot be saved.
    expectRows({
        {"return img:saveToFile(dir .. 'outside.png')", "invalid arguments in function 'lua_gx_Image_saveToFile'"},
        {"return img:saveToFile('w/relative.png')", "invalid arguments in function 'lua_gx_Image_saveToFile'"},
        {"return img:saveToFile(dir .. 'w/../outside.png', false)",
         "invalid arguments in function 'lua_gx_Image_saveToFile'"},
        {"return img:saveToFile(dir .. 'w/x.png', 1)", "invalid arguments in function 'lua_gx_Image_saveToFile'"},
        {"return img:saveToFile()", "gx.Image:saveToFile has wrong number of arguments: 0, was expecting 1 \n"},
        {"local g = gx.Image:new() g:initWithImageFile(dir .. 'grey.png') return g:saveToFile(dir .. 'w/grey.png')",
         "false"},
    });
    // Checks the disk as well, because an error message alone would not prove that nothing was
    // written.
    EXPECT_FALSE(test::TempDir::read(m_dir.at("outside.png")).has_value());
    EXPECT_NE(log.text().find("lua_gx_Image_saveToFile: argument 1 is refused (writablePath)"), std::string::npos);
}

TEST_F(LuaGxImageTest, TexturesFromImagesAndText)
{
    GX_REQUIRE_GL(openScreen(8.0f, 8.0f));
    // The first field tells whether a GL texture name exists; the last is the memory size, which
    // follows the pixel format.
    run("img = gx.Image:new() img:initWithImageFile(dir .. 'pair.png') "
        "function described(t) return table.concat({tostring(t:getName() ~= 0), t:getPixelsWide(), t:getPixelsHigh(), "
        "t:getPixelFormat(), tostring(t:getStringForFormat()), t:getPixelsByteSize()}, ' ') end");
    // The same 2 x 1 image takes 2 * 4 = 8 bytes as RGBA8888 and 2 * 2 = 4 as RGB565. Nil answers
    // false, whereas a second argument of the wrong type is reported as a wrong argument count. 0
    // / 0 makes a NaN font size, which ordinary range comparisons can miss.
    expectRows({
        {"local t = gx.Texture2D:new() return tostring(t:initWithImage(img)) .. ' ' .. described(t)",
         "true true 2 1 2 RGBA8888 8"},
        {"local t = gx.Texture2D:new() return tostring(t:initWithImage(img, 4)) .. ' ' .. described(t)",
         "true true 2 1 4 RGB565 4"},
        {"return gx.Texture2D:new():initWithImage(nil)", "false"},
        {"return gx.Texture2D:new():initWithImage(img, 'x')",
         "gx.Texture2D:initWithImage has wrong number of arguments: 2, was expecting 1 \n"},
        {"local t = gx.Texture2D:new() local ok = t:initWithString('Hi', 'DejaVu Sans', 20) "
         "return tostring(ok) .. ' ' .. tostring(t:getPixelsWide() > 0) .. ' ' .. t:getStringForFormat()",
         "true true RGBA8888"},
        {"local t = gx.Texture2D:new() local ok = t:initWithString('Hi', {fontName = 'DejaVu Sans', fontSize = 20}) "
         "return tostring(ok) .. ' ' .. tostring(t:getPixelsHigh() > 0)",
         "true true"},
        {"return gx.Texture2D:new():initWithString('Hi', 'DejaVu Sans', 20, {width = 0, height = 0}, 1, 0, true, 0, 9)",
         "gx.Texture2D:initWithString has wrong number of arguments: 9, was expecting 3 \n"},
        // Sizes no text can have.
        {"return tostring(gx.Texture2D:new():initWithString('Hi', 'DejaVu Sans', 0 / 0)) .. ' ' .. "
         "tostring(gx.Texture2D:new():initWithString('Hi', 'DejaVu Sans', 1e30))",
         "false false"},
        {"local t, a = gx.Texture2D:new(), gx.Texture2D:new() a:initWithImage(img) local kept = t:setAlphaTexture(nil) "
         "local none = tostring(t:getAlphaTexture()) t:setAlphaTexture(a) "
         "return tostring(rawequal(kept, t)) .. ' ' .. none .. ' ' .. tostring(rawequal(t:getAlphaTexture(), a)) .. "
         "' ' .. tostring(t:getAlphaTextureName() == a:getName()) .. ' ' .. tostring(t:hasPremultipliedAlpha())",
         "true nil true true true"},
    });
    run("described = nil");
}

TEST_F(LuaGxImageTest, TextureMetricsFormatsAndTheDefaultFormat)
{
    test::LogCapture log;
    // The default-format rows depend on their order: 8 is stored, 21 and -1 are refused, and the
    // next read must still give 8. Formats outside the known range, such as 99 and -1, answer 0
    // bits instead of failing.
    expectRows({
        {"local t = gx.Texture2D:new() return t:getDescription() .. ' ' .. tostring(t:getStringForFormat()) .. ' ' .. "
         "t:getPixelsByteSize() .. ' ' .. t:getBitsPerPixelForFormat() .. ' ' .. t:getPixelFormat()",
         "<Texture2D | Name = 0 | Dimensions = 0 x 0 | Coordinates = (0.00, 0.00) | PixelBits = 0 | Mem = 0 KB> nil "
         "0 0 0"},
        {"local t = gx.Texture2D:new() return t:getBitsPerPixelForFormat(99) .. ' ' .. t:getBitsPerPixelForFormat(2) "
         ".. ' ' .. t:getBitsPerPixelForFormat(-1)",
         "0 32 0"},
        {"local t = gx.Texture2D:new() t:setMaxS(0.5) t:setMaxT(0.25) return t:getMaxS() .. ' ' .. t:getMaxT()",
         "0.5 0.25"},
        {"local t = gx.Texture2D:new() local before = t:getReferenceCount() t:retain() local after = "
         "t:getReferenceCount() t:release() return before .. ' ' .. after",
         "1 2"},
        {"return rawequal(gx.Texture2D:setDefaultAlphaPixelFormat(8), gx.Texture2D) and "
         "gx.Texture2D:getDefaultAlphaPixelFormat()",
         "8"},
        {"return gx.Texture2D:setDefaultAlphaPixelFormat(21)",
         "invalid arguments in function 'lua_gx_Texture2D_setDefaultAlphaPixelFormat'"},
        {"return gx.Texture2D:setDefaultAlphaPixelFormat(-1)",
         "invalid arguments in function 'lua_gx_Texture2D_setDefaultAlphaPixelFormat'"},
        {"return gx.Texture2D:getDefaultAlphaPixelFormat()", "8"},
        {"return gx.Texture2D:new():getDefaultAlphaPixelFormat()",
         "error in function 'lua_gx_Texture2D_getDefaultAlphaPixelFormat'.\n     argument #1 is an instance of "
         "'gx.Texture2D'; call this static function on the class 'gx.Texture2D', not on an instance.\n"},
    });
    // The default format is static, so the 8 set above would otherwise carry over into later
    // tests.
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::AUTO);
    EXPECT_NE(log.text().find("lua_gx_Texture2D_setDefaultAlphaPixelFormat: argument 1 is refused (pixelFormat)"),
              std::string::npos);
}

TEST_F(LuaGxImageTest, ConsoleSeparatorAndWhatItWillNotListenOn)
{
    // A pipe end is an open, valid descriptor but not a socket, so listening on it must fail for
    // that reason and not because the number is bad.
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipeEnds), 0);
    run("c = d:getConsole()");
    // Ports run from 0 to 65535, so 70000 and -1 answer false. The separator is given as a
    // character code: the string ';' is refused and leaves the earlier value in place.
    expectRows({
        {"return rawequal(c:setCommandSeparator(300), c)", "true"},
        {"return c:setCommandSeparator(';')", "invalid arguments in function 'lua_gx_Console_setCommandSeparator'"},
        {"return tostring(c:listenOnTCP(70000)) .. ' ' .. tostring(c:listenOnTCP(-1))", "false false"},
        {"return c:listenOnFileDescriptor(" + std::to_string(pipeEnds[0]) + ")", "false"},
        {"return tostring(c:isIpv6Server()) .. ' ' .. tostring(rawequal(c:log('x'), c)) .. ' ' .. "
         "tostring(rawequal(c:delCommand('none'), c)) .. ' ' .. tostring(rawequal(c:stop(), c))",
         "false true true true"},
    });
    // 300 is 256 + 44, and 44 is the code of the comma.
    EXPECT_EQ(Director::getInstance()->getConsole()->getCommandSeparator(), ',') << "300 keeps its low 8 bits";
    run("c = nil");
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

} // namespace
} // namespace gx
