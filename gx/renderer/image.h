#pragma once
// gx::Image: decodes an image file held in memory (PNG, JPEG, TGA, PVR, PKM, DDS, KTX), or takes raw RGBA pixels.

#include "gx/files/file_utils.h"
#include "gx/renderer/texture_2d.h"
#include "gx/base/ref.h"

#include <cstdint>
#include <string>

namespace gx {

struct tImageTGA;

/** Decoded pixels (one buffer, or up to 16 mipmap levels) with their size and format; short-lived, turned into a
 *  texture and dropped. Decoding touches no GL, so loading threads may decode. */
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

    /** Entries of the mipmap table; containers describing more levels are refused. */
    static constexpr int kMaxMipmaps = 16;

    /** An empty image. */
    Image();
    ~Image() override;

    /** Resolves the name through the file utilities, reads it whole and decodes it; false when it cannot. */
    bool initWithImageFile(const std::string& path);
    /** The same for an entry resolved already on the main thread; safe on the loading threads. */
    bool initWithImageFileThreadSafe(const FileUtils::FileEntry& entry);
    /** Unwraps gxz or gzip, recognises the format by its leading bytes and decodes it; the caller keeps data. */
    bool initWithImageData(const unsigned char* data, int64_t dataLen);
    /** Copies width × height RGBA pixels as RGBA8888; false for an empty size or fewer bytes than that. */
    bool initWithRawData(const unsigned char* data, int64_t dataLen, int width, int height, int bitsPerComponent,
                         bool preMulti = false);
    /** Takes over a memory-pool (or system) block of width × height RGBA pixels; on false the caller keeps it. */
    bool initWithRawDataNoCopy(unsigned char* data, int64_t dataLen, int width, int height, int bitsPerComponent,
                               bool preMulti = false);

    /** The pixels (level 0 when the levels were decoded into buffers of their own), owned by the image. */
    unsigned char* getData() const { return m_data; }
    int64_t getDataLen() const { return m_dataLen; }
    Format getFileType() const { return m_fileType; }
    /** The pixel format of the data; NONE until decoded. */
    Texture2D::PixelFormat getRenderFormat() const { return m_renderFormat; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    /** Levels of a compressed container, level 0 first; 0 for single-buffer images. */
    int getNumberOfMipmaps() const { return m_numberOfMipmaps; }
    const MipmapInfo* getMipmaps() const { return m_mipmaps; }
    bool hasPremultipliedAlpha() const { return m_hasPremultipliedAlpha; }
    /** Full path of the file it was read from; empty for data from memory. */
    const std::string& getFilePath() const { return m_filePath; }

    /** Whether the render format carries alpha. */
    bool hasAlpha() const;
    /** Whether the render format is a compressed one. */
    bool isCompressed() const;
    /** Bits per pixel of the render format. */
    int getBitPerPixel() const;

    /** Multiplies R, G and B of RGBA8888 pixels by their alpha; other formats are left alone. */
    void premultiplyAlpha();
    /** Divides R, G and B of RGBA8888 pixels by their alpha (rounding up); other formats are left alone. */
    void reversePremultipliedAlpha();

    /** Writes RGBA8888 or RGB888 pixels as PNG when the lower-cased name contains ".png", else as JPEG; alpha is
     *  dropped for JPEG or when toRGB is true. Replaces the file whole; true only when it was written. */
    bool saveToFile(const std::string& filename, bool toRGB = true);

    /** Whether decoded RGBA PNGs are premultiplied here (true) or taken as stored premultiplied (false). */
    static void setPNGPremultipliedAlphaEnabled(bool enabled);
    /** Whether PVR version 2 images are taken as premultiplied. */
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);

    /** PVR version 2, and version 3 when that fails. */
    bool initWithPVRData(const unsigned char* data, int64_t dataLen);
    bool initWithPVRv2Data(const unsigned char* data, int64_t dataLen);
    bool initWithPVRv3Data(const unsigned char* data, int64_t dataLen);
    /** A PKM file, decoded into RGB888 (there is no compressed path). */
    bool initWithETCData(const unsigned char* data, int64_t dataLen);
    /** A DDS file (DXT1, DXT3, DXT5), decoded into RGBA8888 without S3TC support. */
    bool initWithS3TCData(const unsigned char* data, int64_t dataLen);
    /** A KTX file of ATC levels, decoded into RGBA8888 without ATC support. */
    bool initWithATITCData(const unsigned char* data, int64_t dataLen);

private:
    struct Levels;

    bool decodeRecognised(const unsigned char* data, int64_t dataLen);
    bool initWithPngData(const unsigned char* data, int64_t dataLen);
    bool initWithJpgData(const unsigned char* data, int64_t dataLen);
    bool initWithTGAData(tImageTGA* tgaData);
    bool initWithBlockLevels(const unsigned char* data, int64_t dataLen, int64_t headerSize, int width, int height,
                             int levelCount, int blockBytes, int kind, bool ktx);
    static bool readPvrLevels(const unsigned char* payload, int64_t payloadLen, int levelLimit, int width, int height,
                              Texture2D::PixelFormat fileFormat, int bitsPerPixel, Levels& levels);
    // Replaces the pixels and levels by the given ones (which the image now owns).
    void adopt(Levels& levels);
    void releasePixels();

    unsigned char* m_data = nullptr;
    int64_t m_dataLen = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_unpack = false;
    Format m_fileType = Format::UNKNOWN;
    Texture2D::PixelFormat m_renderFormat = Texture2D::PixelFormat::NONE;
    MipmapInfo m_mipmaps[kMaxMipmaps];
    int m_numberOfMipmaps = 0;
    bool m_hasPremultipliedAlpha = false;
    std::string m_filePath;
};

} // namespace gx
