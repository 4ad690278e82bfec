/*
 * Shows a string in a bitmap font through a single label. setFntFile and setString each store
 * their value, update the label, refit the widget and mark the label dirty; adaptRenderers then
 * stretches it and clears the mark. The stored file name and text are also what
 * copySpecialProperties hands to a clone.
 */
#include "gx/ui/text_bmfont.h"

#include "gx/base/create_ref.h"
#include "gx/scene/label.h"

#include <new>

namespace gx::ui {

namespace {

constexpr int kRendererZOrder = -1;
constexpr int kRendererTag = -1;

} // namespace

ObjectFactory::TInfo TextBMFont::__Type("TextBMFont", &TextBMFont::createInstance);

TextBMFont* TextBMFont::create()
{
    return detail::finishCreate(new (std::nothrow) TextBMFont(), &TextBMFont::init);
}

TextBMFont* TextBMFont::create(const std::string& text, const std::string& fontFile)
{
    TextBMFont* widget = create();
    if (!widget)
        return nullptr;
    // The font goes first, so the text is laid out with its glyphs straight away.
    widget->setFntFile(fontFile);
    widget->setString(text);
    return widget;
}

Ref* TextBMFont::createInstance()
{
    return create();
}

TextBMFont::TextBMFont() = default;

TextBMFont::~TextBMFont() = default;

std::string TextBMFont::getDescription() const
{
    return "TextBMFont";
}

void TextBMFont::initRenderer()
{
    m_labelBMFontRenderer = Label::create();
    if (m_labelBMFontRenderer)
        addProtectedChild(m_labelBMFontRenderer, kRendererZOrder, kRendererTag);
}

void TextBMFont::setFntFile(const std::string& fileName)
{
    // Returning before the assignment leaves the stored name on the last font that was really
    // handed to the label.
    if (fileName.empty() || !m_labelBMFontRenderer)
        return;
    m_fntFileName = fileName;
    m_labelBMFontRenderer->setBMFontFilePath(fileName, Vec2::ZERO, 0.0f);
    fitContentSizeToRenderer(m_labelBMFontRenderer->getContentSize());
    m_labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::setString(const std::string& value)
{
    // Compares with the label, not with m_stringValue. After resetRender the label is empty, so
    // the same non-empty text can be set again and does reach it.
    if (!m_labelBMFontRenderer || value == m_labelBMFontRenderer->getString())
        return;
    m_stringValue = value;
    m_labelBMFontRenderer->setString(value);
    fitContentSizeToRenderer(m_labelBMFontRenderer->getContentSize());
    m_labelBMFontRendererAdaptDirty = true;
}

int TextBMFont::getStringLength() const
{
    return m_labelBMFontRenderer ? m_labelBMFontRenderer->getStringLength() : 0;
}

void TextBMFont::resetRender()
{
    // The old label is detached while the pointer still names it; initRenderer then builds and
    // adds its successor. The stored font name and text are left alone, and the new label receives
    // neither until the setters are called.
    if (m_labelBMFontRenderer)
        removeProtectedChild(m_labelBMFontRenderer, true);
    m_labelBMFontRenderer = nullptr;
    initRenderer();
}

ResourceData TextBMFont::getRenderFile() const
{
    return {static_cast<int>(TextureResType::LOCAL), m_fntFileName, std::string()};
}

Node* TextBMFont::getVirtualRenderer()
{
    return m_labelBMFontRenderer;
}

Size TextBMFont::getVirtualRendererSize() const
{
    return m_labelBMFontRenderer ? m_labelBMFontRenderer->getContentSize() : Size::ZERO;
}

void TextBMFont::onSizeChanged()
{
    Widget::onSizeChanged();
    m_labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::adaptRenderers()
{
    // Text, font and size changes between two passes all end in this one mark, so the label is
    // stretched once for all of them.
    if (!m_labelBMFontRendererAdaptDirty)
        return;
    if (m_labelBMFontRenderer)
        stretchRendererToContent(m_labelBMFontRenderer);
    m_labelBMFontRendererAdaptDirty = false;
    markFrameDirty();
}

Widget* TextBMFont::createCloneInstance()
{
    return create();
}

void TextBMFont::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<TextBMFont*>(widget);
    if (!model)
        return;
    // An empty name from a model without a font is ignored by setFntFile, and the text is still
    // copied.
    setFntFile(model->m_fntFileName);
    setString(model->m_stringValue);
}

} // namespace gx::ui
