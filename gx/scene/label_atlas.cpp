#include "gx/scene/label_atlas.h"

#include <cstdio>
#include <new>

namespace gx {

LabelAtlas* LabelAtlas::create()
{
    auto* label = new (std::nothrow) LabelAtlas();
    if (label)
        label->autorelease();
    return label;
}

LabelAtlas::LabelAtlas() = default;

LabelAtlas::~LabelAtlas() = default;

bool LabelAtlas::initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap)
{
    if (!initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(string.size())))
        return false;
    m_mapStartChar = static_cast<char>(startCharMap);
    setString(string);
    return true;
}

void LabelAtlas::setString(const std::string& label)
{
    const size_t length = label.size();
    m_string = label;
    updateAtlasValues();
    setContentSize(Size(static_cast<float>(length) * static_cast<float>(m_itemWidth), static_cast<float>(m_itemHeight)));
    m_quadsToDraw = static_cast<int64_t>(length);
    markFrameDirty();
}

std::string LabelAtlas::getDescription() const
{
    char text[64];
    std::snprintf(text, sizeof text, "<LabelAtlas | Tag = %d, Label = '", m_tag);
    return text + m_string + "'>";
}

} // namespace gx
