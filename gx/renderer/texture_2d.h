#pragma once
// gx::Texture2D: one GL ES 2D texture with its pixel format and size, and the table of pixel formats.

#include "gx/base/math/geometry.h"
#include "gx/base/cache_entry.h"
#include "gx/base/ref.h"
#include "gx/scene/font_definition.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace gx {

class GLProgram;
class Image;
class SpriteFrame;
struct TextInkMargins;

/** One level of pixel data handed to a texture upload. */
struct MipmapInfo
{
    unsigned char* address = nullptr;
    int len = 0;
};

/** A GL texture created from an image, raw pixels, prepared levels or rendered text; owns its GL name. Main thread
 *  only, except for the pixel-format table, which the loading threads read. */
class Texture2D : public Ref, public CacheEntry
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

    /** GL filters and wrap modes, as set by setTexParameters. */
    struct TexParams
    {
        uint32_t minFilter;
        uint32_t magFilter;
        uint32_t wrapS;
        uint32_t wrapT;
    };

    /** Cap insets of the whole texture and of single sprite frames in it (nine-slice drawing). */
    struct NinePatchInfo;

    /** An empty texture without a GL name, stamped with the director's last frame time. */
    Texture2D();
    ~Texture2D() override;

    /** Stamps the director's last frame time as the last use, then adds a reference. Only retains through a
     *  Texture2D pointer refresh the stamp that the cache's idle purge reads. */
    void retain();
    /** The last-use stamp. */
    std::chrono::steady_clock::time_point getLastUseTime() const { return m_lastUseTime; }

    /** Uploads the image in the default alpha pixel format; false when it is too large or GL refused it. */
    bool initWithImage(Image* image);
    /** Uploads the image converted to the format (NONE and AUTO keep the image's own; images with levels and
     *  compressed images keep theirs). */
    bool initWithImage(Image* image, PixelFormat format);
    /** Renders the text with the platform's text renderer (sizes scaled by the content scale factor). The texture
     *  may reach past the text's box by the ink of glyphs the box does not hold (getTextBox). */
    bool initWithString(const char* text, const FontDefinition& fontDefinition);
    /** The sides in pixels of the bitmap initWithString would render for the text, measured without rendering it,
     *  and by how much it reaches past the text's box (outInk); false, with (0, 0), when it would render none (a
     *  size the renderer refuses is logged). */
    static bool stringBitmapSize(const char* text, const FontDefinition& fontDefinition, int& outWidth,
                                 int& outHeight, TextInkMargins* outInk = nullptr);
    /** The bytes of that bitmap (width × height × 4); 0 when it would render none. */
    static size_t stringBitmapBytes(const char* text, const FontDefinition& fontDefinition);
    /** The same with a definition of white text built from the arguments. */
    bool initWithString(const char* text, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size(0.0f, 0.0f), TextHAlignment hAlignment = TextHAlignment::CENTER,
                        TextVAlignment vAlignment = TextVAlignment::TOP, bool enableWrap = true,
                        TextOverflow overflow = TextOverflow::NONE);
    /** Uploads one level of pixels already in the given format. */
    bool initWithData(const void* data, int64_t dataLen, PixelFormat pixelFormat, int pixelsWide, int pixelsHigh,
                      const Size& contentSize, bool preMultipliedAlpha = false);
    /** Creates the GL texture from the given levels; false when the format is unknown or GL fails. */
    bool initWithMipmaps(const MipmapInfo* mipmaps, int mipmapsCount, PixelFormat pixelFormat, int pixelsWide,
                         int pixelsHigh, bool preMultipliedAlpha = false);
    /** Replaces a rectangle of level 0 with pixels in the texture's format; false without a GL texture or when
     *  the rectangle leaves the texture. */
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);
    /** Deletes the GL texture; the object stays. */
    void releaseGLTexture();

    /** Binds the texture and sets its filters and wrap modes. */
    void setTexParameters(const TexParams& texParams);
    /** Nearest-neighbour filtering. */
    void setAliasTexParameters();
    /** Linear filtering (the default). */
    void setAntiAliasTexParameters();
    /** Has GL build the mipmap levels. */
    void generateMipmap();

    /** Draws the texture at its pixel size with its lower left corner at the point, with the texture's program and
     *  the director's model-view matrix. */
    void drawAtPoint(const Vec2& point);
    /** Draws the texture stretched over the rectangle. */
    void drawInRect(const Rect& rect);

    /** The program drawAtPoint and drawInRect use (retained). */
    void setGLProgram(GLProgram* program);
    GLProgram* getGLProgram() const { return m_shaderProgram; }

    /** Stores cap insets: of the whole texture for a null frame, else of the frame. */
    void addSpriteFrameCapInset(SpriteFrame* spriteFrame, const Rect& capInsets);
    /** Whether any cap insets were stored. */
    bool isContain9PatchInfo() const { return m_ninePatchInfo != nullptr; }
    /** The frame's insets; the whole texture's for a null or unknown frame; the zero rectangle without insets. */
    Rect getSpriteFrameCapInset(SpriteFrame* spriteFrame) const;
    /** Forgets the frame's insets. */
    void removeSpriteFrameCapInset(SpriteFrame* spriteFrame);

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
    /** The right edge of the content in texture coordinates, as drawAtPoint and drawInRect use it. */
    void setMaxS(float maxS) { m_maxS = maxS; }
    /** The top edge of the content in texture coordinates. */
    void setMaxT(float maxT) { m_maxT = maxT; }
    /** Size in pixels. */
    const Size& getContentSizeInPixels() const { return m_contentSize; }
    /** Size in points: pixels ÷ the director's content scale factor. */
    Size getContentSize() const;
    /** Where the text's box lies in a texture initWithString made, in points from the bottom left (the rest holds
     *  ink past the box, such as a letter past its advance or an outline); the whole texture for any other. */
    Rect getTextBox() const;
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
    /** The name of the texture's format for RGBA8888 to ATC_INTERPOLATED_ALPHA; null for the others. */
    const char* getStringForFormat() const;

    /** "<Texture2D | Name = … | Dimensions = … | …>". */
    virtual std::string getDescription() const;

protected:
    /** Takes over a GL texture name made by a subclass (a cube map); the destructor deletes it. */
    void setGLName(uint32_t name) { m_name = name; }

private:
    PixelFormat m_pixelFormat = PixelFormat::AUTO;
    int m_pixelsWide = 0;
    int m_pixelsHigh = 0;
    uint32_t m_name = 0;
    float m_maxS = 0.0f;
    float m_maxT = 0.0f;
    Size m_contentSize;
    // In pixels; empty when the texture holds no text.
    Rect m_textBoxInPixels;
    bool m_hasPremultipliedAlpha = false;
    bool m_hasMipmaps = false;
    bool m_antialiasEnabled = true;
    GLProgram* m_shaderProgram = nullptr;
    std::unique_ptr<NinePatchInfo> m_ninePatchInfo;
    std::string m_filePath;
    std::chrono::steady_clock::time_point m_lastUseTime;
    Texture2D* m_alphaTexture = nullptr;
};

} // namespace gx
