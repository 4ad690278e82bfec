#include "gx/renderer/nine_patch_image_parser.h"

#include "gx/renderer/image.h"
#include "gx/renderer/texture_2d.h"
#include "gx/runtime/director.h"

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

void NinePatchImageParser::parseMarks(bool horizontal, int* outFirst, int* outEnd) const
{
    *outFirst = 0;
    *outEnd = 0;
    const int width = m_image->getWidth();
    const int height = m_image->getHeight();
    const unsigned char* pixels = m_image->getData();

    // A rotated frame is stored turned by 90 degrees: its top row is a column of the image and the other way round.
    const bool alongRow = horizontal;
    const int length = static_cast<int>(horizontal == m_isRotated ? m_imageFrame.size.height
                                                                  : m_imageFrame.size.width);
    const int start = static_cast<int>(horizontal ? m_imageFrame.origin.x : m_imageFrame.origin.y);
    const int end = static_cast<int>((horizontal ? m_imageFrame.origin.x : m_imageFrame.origin.y) +
                                     static_cast<float>(length));
    if (start > end)
        return;
    int fixed = 0;
    if (alongRow) {
        fixed = static_cast<int>(m_imageFrame.origin.y);
    } else {
        fixed = static_cast<int>(m_imageFrame.origin.x);
        if (m_isRotated)
            fixed += static_cast<int>(m_imageFrame.size.height) - 1;
    }
    const int lineLimit = alongRow ? width : height;
    const int fixedLimit = alongRow ? height : width;
    if (fixed < 0 || fixed >= fixedLimit)
        return;

    // Both ends are scanned, as marks may reach the frame's last pixel; pixels outside the image are not.
    const int last = end < lineLimit - 1 ? end : lineLimit - 1;
    if (start < 0 || start > last)
        return;
    auto alphaAt = [&](int i) {
        const int x = alongRow ? i : fixed;
        const int y = alongRow ? fixed : i;
        return pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4 + 3];
    };
    int first = 0;
    unsigned char previous = alphaAt(start);
    for (int i = start; i <= last; ++i) {
        const unsigned char alpha = alphaAt(i);
        if (alpha != previous) {
            if (alpha == 0) {
                *outFirst = first;
                *outEnd = i - start;
                return;
            }
            first = i - start;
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
