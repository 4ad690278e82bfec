#include "gx/renderer/texture_2d.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/image.h"
#include "gx/runtime/base/log.h"
#include "gx/runtime/director.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gx {

namespace {

using PixelFormat = Texture2D::PixelFormat;

constexpr uint32_t kNoGlEnum = 0xFFFFFFFFu;

Texture2D::PixelFormat s_defaultAlphaPixelFormat = PixelFormat::AUTO;

const Texture2D::PixelFormatInfoMap& pixelFormatTable()
{
    static const Texture2D::PixelFormatInfoMap s_table = {
        {PixelFormat::BGRA8888, {0x80E1, 0x80E1, GL_UNSIGNED_BYTE, 32, false, true}},
        {PixelFormat::RGBA8888, {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true}},
        {PixelFormat::RGBA4444, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true}},
        {PixelFormat::RGB5A1, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true}},
        {PixelFormat::RGB565, {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false}},
        {PixelFormat::RGB888, {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false}},
        {PixelFormat::A8, {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false}},
        {PixelFormat::I8, {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false}},
        {PixelFormat::AI88, {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true}},
        {PixelFormat::PVRTC2, {0x8C01, kNoGlEnum, kNoGlEnum, 2, true, false}},
        {PixelFormat::PVRTC2A, {0x8C03, kNoGlEnum, kNoGlEnum, 2, true, true}},
        {PixelFormat::PVRTC4, {0x8C00, kNoGlEnum, kNoGlEnum, 4, true, false}},
        {PixelFormat::PVRTC4A, {0x8C02, kNoGlEnum, kNoGlEnum, 4, true, true}},
    };
    return s_table;
}

// Sets the filters of the bound texture.
void setFilterParameters(bool antialias, bool mipmaps)
{
    const GLint minFilter = antialias ? (mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR)
                                      : (mipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, antialias ? GL_LINEAR : GL_NEAREST);
}

// Logs and clears every pending GL error; true when there was one.
bool logGlErrors(const char* function, int line)
{
    bool any = false;
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        gx::log("OpenGL error 0x%04X in %s %s %d\n", error, __FILE__, function, line);
        any = true;
    }
    return any;
}

// ---- Conversion of plain pixel data between formats.

struct Rgba
{
    unsigned r, g, b, a;
};

bool hasSourceAlpha(PixelFormat format)
{
    return format == PixelFormat::RGBA8888 || format == PixelFormat::AI88;
}

Rgba readPixel(PixelFormat format, const unsigned char* p)
{
    switch (format) {
    case PixelFormat::I8:
        return {p[0], p[0], p[0], 255};
    case PixelFormat::AI88:
        return {p[0], p[0], p[0], p[1]};
    case PixelFormat::RGB888:
        return {p[0], p[1], p[2], 255};
    default:
        return {p[0], p[1], p[2], p[3]};
    }
}

unsigned luminance(const Rgba& c)
{
    return (299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000;
}

void writePixel(PixelFormat format, const Rgba& c, bool alphaFromSource, unsigned char* p)
{
    auto word = [p](unsigned value) {
        const auto v = static_cast<uint16_t>(value);
        std::memcpy(p, &v, sizeof v);
    };
    switch (format) {
    case PixelFormat::RGBA8888:
        p[0] = static_cast<unsigned char>(c.r);
        p[1] = static_cast<unsigned char>(c.g);
        p[2] = static_cast<unsigned char>(c.b);
        p[3] = static_cast<unsigned char>(c.a);
        break;
    case PixelFormat::RGB888:
        p[0] = static_cast<unsigned char>(c.r);
        p[1] = static_cast<unsigned char>(c.g);
        p[2] = static_cast<unsigned char>(c.b);
        break;
    case PixelFormat::RGB565:
        word((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3));
        break;
    case PixelFormat::A8:
        // Without an alpha channel the source's luminance stands in for it.
        p[0] = static_cast<unsigned char>(alphaFromSource ? c.a : luminance(c));
        break;
    case PixelFormat::I8:
        p[0] = static_cast<unsigned char>(luminance(c));
        break;
    case PixelFormat::AI88:
        p[0] = static_cast<unsigned char>(luminance(c));
        p[1] = static_cast<unsigned char>(c.a);
        break;
    case PixelFormat::RGBA4444:
        word((c.r >> 4) << 12 | (c.g >> 4) << 8 | (c.b >> 4) << 4 | (c.a >> 4));
        break;
    case PixelFormat::RGB5A1:
        word((c.r >> 3) << 11 | (c.g >> 3) << 6 | (c.b >> 3) << 1 | (c.a >> 7));
        break;
    default:
        break;
    }
}

bool isConvertible(PixelFormat from, PixelFormat to)
{
    const bool plainSource = from == PixelFormat::I8 || from == PixelFormat::AI88 || from == PixelFormat::RGB888 ||
                             from == PixelFormat::RGBA8888;
    const bool plainTarget = to == PixelFormat::RGBA8888 || to == PixelFormat::RGB888 || to == PixelFormat::RGB565 ||
                             to == PixelFormat::A8 || to == PixelFormat::I8 || to == PixelFormat::AI88 ||
                             to == PixelFormat::RGBA4444 || to == PixelFormat::RGB5A1;
    // A grey image without alpha has nothing to put in an alpha-only texture.
    return plainSource && plainTarget && from != to && !(from == PixelFormat::I8 && to == PixelFormat::A8);
}

// Converts into a fresh malloc'ed buffer; null (and the format unchanged) when nothing is converted.
unsigned char* convertData(const unsigned char* data, int64_t pixelCount, PixelFormat from, PixelFormat to,
                           int64_t* outLen)
{
    if (!isConvertible(from, to))
        return nullptr;
    const auto& table = pixelFormatTable();
    const int64_t inBytes = table.at(from).bpp / 8;
    const int64_t outBytes = table.at(to).bpp / 8;
    auto* out = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(pixelCount * outBytes)));
    if (!out)
        return nullptr;
    const bool alphaFromSource = hasSourceAlpha(from);
    for (int64_t i = 0; i < pixelCount; ++i)
        writePixel(to, readPixel(from, data + i * inBytes), alphaFromSource, out + i * outBytes);
    *outLen = pixelCount * outBytes;
    return out;
}

} // namespace

Texture2D::Texture2D() = default;

Texture2D::~Texture2D()
{
    if (m_alphaTexture)
        m_alphaTexture->release();
    if (m_name != 0)
        GL::deleteTexture(m_name);
}

void Texture2D::setAlphaTexture(Texture2D* alphaTexture)
{
    if (!alphaTexture)
        return;
    alphaTexture->retain();
    if (m_alphaTexture)
        m_alphaTexture->release();
    m_alphaTexture = alphaTexture;
    // The colour texture is drawn with the alpha texture's alpha multiplied in.
    m_hasPremultipliedAlpha = true;
}

bool Texture2D::initWithImage(Image* image)
{
    return initWithImage(image, s_defaultAlphaPixelFormat);
}

bool Texture2D::initWithImage(Image* image, PixelFormat format)
{
    if (!image)
        return false;
    m_filePath = image->getFilePath();

    const PixelFormat imageFormat = image->getRenderFormat();
    const int64_t pixelCount = static_cast<int64_t>(image->getWidth()) * image->getHeight();
    const PixelFormat wanted = (format == PixelFormat::NONE || format == PixelFormat::AUTO) ? imageFormat : format;

    int64_t convertedLen = 0;
    unsigned char* converted = convertData(image->getData(), pixelCount, imageFormat, wanted, &convertedLen);
    if (converted) {
        initWithData(converted, convertedLen, wanted, image->getWidth(), image->getHeight(), Size::ZERO,
                     image->hasPremultipliedAlpha());
        std::free(converted);
    } else {
        initWithData(image->getData(), image->getDataLen(), imageFormat, image->getWidth(), image->getHeight(),
                     Size::ZERO, image->hasPremultipliedAlpha());
    }
    // Success even when GL refused the upload; callers needing that answer use initWithData.
    return true;
}

bool Texture2D::initWithData(const void* data, int64_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                             int pixelsHigh, const Size& /*contentSize*/, bool preMultipliedAlpha)
{
    MipmapInfo mipmap;
    mipmap.address = static_cast<unsigned char*>(const_cast<void*>(data));
    mipmap.len = static_cast<int>(dataLen);
    return initWithMipmaps(&mipmap, 1, pixelFormat, pixelsWide, pixelsHigh, preMultipliedAlpha);
}

bool Texture2D::initWithMipmaps(const MipmapInfo* mipmaps, int mipmapsCount, PixelFormat pixelFormat,
                                int pixelsWide, int pixelsHigh, bool preMultipliedAlpha)
{
    if (!mipmaps || mipmapsCount <= 0 || pixelsWide <= 0 || pixelsHigh <= 0)
        return false;
    const auto found = pixelFormatTable().find(pixelFormat);
    // Compressed uploads wait for the GPU capability checks.
    if (found == pixelFormatTable().end() || found->second.compressed)
        return false;
    const PixelFormatInfo& info = found->second;

    const unsigned int rowBytes = static_cast<unsigned int>(pixelsWide) * static_cast<unsigned int>(info.bpp) / 8;
    GLint alignment = 1;
    if (mipmapsCount == 1)
        alignment = rowBytes % 8 == 0 ? 8 : rowBytes % 4 == 0 ? 4 : rowBytes % 2 == 0 ? 2 : 1;
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    if (m_name != 0) {
        GL::deleteTexture(m_name);
        m_name = 0;
    }
    glGenTextures(1, &m_name);
    GL::bindTexture2D(m_name);

    const bool several = mipmapsCount > 1;
    setFilterParameters(m_antialiasEnabled, several);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    logGlErrors("initWithMipmaps", __LINE__);

    int width = pixelsWide;
    int height = pixelsHigh;
    for (int level = 0; level < mipmapsCount; ++level) {
        glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(info.internalFormat), width, height, 0, info.format,
                     info.type, mipmaps[level].address);
        if (logGlErrors("initWithMipmaps", __LINE__))
            return false;
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }

    m_contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    m_pixelsWide = pixelsWide;
    m_pixelsHigh = pixelsHigh;
    m_pixelFormat = pixelFormat;
    m_maxS = 1.0f;
    m_maxT = 1.0f;
    m_hasPremultipliedAlpha = preMultipliedAlpha;
    m_hasMipmaps = several;
    return true;
}

void Texture2D::setAliasTexParameters()
{
    if (!m_antialiasEnabled)
        return;
    m_antialiasEnabled = false;
    if (m_name == 0)
        return;
    GL::bindTexture2D(m_name);
    setFilterParameters(false, m_hasMipmaps);
}

void Texture2D::setAntiAliasTexParameters()
{
    if (m_antialiasEnabled)
        return;
    m_antialiasEnabled = true;
    if (m_name == 0)
        return;
    GL::bindTexture2D(m_name);
    setFilterParameters(true, m_hasMipmaps);
}

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format)
{
    s_defaultAlphaPixelFormat = format;
}

Texture2D::PixelFormat Texture2D::getDefaultAlphaPixelFormat()
{
    return s_defaultAlphaPixelFormat;
}

const Texture2D::PixelFormatInfoMap& Texture2D::getPixelFormatInfoMap()
{
    return pixelFormatTable();
}

Size Texture2D::getContentSize() const
{
    const float scale = Director::getInstance()->getContentScaleFactor();
    return Size(m_contentSize.width / scale, m_contentSize.height / scale);
}

unsigned int Texture2D::getBitsPerPixelForFormat() const
{
    return getBitsPerPixelForFormat(m_pixelFormat);
}

unsigned int Texture2D::getBitsPerPixelForFormat(PixelFormat format) const
{
    const auto found = pixelFormatTable().find(format);
    return found == pixelFormatTable().end() ? 0u : static_cast<unsigned int>(found->second.bpp);
}

unsigned int Texture2D::getPixelsByteSize() const
{
    return static_cast<unsigned int>(m_pixelsWide) * getBitsPerPixelForFormat() *
           static_cast<unsigned int>(m_pixelsHigh) / 8;
}

std::string Texture2D::getDescription() const
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f) | PixelBits = %u | "
                  "Mem = %ld KB>",
                  m_name, static_cast<long>(m_pixelsWide), static_cast<long>(m_pixelsHigh), m_maxS, m_maxT,
                  getBitsPerPixelForFormat(), static_cast<long>(getPixelsByteSize() >> 10));
    return text;
}

} // namespace gx
