#pragma once
// Fixtures of the tile map tests: TMX texts built in code, GID data in every encoding, a tileset picture whose
// tiles are distinct colours, TGA map images, and a director over a 64 × 64 screen with a fresh folder as the only search path.

#include "gx/base/base64.h"
#include "gx/base/color.h"
#include "gx/base/math/geometry.h"
#include "gx/base/memory_pool.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/requirements.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace gx::test {

/** "w x h" and "(x, y) w x h" for comparisons with readable failures. */
inline std::string str(const Size& size)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%g x %g", static_cast<double>(size.width), static_cast<double>(size.height));
    return text;
}

inline std::string str(const Rect& rect)
{
    char text[96];
    std::snprintf(text, sizeof(text), "(%g, %g) ", static_cast<double>(rect.origin.x),
                  static_cast<double>(rect.origin.y));
    return text + str(rect.size);
}

/** GIDs as little-endian bytes. */
inline std::string gidBytes(const std::vector<uint32_t>& gids)
{
    std::string bytes;
    for (uint32_t gid : gids) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>((gid >> shift) & 0xFF));
    }
    return bytes;
}

inline std::string base64Text(const std::string& bytes)
{
    char* text = nullptr;
    const uint32_t length =
        base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), &text);
    std::string result(text ? text : "", text ? length : 0);
    MemoryPool::free(text);
    return result;
}

/** A zlib (windowBits 15) or gzip (15 + 16) stream of the bytes. */
inline std::string deflated(const std::string& bytes, int windowBits)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, bytes.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

/** GIDs as CSV rows of the given width, as the map editor writes them (line breaks, trailing commas). */
inline std::string csvText(const std::vector<uint32_t>& gids, size_t width)
{
    std::string text = "\n";
    for (size_t i = 0; i < gids.size(); ++i) {
        text += std::to_string(gids[i]);
        if (i + 1 < gids.size())
            text += ",";
        if ((i + 1) % width == 0)
            text += "\n";
    }
    return text + "  ";
}

/** "data" elements of the GIDs in each encoding the reader knows. */
enum class Encoding
{
    Xml,
    Csv,
    Base64,
    Base64Zlib,
    Base64Gzip,
};

inline const char* encodingName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Xml:
        return "xml";
    case Encoding::Csv:
        return "csv";
    case Encoding::Base64:
        return "base64";
    case Encoding::Base64Zlib:
        return "base64+zlib";
    case Encoding::Base64Gzip:
        return "base64+gzip";
    }
    return "";
}

inline std::string dataElement(const std::vector<uint32_t>& gids, size_t width, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Xml: {
        std::string tiles;
        for (uint32_t gid : gids)
            tiles += "<tile gid=\"" + std::to_string(gid) + "\"/>";
        return "<data>" + tiles + "</data>";
    }
    case Encoding::Csv:
        return "<data encoding=\"csv\">" + csvText(gids, width) + "</data>";
    case Encoding::Base64:
        return "<data encoding=\"base64\">\n   " + base64Text(gidBytes(gids)) + "\n  </data>";
    case Encoding::Base64Zlib:
        return "<data encoding=\"base64\" compression=\"zlib\">" + base64Text(deflated(gidBytes(gids), 15)) +
               "</data>";
    case Encoding::Base64Gzip:
        return "<data encoding=\"base64\" compression=\"gzip\">" + base64Text(deflated(gidBytes(gids), 31)) +
               "</data>";
    }
    return std::string();
}

/** A "layer" element holding the GIDs. */
inline std::string layerElement(const std::string& name, int width, int height, const std::vector<uint32_t>& gids,
                                Encoding encoding = Encoding::Csv, const std::string& extra = std::string(),
                                const std::string& properties = std::string())
{
    return "<layer name=\"" + name + "\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\"" + extra + ">" + properties +
           dataElement(gids, static_cast<size_t>(width), encoding) + "</layer>";
}

/** A "map" document of width × height tiles of tile × tile pixels around the body. */
inline std::string mapDocument(int width, int height, int tile, const std::string& body,
                               const std::string& orientation = "orthogonal", const std::string& extra = std::string())
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.0\" orientation=\"" + orientation +
           "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" tilewidth=\"" +
           std::to_string(tile) + "\" tileheight=\"" + std::to_string(tile) + "\"" + extra + ">\n" + body +
           "\n</map>\n";
}

/** An inline tileset of tile × tile tiles over the image. */
inline std::string tilesetElement(const std::string& image, int firstGid, int tile, int imageWidth, int imageHeight,
                                  const std::string& name = "tiles")
{
    return "<tileset firstgid=\"" + std::to_string(firstGid) + "\" name=\"" + name + "\" tilewidth=\"" +
           std::to_string(tile) + "\" tileheight=\"" + std::to_string(tile) + "\"><image source=\"" + image +
           "\" width=\"" + std::to_string(imageWidth) + "\" height=\"" + std::to_string(imageHeight) +
           "\"/></tileset>";
}

/** The colour of tile id (1-based) in the tileset picture: distinct, opaque, far apart. */
inline Color4B tileColour(int id)
{
    static const Color4B kColours[16] = {
        {255, 0, 0, 255},     {0, 255, 0, 255},   {0, 0, 255, 255},   {255, 255, 0, 255},
        {255, 0, 255, 255},   {0, 255, 255, 255}, {255, 255, 255, 255}, {128, 0, 0, 255},
        {0, 128, 0, 255},     {0, 0, 128, 255},   {128, 128, 0, 255}, {128, 0, 128, 255},
        {0, 128, 128, 255},   {128, 128, 128, 255}, {255, 128, 0, 255}, {0, 128, 255, 255},
    };
    return kColours[(id - 1) % 16];
}

inline Pixel pixelOf(const Color4B& c)
{
    return {c.r, c.g, c.b, c.a};
}

/** A 4 × 4 grid of tile × tile tiles, tile id 1 at the top left, row by row, each one colour; with markLeft the
 *  left half of every tile is black, so flips and turns show. */
inline std::string tilesetPng(int tile, bool markLeft = false)
{
    return rgbaPng(tile * 4, tile * 4, [tile, markLeft](int x, int y) {
        if (markLeft && x % tile < tile / 2)
            return Color4B(0, 0, 0, 255);
        return tileColour(1 + x / tile + 4 * (y / tile));
    });
}

/** An uncompressed TGA image of width × height pixels given as (r, g, b) triples in pixel order, row 0 first
 *  (bottom-up: the reader keeps the rows in file order). depth 8 writes grey bytes (the red ones). */
inline std::string tgaImage(int width, int height, const std::vector<Color3B>& pixels, int depth = 24)
{
    std::string bytes(18, '\0');
    bytes[2] = static_cast<char>(depth == 8 ? 3 : 2);
    bytes[12] = static_cast<char>(width & 0xFF);
    bytes[13] = static_cast<char>(width >> 8);
    bytes[14] = static_cast<char>(height & 0xFF);
    bytes[15] = static_cast<char>(height >> 8);
    bytes[16] = static_cast<char>(depth);
    for (const Color3B& p : pixels) {
        if (depth == 8) {
            bytes.push_back(static_cast<char>(p.r));
        } else if (depth == 16) {
            bytes.push_back(static_cast<char>(p.r));
            bytes.push_back(0);
        } else {
            bytes.push_back(static_cast<char>(p.b));
            bytes.push_back(static_cast<char>(p.g));
            bytes.push_back(static_cast<char>(p.r));
        }
    }
    return bytes;
}

/** SpriteFixture with "tiles.png" (8-pixel tiles) written into the search folder. */
class TilemapFixture : public SpriteFixture
{
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        if (gx::test::setUpStopped())
            return;
        write("tiles.png", tilesetPng(8));
    }
};

} // namespace gx::test
