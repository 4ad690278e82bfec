#pragma once
// gx::ui::RichText and its elements: styled text runs, images, nodes and line breaks laid out in rows, from a list
// or from tagged markup, with tappable links.

#include "gx/base/color.h"
#include "gx/base/math/geometry.h"
#include "gx/base/math/vec2.h"
#include "gx/base/ref.h"
#include "gx/base/value.h"
#include "gx/base/vector.h"
#include "gx/scene/component.h"
#include "gx/ui/widget.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gx {
class Event;
class EventDispatcher;
class EventListenerTouchOneByOne;
class Label;
class Node;
class Touch;
} // namespace gx

namespace gx::ui {

class RichText;

/** One styled piece of a rich text. Changing an element after adding it shows at the next pass something else
 *  triggers. */
class RichElement : public Ref
{
public:
    enum class Type : std::int32_t
    {
        TEXT = 0,
        IMAGE = 1,
        CUSTOM = 2,
        NEWLINE = 3,
    };

    RichElement() = default;

    bool init(int tag, const Color4B& color, uint8_t opacity, const std::string& url = "",
              const Vec2& anchorPoint = Vec2::ZERO);

    bool equalType(Type type) const { return m_type == type; }
    Type getType() const { return m_type; }
    int getTag() const { return m_tag; }
    void setColor(const Color4B& color) { m_color = color; }
    const Color4B& getColor() const { return m_color; }
    uint8_t getOpacity() const { return m_opacity; }
    /** An empty URL means the piece is no link. */
    void setUrl(const std::string& url) { m_url = url; }
    const std::string& getUrl() const { return m_url; }
    void setAnchorPoint(const Vec2& anchorPoint) { m_anchorPoint = anchorPoint; }
    const Vec2& getAnchorPoint() const { return m_anchorPoint; }

protected:
    Type m_type = Type::TEXT;
    int m_tag = 0;
    Color4B m_color;
    uint8_t m_opacity = 0;
    std::string m_url;
    Vec2 m_anchorPoint;
};

/** A text run in one font; line feeds in the text break rows. */
class RichElementText : public RichElement
{
public:
    enum : uint32_t
    {
        ITALICS_FLAG = 1 << 0,
        BOLD_FLAG = 1 << 1,
        UNDERLINE_FLAG = 1 << 2,
        STRIKETHROUGH_FLAG = 1 << 3,
        URL_FLAG = 1 << 4,
        OUTLINE_FLAG = 1 << 5,
        SHADOW_FLAG = 1 << 6,
        GLOW_FLAG = 1 << 7,
    };

    RichElementText() { m_type = Type::TEXT; }

    /** The font name is a font file or, when no such file exists, a system font. Autoreleased, or null. */
    static RichElementText* create(int tag, const Color4B& color, uint8_t opacity, const std::string& text,
                                   const std::string& fontName, float fontSize, uint32_t flags = 0,
                                   const std::string& url = "", const Color4B& outlineColor = Color4B::WHITE,
                                   int outlineSize = -1, const Color4B& shadowColor = Color4B::BLACK,
                                   const Size& shadowOffset = Size(2.0f, -2.0f), int shadowBlurRadius = 0,
                                   const Color4B& glowColor = Color4B::WHITE, const Vec2& anchorPoint = Vec2::ZERO);
    bool init(int tag, const Color4B& color, uint8_t opacity, const std::string& text, const std::string& fontName,
              float fontSize, uint32_t flags = 0, const std::string& url = "",
              const Color4B& outlineColor = Color4B::WHITE, int outlineSize = -1,
              const Color4B& shadowColor = Color4B::BLACK, const Size& shadowOffset = Size(2.0f, -2.0f),
              int shadowBlurRadius = 0, const Color4B& glowColor = Color4B::WHITE,
              const Vec2& anchorPoint = Vec2::ZERO);

    const std::string& getText() const { return m_text; }
    const std::string& getFontName() const { return m_fontName; }
    float getFontSize() const { return m_fontSize; }
    uint32_t getFlags() const { return m_flags; }
    const Color4B& getOutlineColor() const { return m_outlineColor; }
    int getOutlineSize() const { return m_outlineSize; }
    const Color4B& getShadowColor() const { return m_shadowColor; }
    const Size& getShadowOffset() const { return m_shadowOffset; }
    int getShadowBlurRadius() const { return m_shadowBlurRadius; }
    const Color4B& getGlowColor() const { return m_glowColor; }

private:
    std::string m_text;
    std::string m_fontName;
    float m_fontSize = 0.0f;
    uint32_t m_flags = 0;
    Color4B m_outlineColor;
    int m_outlineSize = -1;
    Color4B m_shadowColor;
    Size m_shadowOffset;
    int m_shadowBlurRadius = 0;
    Color4B m_glowColor;
};

/** An image from a file or a sprite frame, at its own size unless a width or height is given. */
class RichElementImage : public RichElement
{
public:
    RichElementImage() { m_type = Type::IMAGE; }

    /** textureType: 0 the path is an image file, 1 a sprite frame name. Autoreleased, or null. */
    static RichElementImage* create(int tag, const Color4B& color, uint8_t opacity, const std::string& filePath,
                                    const std::string& url = "",
                                    Widget::TextureResType textureType = Widget::TextureResType::LOCAL,
                                    const Vec2& anchorPoint = Vec2::ZERO);
    bool init(int tag, const Color4B& color, uint8_t opacity, const std::string& filePath,
              const std::string& url = "", Widget::TextureResType textureType = Widget::TextureResType::LOCAL,
              const Vec2& anchorPoint = Vec2::ZERO);

    /** -1: the image's own width. */
    void setWidth(int width) { m_width = width; }
    int getWidth() const { return m_width; }
    /** -1: the image's own height. */
    void setHeight(int height) { m_height = height; }
    int getHeight() const { return m_height; }
    const std::string& getFilePath() const { return m_filePath; }
    Widget::TextureResType getTextureType() const { return m_textureType; }
    /** Carried for scripts; the layout does not read it. */
    const Rect& getTextureRect() const { return m_textureRect; }

private:
    std::string m_filePath;
    Rect m_textureRect;
    Widget::TextureResType m_textureType = Widget::TextureResType::LOCAL;
    int m_width = -1;
    int m_height = -1;
};

/** Any node, shown at its content size; the element retains it. */
class RichElementCustomNode : public RichElement
{
public:
    RichElementCustomNode() { m_type = Type::CUSTOM; }
    ~RichElementCustomNode() override;

    /** Autoreleased, or null (also for a null node). */
    static RichElementCustomNode* create(int tag, const Color4B& color, uint8_t opacity, Node* customNode,
                                         const std::string& url = "", const Vec2& anchorPoint = Vec2::ZERO);
    /** False for a null node. */
    bool init(int tag, const Color4B& color, uint8_t opacity, Node* customNode, const std::string& url = "",
              const Vec2& anchorPoint = Vec2::ZERO);

    Node* getCustomNode() const { return m_customNode; }

private:
    Node* m_customNode = nullptr;
};

/** A forced row break. */
class RichElementNewLine : public RichElement
{
public:
    RichElementNewLine() { m_type = Type::NEWLINE; }

    /** The tag is not kept. Autoreleased, or null. */
    static RichElementNewLine* create(int tag);
};

/**
 * Lays its elements out in rows. With a fixed width (the custom size's width; the default) runs wrap per word or
 * per character and the height follows; ignoring size, pieces keep their natural size and rows break only at
 * line feeds and new-line elements. Layout is lazy: changes mark the text dirty and the next visit, or
 * formatText, lays it out again from scratch into protected children, marking the frame dirty once.
 *
 * Style and layout settings live in a defaults map keyed by the KEY_ constants; the ANCHOR keys style links made by
 * markup. Main thread only.
 */
class RichText : public Widget
{
public:
    enum class WrapMode : std::int32_t
    {
        WRAP_PER_WORD = 0,
        WRAP_PER_CHAR = 1,
    };

    enum class HorizontalAlignment : std::int32_t
    {
        LEFT = 0,
        CENTER = 1,
        RIGHT = 2,
    };

    /** The line of each row that renderers' anchor points sit on: its top, middle or bottom. */
    enum class VerticalAlignment : std::int32_t
    {
        TOP = 0,
        CENTER = 1,
        BOTTOM = 2,
    };

    /** Line of a markup style entry. */
    enum class StyleLine : std::int32_t
    {
        NONE = 0,
        UNDERLINE = 1,
        STRIKETHROUGH = 2,
    };

    /** Effect of a markup style entry. */
    enum class StyleEffect : std::int32_t
    {
        NONE = 0,
        OUTLINE = 1,
        SHADOW = 2,
        GLOW = 3,
    };

    using OpenUrlHandler = std::function<void(const std::string& url)>;

    static const std::string KEY_VERTICAL_SPACE;
    static const std::string KEY_WRAP_MODE;
    static const std::string KEY_HORIZONTAL_ALIGNMENT;
    static const std::string KEY_VERTICAL_ALIGNMENT;
    static const std::string KEY_FONT_COLOR_STRING;
    static const std::string KEY_FONT_SIZE;
    static const std::string KEY_FONT_SMALL;
    static const std::string KEY_FONT_BIG;
    static const std::string KEY_FONT_FACE;
    static const std::string KEY_TEXT_BOLD;
    static const std::string KEY_TEXT_ITALIC;
    static const std::string KEY_TEXT_LINE;
    static const std::string KEY_TEXT_STYLE;
    static const std::string KEY_TEXT_OUTLINE_COLOR;
    static const std::string KEY_TEXT_OUTLINE_SIZE;
    static const std::string KEY_TEXT_SHADOW_COLOR;
    static const std::string KEY_TEXT_SHADOW_OFFSET_WIDTH;
    static const std::string KEY_TEXT_SHADOW_OFFSET_HEIGHT;
    static const std::string KEY_TEXT_SHADOW_BLUR_RADIUS;
    static const std::string KEY_TEXT_GLOW_COLOR;
    static const std::string KEY_URL;
    static const std::string KEY_ANCHOR_FONT_COLOR_STRING;
    static const std::string KEY_ANCHOR_TEXT_BOLD;
    static const std::string KEY_ANCHOR_TEXT_ITALIC;
    static const std::string KEY_ANCHOR_TEXT_LINE;
    static const std::string KEY_ANCHOR_TEXT_STYLE;
    static const std::string KEY_ANCHOR_TEXT_OUTLINE_COLOR;
    static const std::string KEY_ANCHOR_TEXT_OUTLINE_SIZE;
    static const std::string KEY_ANCHOR_TEXT_SHADOW_COLOR;
    static const std::string KEY_ANCHOR_TEXT_SHADOW_OFFSET_WIDTH;
    static const std::string KEY_ANCHOR_TEXT_SHADOW_OFFSET_HEIGHT;
    static const std::string KEY_ANCHOR_TEXT_SHADOW_BLUR_RADIUS;
    static const std::string KEY_ANCHOR_TEXT_GLOW_COLOR;

    static const std::string VALUE_TEXT_LINE_NONE;
    static const std::string VALUE_TEXT_LINE_DEL;
    static const std::string VALUE_TEXT_LINE_UNDER;
    static const std::string VALUE_TEXT_STYLE_NONE;
    static const std::string VALUE_TEXT_STYLE_OUTLINE;
    static const std::string VALUE_TEXT_STYLE_SHADOW;
    static const std::string VALUE_TEXT_STYLE_GLOW;

    /** An empty rich text of width 0, autoreleased, or null. */
    static RichText* create();
    /** A rich text built from markup; null when the markup does not parse. */
    static RichText* createWithXML(const std::string& xml, const ValueMap& defaults = ValueMap(),
                                   const OpenUrlHandler& handleOpenUrl = nullptr);

    /** Use create(); scripts' new. */
    RichText();
    ~RichText() override;

    /** Widget init, leaving the text in fixed-width mode. */
    bool init() override;
    /** init, then the defaults and handler, then the markup wrapped in a font tag made of the defaults'
     *  face, size and colour; false when the markup does not parse (nothing is added then). */
    virtual bool initWithXML(const std::string& xml, const ValueMap& defaults = ValueMap(),
                             const OpenUrlHandler& handleOpenUrl = nullptr);

    // ---- Content (each change marks the text dirty; bad indexes and null elements are logged and ignored)

    void insertElement(RichElement* element, int index);
    void pushBackElement(RichElement* element);
    void removeElement(int index);
    /** The first occurrence; nothing when absent. */
    void removeElement(RichElement* element);
    std::size_t getElementCount() const { return m_richElements.size(); }
    /** Null for an index out of range. */
    RichElement* getElement(int index) const;

    /** Lays out now when something changed since the last pass. */
    void formatText();
    /** Switching the flag re-lays out: true breaks rows only where the text says. */
    void ignoreContentAdaptWithSize(bool ignore) override;
    std::string getDescription() const override;

    // ---- Links

    /** An empty handler restores the platform's opening. */
    void setOpenUrlHandler(const OpenUrlHandler& handleOpenUrl) { m_handleOpenUrl = handleOpenUrl; }
    /** Hands the URL to the handler, or to the application (which opens only web and store links). */
    void openUrl(const std::string& url);

    // ---- Defaults (setters mark nothing dirty unless said)

    /** Marks dirty when the value changes. */
    void setWrapMode(WrapMode wrapMode);
    WrapMode getWrapMode() const;
    /** Marks dirty when the value changes. */
    void setHorizontalAlignment(HorizontalAlignment alignment);
    HorizontalAlignment getHorizontalAlignment() const;
    /** Marks dirty when the value changes. */
    void setVerticalAlignment(VerticalAlignment alignment);
    VerticalAlignment getVerticalAlignment() const;
    /** Space above every row but the first. */
    void setVerticalSpace(float space);
    void setFontColor(const std::string& color);
    std::string getFontColor() const;
    Color3B getFontColor3B() const;
    void setFontSize(float size);
    float getFontSize() const;
    void setFontFace(const std::string& face);
    std::string getFontFace() const;
    void setAnchorFontColor(const std::string& color);
    std::string getAnchorFontColor() const;
    Color3B getAnchorFontColor3B() const;
    void setAnchorTextBold(bool enable);
    bool isAnchorTextBoldEnabled() const;
    void setAnchorTextItalic(bool enable);
    bool isAnchorTextItalicEnabled() const;
    void setAnchorTextDel(bool enable);
    bool isAnchorTextDelEnabled() const;
    void setAnchorTextUnderline(bool enable);
    bool isAnchorTextUnderlineEnabled() const;
    void setAnchorTextOutline(bool enable, const Color4B& outlineColor = Color4B::WHITE, int outlineSize = -1);
    bool isAnchorTextOutlineEnabled() const;
    Color3B getAnchorTextOutlineColor3B() const;
    int getAnchorTextOutlineSize() const;
    void setAnchorTextShadow(bool enable, const Color4B& shadowColor = Color4B::BLACK,
                             const Size& offset = Size(2.0f, -2.0f), int blurRadius = 0);
    bool isAnchorTextShadowEnabled() const;
    Color3B getAnchorTextShadowColor3B() const;
    Size getAnchorTextShadowOffset() const;
    int getAnchorTextShadowBlurRadius() const;
    void setAnchorTextGlow(bool enable, const Color4B& glowColor = Color4B::WHITE);
    bool isAnchorTextGlowEnabled() const;
    Color3B getAnchorTextGlowColor3B() const;
    /** Copies the keys of the table that the map holds, converted to their types; others are ignored. */
    void setDefaults(const ValueMap& defaults);
    /** Always an empty map. */
    ValueMap getDefaults() const;

    /** "#rgb", "#rrggbb" or "#rrggbbaa" (alpha dropped; the first character is not checked); other lengths give
     *  white and digits that are not hexadecimal 0. */
    static Color3B color3BWithString(const std::string& color);
    /** "#rrggbb", lower case. */
    static std::string stringWithColor3B(const Color3B& color);
    /** "#rrggbbaa", lower case. */
    static std::string stringWithColor4B(const Color4B& color);

    /** Label measurements of the last pass besides laying each row's label out (trial texts, a system font's
     *  characters); for profiling the wrapping. */
    std::size_t getMeasureCount() const { return m_measureCount; }

protected:
    void adaptRenderers() override;
    void initRenderer() override {}

private:
    using Row = Vector<Node*>;

    // Layout pass (rich_text_layout.cpp).
    void addNewLine();
    void pushToContainer(Node* renderer);
    void handleTextRenderer(const RichElementText& element);
    void handleImageRenderer(const RichElementImage& element);
    void handleCustomRenderer(Node* renderer, const std::string& url, const Vec2& anchorPoint);
    void placeIgnoringSize(RichElement* element);
    void formatRenderers();
    void doHorizontalAlignment(const Row& row, float rowWidth);
    Label* makeLabel(const RichElementText& element, const std::string& text, bool fontIsFile);
    float measure(Label* label, const std::string& text);
    void addLinkComponent(Node* renderer, const std::string& url);

    Value defaultValue(const std::string& key) const;

    bool m_formatTextDirty = true;
    Vector<RichElement*> m_richElements;
    std::vector<Row> m_rows;
    std::vector<float> m_lineHeights;
    float m_leftSpaceWidth = 0.0f;
    ValueMap m_defaults;
    OpenUrlHandler m_handleOpenUrl;
    std::size_t m_measureCount = 0;
};

/** Makes one renderer of a link tappable: a tap that begins and ends on it opens the URL through its rich text. */
class ListenerComponent : public Component
{
public:
    static const std::string COMPONENT_NAME;

    /** The rich text is not retained; the link takes touches inside the node that owns the component, and none
     *  once it has no owner (a script may keep the component past it). Autoreleased, or null. */
    static ListenerComponent* create(RichText* richText, const std::string& url);
    ~ListenerComponent() override;

    const std::string& getUrl() const { return m_url; }

private:
    ListenerComponent(RichText* richText, const std::string& url);

    bool onTouchBegan(Touch* touch, Event* event);
    void onTouchEnded(Touch* touch, Event* event);
    bool isInside(Touch* touch) const;

    RichText* m_richText = nullptr;
    // The director's, which outlives every node.
    EventDispatcher* m_dispatcher = nullptr;
    std::string m_url;
    EventListenerTouchOneByOne* m_touchListener = nullptr;
};

} // namespace gx::ui
