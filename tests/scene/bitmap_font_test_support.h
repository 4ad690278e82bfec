#pragma once
// Fixtures of the bitmap-font and character-map tests: .fnt files in text and binary form, their image, and a
// folder that is a search path.

#include "gx/files/file_utils.h"
#include "gx/base/color.h"
#include "gx/base/value.h"
#include "gx/scene/font_fnt.h"
#include "tests/scene/font_test_support.h"
#include "tests/scene/sprite_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gx::test {

/** The image of the fixture font, 32 × 16: "A" is the red cell x 0-7, "V" the green cell x 8-15, the rest clear. */
inline std::string bitmapFontImage()
{
    return rgbaPng(32, 16, [](int x, int /*y*/) {
        if (x < 8)
            return Color4B(255, 0, 0, 255);
        if (x < 16)
            return Color4B(0, 255, 0, 255);
        return Color4B(0, 0, 0, 0);
    });
}

/** A text .fnt of the fixture font: size 16, line height 20, "A" advancing 9 (offset 1), "V" advancing 8 (offset
 *  -1), a space advancing 6, and the pair A-V kerned by -2. */
inline std::string textFnt(const std::string& page = "font.png")
{
    return "info face=\"Test\" size=16 bold=0 italic=0 charset=\"\" unicode=1 padding=1,2,3,4 spacing=1,1\n"
           "common lineHeight=20 base=16 scaleW=32 scaleH=16 pages=1 packed=0\n"
           "page id=0 file=\"" +
           page +
           "\"\n"
           "chars count=95\n"
           "char id=65   x=16  y=0  width=4  height=4  xoffset=0  yoffset=0  xadvance=1  page=0  chnl=0\n"
           "char id=65   x=0   y=0  width=8  height=16  xoffset=1  yoffset=2  xadvance=9  page=0  chnl=0\n"
           "char id=86   x=8   y=0  width=8  height=16  xoffset=-1 yoffset=2  xadvance=8  page=0  chnl=0\n"
           "char id=32   x=0   y=0  width=0  height=0  xoffset=0  yoffset=0  xadvance=6  page=0  chnl=0\n"
           "kernings count=3\n"
           "kerning first=65 second=86 amount=-1\n"
           "kerning first=65 second=86 amount=-2\n";
}

/** A binary .fnt put together block by block (all values little-endian). */
class BinaryFnt
{
public:
    explicit BinaryFnt(char version = 3) : m_bytes("BMF") { m_bytes += version; }

    static std::string u16(uint32_t v) { return std::string{char(v & 0xff), char((v >> 8) & 0xff)}; }
    static std::string u32(uint32_t v) { return u16(v & 0xffff) + u16(v >> 16); }

    /** A block of any type and content; the size written may differ from the content's (cut files). */
    BinaryFnt& block(int type, const std::string& content, int64_t declaredSize = -1)
    {
        m_bytes += static_cast<char>(type);
        m_bytes += u32(static_cast<uint32_t>(declaredSize < 0 ? static_cast<int64_t>(content.size()) : declaredSize));
        m_bytes += content;
        return *this;
    }
    /** Info: size, then padding top, right, bottom, left at bytes 7-10, and a face name. */
    BinaryFnt& info(int size, int top, int right, int bottom, int left)
    {
        std::string content = u16(static_cast<uint32_t>(size)) + std::string(5, '\0');
        content += {char(top), char(right), char(bottom), char(left), 1, 1, 0};
        return block(1, content + "Test" + std::string(1, '\0'));
    }
    BinaryFnt& common(int lineHeight)
    {
        return block(2, u16(static_cast<uint32_t>(lineHeight)) + std::string(13, '\0'));
    }
    BinaryFnt& page(const std::string& name) { return block(3, name + std::string(1, '\0')); }
    struct Char
    {
        uint32_t id;
        int x, y, width, height, xOffset, yOffset, xAdvance;
    };
    BinaryFnt& chars(const std::vector<Char>& chars)
    {
        std::string content;
        for (const Char& c : chars) {
            content += u32(c.id) + u16(static_cast<uint32_t>(c.x)) + u16(static_cast<uint32_t>(c.y)) +
                       u16(static_cast<uint32_t>(c.width)) + u16(static_cast<uint32_t>(c.height)) +
                       u16(static_cast<uint32_t>(c.xOffset)) + u16(static_cast<uint32_t>(c.yOffset)) +
                       u16(static_cast<uint32_t>(c.xAdvance)) + std::string(2, '\0');
        }
        return block(4, content);
    }
    struct Pair
    {
        uint32_t first, second;
        int amount;
    };
    BinaryFnt& kernings(const std::vector<Pair>& pairs)
    {
        std::string content;
        for (const Pair& p : pairs)
            content += u32(p.first) + u32(p.second) + u16(static_cast<uint32_t>(p.amount));
        return block(5, content);
    }

    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

/** FontTest with its folder as the first search path and the fixture font's image written as "font.png"; the
 *  parsed-configuration cache is emptied on the way in and out. */
class BitmapFontTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        FontFNT::purgeCachedData();
        m_searchPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(m_dir.path(), true);
        m_dir.write("font.png", bitmapFontImage());
    }
    void TearDown() override
    {
        FontFNT::purgeCachedData();
        FileUtils::getInstance()->setSearchPaths(m_searchPaths);
        FileUtils::getInstance()->setFilenameLookupDictionary(ValueMap());
    }

    std::vector<std::string> m_searchPaths;
};

} // namespace gx::test
