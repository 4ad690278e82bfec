#pragma once
// gx::Image: decodes an image file held in memory, or takes raw RGBA pixels, into one pixel buffer.

#include "gx/renderer/texture_2d.h"
#include "gx/runtime/base/ref.h"

#include <cstdint>
#include <string>

namespace gx {

/** Decoded pixels with their size and format; short-lived, turned into a texture and dropped. */
class Image : public Ref
{
public:
    /** What a file was recognised as. */
    enum class Format : int32_t
    {
        JPG = 0,
        PNG,
        TIFF,
        WEBP,
        PVR,
        ETC,
        S3TC,
        ATITC,
        TGA,
        RAW_DATA,
        UNKNOWN,
    };

    /** An empty image. */
    Image();
    ~Image() override;

    /** Recognises and decodes an image file held in memory (PNG and JPEG); false when it cannot. */
    bool initWithImageData(const unsigned char* data, int64_t dataLen);
    /** Copies width × height RGBA pixels as RGBA8888; false for an empty size. */
    bool initWithRawData(const unsigned char* data, int64_t dataLen, int width, int height, int bitsPerComponent,
                         bool preMulti = false);

    /** The pixels, owned by the image. */
    unsigned char* getData() const { return m_data; }
    int64_t getDataLen() const { return m_dataLen; }
    Format getFileType() const { return m_fileType; }
    /** The pixel format of the data; NONE until decoded. */
    Texture2D::PixelFormat getRenderFormat() const { return m_renderFormat; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getNumberOfMipmaps() const { return m_numberOfMipmaps; }
    bool hasPremultipliedAlpha() const { return m_hasPremultipliedAlpha; }
    /** Full path of the file it was read from; empty for data from memory. */
    const std::string& getFilePath() const { return m_filePath; }

    /** Whether the render format carries alpha. */
    bool hasAlpha() const;
    /** Whether the render format is a compressed one. */
    bool isCompressed() const;
    /** Bits per pixel of the render format. */
    int getBitPerPixel() const;

    /** Multiplies R, G and B of RGBA8888 pixels by their alpha. */
    void premultiplyAlpha();

    /** Writes RGBA8888 or RGB888 pixels as PNG when the lower-cased name contains ".png", else as JPEG; alpha is
     *  dropped for JPEG or when toRGB is true. Replaces the file whole; true only when it was written. */
    bool saveToFile(const std::string& filename, bool toRGB = true);

    /** Whether decoded RGBA PNGs are premultiplied here (true) or taken as stored premultiplied (false). */
    static void setPNGPremultipliedAlphaEnabled(bool enabled);
    /** Whether PVR images are taken as premultiplied. */
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);

private:
    bool initWithPngData(const unsigned char* data, int64_t dataLen);
    bool initWithJpgData(const unsigned char* data, int64_t dataLen);

    unsigned char* m_data = nullptr;
    int64_t m_dataLen = 0;
    int m_width = 0;
    int m_height = 0;
    Format m_fileType = Format::UNKNOWN;
    Texture2D::PixelFormat m_renderFormat = Texture2D::PixelFormat::NONE;
    int m_numberOfMipmaps = 0;
    bool m_hasPremultipliedAlpha = false;
    std::string m_filePath;
};

} // namespace gx
