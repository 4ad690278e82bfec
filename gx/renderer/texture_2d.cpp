/*
 * Owns a GL texture and fills it from images, rendered text, raw pixels or prepared mipmap levels.
 * All these sources end in initWithMipmaps, which creates the GL name, uploads the levels and
 * records size and format; images and text may first be converted by convertData. Other methods
 * update, draw or re-filter the bound texture. Sizes are kept in pixels and divided by the
 * director's content scale factor when asked for. The last-use time is taken from the director's
 * frame time on construction and on each retain.
 */
#include "gx/renderer/texture_2d.h"

#include "gx/platform/device.h"
#include "gx/platform/text_bitmap.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_cache.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/image.h"
#include "gx/renderer/internal/image_readers.h"
#include "gx/renderer/internal/pixel_conversion.h"
#include "gx/renderer/renderer.h"
#include "gx/base/data.h"
#include "gx/base/log.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace gx {

namespace {

using PixelFormat = Texture2D::PixelFormat;

// Fills the format and type slots of compressed rows; glCompressedTexImage2D takes the internal
// format and has no use for them.
constexpr uint32_t kNoGlEnum = 0xFFFFFFFFu;

// Applies to images loaded without an explicit format and to text. AUTO leaves images in their own
// format and text in RGBA8888.
Texture2D::PixelFormat s_defaultAlphaPixelFormat = PixelFormat::AUTO;

// The single source for GL enums and bits per pixel. A format with no row here cannot be uploaded,
// and its size is reported as 0 bits per pixel.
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
    // A mipmap filter on a texture without its smaller levels makes it incomplete in GL, so the
    // choice must follow the levels really present. Magnification has no mipmap variants.
    const GLint minFilter = antialias ? (mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR)
                                      : (mipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, antialias ? GL_LINEAR : GL_NEAREST);
}

// Logs and clears every pending GL error; true when there was one.
bool logGlErrors(const char* function, int line)
{
    bool any = false;
    // glGetError hands out one recorded error per call, so the loop drains them all; a leftover
    // would be blamed on a later upload.
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        gx::log("OpenGL error 0x%04X in %s %s %d\n", error, __FILE__, function, line);
        any = true;
    }
    return any;
}

// ---- Conversion of plain pixel data between formats.

struct Rgba
{
    // Channels run from 0 to 255 but are held as unsigned, which leaves room for the shifts and
    // weighted sums of the conversions.
    unsigned r, g, b, a;
};

bool hasSourceAlpha(PixelFormat format)
{
    return format == PixelFormat::RGBA8888 || format == PixelFormat::AI88;
}

Rgba readPixel(PixelFormat format, const unsigned char* p)
{
    // The default case reads four bytes and serves RGBA8888, the one remaining source that
    // isConvertible lets through.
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
    // The weights add up to 1000 and the 500 rounds to nearest: white gives 255500 / 1000 = 255,
    // pure red 76745 / 1000 = 76.
    return (299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000;
}

void writePixel(PixelFormat format, const Rgba& c, bool alphaFromSource, unsigned char* p)
{
    // GL reads packed 16-bit pixels in the machine's own byte order, so the value is stored whole;
    // memcpy also works where p is not aligned.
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
        // The low bits are dropped, not rounded: (255, 128, 0) becomes 31, 32, 0 and packs to
        // 0xFC00.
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
        // Each channel keeps its top four bits: (255, 128, 0, 255) packs to 0xF80F.
        word((c.r >> 4) << 12 | (c.g >> 4) << 8 | (c.b >> 4) << 4 | (c.a >> 4));
        break;
    case PixelFormat::RGB5A1:
        // Alpha shrinks to its top bit: 128 and above become opaque, 127 and below transparent.
        word((c.r >> 3) << 11 | (c.g >> 3) << 6 | (c.b >> 3) << 1 | (c.a >> 7));
        break;
    default:
        break;
    }
}

bool isConvertible(PixelFormat from, PixelFormat to)
{
    // Sources are the four formats readPixel understands, targets the eight writePixel can write.
    // Equal formats are refused too, so the caller uploads the original data without a copy. A new
    // format must be added here and in the matching switch together.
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
    // isConvertible has let through only formats that have a row, so at() cannot throw. Their
    // sizes are whole bytes, so dividing by 8 loses nothing.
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

std::chrono::steady_clock::time_point lastFrameTime()
{
    return Director::getInstance()->getLastUpdateTime();
}

// The text renderer's alignment code: the vertical base plus the horizontal part; 0 for an unknown alignment.
unsigned alignmentCode(TextHAlignment horizontal, TextVAlignment vertical)
{
    // Vertical CENTER with horizontal RIGHT gives 0x30 + 2 = 0x32. Only an unknown vertical value
    // returns 0, which the callers refuse; a horizontal value other than LEFT or RIGHT takes the
    // third code.
    unsigned code = 0;
    switch (vertical) {
    case TextVAlignment::TOP:
        code = 0x10;
        break;
    case TextVAlignment::CENTER:
        code = 0x30;
        break;
    case TextVAlignment::BOTTOM:
        code = 0x20;
        break;
    default:
        return 0;
    }
    switch (horizontal) {
    case TextHAlignment::LEFT:
        return code + 1;
    case TextHAlignment::RIGHT:
        return code + 2;
    default:
        return code + 3;
    }
}

// A size in whole points as the text renderer takes it: NaN and negatives give 0, sizes past the int range its
// largest value (a plain cast of those is undefined).
int32_t wholeFontSize(float size)
{
    // Written as a negated comparison because every comparison with NaN is false.
    if (!(size > 0.0f))
        return 0;
    // As a float the int maximum rounds up to 2147483648, so >= also stops that value, which no
    // longer fits the cast below. Fractions are cut off: 12.9 gives 12.
    if (size >= static_cast<float>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(size);
}

// The definition in pixels: every length grows by the content scale factor, and a stroke wider than its glyphs
// allow is bounded first (a label's is already).
FontDefinition pixelDefinition(const FontDefinition& definition)
{
    const float scale = Director::getInstance()->getContentScaleFactor();
    FontDefinition scaled = definition;
    // The stroke must be bounded before the font size is scaled, since the bound compares the two
    // in the same units. At scale 2, size 20 with an allowed stroke of 3 becomes 40 and 6.
    if (scaled.stroke.strokeEnabled && !(scaled.stroke.strokeSize <= 0.0f))
        scaled.stroke.strokeSize = boundedOutline(scaled.stroke.strokeSize, static_cast<float>(scaled.fontSize),
                                                  "Texture2D::initWithString");
    scaled.fontSize = wholeFontSize(static_cast<float>(scaled.fontSize) * scale);
    scaled.lineSpacing *= scale;
    scaled.dimensions.width *= scale;
    scaled.dimensions.height *= scale;
    scaled.stroke.strokeSize *= scale;
    // Measuring and drawing both use this definition, so the shadow is left out of the bitmap and
    // of its predicted size alike.
    scaled.shadow.shadowEnabled = false;
    return scaled;
}

} // namespace

namespace detail {

// Gives code outside this namespace block the same converter. The caller frees the result with
// std::free; null means nothing was converted, and outLen is then left untouched.
unsigned char* convertPixels(const unsigned char* data, int64_t pixelCount, Texture2D::PixelFormat from,
                             Texture2D::PixelFormat to, int64_t* outLen)
{
    return convertData(data, pixelCount, from, to, outLen);
}

} // namespace detail

// Cap insets for nine-patch images: one default rectangle and optional ones per sprite frame. The
// frame pointers serve as keys and are not retained, so an entry stays until
// removeSpriteFrameCapInset erases it.
struct Texture2D::NinePatchInfo
{
    Rect capInsetSize;
    std::unordered_map<SpriteFrame*, Rect> capInsetMap;
};

Texture2D::Texture2D() : m_lastUseTime(lastFrameTime()) {}

Texture2D::~Texture2D()
{
    if (m_alphaTexture)
        m_alphaTexture->release();
    if (m_shaderProgram)
        m_shaderProgram->release();
    // The name is 0 when nothing was uploaded or releaseGLTexture has already given the texture
    // up.
    if (m_name != 0)
        GL::deleteTexture(m_name);
}

void Texture2D::retain()
{
    // Every new owner counts as a use. The stamp is the director's last update time, so all
    // retains between two updates share it.
    m_lastUseTime = lastFrameTime();
    Ref::retain();
}

void Texture2D::setAlphaTexture(Texture2D* alphaTexture)
{
    // Null is ignored, so this call can replace an alpha texture but not remove it.
    if (!alphaTexture)
        return;
    // Retained before the old one is released, so passing the current alpha texture again cannot
    // destroy it in between.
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

// Uploads the image, converting it to the wanted format where that is possible. When it is not,
// the image goes up in its own format, so m_pixelFormat may differ from the one asked for.
bool Texture2D::initWithImage(Image* image, PixelFormat format)
{
    if (!image)
        return false;
    m_filePath = image->getFilePath();

    const int maxSide = detail::maxImageSide();
    if (image->getWidth() > maxSide || image->getHeight() > maxSide) {
        gx::log("Texture2D: image \"%s\" of %d x %d pixels is above the maximum texture size %d", m_filePath.c_str(),
                image->getWidth(), image->getHeight(), maxSide);
        return false;
    }

    const PixelFormat imageFormat = image->getRenderFormat();
    // Prepared levels and compressed data go up as they are: they cannot be converted.
    if (image->getNumberOfMipmaps() > 1) {
        return initWithMipmaps(image->getMipmaps(), image->getNumberOfMipmaps(), imageFormat, image->getWidth(),
                               image->getHeight(), image->hasPremultipliedAlpha());
    }
    if (image->isCompressed()) {
        return initWithData(image->getData(), image->getDataLen(), imageFormat, image->getWidth(), image->getHeight(),
                            Size::ZERO, image->hasPremultipliedAlpha());
    }

    // Widened before multiplying, so that large sides do not overflow int.
    const int64_t pixelCount = static_cast<int64_t>(image->getWidth()) * image->getHeight();
    const PixelFormat wanted = (format == PixelFormat::NONE || format == PixelFormat::AUTO) ? imageFormat : format;
    int64_t convertedLen = 0;
    unsigned char* converted = convertData(image->getData(), pixelCount, imageFormat, wanted, &convertedLen);
    // Null covers equal formats, an unsupported pair and failed allocation; in each case the
    // original pixels are still usable.
    if (!converted) {
        return initWithData(image->getData(), image->getDataLen(), imageFormat, image->getWidth(), image->getHeight(),
                            Size::ZERO, image->hasPremultipliedAlpha());
    }
    // The upload's own answer: a texture GL refused must not be cached as if it had a name.
    const bool uploaded = initWithData(converted, convertedLen, wanted, image->getWidth(), image->getHeight(),
                                       Size::ZERO, image->hasPremultipliedAlpha());
    // glTexImage2D has copied the pixels by the time it returns, so the buffer can go whether or
    // not the upload succeeded.
    std::free(converted);
    return uploaded;
}

bool Texture2D::initWithString(const char* text, const std::string& fontName, float fontSize, const Size& dimensions,
                               TextHAlignment hAlignment, TextVAlignment vAlignment, bool enableWrap,
                               TextOverflow overflow)
{
    // Fields not set here keep FontDefinition's defaults. The size is cut to whole points here and
    // again after scaling.
    FontDefinition definition;
    definition.fontName = fontName;
    definition.fontSize = wholeFontSize(fontSize);
    definition.dimensions = dimensions;
    definition.alignment = hAlignment;
    definition.vertAlignment = vAlignment;
    definition.fontFillColor = Color3B::WHITE;
    definition.enableWrap = enableWrap;
    definition.overflow = overflow;
    return initWithString(text, definition);
}

// Measures what initWithString would draw, in pixels and without touching GL. It uses the same
// alignment code and scaled definition, so changes to either must reach both methods.
bool Texture2D::stringBitmapSize(const char* text, const FontDefinition& fontDefinition, int& outWidth,
                                 int& outHeight, TextInkMargins* outInk)
{
    // Outputs are cleared first, so an early refusal leaves zeros and not the caller's old values.
    outWidth = 0;
    outHeight = 0;
    if (outInk)
        *outInk = TextInkMargins();
    const unsigned align = alignmentCode(fontDefinition.alignment, fontDefinition.vertAlignment);
    if (!text || text[0] == '\0' || align == 0)
        return false;
    return measureTextBitmap(text, pixelDefinition(fontDefinition), static_cast<TextAlign>(align), outWidth,
                             outHeight, outInk);
}

size_t Texture2D::stringBitmapBytes(const char* text, const FontDefinition& fontDefinition)
{
    int width = 0;
    int height = 0;
    if (!stringBitmapSize(text, fontDefinition, width, height))
        return 0;
    // Four bytes per pixel for the RGBA8888 bitmap, before any conversion to the default format:
    // 100 x 20 gives 8000.
    return static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
}

// Renders the text through the platform device, converts the bitmap if a default format is set,
// and uploads it. Empty text and an unknown vertical alignment are refused before anything is
// drawn.
bool Texture2D::initWithString(const char* text, const FontDefinition& fontDefinition)
{
    if (!text || text[0] == '\0')
        return false;
    const unsigned align = alignmentCode(fontDefinition.alignment, fontDefinition.vertAlignment);
    if (align == 0)
        return false;
    const FontDefinition scaled = pixelDefinition(fontDefinition);

    int width = 0;
    int height = 0;
    bool premultiplied = false;
    TextInkMargins ink;
    Data data = Device::getTextureDataForText(text, scaled, static_cast<TextAlign>(align), width, height,
                                              premultiplied, &ink);
    // Conversion and upload both read four bytes for each pixel, so a shorter buffer must be
    // refused here or they would read past its end.
    if (data.isNull() || width <= 0 || height <= 0 || data.getSize() < static_cast<int64_t>(width) * height * 4)
        return false;

    const PixelFormat wanted = s_defaultAlphaPixelFormat;
    int64_t convertedLen = 0;
    unsigned char* converted = nullptr;
    if (wanted != PixelFormat::AUTO && wanted != PixelFormat::RGBA8888) {
        converted = convertData(data.getBytes(), static_cast<int64_t>(width) * height, PixelFormat::RGBA8888, wanted,
                                &convertedLen);
    }
    bool uploaded = false;
    if (converted) {
        uploaded = initWithData(converted, convertedLen, wanted, width, height, Size::ZERO, false);
        std::free(converted);
    } else {
        uploaded = initWithData(data.getBytes(), data.getSize(), PixelFormat::RGBA8888, width, height, Size::ZERO,
                                false);
    }
    // Set after the upload, because initWithMipmaps overwrites the flag with the false passed to
    // it.
    m_hasPremultipliedAlpha = premultiplied;
    if (uploaded) {
        // The box left inside the ink margins, with its origin at the bottom left: width 100 with
        // margins 4 and 6 leaves 90, starting at x = 4. It must follow the upload, which resets
        // the box.
        m_textBoxInPixels = Rect(static_cast<float>(ink.left), static_cast<float>(ink.bottom),
                                 static_cast<float>(width - ink.left - ink.right),
                                 static_cast<float>(height - ink.top - ink.bottom));
    }
    return uploaded;
}

// Treats the data as a single mipmap level. The cast only fits MipmapInfo's pointer type, as the
// upload just reads the bytes, and the length matters for compressed formats alone. The content
// size argument is ignored; the pixel size is used.
bool Texture2D::initWithData(const void* data, int64_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                             int pixelsHigh, const Size& /*contentSize*/, bool preMultipliedAlpha)
{
    MipmapInfo mipmap;
    mipmap.address = static_cast<unsigned char*>(const_cast<void*>(data));
    mipmap.len = static_cast<int>(dataLen);
    return initWithMipmaps(&mipmap, 1, pixelFormat, pixelsWide, pixelsHigh, preMultipliedAlpha);
}

// Replaces the GL texture with the given levels, level 0 first and each later one half the size.
// Refusals before the old name is deleted leave the existing texture as it was. The size, format
// and flags are recorded only after all levels have gone up.
bool Texture2D::initWithMipmaps(const MipmapInfo* mipmaps, int mipmapsCount, PixelFormat pixelFormat,
                                int pixelsWide, int pixelsHigh, bool preMultipliedAlpha)
{
    if (!mipmaps || mipmapsCount <= 0 || pixelsWide <= 0 || pixelsHigh <= 0)
        return false;
    const auto found = pixelFormatTable().find(pixelFormat);
    if (found == pixelFormatTable().end())
        return false;
    const PixelFormatInfo& info = found->second;
    if (info.compressed) {
        const Configuration* configuration = Configuration::getInstance();
        // This turns away a GL with no compression support at all; a format the GL does not know
        // still fails at the upload's error check.
        if (!configuration->supportsPVRTC() && !configuration->supportsETC() && !configuration->supportsS3TC() &&
            !configuration->supportsATITC())
            return false;
    }

    const unsigned int rowBytes = static_cast<unsigned int>(pixelsWide) * static_cast<unsigned int>(info.bpp) / 8;
    GLint alignment = 1;
    // GL pads each row to the unpack alignment, but these rows are tightly packed, so the largest
    // value that divides the row is chosen. RGB888 at width 5 has 15-byte rows and needs 1;
    // RGBA8888 at width 4 has 16 and takes 8. Several levels have different row lengths, so they
    // use 1.
    if (mipmapsCount == 1 && !info.compressed)
        alignment = rowBytes % 8 == 0 ? 8 : rowBytes % 4 == 0 ? 4 : rowBytes % 2 == 0 ? 2 : 1;
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    if (m_name != 0) {
        GL::deleteTexture(m_name);
        m_name = 0;
    }
    glGenTextures(1, &m_name);
    // Parameters and uploads act on the bound texture, so binding has to come before both.
    GL::bindTexture2D(m_name);

    const bool several = mipmapsCount > 1;
    setFilterParameters(m_antialiasEnabled, several);
    // OpenGL ES 2 needs clamping for sides that are not powers of two; with repeat such a texture
    // would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Clears errors left by earlier calls, so that the check inside the loop sees those of the
    // upload itself.
    logGlErrors("initWithMipmaps", __LINE__);

    int width = pixelsWide;
    int height = pixelsHigh;
    for (int level = 0; level < mipmapsCount; ++level) {
        if (info.compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, level, info.internalFormat, width, height, 0, mipmaps[level].len,
                                   mipmaps[level].address);
        } else {
            glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(info.internalFormat), width, height, 0, info.format,
                         info.type, mipmaps[level].address);
        }
        if (logGlErrors("initWithMipmaps", __LINE__))
            return false;
        // Sides halve and round down but stop at 1, as GL expects of a mipmap chain: 5 x 3, then 2
        // x 1, then 1 x 1.
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }

    m_contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    m_textBoxInPixels = Rect();
    m_pixelsWide = pixelsWide;
    m_pixelsHigh = pixelsHigh;
    m_pixelFormat = pixelFormat;
    // The image fills the whole texture, so the coordinates run to 1.
    m_maxS = 1.0f;
    m_maxT = 1.0f;
    m_hasPremultipliedAlpha = preMultipliedAlpha;
    m_hasMipmaps = several;
    // A program set earlier through setGLProgram is replaced here, so a custom one has to be set
    // after loading.
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::kShaderPositionTexture));
    return true;
}

// Overwrites a rectangle of level 0 with pixels already in the texture's format; nothing is
// converted and smaller levels are not rebuilt. The bounds are compared as side minus extent,
// because offset plus extent could overflow int. Rows are read with the unpack alignment in force
// at the call.
bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height)
{
    if (m_name == 0 || !data)
        return false;
    // GL would refuse the rectangle anyway; refusing here keeps its error out of the next caller's way.
    if (offsetX < 0 || offsetY < 0 || width < 0 || height < 0 || offsetX > m_pixelsWide - width ||
        offsetY > m_pixelsHigh - height)
        return false;
    const auto found = pixelFormatTable().find(m_pixelFormat);
    if (found == pixelFormatTable().end())
        return false;
    GL::bindTexture2D(m_name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, found->second.format, found->second.type,
                    data);
    return true;
}

void Texture2D::releaseGLTexture()
{
    if (m_name != 0)
        GL::deleteTexture(m_name);
    // Zeroed so that the destructor does not delete the name again, since GL may have reused it.
    // The recorded size and format stay.
    m_name = 0;
}

// Sets the GL parameters directly and leaves m_antialiasEnabled alone, so the two alias setters
// still go by their own last call. A mipmap minification filter needs the smaller levels to be
// present.
void Texture2D::setTexParameters(const TexParams& texParams)
{
    GL::bindTexture2D(m_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(texParams.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(texParams.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(texParams.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(texParams.wrapT));
}

void Texture2D::generateMipmap()
{
    GL::bindTexture2D(m_name);
    glGenerateMipmap(GL_TEXTURE_2D);
    // Remembered for the next filter change, which then picks a mipmap filter; the current
    // minification filter is not changed here.
    m_hasMipmaps = true;
}

void Texture2D::drawAtPoint(const Vec2& point)
{
    drawInRect(Rect(point.x, point.y, static_cast<float>(m_pixelsWide) * m_maxS,
                    static_cast<float>(m_pixelsHigh) * m_maxT));
}

void Texture2D::drawInRect(const Rect& rect)
{
    // The program arrives with the first successful upload or through setGLProgram; before that
    // there is nothing to draw with.
    if (!m_shaderProgram)
        return;
    // Listed in strip order: bottom left, bottom right, top left, top right. The image's first row
    // lies at t = 0, so the bottom corners take m_maxT to keep the picture upright.
    const GLfloat coordinates[] = {0.0f, m_maxT, m_maxS, m_maxT, 0.0f, 0.0f, m_maxS, 0.0f};
    const GLfloat vertices[] = {rect.getMinX(), rect.getMinY(), rect.getMaxX(), rect.getMinY(),
                                rect.getMinX(), rect.getMaxY(), rect.getMaxX(), rect.getMaxY()};

    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
    m_shaderProgram->use();
    m_shaderProgram->setUniformsForBuiltins();
    GL::bindTexture2D(m_name);
    // The vertices come from client memory, so no array buffer may stay bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(4);
    }
}

void Texture2D::setGLProgram(GLProgram* program)
{
    if (program == m_shaderProgram)
        return;
    // The new program is retained before the old one is released, so no reference is lost if the
    // two depend on each other. Null is allowed and leaves the texture without a program.
    if (program)
        program->retain();
    if (m_shaderProgram)
        m_shaderProgram->release();
    m_shaderProgram = program;
}

void Texture2D::addSpriteFrameCapInset(SpriteFrame* spriteFrame, const Rect& capInsets)
{
    // The record is made on first use, so textures without cap insets do not pay for the map. A
    // null frame sets the default rectangle; a repeated frame overwrites its entry.
    if (!m_ninePatchInfo) {
        m_ninePatchInfo = std::make_unique<NinePatchInfo>();
        m_ninePatchInfo->capInsetMap.max_load_factor(1.0f);
    }
    if (spriteFrame)
        m_ninePatchInfo->capInsetMap[spriteFrame] = capInsets;
    else
        m_ninePatchInfo->capInsetSize = capInsets;
}

Rect Texture2D::getSpriteFrameCapInset(SpriteFrame* spriteFrame) const
{
    if (!m_ninePatchInfo)
        return Rect::ZERO;
    // A frame with no entry of its own falls through to the default rectangle, as does a null
    // frame.
    if (spriteFrame) {
        const auto found = m_ninePatchInfo->capInsetMap.find(spriteFrame);
        if (found != m_ninePatchInfo->capInsetMap.end())
            return found->second;
    }
    return m_ninePatchInfo->capInsetSize;
}

void Texture2D::removeSpriteFrameCapInset(SpriteFrame* spriteFrame)
{
    // Erasing a frame that has no entry does nothing, and the default rectangle stays.
    if (m_ninePatchInfo)
        m_ninePatchInfo->capInsetMap.erase(spriteFrame);
}

void Texture2D::setAliasTexParameters()
{
    if (!m_antialiasEnabled)
        return;
    // The choice is stored even without a GL texture, and initWithMipmaps applies it when one is
    // uploaded.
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
    // m_hasMipmaps keeps the minification filter in line with the levels the texture has.
    setFilterParameters(true, m_hasMipmaps);
}

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format)
{
    // Affects later loads only; textures already uploaded keep their format.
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
    // Pixels to points: 200 pixels at scale factor 2 give 100.
    return Size(m_contentSize.width / scale, m_contentSize.height / scale);
}

Rect Texture2D::getTextBox() const
{
    // Textures not made from text have an empty box, and so does text without ink; for both the
    // whole content counts.
    if (m_textBoxInPixels.size.width <= 0.0f || m_textBoxInPixels.size.height <= 0.0f)
        return Rect(Vec2::ZERO, getContentSize());
    const float scale = Director::getInstance()->getContentScaleFactor();
    return Rect(m_textBoxInPixels.origin.x / scale, m_textBoxInPixels.origin.y / scale,
                m_textBoxInPixels.size.width / scale, m_textBoxInPixels.size.height / scale);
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
    // Divides by 8 last, so formats of less than a byte per pixel stay exact: 256 x 256 at 4 bits
    // gives 32768. Smaller mipmap levels are not counted.
    return static_cast<unsigned int>(m_pixelsWide) * getBitsPerPixelForFormat() *
           static_cast<unsigned int>(m_pixelsHigh) / 8;
}

const char* Texture2D::getStringForFormat() const
{
    // The names follow the enum's order from RGBA8888 to ATC_INTERPOLATED_ALPHA and are indexed by
    // the distance from the first. A format added between those two needs its name at the same
    // place, or all later names shift.
    static const char* const kNames[] = {"RGBA8888", "RGB888", "RGB565", "A8", "I8", "AI88", "RGBA4444", "RGB5A1",
                                         "PVRTC4", "PVRTC4A", "PVRTC2", "PVRTC2A", "ETC", "S3TC_DXT1", "S3TC_DXT3",
                                         "S3TC_DXT5", "ATC_RGB", "ATC_EXPLICIT_ALPHA", "ATC_INTERPOLATED_ALPHA"};
    const int value = static_cast<int>(m_pixelFormat);
    const int first = static_cast<int>(PixelFormat::RGBA8888);
    if (value < first || value > static_cast<int>(PixelFormat::ATC_INTERPOLATED_ALPHA))
        return nullptr;
    return kNames[value - first];
}

std::string Texture2D::getDescription() const
{
    char text[256];
    // snprintf cuts the text to the buffer if it is too long. The shift by 10 rounds kilobytes
    // down, so 1000 bytes show as 0 KB.
    std::snprintf(text, sizeof text,
                  "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f) | PixelBits = %u | "
                  "Mem = %ld KB>",
                  m_name, static_cast<long>(m_pixelsWide), static_cast<long>(m_pixelsHigh), m_maxS, m_maxT,
                  getBitsPerPixelForFormat(), static_cast<long>(getPixelsByteSize() >> 10));
    return text;
}

} // namespace gx
