/*
 * Shows a string through a label whose glyphs are fixed-size cells of one image. setProperty
 * stores the map's description and configures the label; setString changes the text alone. Both
 * refit the widget and set a dirty mark, which a size change also sets, and adaptRenderers later
 * stretches the label and clears it. The stored values are what a clone is built from.
 */
#include "gx/ui/text_atlas.h"

#include "gx/base/create_ref.h"
#include "gx/scene/label.h"

#include <new>

namespace gx::ui {

namespace {

constexpr int kRendererZOrder = -1;
constexpr int kRendererTag = -1;

} // namespace

ObjectFactory::TInfo TextAtlas::__Type("TextAtlas", &TextAtlas::createInstance);

TextAtlas* TextAtlas::create()
{
    return detail::finishCreate(new (std::nothrow) TextAtlas(), &TextAtlas::init);
}

TextAtlas* TextAtlas::create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap)
{
    TextAtlas* widget = create();
    // The map can only be applied to a widget that was created; a null result goes straight to the
    // caller.
    if (widget)
        widget->setProperty(stringValue, charMapFile, itemWidth, itemHeight, startCharMap);
    return widget;
}

Ref* TextAtlas::createInstance()
{
    return create();
}

TextAtlas::TextAtlas() = default;

TextAtlas::~TextAtlas() = default;

std::string TextAtlas::getDescription() const
{
    return "TextAtlas";
}

void TextAtlas::initRenderer()
{
    m_labelAtlasRenderer = Label::create();
    if (!m_labelAtlasRenderer)
        return;
    // With the anchor in its middle the label is placed and stretched around its centre.
    m_labelAtlasRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(m_labelAtlasRenderer, kRendererZOrder, kRendererTag);
}

void TextAtlas::setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                            int itemHeight, const std::string& startCharMap)
{
    // The description is stored before the label is checked, so a widget without one can still
    // hand complete values to copySpecialProperties.
    m_stringValue = stringValue;
    m_charMapFileName = charMapFile;
    m_itemWidth = itemWidth;
    m_itemHeight = itemHeight;
    m_startCharMap = startCharMap;
    if (!m_labelAtlasRenderer)
        return;
    // Read as a signed char, as map files have always been written: bytes from 0x80 give negative codes, which the
    // label's map simply never holds.
    const int startCode = startCharMap.empty() ? 0 : static_cast<int>(static_cast<signed char>(startCharMap[0]));
    // The map goes in before the string so that the text is laid out with the new cells. A
    // startCharMap of "0" passes 48, "." passes 46 and an empty one 0.
    m_labelAtlasRenderer->setCharMap(charMapFile, itemWidth, itemHeight, startCode);
    m_labelAtlasRenderer->setString(stringValue);
    fitContentSizeToRenderer(m_labelAtlasRenderer->getContentSize());
    m_labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::setString(const std::string& value)
{
    // Leaving before the assignment keeps m_stringValue as it was when there is no label to show
    // the new text.
    if (!m_labelAtlasRenderer || value == m_labelAtlasRenderer->getString())
        return;
    m_stringValue = value;
    m_labelAtlasRenderer->setString(value);
    fitContentSizeToRenderer(m_labelAtlasRenderer->getContentSize());
    m_labelAtlasRendererAdaptDirty = true;
}

const std::string& TextAtlas::getString() const
{
    // A function-local static, because the caller receives a reference that must stay valid.
    static const std::string none;
    return m_labelAtlasRenderer ? m_labelAtlasRenderer->getString() : none;
}

int TextAtlas::getStringLength() const
{
    return m_labelAtlasRenderer ? m_labelAtlasRenderer->getStringLength() : 0;
}

ResourceData TextAtlas::getRenderFile() const
{
    // The map is reported as a LOCAL resource by its stored name; the last field stays empty.
    return {static_cast<int>(TextureResType::LOCAL), m_charMapFileName, std::string()};
}

Node* TextAtlas::getVirtualRenderer()
{
    return m_labelAtlasRenderer;
}

Size TextAtlas::getVirtualRendererSize() const
{
    return m_labelAtlasRenderer ? m_labelAtlasRenderer->getContentSize() : Size::ZERO;
}

void TextAtlas::onSizeChanged()
{
    Widget::onSizeChanged();
    m_labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::adaptRenderers()
{
    // A direct call does the work at once and clears the mark, so the next visit finds nothing
    // left to do.
    if (!m_labelAtlasRendererAdaptDirty)
        return;
    if (m_labelAtlasRenderer)
        stretchRendererToContent(m_labelAtlasRenderer);
    m_labelAtlasRendererAdaptDirty = false;
    markFrameDirty();
}

Widget* TextAtlas::createCloneInstance()
{
    return create();
}

void TextAtlas::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<TextAtlas*>(widget);
    if (!model)
        return;
    // One call replays the whole description, so a field added to setProperty must be passed here
    // too or clones will lose it.
    setProperty(model->m_stringValue, model->m_charMapFileName, model->m_itemWidth, model->m_itemHeight,
                model->m_startCharMap);
}

} // namespace gx::ui
