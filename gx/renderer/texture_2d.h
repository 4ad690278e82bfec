#pragma once
// gx::Texture2D: one GL ES 2D texture with its pixel format and size, and the table of pixel formats.

#include "gx/runtime/base/math/geometry.h"
#include "gx/runtime/base/ref.h"

#include <cstdint>
#include <map>
#include <string>

namespace gx {

class Image;

/** One level of pixel data handed to a texture upload. */
struct MipmapInfo
{
    unsigned char* address = nullptr;
    int len = 0;
};

/** A GL texture created from an image or raw pixels; owns its GL name. */
class Texture2D : public Ref
{
public:
    /** Pixel formats; the numbers are shared with scripts and the image decoders. */
    enum class PixelFormat : int32_t
    {
        NONE = -1,
        AUTO = 0,
        BGRA8888,
        RGBA8888,
        RGB888,
        RGB565,
        A8,
        I8,
        AI88,
        RGBA4444,
        RGB5A1,
        PVRTC4,
        PVRTC4A,
        PVRTC2,
        PVRTC2A,
        ETC,
        S3TC_DXT1,
        S3TC_DXT3,
        S3TC_DXT5,
        ATC_RGB,
        ATC_EXPLICIT_ALPHA,
        ATC_INTERPOLATED_ALPHA,
        DEFAULT = AUTO,
    };

    /** How a pixel format is uploaded (GL enums) and what it holds. */
    struct PixelFormatInfo
    {
        uint32_t internalFormat;
        uint32_t format;
        uint32_t type;
        int bpp;
        bool compressed;
        bool alpha;
    };
    using PixelFormatInfoMap = std::map<PixelFormat, const PixelFormatInfo>;

    /** An empty texture without a GL name. */
    Texture2D();
    ~Texture2D() override;

    /** Uploads the image in the default alpha pixel format; true also when GL refused the upload. */
    bool initWithImage(Image* image);
    /** Uploads the image converted to the format (NONE and AUTO keep the image's own). */
    bool initWithImage(Image* image, PixelFormat format);
    /** Uploads one level of pixels already in the given format. */
    bool initWithData(const void* data, int64_t dataLen, PixelFormat pixelFormat, int pixelsWide, int pixelsHigh,
                      const Size& contentSize, bool preMultipliedAlpha = false);
    /** Creates the GL texture from the given levels; false when the format is unknown or GL fails. */
    bool initWithMipmaps(const MipmapInfo* mipmaps, int mipmapsCount, PixelFormat pixelFormat, int pixelsWide,
                         int pixelsHigh, bool preMultipliedAlpha = false);

    /** Nearest-neighbour filtering. */
    void setAliasTexParameters();
    /** Linear filtering (the default). */
    void setAntiAliasTexParameters();

    /** The pixel format of images uploaded without an explicit one. */
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();
    /** The table of uploadable pixel formats. */
    static const PixelFormatInfoMap& getPixelFormatInfoMap();

    PixelFormat getPixelFormat() const { return m_pixelFormat; }
    int getPixelsWide() const { return m_pixelsWide; }
    int getPixelsHigh() const { return m_pixelsHigh; }
    /** The GL texture name; 0 when there is none. */
    uint32_t getName() const { return m_name; }
    float getMaxS() const { return m_maxS; }
    float getMaxT() const { return m_maxT; }
    /** Size in pixels. */
    const Size& getContentSizeInPixels() const { return m_contentSize; }
    /** Size in points: pixels ÷ the director's content scale factor. */
    Size getContentSize() const;
    bool hasPremultipliedAlpha() const { return m_hasPremultipliedAlpha; }
    bool hasMipmaps() const { return m_hasMipmaps; }
    /** The separate alpha texture of a colour-only texture (retained); a null argument does nothing. */
    void setAlphaTexture(Texture2D* alphaTexture);
    Texture2D* getAlphaTexture() const { return m_alphaTexture; }
    /** GL name of the alpha texture; 0 when there is none. */
    uint32_t getAlphaTextureName() const { return m_alphaTexture ? m_alphaTexture->getName() : 0; }
    /** The file the texture's image was read from; empty for other images. */
    const std::string& getPath() const { return m_filePath; }

    /** Bits per pixel of the texture's format; 0 for NONE and AUTO. */
    unsigned int getBitsPerPixelForFormat() const;
    /** Bits per pixel of a format; 0 for NONE, AUTO and formats outside the table. */
    unsigned int getBitsPerPixelForFormat(PixelFormat format) const;
    /** pixelsWide × bpp × pixelsHigh / 8. */
    unsigned int getPixelsByteSize() const;

    /** "<Texture2D | Name = … | Dimensions = … | …>". */
    virtual std::string getDescription() const;

private:
    PixelFormat m_pixelFormat = PixelFormat::AUTO;
    int m_pixelsWide = 0;
    int m_pixelsHigh = 0;
    uint32_t m_name = 0;
    float m_maxS = 0.0f;
    float m_maxT = 0.0f;
    Size m_contentSize;
    bool m_hasPremultipliedAlpha = false;
    bool m_hasMipmaps = false;
    bool m_antialiasEnabled = true;
    std::string m_filePath;
    Texture2D* m_alphaTexture = nullptr;
};

} // namespace gx
