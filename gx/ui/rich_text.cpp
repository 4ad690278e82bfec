/*
 * Builds the elements a rich text is made of, keeps its element list and default settings, and
 * turns touches on links into opened urls. Elements are created and filled through their init
 * methods; insertElement and pushBackElement pass each one through canShow first. Edits of the
 * list set m_formatTextDirty and leave the layout itself to formatText, which adaptRenderers
 * calls. Settings are stored as Values in m_defaults under string keys, and typed setters and
 * getters convert on the way in and out. A ListenerComponent sits on a link's node, takes touches
 * through the rich text's event dispatcher and calls back into RichText::openUrl.
 */
#include "gx/ui/rich_text.h"

#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_touch.h"
#include "gx/platform/application.h"
#include "gx/platform/text_bitmap.h"
#include "gx/base/create_ref.h"
#include "gx/base/hex_digit.h"
#include "gx/base/log.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"

#include <cstdio>
#include <new>

namespace gx::ui {

// ---- Elements

bool RichElement::init(int tag, const Color4B& color, uint8_t opacity, const std::string& url,
                       const Vec2& anchorPoint)
{
    m_tag = tag;
    m_color = color;
    m_opacity = opacity;
    m_url = url;
    m_anchorPoint = anchorPoint;
    return true;
}

// The lambda captures the arguments by reference, so it must run before createWith returns. The
// other elements' create methods follow the same pattern, except RichElementNewLine, which has no
// init to call.
RichElementText* RichElementText::create(int tag, const Color4B& color, uint8_t opacity, const std::string& text,
                                         const std::string& fontName, float fontSize, uint32_t flags,
                                         const std::string& url, const Color4B& outlineColor, int outlineSize,
                                         const Color4B& shadowColor, const Size& shadowOffset, int shadowBlurRadius,
                                         const Color4B& glowColor, const Vec2& anchorPoint)
{
    return detail::createWith<RichElementText>([&](RichElementText* element) {
        return element->init(tag, color, opacity, text, fontName, fontSize, flags, url, outlineColor, outlineSize,
                             shadowColor, shadowOffset, shadowBlurRadius, glowColor, anchorPoint);
    });
}

// The outline size is bounded against the font size only when OUTLINE_FLAG is set and the size is
// at least 1; a size of 0 or −1, or a size given without the flag, is stored as it came. The
// bounded value is cut to a whole number, so a bound of 3.7 would be kept as 3.
bool RichElementText::init(int tag, const Color4B& color, uint8_t opacity, const std::string& text,
                           const std::string& fontName, float fontSize, uint32_t flags, const std::string& url,
                           const Color4B& outlineColor, int outlineSize, const Color4B& shadowColor,
                           const Size& shadowOffset, int shadowBlurRadius, const Color4B& glowColor,
                           const Vec2& anchorPoint)
{
    RichElement::init(tag, color, opacity, url, anchorPoint);
    m_text = text;
    m_fontName = fontName;
    m_fontSize = fontSize;
    m_flags = flags;
    m_outlineColor = outlineColor;
    // Bounded here, once for the element, rather than in each label its rows make.
    m_outlineSize = (flags & OUTLINE_FLAG) && outlineSize >= 1
                        ? static_cast<int>(boundedOutline(static_cast<float>(outlineSize), fontSize, "RichElementText"))
                        : outlineSize;
    m_shadowColor = shadowColor;
    m_shadowOffset = shadowOffset;
    m_shadowBlurRadius = shadowBlurRadius;
    m_glowColor = glowColor;
    return true;
}

RichElementImage* RichElementImage::create(int tag, const Color4B& color, uint8_t opacity,
                                           const std::string& filePath, const std::string& url,
                                           Widget::TextureResType textureType, const Vec2& anchorPoint)
{
    return detail::createWith<RichElementImage>([&](RichElementImage* element) {
        return element->init(tag, color, opacity, filePath, url, textureType, anchorPoint);
    });
}

bool RichElementImage::init(int tag, const Color4B& color, uint8_t opacity, const std::string& filePath,
                            const std::string& url, Widget::TextureResType textureType, const Vec2& anchorPoint)
{
    RichElement::init(tag, color, opacity, url, anchorPoint);
    m_filePath = filePath;
    m_textureType = textureType;
    // A width or height given to the element before init is overwritten here, so a caller that
    // wants its own must set it afterwards.
    m_width = -1;
    m_height = -1;
    return true;
}

RichElementCustomNode::~RichElementCustomNode()
{
    // Gives back the one reference taken in init. The test covers an element whose init refused a
    // null node.
    if (m_customNode)
        m_customNode->release();
}

RichElementCustomNode* RichElementCustomNode::create(int tag, const Color4B& color, uint8_t opacity,
                                                     Node* customNode, const std::string& url,
                                                     const Vec2& anchorPoint)
{
    return detail::createWith<RichElementCustomNode>([&](RichElementCustomNode* element) {
        return element->init(tag, color, opacity, customNode, url, anchorPoint);
    });
}

bool RichElementCustomNode::init(int tag, const Color4B& color, uint8_t opacity, Node* customNode,
                                 const std::string& url, const Vec2& anchorPoint)
{
    // Refused before any field is written, so a failed init leaves the element as it was.
    if (!customNode) {
        gx::log("RichElementCustomNode::init: no node");
        return false;
    }
    RichElement::init(tag, color, opacity, url, anchorPoint);
    // Retained before the old node is released, because both may be the same node. If this element
    // held its only reference, releasing first would take the count from 1 to 0 and destroy it;
    // this way it goes 1, 2, 1.
    customNode->retain();
    if (m_customNode)
        m_customNode->release();
    m_customNode = customNode;
    return true;
}

// The tag is ignored and no init runs, so the base fields keep their initial values. Null comes
// back when memory runs out.
RichElementNewLine* RichElementNewLine::create(int /*tag*/)
{
    auto* element = new (std::nothrow) RichElementNewLine();
    if (element)
        element->autorelease();
    return element;
}

// ---- Keys

#define GX_RICH_TEXT_NAME(constant) const std::string RichText::constant = #constant
// The macro makes each constant's text its own identifier: KEY_URL holds "KEY_URL". Renaming a
// constant therefore also changes the key that callers must use in the maps they pass to
// setDefaults. The strings are built during static initialization, so a RichText must not be
// constructed from another source file's static initializer, which may run earlier.
GX_RICH_TEXT_NAME(KEY_VERTICAL_SPACE);
GX_RICH_TEXT_NAME(KEY_WRAP_MODE);
GX_RICH_TEXT_NAME(KEY_HORIZONTAL_ALIGNMENT);
GX_RICH_TEXT_NAME(KEY_VERTICAL_ALIGNMENT);
GX_RICH_TEXT_NAME(KEY_FONT_COLOR_STRING);
GX_RICH_TEXT_NAME(KEY_FONT_SIZE);
GX_RICH_TEXT_NAME(KEY_FONT_SMALL);
GX_RICH_TEXT_NAME(KEY_FONT_BIG);
GX_RICH_TEXT_NAME(KEY_FONT_FACE);
GX_RICH_TEXT_NAME(KEY_TEXT_BOLD);
GX_RICH_TEXT_NAME(KEY_TEXT_ITALIC);
GX_RICH_TEXT_NAME(KEY_TEXT_LINE);
GX_RICH_TEXT_NAME(KEY_TEXT_STYLE);
GX_RICH_TEXT_NAME(KEY_TEXT_OUTLINE_COLOR);
GX_RICH_TEXT_NAME(KEY_TEXT_OUTLINE_SIZE);
GX_RICH_TEXT_NAME(KEY_TEXT_SHADOW_COLOR);
GX_RICH_TEXT_NAME(KEY_TEXT_SHADOW_OFFSET_WIDTH);
GX_RICH_TEXT_NAME(KEY_TEXT_SHADOW_OFFSET_HEIGHT);
GX_RICH_TEXT_NAME(KEY_TEXT_SHADOW_BLUR_RADIUS);
GX_RICH_TEXT_NAME(KEY_TEXT_GLOW_COLOR);
GX_RICH_TEXT_NAME(KEY_URL);
GX_RICH_TEXT_NAME(KEY_ANCHOR_FONT_COLOR_STRING);
GX_RICH_TEXT_NAME(KEY_ANCHOR_TEXT_BOLD);
GX_RICH_TEXT_NAME(KEY_ANCHOR_TEXT_ITALIC);
GX_RICH_TEXT_NAME(KEY_ANCHOR_TEXT_LINE);
GX_RICH_TEXT_NAME(KEY_ANCHOR_TEXT_STYLE);
GX_RICH_TEXT_NAME(KEY_ANCHOR_TEXT_OUTLINE_COLOR);
GX_RICH_TEXT_NAME(KEY_ANCHOR_TEXT_OUTLINE_SIZE);
GX_RICH_TEXT_NAME(KEY_ANCHOR_TEXT_SHADOW_COLOR);
GX_RICH_TEXT_NAME(KEY_ANCHOR_TEXT_SHADOW_OFFSET_WIDTH);
GX_RICH_TEXT_NAME(KEY_ANCHOR_TEXT_SHADOW_OFFSET_HEIGHT);
GX_RICH_TEXT_NAME(KEY_ANCHOR_TEXT_SHADOW_BLUR_RADIUS);
GX_RICH_TEXT_NAME(KEY_ANCHOR_TEXT_GLOW_COLOR);
GX_RICH_TEXT_NAME(VALUE_TEXT_LINE_NONE);
GX_RICH_TEXT_NAME(VALUE_TEXT_LINE_DEL);
GX_RICH_TEXT_NAME(VALUE_TEXT_LINE_UNDER);
GX_RICH_TEXT_NAME(VALUE_TEXT_STYLE_NONE);
GX_RICH_TEXT_NAME(VALUE_TEXT_STYLE_OUTLINE);
GX_RICH_TEXT_NAME(VALUE_TEXT_STYLE_SHADOW);
GX_RICH_TEXT_NAME(VALUE_TEXT_STYLE_GLOW);
#undef GX_RICH_TEXT_NAME

// ---- Rich text

RichText::RichText()
{
    // Every getter that reads through defaultValue finds its key seeded here. The outline, shadow
    // and glow details are left out: their getters recognise a missing key and answer with a
    // fallback of their own, such as −1 for the outline size.
    m_defaults[KEY_VERTICAL_SPACE] = Value(0.0f);
    m_defaults[KEY_WRAP_MODE] = Value(static_cast<int>(WrapMode::WRAP_PER_WORD));
    m_defaults[KEY_HORIZONTAL_ALIGNMENT] = Value(static_cast<int>(HorizontalAlignment::LEFT));
    m_defaults[KEY_VERTICAL_ALIGNMENT] = Value(static_cast<int>(VerticalAlignment::BOTTOM));
    m_defaults[KEY_FONT_COLOR_STRING] = Value("#ffffffff");
    m_defaults[KEY_FONT_SIZE] = Value(12.0f);
    m_defaults[KEY_FONT_FACE] = Value("Verdana");
    m_defaults[KEY_ANCHOR_FONT_COLOR_STRING] = Value("#000000FF");
    m_defaults[KEY_ANCHOR_TEXT_BOLD] = Value(false);
    m_defaults[KEY_ANCHOR_TEXT_ITALIC] = Value(false);
    m_defaults[KEY_ANCHOR_TEXT_LINE] = Value(VALUE_TEXT_LINE_NONE);
    m_defaults[KEY_ANCHOR_TEXT_STYLE] = Value(VALUE_TEXT_STYLE_NONE);
}

RichText::~RichText()
{
    // Custom nodes may outlive this text: their link components must not.
    for (RichElement* element : m_richElements) {
        // insertElement and pushBackElement admit only elements whose class matches their type,
        // which is what makes the static_cast valid. The component calls openUrl through its
        // pointer to this text without retaining it, so a later touch on a surviving node would
        // otherwise reach a destroyed object.
        if (element->equalType(RichElement::Type::CUSTOM)) {
            if (Node* node = static_cast<RichElementCustomNode*>(element)->getCustomNode())
                node->removeComponent(ListenerComponent::COMPONENT_NAME);
        }
    }
}

RichText* RichText::create()
{
    return detail::createWith<RichText>([](RichText* richText) { return richText->init(); });
}

RichText* RichText::createWithXML(const std::string& xml, const ValueMap& defaults,
                                  const OpenUrlHandler& handleOpenUrl)
{
    return detail::createWith<RichText>(
        [&](RichText* richText) { return richText->initWithXML(xml, defaults, handleOpenUrl); });
}

// The qualified call to Widget::ignoreContentAdaptWithSize goes past this class's override, so it
// neither compares against m_ignoreSize nor sets m_formatTextDirty.
bool RichText::init()
{
    if (!Widget::init())
        return false;
    // The widget base starts ignoring size; a rich text starts wrapping at its (still zero) width.
    Widget::ignoreContentAdaptWithSize(false);
    return true;
}

std::string RichText::getDescription() const
{
    return "RichText";
}

namespace {

// Whether the element is of the class its type names. A bare RichElement says TEXT but holds no text: handled as
// one, it would be read past its end.
bool isOfItsType(const RichElement& element)
{
    // The dynamic_cast checks the real class, because getType only reports what the element was
    // told it is. Code that switches on the type and then uses static_cast relies on this
    // agreement.
    switch (element.getType()) {
    case RichElement::Type::TEXT:
        return dynamic_cast<const RichElementText*>(&element) != nullptr;
    case RichElement::Type::IMAGE:
        return dynamic_cast<const RichElementImage*>(&element) != nullptr;
    case RichElement::Type::CUSTOM:
        return dynamic_cast<const RichElementCustomNode*>(&element) != nullptr;
    case RichElement::Type::NEWLINE:
        return dynamic_cast<const RichElementNewLine*>(&element) != nullptr;
    }
    // Reached only by a type value that no case names; such an element is refused as well. A new
    // element type needs its own case above, or canShow will turn it away.
    return false;
}

// Refuses a missing element with a log line and a bare one with a failed check (a Lua error in a script's call).
bool canShow(const RichElement* element, const char* function)
{
    if (!element) {
        gx::log("%s: no element", function);
        return false;
    }
    if (isOfItsType(*element))
        return true;
    const std::string message = std::string(function) +
                                ": the element is a bare RichElement, which shows nothing; make a RichElementText, "
                                "RichElementImage, RichElementCustomNode or RichElementNewLine";
    // The return that follows still refuses the element where a failed check lets execution go on.
    GX_ASSERT(false, message.c_str());
    return false;
}

} // namespace

void RichText::insertElement(RichElement* element, int index)
{
    if (!canShow(element, "RichText::insertElement"))
        return;
    // An index equal to the size is allowed and appends: with 3 elements, 0 to 3 are accepted,
    // while 4 or −1 is logged and leaves the list and the layout untouched.
    if (index < 0 || static_cast<std::size_t>(index) > m_richElements.size()) {
        gx::log("RichText::insertElement: index %d is outside 0..%zu", index, m_richElements.size());
        return;
    }
    m_richElements.insert(static_cast<std::size_t>(index), element);
    m_formatTextDirty = true;
}

void RichText::pushBackElement(RichElement* element)
{
    if (!canShow(element, "RichText::pushBackElement"))
        return;
    m_richElements.pushBack(element);
    m_formatTextDirty = true;
}

void RichText::removeElement(int index)
{
    // Stricter than insertElement, since an element must exist at the index: with 3 elements the
    // last valid index is 2, and an empty list accepts none.
    if (index < 0 || static_cast<std::size_t>(index) >= m_richElements.size()) {
        gx::log("RichText::removeElement: index %d is outside the %zu elements", index, m_richElements.size());
        return;
    }
    m_richElements.erase(static_cast<std::size_t>(index));
    m_formatTextDirty = true;
}

void RichText::removeElement(RichElement* element)
{
    // A negative result means the element is not listed. Nothing is erased then, but the layout is
    // still marked for another pass.
    const std::ptrdiff_t index = m_richElements.getIndex(element);
    if (index >= 0)
        m_richElements.erase(static_cast<std::size_t>(index));
    m_formatTextDirty = true;
}

RichElement* RichText::getElement(int index) const
{
    // Answers null without a log line, so callers can probe an index, unlike removeElement, which
    // reports a bad one.
    if (index < 0 || static_cast<std::size_t>(index) >= m_richElements.size())
        return nullptr;
    return m_richElements.at(static_cast<std::size_t>(index));
}

void RichText::adaptRenderers()
{
    formatText();
}

void RichText::ignoreContentAdaptWithSize(bool ignore)
{
    // Repeating the current setting costs no new layout.
    if (ignore == m_ignoreSize)
        return;
    // Set before the base call, so that a layout requested from within that call already sees the
    // flag.
    m_formatTextDirty = true;
    Widget::ignoreContentAdaptWithSize(ignore);
}

void RichText::openUrl(const std::string& url)
{
    // A handler takes the url over completely; the application is asked only when none is set.
    if (m_handleOpenUrl) {
        // A copy: the handler may replace itself.
        const OpenUrlHandler handler = m_handleOpenUrl;
        handler(url);
        return;
    }
    Application* application = Application::getInstance();
    if (!application) {
        gx::log("RichText::openUrl: no application to open a link");
        return;
    }
    application->openURL(url);
}

// ---- Defaults

Value RichText::defaultValue(const std::string& key) const
{
    // Looked up with find, because operator[] would add the key. The getters with fallbacks tell
    // an unset value by its absence, so reading must never create an entry. A missing key gives an
    // empty Value.
    const auto found = m_defaults.find(key);
    return found == m_defaults.end() ? Value() : found->second;
}

void RichText::setWrapMode(WrapMode wrapMode)
{
    // Compared with the stored mode first, so setting the same mode again does not force a layout.
    // The two alignment setters work the same way.
    if (wrapMode == getWrapMode())
        return;
    m_defaults[KEY_WRAP_MODE] = Value(static_cast<int>(wrapMode));
    m_formatTextDirty = true;
}

RichText::WrapMode RichText::getWrapMode() const
{
    // The enum is kept as an int and cast back without a range check, so a map passed to
    // setDefaults must hold the number of a real enumerator under this key. The same goes for the
    // alignments.
    return static_cast<WrapMode>(defaultValue(KEY_WRAP_MODE).asInt());
}

void RichText::setHorizontalAlignment(HorizontalAlignment alignment)
{
    if (alignment == getHorizontalAlignment())
        return;
    m_defaults[KEY_HORIZONTAL_ALIGNMENT] = Value(static_cast<int>(alignment));
    m_formatTextDirty = true;
}

RichText::HorizontalAlignment RichText::getHorizontalAlignment() const
{
    return static_cast<HorizontalAlignment>(defaultValue(KEY_HORIZONTAL_ALIGNMENT).asInt());
}

void RichText::setVerticalAlignment(VerticalAlignment alignment)
{
    if (alignment == getVerticalAlignment())
        return;
    m_defaults[KEY_VERTICAL_ALIGNMENT] = Value(static_cast<int>(alignment));
    m_formatTextDirty = true;
}

RichText::VerticalAlignment RichText::getVerticalAlignment() const
{
    return static_cast<VerticalAlignment>(defaultValue(KEY_VERTICAL_ALIGNMENT).asInt());
}

void RichText::setVerticalSpace(float space)
{
    m_defaults[KEY_VERTICAL_SPACE] = Value(space);
}

void RichText::setFontColor(const std::string& color)
{
    m_defaults[KEY_FONT_COLOR_STRING] = Value(color);
}

std::string RichText::getFontColor() const
{
    return defaultValue(KEY_FONT_COLOR_STRING).asString();
}

Color3B RichText::getFontColor3B() const
{
    // The alpha digits are dropped on the way: the initial "#ffffffff" comes back as 255, 255,
    // 255.
    return color3BWithString(getFontColor());
}

void RichText::setFontSize(float size)
{
    m_defaults[KEY_FONT_SIZE] = Value(size);
}

float RichText::getFontSize() const
{
    return defaultValue(KEY_FONT_SIZE).asFloat();
}

void RichText::setFontFace(const std::string& face)
{
    m_defaults[KEY_FONT_FACE] = Value(face);
}

std::string RichText::getFontFace() const
{
    return defaultValue(KEY_FONT_FACE).asString();
}

void RichText::setAnchorFontColor(const std::string& color)
{
    m_defaults[KEY_ANCHOR_FONT_COLOR_STRING] = Value(color);
}

std::string RichText::getAnchorFontColor() const
{
    return defaultValue(KEY_ANCHOR_FONT_COLOR_STRING).asString();
}

Color3B RichText::getAnchorFontColor3B() const
{
    // As with getFontColor3B, the alpha is lost: the initial "#000000FF" gives 0, 0, 0.
    return color3BWithString(getAnchorFontColor());
}

void RichText::setAnchorTextBold(bool enable)
{
    m_defaults[KEY_ANCHOR_TEXT_BOLD] = Value(enable);
}

bool RichText::isAnchorTextBoldEnabled() const
{
    return defaultValue(KEY_ANCHOR_TEXT_BOLD).asBool();
}

void RichText::setAnchorTextItalic(bool enable)
{
    m_defaults[KEY_ANCHOR_TEXT_ITALIC] = Value(enable);
}

bool RichText::isAnchorTextItalicEnabled() const
{
    return defaultValue(KEY_ANCHOR_TEXT_ITALIC).asBool();
}

namespace {

// Writes value under key on enable; on disable puts back none only where value was the one stored.
void switchValue(ValueMap& defaults, const std::string& key, const std::string& value, const std::string& none,
                 bool enable)
{
    // The line and the style each have a single slot, so enabling one choice replaces the other.
    // With VALUE_TEXT_LINE_UNDER stored, setAnchorTextDel(false) changes nothing, while
    // setAnchorTextUnderline(false) puts VALUE_TEXT_LINE_NONE back.
    Value& stored = defaults[key];
    if (enable)
        stored = Value(value);
    else if (stored.asString() == value)
        stored = Value(none);
}

} // namespace

void RichText::setAnchorTextDel(bool enable)
{
    switchValue(m_defaults, KEY_ANCHOR_TEXT_LINE, VALUE_TEXT_LINE_DEL, VALUE_TEXT_LINE_NONE, enable);
}

bool RichText::isAnchorTextDelEnabled() const
{
    return defaultValue(KEY_ANCHOR_TEXT_LINE).asString() == VALUE_TEXT_LINE_DEL;
}

void RichText::setAnchorTextUnderline(bool enable)
{
    switchValue(m_defaults, KEY_ANCHOR_TEXT_LINE, VALUE_TEXT_LINE_UNDER, VALUE_TEXT_LINE_NONE, enable);
}

bool RichText::isAnchorTextUnderlineEnabled() const
{
    return defaultValue(KEY_ANCHOR_TEXT_LINE).asString() == VALUE_TEXT_LINE_UNDER;
}

void RichText::setAnchorTextOutline(bool enable, const Color4B& outlineColor, int outlineSize)
{
    switchValue(m_defaults, KEY_ANCHOR_TEXT_STYLE, VALUE_TEXT_STYLE_OUTLINE, VALUE_TEXT_STYLE_NONE, enable);
    // Colour and size are stored even when enable is false, so their getters can report values
    // while isAnchorTextOutlineEnabled says false. The stored text keeps the alpha, though
    // getAnchorTextOutlineColor3B drops it.
    m_defaults[KEY_ANCHOR_TEXT_OUTLINE_COLOR] = Value(stringWithColor4B(outlineColor));
    m_defaults[KEY_ANCHOR_TEXT_OUTLINE_SIZE] = Value(outlineSize);
}

bool RichText::isAnchorTextOutlineEnabled() const
{
    return defaultValue(KEY_ANCHOR_TEXT_STYLE).asString() == VALUE_TEXT_STYLE_OUTLINE;
}

Color3B RichText::getAnchorTextOutlineColor3B() const
{
    const auto found = m_defaults.find(KEY_ANCHOR_TEXT_OUTLINE_COLOR);
    return found == m_defaults.end() ? Color3B() : color3BWithString(found->second.asString());
}

int RichText::getAnchorTextOutlineSize() const
{
    const auto found = m_defaults.find(KEY_ANCHOR_TEXT_OUTLINE_SIZE);
    // A result of −1 means no size was ever stored, which keeps that case apart from a stored 0.
    return found == m_defaults.end() ? -1 : found->second.asInt();
}

void RichText::setAnchorTextShadow(bool enable, const Color4B& shadowColor, const Size& offset, int blurRadius)
{
    // Outline, shadow and glow share the style slot, so enabling the shadow ends an enabled
    // outline. The outline's colour and size entries stay and are still reported by their getters.
    switchValue(m_defaults, KEY_ANCHOR_TEXT_STYLE, VALUE_TEXT_STYLE_SHADOW, VALUE_TEXT_STYLE_NONE, enable);
    m_defaults[KEY_ANCHOR_TEXT_SHADOW_COLOR] = Value(stringWithColor4B(shadowColor));
    m_defaults[KEY_ANCHOR_TEXT_SHADOW_OFFSET_WIDTH] = Value(offset.width);
    m_defaults[KEY_ANCHOR_TEXT_SHADOW_OFFSET_HEIGHT] = Value(offset.height);
    m_defaults[KEY_ANCHOR_TEXT_SHADOW_BLUR_RADIUS] = Value(blurRadius);
}

bool RichText::isAnchorTextShadowEnabled() const
{
    return defaultValue(KEY_ANCHOR_TEXT_STYLE).asString() == VALUE_TEXT_STYLE_SHADOW;
}

Color3B RichText::getAnchorTextShadowColor3B() const
{
    const auto found = m_defaults.find(KEY_ANCHOR_TEXT_SHADOW_COLOR);
    return found == m_defaults.end() ? Color3B() : color3BWithString(found->second.asString());
}

Size RichText::getAnchorTextShadowOffset() const
{
    const auto width = m_defaults.find(KEY_ANCHOR_TEXT_SHADOW_OFFSET_WIDTH);
    const auto height = m_defaults.find(KEY_ANCHOR_TEXT_SHADOW_OFFSET_HEIGHT);
    // Each side falls back on its own: if setDefaults supplied only a width of 5, the result is 5
    // by −2.
    return Size(width == m_defaults.end() ? 2.0f : width->second.asFloat(),
                height == m_defaults.end() ? -2.0f : height->second.asFloat());
}

int RichText::getAnchorTextShadowBlurRadius() const
{
    const auto found = m_defaults.find(KEY_ANCHOR_TEXT_SHADOW_BLUR_RADIUS);
    return found == m_defaults.end() ? 0 : found->second.asInt();
}

void RichText::setAnchorTextGlow(bool enable, const Color4B& glowColor)
{
    // Disabling the glow while an outline or a shadow is the stored style leaves that style alone;
    // the glow colour is replaced in either case.
    switchValue(m_defaults, KEY_ANCHOR_TEXT_STYLE, VALUE_TEXT_STYLE_GLOW, VALUE_TEXT_STYLE_NONE, enable);
    m_defaults[KEY_ANCHOR_TEXT_GLOW_COLOR] = Value(stringWithColor4B(glowColor));
}

bool RichText::isAnchorTextGlowEnabled() const
{
    return defaultValue(KEY_ANCHOR_TEXT_STYLE).asString() == VALUE_TEXT_STYLE_GLOW;
}

Color3B RichText::getAnchorTextGlowColor3B() const
{
    const auto found = m_defaults.find(KEY_ANCHOR_TEXT_GLOW_COLOR);
    return found == m_defaults.end() ? Color3B() : color3BWithString(found->second.asString());
}

void RichText::setDefaults(const ValueMap& defaults)
{
    enum class Kind
    {
        FLOAT,
        INT,
        BOOL,
        STRING,
    };
    struct Typed
    {
        // A reference to one of the static key strings, which outlive this table; a temporary
        // string must not be listed here.
        const std::string& key;
        Kind kind;
    };
    // Only keys in this table are taken over. Others, such as KEY_URL or KEY_TEXT_BOLD, are
    // skipped without a message, so a new default needs a row here as well as its setter and
    // getter.
    const Typed typed[] = {
        {KEY_VERTICAL_SPACE, Kind::FLOAT},
        {KEY_WRAP_MODE, Kind::INT},
        {KEY_HORIZONTAL_ALIGNMENT, Kind::INT},
        {KEY_VERTICAL_ALIGNMENT, Kind::INT},
        {KEY_FONT_COLOR_STRING, Kind::STRING},
        {KEY_FONT_SIZE, Kind::FLOAT},
        {KEY_FONT_FACE, Kind::STRING},
        {KEY_ANCHOR_FONT_COLOR_STRING, Kind::STRING},
        {KEY_ANCHOR_TEXT_BOLD, Kind::BOOL},
        {KEY_ANCHOR_TEXT_ITALIC, Kind::BOOL},
        {KEY_ANCHOR_TEXT_LINE, Kind::STRING},
        {KEY_ANCHOR_TEXT_STYLE, Kind::STRING},
        {KEY_ANCHOR_TEXT_OUTLINE_COLOR, Kind::STRING},
        {KEY_ANCHOR_TEXT_OUTLINE_SIZE, Kind::INT},
        {KEY_ANCHOR_TEXT_SHADOW_COLOR, Kind::STRING},
        {KEY_ANCHOR_TEXT_SHADOW_OFFSET_WIDTH, Kind::FLOAT},
        {KEY_ANCHOR_TEXT_SHADOW_OFFSET_HEIGHT, Kind::FLOAT},
        {KEY_ANCHOR_TEXT_SHADOW_BLUR_RADIUS, Kind::INT},
        {KEY_ANCHOR_TEXT_GLOW_COLOR, Kind::STRING},
    };
    for (const Typed& entry : typed) {
        const auto found = defaults.find(entry.key);
        // The given map is merged rather than swapped in: a setting it does not mention keeps its
        // current value.
        if (found == defaults.end())
            continue;
        const Value& value = found->second;
        // Each value is converted to the type its setter would have stored, whatever type the
        // caller's map holds. A font size given as the integer 20 is kept as the float 20.
        switch (entry.kind) {
        case Kind::FLOAT:
            m_defaults[entry.key] = Value(value.asFloat());
            break;
        case Kind::INT:
            m_defaults[entry.key] = Value(value.asInt());
            break;
        case Kind::BOOL:
            m_defaults[entry.key] = Value(value.asBool());
            break;
        case Kind::STRING:
            m_defaults[entry.key] = Value(value.asString());
            break;
        }
    }
}

ValueMap RichText::getDefaults() const
{
    return ValueMap();
}

// ---- Colour texts

namespace {

// One component from digits at text[at], count 1 (times 17) or 2; a digit that is not hexadecimal gives 0.
uint8_t hexComponent(const std::string& text, std::size_t at, int count)
{
    // Multiplying by 17 repeats the digit, as in short colour notation: "f" gives 15 × 17 = 255
    // and "8" gives 136, the same as "88". The caller must make sure that at + count stays within
    // the text.
    if (count == 1) {
        const int digit = hexDigitValue(text[at]);
        return digit < 0 ? 0 : static_cast<uint8_t>(digit * 17);
    }
    // For "a0" this gives 10 × 16 + 0 = 160. One bad digit zeroes the whole component, not just
    // its half.
    const int high = hexDigitValue(text[at]);
    const int low = hexDigitValue(text[at + 1]);
    return (high < 0 || low < 0) ? 0 : static_cast<uint8_t>(high * 16 + low);
}

} // namespace

Color3B RichText::color3BWithString(const std::string& color)
{
    // The length alone picks the format, counting the leading "#", whose character is never
    // checked. "#f80" gives 255, 136, 0 and "#ff8000" gives 255, 128, 0. With nine characters the
    // last two, the alpha, are ignored. Any other length gives white, including an empty text or
    // "ff8000" without its "#".
    switch (color.size()) {
    case 4:
        return Color3B(hexComponent(color, 1, 1), hexComponent(color, 2, 1), hexComponent(color, 3, 1));
    case 7:
    case 9:
        return Color3B(hexComponent(color, 1, 2), hexComponent(color, 3, 2), hexComponent(color, 5, 2));
    default:
        return Color3B(255, 255, 255);
    }
}

std::string RichText::stringWithColor3B(const Color3B& color)
{
    // Exactly "#", six digits and the terminating zero. The seven visible characters are a form
    // that color3BWithString reads back.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", color.r, color.g, color.b);
    return text;
}

std::string RichText::stringWithColor4B(const Color4B& color)
{
    // Two more digits than in stringWithColor3B, for the alpha, so the text has nine characters.
    char text[10];
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", color.r, color.g, color.b, color.a);
    return text;
}

// ---- Links

const std::string ListenerComponent::COMPONENT_NAME = "gx_ui_UIRichText_ListenerComponent";

// The rich text must not be null, since it is dereferenced to get the dispatcher. The dispatcher
// is kept as a member so that the destructor can unregister without going through the rich text.
ListenerComponent::ListenerComponent(RichText* richText, const std::string& url)
    : m_richText(richText), m_dispatcher(richText->getEventDispatcher()), m_url(url)
{
    // The name by which the RichText destructor finds and removes the component on custom nodes.
    setName(COMPONENT_NAME);
    m_touchListener = EventListenerTouchOneByOne::create();
    // The component then exists without reacting to touches; the destructor makes the same test.
    if (!m_touchListener)
        return;
    // Paired with the release in the destructor, so the pointer stays valid there even if the
    // dispatcher has already let the listener go.
    m_touchListener->retain();
    m_touchListener->setSwallowTouches(true);
    // Both callbacks capture the plain this pointer, so the listener must be unregistered before
    // the component is gone.
    m_touchListener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    m_touchListener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    // Bound to the rich text, so the link takes touches exactly while its rich text is in a running scene.
    m_dispatcher->addEventListenerWithSceneGraphPriority(m_touchListener, m_richText);
}

ListenerComponent::~ListenerComponent()
{
    if (!m_touchListener)
        return;
    // Unregistered before the reference is given back: others may still hold the listener, and its
    // callbacks point at this object.
    m_dispatcher->removeEventListener(m_touchListener);
    m_touchListener->release();
}

ListenerComponent* ListenerComponent::create(RichText* richText, const std::string& url)
{
    auto* component = new (std::nothrow) ListenerComponent(richText, url);
    if (component)
        component->autorelease();
    return component;
}

bool ListenerComponent::isInside(Touch* touch) const
{
    // The owner, not the node the link was made for: that node may be gone while a script keeps the component.
    const Node* owner = getOwner();
    // A component that is not attached to a node has no area, so every touch counts as outside.
    if (!owner)
        return false;
    // In the node's own space the area is a plain rectangle from 0, 0 to the content size, however
    // the node is moved, scaled or turned. The edges belong to it: on a node of 100 by 20, the
    // point 100, 20 is inside and 100.5, 20 is not.
    const Vec2 point = owner->convertTouchToNodeSpace(touch);
    const Size& size = owner->getContentSize();
    return point.x >= 0.0f && point.y >= 0.0f && point.x <= size.width && point.y <= size.height;
}

bool ListenerComponent::onTouchBegan(Touch* touch, Event* /*event*/)
{
    return isInside(touch);
}

void ListenerComponent::onTouchEnded(Touch* touch, Event* /*event*/)
{
    // Tested again at the end, so a finger that slides off the link before lifting opens nothing.
    if (!isInside(touch))
        return;
    // The handler may lay the text out again, which destroys this component: nothing of it is used after.
    const std::string url = m_url;
    m_richText->openUrl(url);
}

} // namespace gx::ui
