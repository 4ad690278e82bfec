#include "gx/renderer/nine_patch_image_parser.h"

#include "gx/renderer/image.h"
#include "gx/renderer/texture_2d.h"
#include "gx/director/director.h"

#include <algorithm>
#include <cmath>

namespace gx {

NinePatchImageParser::NinePatchImageParser(Image* image, const Rect& frame, bool rotated)
    : m_image(image), m_imageFrame(frame), m_isRotated(rotated)
{
}

NinePatchImageParser::~NinePatchImageParser() = default;

void NinePatchImageParser::setSpriteFrameInfo(Image* image, const Rect& frame, bool rotated)
{
    m_image = image;
    m_imageFrame = frame;
    m_isRotated = rotated;
}

bool NinePatchImageParser::isNinePatchImage(const std::string& filepath)
{
    static const std::string kSuffix = ".9.png";
    return filepath.size() > kSuffix.size() &&
           filepath.compare(filepath.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

namespace {

// A frame coordinate as a whole pixel, truncated toward zero; 64 bits hold any sum of two of them, and values past
// what a float can place exactly are clamped (the image bounds refuse them anyway).
long long pixelOf(float value)
{
    constexpr float kLimit = 1e15f;
    if (std::isnan(value))
        return 0;
    return static_cast<long long>(std::clamp(value, -kLimit, kLimit));
}

} // namespace

void NinePatchImageParser::parseMarks(bool horizontal, int* outFirst, int* outEnd) const
{
    *outFirst = 0;
    *outEnd = 0;
    const int width = m_image->getWidth();
    const int height = m_image->getHeight();
    const unsigned char* pixels = m_image->getData();

    // A rotated frame is stored turned by 90 degrees: its top row is a column of the image and the other way round.
    // Sheet rectangles come from files: the arithmetic is done in 64 bits so that none of it overflows.
    const bool alongRow = horizontal;
    const long long length = pixelOf(horizontal == m_isRotated ? m_imageFrame.size.height : m_imageFrame.size.width);
    const long long start = pixelOf(horizontal ? m_imageFrame.origin.x : m_imageFrame.origin.y);
    const long long end =
        pixelOf((horizontal ? m_imageFrame.origin.x : m_imageFrame.origin.y) + static_cast<float>(length));
    if (start > end)
        return;
    long long fixed = 0;
    if (alongRow) {
        fixed = pixelOf(m_imageFrame.origin.y);
    } else {
        fixed = pixelOf(m_imageFrame.origin.x);
        if (m_isRotated)
            fixed += pixelOf(m_imageFrame.size.height) - 1;
    }
    const int lineLimit = alongRow ? width : height;
    const int fixedLimit = alongRow ? height : width;
    if (fixed < 0 || fixed >= fixedLimit)
        return;

    // Both ends are scanned, as marks may reach the frame's last pixel; pixels outside the image are not.
    // From here on every position lies inside the image, so it fits an int.
    const long long last = end < lineLimit - 1 ? end : lineLimit - 1;
    if (start < 0 || start > last)
        return;
    auto alphaAt = [&](long long i) {
        const long long x = alongRow ? i : fixed;
        const long long y = alongRow ? fixed : i;
        return pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4 + 3];
    };
    int first = 0;
    unsigned char previous = alphaAt(start);
    for (long long i = start; i <= last; ++i) {
        const unsigned char alpha = alphaAt(i);
        if (alpha != previous) {
            if (alpha == 0) {
                *outFirst = first;
                *outEnd = static_cast<int>(i - start);
                return;
            }
            first = static_cast<int>(i - start);
        }
        previous = alpha;
    }
    *outFirst = first;
}

Rect NinePatchImageParser::parseCapInset() const
{
    // Marks are read 4 bytes a pixel; other formats carry none that can be read.
    if (!m_image || !m_image->getData() || m_image->getRenderFormat() != Texture2D::PixelFormat::RGBA8888 ||
        m_image->getDataLen() < static_cast<int64_t>(m_image->getWidth()) * m_image->getHeight() * 4)
        return Rect::ZERO;

    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    parseMarks(true, &left, &right);
    parseMarks(false, &top, &bottom);

    Rect insets;
    if (m_isRotated) {
        insets = Rect(static_cast<float>(bottom), m_imageFrame.size.height - static_cast<float>(right),
                      static_cast<float>(bottom - top), static_cast<float>(right - left));
    } else {
        insets = Rect(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left),
                      static_cast<float>(bottom - top));
    }
    const float scale = Director::getInstance()->getContentScaleFactor();
    return Rect(insets.origin.x / scale, insets.origin.y / scale, insets.size.width / scale,
                insets.size.height / scale);
}

} // namespace gx
