// The compressed texture containers of gx::Image: PVR (versions 2 and 3), PKM, DDS and KTX.
#include "gx/renderer/image.h"

#include "gx/renderer/atc_decoder.h"
#include "gx/renderer/etc1_decoder.h"
#include "gx/renderer/internal/block_bits.h"
#include "gx/renderer/internal/image_readers.h"
#include "gx/renderer/pvrtc_decoder.h"
#include "gx/renderer/s3tc_decoder.h"
#include "gx/director/configuration.h"
#include "gx/base/memory_pool.h"
#include "gx/base/utils.h"

#include <climits>
#include <cstring>

namespace gx {

namespace {

using PixelFormat = Texture2D::PixelFormat;
using detail::readLe32;
using detail::rejectImage;

bool s_pvrHaveAlphaPremultiplied = false;

constexpr int64_t kPvrHeaderSize = 52;
constexpr int64_t kPkmHeaderSize = 16;
constexpr int64_t kDdsHeaderSize = 128;
constexpr int64_t kKtxHeaderSize = 64;

// How a level's bytes are laid out; PVRTC levels never shrink below 2 × 2 blocks.
enum class Layout
{
    Pixels,
    Pvrtc2,
    Pvrtc4,
    Etc1,
};

int64_t levelBytes(Layout layout, int width, int height, int bitsPerPixel)
{
    switch (layout) {
    case Layout::Pvrtc2:
        return pvrtcLevelSize(width, height, true);
    case Layout::Pvrtc4:
        return pvrtcLevelSize(width, height, false);
    case Layout::Etc1:
        return static_cast<int64_t>((width + 3) / 4) * ((height + 3) / 4) * 8;
    case Layout::Pixels:
        break;
    }
    return static_cast<int64_t>(width) * height * bitsPerPixel / 8;
}

Layout layoutOf(PixelFormat fileFormat)
{
    switch (fileFormat) {
    case PixelFormat::PVRTC2:
    case PixelFormat::PVRTC2A:
        return Layout::Pvrtc2;
    case PixelFormat::PVRTC4:
    case PixelFormat::PVRTC4A:
        return Layout::Pvrtc4;
    case PixelFormat::ETC:
        return Layout::Etc1;
    default:
        return Layout::Pixels;
    }
}

struct PvrV2Type
{
    uint32_t type;
    PixelFormat format;
};

const PvrV2Type kPvrV2Types[] = {
    {0x10, PixelFormat::RGBA4444}, {0x11, PixelFormat::RGB5A1},  {0x12, PixelFormat::RGBA8888},
    {0x13, PixelFormat::RGB565},   {0x15, PixelFormat::RGB888},  {0x16, PixelFormat::I8},
    {0x17, PixelFormat::AI88},     {0x18, PixelFormat::PVRTC2A}, {0x19, PixelFormat::PVRTC4A},
    {0x1A, PixelFormat::BGRA8888}, {0x1B, PixelFormat::A8},
};

struct PvrV3Format
{
    uint64_t value;
    PixelFormat format;
};

const PvrV3Format kPvrV3Formats[] = {
    {0x0808080861726762ULL, PixelFormat::BGRA8888}, {0x0808080861626772ULL, PixelFormat::RGBA8888},
    {0x0404040461626772ULL, PixelFormat::RGBA4444}, {0x0105050561626772ULL, PixelFormat::RGB5A1},
    {0x0005060500626772ULL, PixelFormat::RGB565},   {0x0008080800626772ULL, PixelFormat::RGB888},
    {0x0000000800000061ULL, PixelFormat::A8},       {0x000000080000006CULL, PixelFormat::I8},
    {0x000008080000616CULL, PixelFormat::AI88},     {0, PixelFormat::PVRTC2},
    {1, PixelFormat::PVRTC2A},                      {2, PixelFormat::PVRTC4},
    {3, PixelFormat::PVRTC4A},                      {6, PixelFormat::ETC},
};

bool isPvrtc(PixelFormat format)
{
    return format == PixelFormat::PVRTC2 || format == PixelFormat::PVRTC2A || format == PixelFormat::PVRTC4 ||
           format == PixelFormat::PVRTC4A;
}

// What the device samples in place of the file's format.
PixelFormat deviceFormat(PixelFormat format)
{
    const Configuration* config = Configuration::getInstance();
    if (isPvrtc(format))
        return config->supportsPVRTC() ? format : PixelFormat::RGBA8888;
    if (format == PixelFormat::ETC)
        return config->supportsETC() ? format : PixelFormat::RGB888;
    return format;
}

const Texture2D::PixelFormatInfo* tableEntry(PixelFormat format)
{
    const auto& table = Texture2D::getPixelFormatInfoMap();
    const auto found = table.find(format);
    return found == table.end() ? nullptr : &found->second;
}

uint32_t readBe16(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) << 8 | p[1];
}

} // namespace

// ---- Levels under construction

/** Levels a reader builds; the image takes them over only when the whole file was read. Without unpack the
 *  addresses point into data; with it each level is a buffer of its own (level 0's is also data). */
struct Image::Levels
{
    unsigned char* data = nullptr;
    int64_t dataLen = 0;
    MipmapInfo mipmaps[kMaxMipmaps];
    int count = 0;
    bool unpack = false;

    Levels() = default;
    Levels(const Levels&) = delete;
    Levels& operator=(const Levels&) = delete;
    ~Levels()
    {
        if (unpack) {
            for (int i = 0; i < count; ++i)
                MemoryPool::free(mipmaps[i].address);
        } else {
            MemoryPool::free(data);
        }
    }

    // Forgets the buffers once the image owns them.
    void release()
    {
        data = nullptr;
        count = 0;
        unpack = false;
    }

    // A copy of the payload for levels that stay encoded; false when it cannot be allocated.
    bool copyPayload(const unsigned char* bytes, int64_t len)
    {
        data = static_cast<unsigned char*>(MemoryPool::allocate(static_cast<size_t>(len > 0 ? len : 1)));
        if (!data)
            return false;
        std::memcpy(data, bytes, static_cast<size_t>(len));
        dataLen = len;
        return true;
    }

    // A decoded level in a buffer of its own.
    void addOwned(unsigned char* buffer, int64_t len)
    {
        unpack = true;
        mipmaps[count].address = buffer;
        mipmaps[count].len = static_cast<int>(len);
        ++count;
    }

    void addInPayload(int64_t offset, int64_t len)
    {
        mipmaps[count].address = data + offset;
        mipmaps[count].len = static_cast<int>(len);
        ++count;
    }
};

void Image::adopt(Levels& levels)
{
    releasePixels();
    m_unpack = levels.unpack;
    m_numberOfMipmaps = levels.count;
    for (int i = 0; i < levels.count; ++i)
        m_mipmaps[i] = levels.mipmaps[i];
    if (levels.unpack) {
        m_data = levels.mipmaps[0].address;
        m_dataLen = levels.mipmaps[0].len;
    } else {
        m_data = levels.data;
        m_dataLen = levels.dataLen;
    }
    levels.release();
}

// Walks the levels of a PVR payload: bounds-checks each one, and either decodes it into a buffer of its own or
// points it into a copy of the payload.
bool Image::readPvrLevels(const unsigned char* payload, int64_t payloadLen, int levelLimit, int width, int height,
                          PixelFormat fileFormat, int bitsPerPixel, Levels& levels)
{
    const Configuration* config = Configuration::getInstance();
    const Layout layout = layoutOf(fileFormat);
    const bool decodePvrtc = (layout == Layout::Pvrtc2 || layout == Layout::Pvrtc4) && !config->supportsPVRTC();
    const bool decodeEtc = layout == Layout::Etc1 && !config->supportsETC();
    const bool decode = decodePvrtc || decodeEtc;
    if (!decode && !levels.copyPayload(payload, payloadLen))
        return false;

    int64_t offset = 0;
    int w = width;
    int h = height;
    for (int level = 0; level < levelLimit && offset < payloadLen; ++level) {
        if (level == kMaxMipmaps)
            return rejectImage("PVR holds more than %d levels", kMaxMipmaps);
        const int64_t size = levelBytes(layout, w, h, bitsPerPixel);
        if (size > payloadLen - offset)
            return rejectImage("PVR level %d runs past the data", level);
        if (decode) {
            const int64_t bytes = static_cast<int64_t>(w) * h * (decodeEtc ? 3 : 4);
            auto* buffer = static_cast<unsigned char*>(MemoryPool::allocate(static_cast<size_t>(bytes)));
            if (!buffer)
                return false;
            levels.addOwned(buffer, bytes);
            const bool ok = decodeEtc ? etc1DecodeImage(payload + offset, buffer, static_cast<uint32_t>(w),
                                                        static_cast<uint32_t>(h), 3,
                                                        static_cast<uint32_t>(w) * 3) == 0
                                      : decompressPVRTC(payload + offset, w, h, buffer,
                                                        layout == Layout::Pvrtc2 ? 1 : 0);
            if (!ok)
                return rejectImage("PVR level %d of %d x %d does not decode", level, w, h);
        } else {
            levels.addInPayload(offset, size);
        }
        offset += size;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    if (levels.count == 0)
        return rejectImage("PVR holds no level");
    return true;
}

// ---- PVR

void Image::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied)
{
    s_pvrHaveAlphaPremultiplied = haveAlphaPremultiplied;
}

bool Image::initWithPVRData(const unsigned char* data, int64_t dataLen)
{
    return initWithPVRv2Data(data, dataLen) || initWithPVRv3Data(data, dataLen);
}

/*
 * Version 2 header (52 bytes, little-endian 32-bit fields): 0 header length, 4 height, 8 width, 12 mipmap count,
 * 16 flags (low byte: pixel type), 20 data length, 24 bits per pixel, 28..40 channel masks, 44 "PVR!", 48 surfaces.
 * Levels follow the header until the data length is used up.
 */
bool Image::initWithPVRv2Data(const unsigned char* data, int64_t dataLen)
{
    if (!data || dataLen < kPvrHeaderSize || std::memcmp(data + 44, "PVR!", 4) != 0)
        return false;
    const Configuration* config = Configuration::getInstance();
    const int height = static_cast<int>(readLe32(data + 4));
    const int width = static_cast<int>(readLe32(data + 8));
    const uint32_t pixelType = readLe32(data + 16) & 0xFF;
    const int64_t declaredLen = readLe32(data + 20);

    if (!detail::imageSizeAllowed(width, height))
        return rejectImage("PVR size %d x %d is not allowed", width, height);
    if (!config->supportsNPOT() && (width != gxNextPOT(width) || height != gxNextPOT(height)))
        return rejectImage("PVR size %d x %d is not a power of two", width, height);
    PixelFormat fileFormat = PixelFormat::NONE;
    for (const PvrV2Type& entry : kPvrV2Types) {
        if (entry.type == pixelType)
            fileFormat = entry.format;
    }
    if (fileFormat == PixelFormat::NONE)
        return rejectImage("PVR pixel type 0x%02X is not supported", pixelType);
    if (fileFormat == PixelFormat::BGRA8888 && !config->supportsBGRA8888())
        return rejectImage("PVR BGRA8888 needs device support");
    const PixelFormat format = deviceFormat(fileFormat);
    const Texture2D::PixelFormatInfo* info = tableEntry(format);
    if (!info)
        return rejectImage("PVR pixel type 0x%02X has no texture format", pixelType);
    if (declaredLen > dataLen - kPvrHeaderSize)
        return rejectImage("PVR data length %lld runs past the file", static_cast<long long>(declaredLen));

    Levels levels;
    const int bitsPerPixel = isPvrtc(fileFormat) ? tableEntry(fileFormat)->bpp : info->bpp;
    if (!readPvrLevels(data + kPvrHeaderSize, declaredLen, INT_MAX, width, height, fileFormat, bitsPerPixel, levels))
        return false;
    adopt(levels);
    m_width = width;
    m_height = height;
    m_renderFormat = format;
    m_hasPremultipliedAlpha = s_pvrHaveAlphaPremultiplied;
    return true;
}

/*
 * Version 3 header (52 bytes, little-endian): 0 "PVR" 03, 4 flags (bit 1: premultiplied), 8 pixel format (64-bit),
 * 16 colour space, 20 channel type, 24 height, 28 width, 32 depth, 36 surfaces, 40 faces, 44 mipmap count,
 * 48 metadata length. The metadata follows the header, then the levels.
 */
bool Image::initWithPVRv3Data(const unsigned char* data, int64_t dataLen)
{
    if (!data || dataLen < kPvrHeaderSize || std::memcmp(data, "PVR\x03", 4) != 0)
        return false;
    const Configuration* config = Configuration::getInstance();
    const uint32_t flags = readLe32(data + 4);
    const uint64_t pixelFormat = detail::readLe64(data + 8);
    const int height = static_cast<int>(readLe32(data + 24));
    const int width = static_cast<int>(readLe32(data + 28));
    const uint32_t mipmapCount = readLe32(data + 44);
    const int64_t metadataLen = readLe32(data + 48);

    PixelFormat fileFormat = PixelFormat::NONE;
    for (const PvrV3Format& entry : kPvrV3Formats) {
        if (entry.value == pixelFormat)
            fileFormat = entry.format;
    }
    // DXT formats pass the device test only with S3TC support, and are in no table either way.
    if (fileFormat == PixelFormat::NONE)
        return rejectImage("PVR pixel format 0x%016llX is not supported", static_cast<unsigned long long>(pixelFormat));
    if (fileFormat == PixelFormat::BGRA8888 && !config->supportsBGRA8888())
        return rejectImage("PVR BGRA8888 needs device support");
    const PixelFormat format = deviceFormat(fileFormat);
    const Texture2D::PixelFormatInfo* info = tableEntry(format);
    if (!info)
        return rejectImage("PVR pixel format 0x%016llX has no texture format",
                           static_cast<unsigned long long>(pixelFormat));
    if (!detail::imageSizeAllowed(width, height))
        return rejectImage("PVR size %d x %d is not allowed", width, height);
    if (metadataLen > dataLen - kPvrHeaderSize)
        return rejectImage("PVR metadata length %lld runs past the file", static_cast<long long>(metadataLen));
    if (mipmapCount == 0 || mipmapCount > static_cast<uint32_t>(kMaxMipmaps))
        return rejectImage("PVR mipmap count %u is outside 1..%d", mipmapCount, kMaxMipmaps);

    Levels levels;
    const int64_t payloadStart = kPvrHeaderSize + metadataLen;
    const int64_t payloadLen = dataLen - payloadStart;
    const int bitsPerPixel = tableEntry(fileFormat) ? tableEntry(fileFormat)->bpp : info->bpp;
    if (!readPvrLevels(data + payloadStart, payloadLen, static_cast<int>(mipmapCount), width, height, fileFormat,
                       bitsPerPixel, levels))
        return false;
    if (levels.count < static_cast<int>(mipmapCount))
        return rejectImage("PVR holds %d of its %u levels", levels.count, mipmapCount);
    adopt(levels);
    m_width = width;
    m_height = height;
    m_renderFormat = format;
    if (flags & 0x2)
        m_hasPremultipliedAlpha = true;
    return true;
}

// ---- PKM (ETC1)

/*
 * PKM header (16 bytes, big-endian 16-bit fields): 0 "PKM ", 4 "10", 6 format (0: ETC1 RGB, no mipmaps),
 * 8 encoded width, 10 encoded height, 12 width, 14 height. Blocks of 4 × 4 pixels, 8 bytes each, follow.
 */
bool detail::isPkmHeader(const unsigned char* data, int64_t len)
{
    if (!data || len < kPkmHeaderSize || std::memcmp(data, "PKM 10", 6) != 0 || readBe16(data + 6) != 0)
        return false;
    const uint32_t encodedWidth = readBe16(data + 8);
    const uint32_t encodedHeight = readBe16(data + 10);
    const uint32_t width = readBe16(data + 12);
    const uint32_t height = readBe16(data + 14);
    return encodedWidth >= width && encodedWidth - width < 4 && encodedHeight >= height && encodedHeight - height < 4;
}

bool Image::initWithETCData(const unsigned char* data, int64_t dataLen)
{
    if (!detail::isPkmHeader(data, dataLen))
        return false;
    const int width = static_cast<int>(readBe16(data + 12));
    const int height = static_cast<int>(readBe16(data + 14));
    if (!detail::imageSizeAllowed(width, height))
        return rejectImage("PKM size %d x %d is not allowed", width, height);
    // A GPU that samples ETC would take the blocks as they are; there is no such path, so nothing is decoded.
    if (Configuration::getInstance()->supportsETC())
        return false;
    const int64_t blockBytes = levelBytes(Layout::Etc1, width, height, 0);
    if (blockBytes > dataLen - kPkmHeaderSize)
        return rejectImage("PKM blocks run past the data");

    const int64_t bytes = static_cast<int64_t>(width) * height * 3;
    auto* pixels = static_cast<unsigned char*>(MemoryPool::allocate(static_cast<size_t>(bytes)));
    if (!pixels)
        return false;
    etc1DecodeImage(data + kPkmHeaderSize, pixels, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 3,
                    static_cast<uint32_t>(width) * 3);
    releasePixels();
    m_data = pixels;
    m_dataLen = bytes;
    m_width = width;
    m_height = height;
    m_renderFormat = PixelFormat::RGB888;
    return true;
}

// ---- DDS and KTX

namespace {

struct BlockLevel
{
    int64_t offset;
    int64_t size;
    int width;
    int height;
};

} // namespace

// Shared by DDS and KTX: levels of 4 × 4 blocks after a header, each optionally preceded by a 4-byte size.
// Sides halve per level until both reach 0; a side of 0 counts as 1.
bool Image::initWithBlockLevels(const unsigned char* data, int64_t dataLen, int64_t headerSize, int width,
                                int height, int levelCount, int blockBytes, int kind, bool ktx)
{
    // KTX levels are ATC and carry a size before each level; DDS levels are S3TC.
    const bool atc = ktx;
    const bool perLevelSize = ktx;
    const char* container = ktx ? "KTX" : "DDS";
    if (!detail::imageSizeAllowed(width, height))
        return rejectImage("%s size %d x %d is not allowed", container, width, height);

    BlockLevel found[kMaxMipmaps];
    int count = 0;
    int64_t offset = headerSize;
    int64_t decodedLen = 0;
    for (int w = width, h = height; count < levelCount && (w != 0 || h != 0); w /= 2, h /= 2) {
        const int levelWidth = w > 0 ? w : 1;
        const int levelHeight = h > 0 ? h : 1;
        if (perLevelSize)
            offset += 4;
        const int64_t size = static_cast<int64_t>((levelWidth + 3) / 4) * ((levelHeight + 3) / 4) * blockBytes;
        if (offset > dataLen || size > dataLen - offset)
            return rejectImage("%s level %d runs past the data", container, count);
        found[count++] = {offset, size, levelWidth, levelHeight};
        offset += size;
        decodedLen += static_cast<int64_t>(levelWidth) * levelHeight * 4;
    }

    const Configuration* config = Configuration::getInstance();
    Levels levels;
    if (atc ? config->supportsATITC() : config->supportsS3TC()) {
        const int64_t payloadStart = headerSize + (perLevelSize ? 4 : 0);
        if (!levels.copyPayload(data + payloadStart, dataLen - payloadStart))
            return false;
        for (int i = 0; i < count; ++i)
            levels.addInPayload(found[i].offset - payloadStart, found[i].size);
        if (atc)
            m_renderFormat = kind == 1 ? PixelFormat::ATC_RGB
                             : kind == 3 ? PixelFormat::ATC_EXPLICIT_ALPHA
                                         : PixelFormat::ATC_INTERPOLATED_ALPHA;
        else
            m_renderFormat = kind == 1 ? PixelFormat::S3TC_DXT1
                             : kind == 3 ? PixelFormat::S3TC_DXT3
                                         : PixelFormat::S3TC_DXT5;
    } else {
        // Zeroed, so pixels that no whole block covers stay transparent black.
        levels.data = static_cast<unsigned char*>(MemoryPool::callocate(static_cast<size_t>(decodedLen), 1));
        if (!levels.data)
            return false;
        levels.dataLen = decodedLen;
        int64_t decodedAt = 0;
        for (int i = 0; i < count; ++i) {
            const BlockLevel& level = found[i];
            unsigned char* out = levels.data + decodedAt;
            if (atc)
                atitcDecode(data + level.offset, out, level.width, level.height, static_cast<AtitcDecodeKind>(kind));
            else
                s3tcDecode(data + level.offset, out, level.width, level.height, static_cast<S3tcDecodeKind>(kind));
            const int64_t len = static_cast<int64_t>(level.width) * level.height * 4;
            levels.addInPayload(decodedAt, len);
            decodedAt += len;
        }
        m_renderFormat = PixelFormat::RGBA8888;
    }
    adopt(levels);
    m_width = width;
    m_height = height;
    return true;
}

/*
 * DDS header (128 bytes, little-endian): 0 "DDS ", 12 height, 16 width, 28 mipmap count, 84 four-character code
 * of the pixel format. Levels of DXT blocks follow, level 0 first.
 */
bool Image::initWithS3TCData(const unsigned char* data, int64_t dataLen)
{
    if (!data || dataLen < kDdsHeaderSize)
        return rejectImage("DDS header is truncated");
    const uint32_t height = readLe32(data + 12);
    const uint32_t width = readLe32(data + 16);
    const uint32_t mipmapCount = readLe32(data + 28);
    int kind = 0;
    if (std::memcmp(data + 84, "DXT1", 4) == 0)
        kind = 1;
    else if (std::memcmp(data + 84, "DXT3", 4) == 0)
        kind = 3;
    else if (std::memcmp(data + 84, "DXT5", 4) == 0)
        kind = 5;
    else
        return rejectImage("DDS pixel format is not DXT1, DXT3 or DXT5");
    if (mipmapCount > static_cast<uint32_t>(kMaxMipmaps))
        return rejectImage("DDS mipmap count %u is above %d", mipmapCount, kMaxMipmaps);
    if (width > INT_MAX || height > INT_MAX)
        return rejectImage("DDS size %u x %u is not allowed", width, height);
    return initWithBlockLevels(data, dataLen, kDdsHeaderSize, static_cast<int>(width),
                               static_cast<int>(height), mipmapCount == 0 ? 1 : static_cast<int>(mipmapCount),
                               kind == 1 ? 8 : 16, kind, false);
}

/*
 * KTX header (64 bytes; little-endian 32-bit fields from byte 12): 0..11 identifier, 12 endianness, 16 GL type,
 * 20 type size, 24 GL format, 28 GL internal format, 32 base internal format, 36 width, 40 height, 44 depth,
 * 48 array elements, 52 faces, 56 mipmap levels, 60 key-value bytes. The key-value data follows, then each level
 * as a 4-byte size and its blocks.
 */
bool Image::initWithATITCData(const unsigned char* data, int64_t dataLen)
{
    if (!data || dataLen < kKtxHeaderSize)
        return rejectImage("KTX header is truncated");
    const uint32_t internalFormat = readLe32(data + 28);
    const uint32_t width = readLe32(data + 36);
    const uint32_t height = readLe32(data + 40);
    const uint32_t mipmapCount = readLe32(data + 56);
    const int64_t keyValueLen = readLe32(data + 60);
    int kind = 0;
    int blockBytes = 16;
    switch (internalFormat) {
    case 0x8C92:
        kind = 1;
        blockBytes = 8;
        break;
    case 0x8C93:
        kind = 3;
        break;
    case 0x87EE:
        kind = 5;
        break;
    default:
        return rejectImage("KTX internal format 0x%04X is not an ATC format", internalFormat);
    }
    if (mipmapCount > static_cast<uint32_t>(kMaxMipmaps))
        return rejectImage("KTX mipmap count %u is above %d", mipmapCount, kMaxMipmaps);
    if (keyValueLen > dataLen - kKtxHeaderSize)
        return rejectImage("KTX key-value data runs past the file");
    if (width > INT_MAX || height > INT_MAX)
        return rejectImage("KTX size %u x %u is not allowed", width, height);
    return initWithBlockLevels(data, dataLen, kKtxHeaderSize + keyValueLen, static_cast<int>(width),
                               static_cast<int>(height), mipmapCount == 0 ? 1 : static_cast<int>(mipmapCount),
                               blockBytes, kind, true);
}

} // namespace gx
