#pragma once
// gx::Label: the text node, laid out from a glyph atlas (TrueType, bitmap font, character map) or rendered whole by
// the system font renderer.

#include "gx/renderer/custom_command.h"
#include "gx/renderer/quad_command.h"
#include "gx/base/color.h"
#include "gx/base/math/geometry.h"
#include "gx/base/math/mat4.h"
#include "gx/base/vector.h"
#include "gx/scene/blend_protocol.h"
#include "gx/scene/font_definition.h"
#include "gx/scene/label_protocol.h"
#include "gx/scene/node.h"
#include "gx/scene/ttf_config.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace gx {

class DrawNode;
class EventListenerCustom;
class FontAtlas;
class GLProgram;
class LabelLetter;
class Sprite;
class SpriteBatchNode;
class Texture2D;
struct TextInkMargins;

/** Effects a label can draw with; disableEffect takes ALL for every one. */
enum class LabelEffect : int32_t
{
    NORMAL = 0,
    OUTLINE = 1,
    SHADOW = 2,
    GLOW = 3,
    ITALICS = 4,
    BOLD = 5,
    UNDERLINE = 6,
    STRIKETHROUGH = 7,
    ALL = 8,
};

/**
 * A UTF-8 text in one of four font kinds. Atlas fonts (TrueType, bitmap font, character map) are laid out here
 * letter by letter into one batch node per atlas page, which the label draws itself; system fonts are rendered
 * whole into a texture shown by a text sprite.
 *
 * Two length scales: with an automatic scale-down factor of 2 (large TrueType sizes on a half-scale view) glyphs are
 * rasterised at half size and the node is scaled up by 2. Every stored length (line height and spacing, kerning,
 * widths, shadow offset, outline) is in those atlas units; setters divide by the factor and getters multiply.
 *
 * Layout is lazy: changes mark the content dirty and visit, getContentSize, getBoundingBox, getStringNumLines and
 * getLetter bring it up to date. A system-font text is only measured by those; its bitmap is drawn at the next
 * visit, so a text sized and then boxed is drawn once, in its box. At most kMaxStringLength characters are laid out.
 */
class Label : public Node, public LabelProtocol, public BlendProtocol
{
public:
    enum class LabelType : int32_t
    {
        TRUE_TYPE = 0,
        BITMAP_FONT = 1,
        CHAR_MAP = 2,
        SYSTEM_FONT = 3,
    };

    /** What happens to text outside the label's dimensions. */
    enum class Overflow : int32_t
    {
        /** Drawn anyway. */
        NONE = 0,
        /** Letters whose centre leaves the box are not drawn. */
        CLAMP = 1,
        /** The font gets smaller until the text fits. */
        SHRINK = 2,
        /** The height follows the wrapped text. */
        RESIZE_HEIGHT = 3,
    };

    /** Characters one label lays out; longer texts are cut (getString keeps them whole). */
    static constexpr int kMaxStringLength = 16384;

    // ---- Creation (autoreleased; null when the font cannot be used)

    /** An empty system-font label aligned LEFT, TOP. */
    static Label* create();
    /** A system-font label; never null after allocation. */
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    /** Null when the font file does not exist. */
    static Label* createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                                const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    /** Null when the file is missing or its atlas cannot be made. */
    static Label* createWithTTF(const TTFConfig& ttfConfig, const std::string& text,
                                TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    /** Null when the bitmap font cannot be used. */
    static Label* createWithBMFont(const std::string& bmfontPath, const std::string& text,
                                   TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);
    static Label* createWithCharMap(const std::string& plistFile);
    static Label* createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);

    /** True whenever the font file exists: a font whose atlas cannot be made leaves a usable, empty system-font
     *  label (logged). */
    bool initWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                     const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                     TextVAlignment vAlignment = TextVAlignment::TOP);
    /** False when the file is missing or its atlas cannot be made. */
    bool initWithTTF(const TTFConfig& ttfConfig, const std::string& text,
                     TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0);

    ~Label() override;

    // ---- Fonts

    /** Uses the TrueType configuration, deciding the automatic scale-down; false, with the label left as it was
     *  (text, font, size), when its atlas cannot be made. */
    virtual bool setTTFConfig(const TTFConfig& ttfConfig);
    virtual const TTFConfig& getTTFConfig() const { return m_fontConfig; }
    /** A bitmap font at a size (0: its own); false, with the label left as it was, when it cannot be used. */
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2::ZERO,
                                   float fontSize = 0.0f);
    /** A character map; false, with the label left as it was, when it cannot be used. */
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(const std::string& plistFile);
    virtual void setSystemFontName(const std::string& systemFont);
    virtual const std::string& getSystemFontName() const { return m_systemFont; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return m_systemFontSize; }
    /** Renders the system-font text again on the next update. */
    virtual void requestSystemFontRefresh() { m_systemFontDirty = true; }

    // ---- Text

    /** Stores the text; invalid UTF-8 keeps the characters laid out before. */
    void setString(const std::string& text) override;
    const std::string& getString() const override { return m_utf8Text; }

    // ---- Effects and colours

    virtual void setTextColor(const Color4B& color);
    virtual void enableShadow(const Color4B& shadowColor = Color4B::BLACK, const Size& offset = Size(2.0f, -2.0f),
                              int blurRadius = 0);
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    /** TrueType only: switches to a distance-field atlas. */
    virtual void enableGlow(const Color4B& glowColor);
    /** Every effect. */
    virtual void disableEffect();
    virtual void disableEffect(LabelEffect effect);

    /** Lays the text out again (atlas fonts) or renders it (system font); clears the content dirty flag. */
    virtual void updateContent();
    /** A sprite standing for the letter at index, kept as a child; null for system fonts, out-of-range indices
     *  and characters that got no quad. */
    virtual Sprite* getLetter(int letterIndex);

    const BlendFunc& getBlendFunc() const override { return m_blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) override;

    /** The system font, size, alignments, box, colours, stroke and shadow of the definition. */
    virtual void setFontDefinition(const FontDefinition& textDefinition);
    /** Takes the atlas (retained; released through the atlas cache). */
    virtual void setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled = false, bool useA8Shader = false);
    /** Lays the atlas-font text out and builds its quads; false when a shrinking label must lay out again. */
    virtual bool alignText();
    /** Picks the program and uniform locations for the current effect. */
    virtual void updateShaderProgram();

    /** Slanted letters (skew 12). */
    void enableItalics();
    /** A white shadow 0.9 to the right, and one more unit of kerning for atlas fonts. */
    void enableBold();
    void enableUnderline();
    void enableStrikethrough();

    // ---- Configuration

    void setDimensions(float width, float height);
    const Size& getDimensions() const { return m_labelDimensions; }
    void setWidth(float width) { setDimensions(width, m_labelDimensions.height); }
    float getWidth() const { return m_labelWidth * m_autoScaleFactor; }
    void setHeight(float height) { setDimensions(m_labelDimensions.width, height); }
    float getHeight() const { return m_labelHeight * m_autoScaleFactor; }
    /** Only while the label has no width. */
    void setMaxLineWidth(float maxLineWidth);
    /** In atlas units. */
    float getMaxLineWidth() const { return m_maxLineWidth; }

    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    void setHorizontalAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, m_vAlignment); }
    void setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(m_hAlignment, vAlignment); }
    TextHAlignment getTextAlignment() const { return m_hAlignment; }
    TextHAlignment getHorizontalAlignment() const { return m_hAlignment; }
    TextVAlignment getVerticalAlignment() const { return m_vAlignment; }

    void setLineHeight(float height);
    float getLineHeight() const;
    void setLineSpacing(float height);
    float getLineSpacing() const { return m_lineSpacing * m_autoScaleFactor; }
    /** Ignored by system-font labels. */
    void setAdditionalKerning(float space);
    float getAdditionalKerning() const { return m_additionalKerning * m_autoScaleFactor; }
    /** Wrap by character instead of by word. */
    void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void enableWrap(bool enable);
    bool isWrapEnabled() const { return m_enableWrap; }
    void setOverflow(Overflow overflow);
    Overflow getOverflow() const { return m_overflow; }

    void setBMFontSize(float fontSize);
    float getBMFontSize() const { return m_bmFontSize; }
    /** The size the text is shown at, whatever the kind. */
    float getRenderingFontSize() const;

    /** The number of characters (at most kMaxStringLength). */
    int getStringLength();
    /** What laying the text out takes with the label's font as it is, 96 bytes a letter, known from its length
     *  alone: a system font shapes every letter of it, an atlas font makes a glyph quad of each (glyphQuadBytes). */
    size_t letterBytesFor(const std::string& text) const;
    /** The bytes of the bitmap a system font draws the text in with the label's settings as they are (twice with a
     *  shadow of its own), without drawing it; 0 for an atlas font. A box (a widget's custom size, which becomes the
     *  label's dimensions at its first draw) counts the larger of the bitmap the label draws now and the one it
     *  draws in the box. A text that fits no bitmap gives 0 (logged) and is remembered with what sized it: the
     *  label does not shape it again to draw it while neither changes. */
    size_t bitmapBytesFor(const std::string& text, const Size& box = Size::ZERO) const;
    /** The size of the bitmap a system-font label draws, in points (updating dirty content first): its content size
     *  grown by the ink that reaches past it (a letter past its advance, an outline, marks a fixed box has no room
     *  for); zero without one. */
    Size getSystemFontBitmapSize() const;
    /** What an atlas font's text builds: 96 bytes a glyph quad, one a character but line breaks, at most
     *  kMaxStringLength of them. */
    static size_t glyphQuadBytes(const std::string& text);
    /** Characters counted as the bytes that do not continue a sequence, without decoding: malformed text never
     *  counts more characters than it has bytes. */
    static size_t characterCount(const std::string& text);
    /** Lines of the text, after bringing the layout up to date. */
    int getStringNumLines();
    /**
     * How an atlas font lays the text out alone on one line, in one pass: outPen[i] is where character i starts
     * (one entry more than the text has characters) and outKerning[i] the kerning with the next character that
     * outPen[i + 1] holds, in points. So characters [s, e), e > s, laid out by a label of their own are
     * outPen[e] - outPen[s] - outKerning[e - 1] wide, as its getContentSize gives it. False, with both empty, for
     * a system font, which shapes a text as a whole.
     */
    bool measureLine(const std::u32string& text, std::vector<double>& outPen, std::vector<double>& outKerning);
    /** The width a system font gives the text (getContentSize after setString), measured through the platform
     *  without drawing it; 0 where it draws nothing, and for an atlas font. */
    float measureSystemFontWidth(const std::string& text) const;

    LabelType getLabelType() const { return m_currentLabelType; }
    LabelEffect getLabelEffectType() const { return m_currLabelEffect; }
    const Color4B& getTextColor() const { return m_textColor; }
    const Color4F& getEffectColor() const { return m_effectColorF; }
    const Color4F& getShadowColor() const { return m_shadowColor4F; }
    Size getShadowOffset() const { return m_shadowOffset * m_autoScaleFactor; }
    float getShadowBlurRadius() const { return 0.0f; }
    bool isShadowEnabled() const { return m_shadowEnabled; }
    float getOutlineSize() const { return m_outlineSize * m_autoScaleFactor; }
    /** Stored only; it changes neither layout nor drawing. */
    void setClipMarginEnabled(bool clipEnabled) { m_clipEnabled = clipEnabled; }
    bool isClipMarginEnabled() const { return m_clipEnabled; }

    FontAtlas* getFontAtlas() const { return m_fontAtlas; }
    const TTFConfig& getTTFConfigRef() const { return m_fontConfig; }
    const std::string& getBMFontFilePath() const { return m_bmFilePath; }
    /** 2 while TrueType glyphs are rasterised at half size, else 1. */
    float getAutoScaleDown() const { return m_autoScaleFactor; }
    /** The definition the system font renderer gets. */
    FontDefinition getFontDefinition() const;

    // ---- Node

    /** "<Label | Tag = %d, Label = >" followed by the text. */
    std::string getDescription() const override;
    void setGlobalZOrder(float globalZOrder) override;
    using Node::setScale;
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    float getScale() const override;
    void setScale(float scaleX, float scaleY) override;
    /** Brings the layout up to date first; times the scale-down factor. */
    const Size& getContentSize() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    Rect getBoundingBox() const override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override { return m_isOpacityModifyRGB; }
    void setCameraMask(uint16_t mask, bool applyChildren = true) override;
    void updateColor() override;

    using Node::draw;
    using Node::visit;

protected:
    /** One character of the laid-out text. */
    struct LetterInfo
    {
        char32_t utf32Char = 0;
        /** Has a glyph and takes part in quads; false for placeholders. */
        bool valid = false;
        /** Pen position: left edge and top, relative to the first line's top. */
        float positionX = 0.0f;
        float positionY = 0.0f;
        /** Quad index in its page's batch atlas; -1 while none. */
        int atlasIndex = -1;
        int lineIndex = 0;
    };

    Label(TextHAlignment hAlignment = TextHAlignment::LEFT, TextVAlignment vAlignment = TextVAlignment::TOP);

    /** Back to an empty system-font label. */
    void reset();
    /** The configuration as it is, with no scale-down decision; false, changing nothing, without an atlas. */
    bool setTTFConfigInternal(const TTFConfig& ttfConfig);
    /** Makes the atlas of the configuration the label's. */
    void useTTFAtlas(const TTFConfig& ttfConfig, FontAtlas* atlas);
    /** Gives the atlas back to the cache (or releases it when the cache never held it). */
    static void releaseAtlas(FontAtlas* atlas);
    /** Gives the current atlas back (unless a purge already did) and forgets it. */
    void dropFontAtlas();
    void releaseBatchNodes();

    // Layout
    using NextTokenFunc = int (Label::*)(const std::u32string& text, int start, int length);
    bool multilineTextWrapByChar();
    bool multilineTextWrapByWord();
    bool multilineTextWrap(NextTokenFunc nextToken);
    int getFirstCharLen(const std::u32string& text, int start, int length);
    int getFirstWordLen(const std::u32string& text, int start, int length);
    /** The word or character wrap, as alignText picks it. */
    bool wrapText();
    void recordLetterInfo(const Vec2& point, char32_t utf32Char, int letterIndex, int lineIndex);
    void recordPlaceholderInfo(int letterIndex, char32_t utf32Char);
    void computeAlignmentOffset();
    /** The dimensions the label takes from setDimensions(width, height). */
    Size dimensionsFor(float width, float height) const;
    /** The letters' quads, each letter rectangle of a page set up once on a sprite of its own (label_layout.cpp). */
    class LetterShapes;
    bool updateQuads();
    void updateLetterSpriteScale(Sprite* sprite);
    bool isVerticalClamp() const;
    bool isHorizontalClamp() const;
    void shrinkLabelToContentSize(bool (Label::*lambda)() const);
    void scaleFontSizeDown(float fontSize);
    void restoreFontSize();
    void rescaleWithBaseFontSize();
    void updateBMFontScale();
    bool computeHorizontalKernings(const std::u32string& stringToRender);
    void computeStringNumLines();
    /** The size the glyphs are rasterised at now. */
    float currentRasterisedSize() const;
    /** Converts the UTF-8 text, keeping at most kMaxStringLength characters; the previous text stays on failure. */
    bool convertText(bool logTruncation);

    // Drawing
    void drawSelf(bool visibleByCamera, Renderer* renderer, uint32_t flags);
    void onDraw(const Mat4& transform, bool transformUpdated);
    void onDrawShadow(GLProgram* glProgram, const Color4F& shadowColor);
    void drawQuadsOfBatchNodes();
    void updateLetterSprites();
    void createSpriteForSystemFont(const FontDefinition& fontDefinition);
    /** The sides in pixels of the bitmap of the text with the definition, measured without drawing it, and how far
     *  it reaches past the text's box (outInk); (0, 0), remembering the text, when it fits no bitmap. */
    void measureSystemFontText(const std::string& text, const FontDefinition& definition, int& pixelsWide,
                               int& pixelsHigh, TextInkMargins* outInk = nullptr) const;
    /** Brings the content size up to date: a system-font text is measured, its bitmap left to the next visit;
     *  atlas fonts are laid out. */
    void measureContent();
    // Drops the atlas of a label switched to a system font.
    void leaveFontAtlas();
    // A system-font text shows through a sprite, drawn or measured and left to the next visit.
    bool showsTextSprite() const { return m_textSprite || m_bitmapPending; }
    void createShadowSpriteForSystemFont(const FontDefinition& fontDefinition);
    void updateUnderline();
    /** A length from the caller in atlas units. */
    float toAtlasUnits(float length) const { return m_autoScaleFactor > 1.0f ? length / m_autoScaleFactor : length; }

    LabelType m_currentLabelType = LabelType::SYSTEM_FONT;
    bool m_contentDirty = false;
    std::u32string m_utf32Text;
    std::string m_utf8Text;
    int m_numberOfLines = 0;

    std::string m_bmFilePath;
    TTFConfig m_fontConfig;
    float m_outlineSize = 0.0f;

    bool m_systemFontDirty = false;
    // The system-font text is measured (the content size holds) but its bitmap is not drawn yet.
    bool m_bitmapPending = false;
    std::string m_systemFont;
    float m_systemFontSize = 12.0f;
    Sprite* m_textSprite = nullptr;
    Sprite* m_shadowNode = nullptr;
    // System-font texts measured to fit no bitmap, with what sized them (the definition and the content scale):
    // the natural one and the one in a box, at most.
    struct UnfitText
    {
        std::string text;
        FontDefinition definition;
        float contentScale = 1.0f;
    };
    mutable std::vector<UnfitText> m_unfitTexts;
    /** The remembered text found to fit no bitmap with the definition at the content scale now, or null. */
    UnfitText* findUnfit(const std::string& text, const FontDefinition& definition) const;

    FontAtlas* m_fontAtlas = nullptr;
    // Set between an atlas purge, which gives the atlas back, and the reset that follows it.
    bool m_fontAtlasReleased = false;
    Vector<SpriteBatchNode*> m_batchNodes;
    std::vector<LetterInfo> m_lettersInfo;

    // Builds every quad: no sprite exists per letter unless getLetter asked for one.
    Sprite* m_reusedLetter = nullptr;
    Rect m_reusedRect;
    int m_lengthOfString = 0;

    float m_lineHeight = 0.0f;
    float m_lineSpacing = 0.0f;
    float m_additionalKerning = 0.0f;
    // Entry i adjusts characters i - 1 and i.
    std::unique_ptr<int[]> m_horizontalKernings;
    int m_horizontalKerningCount = 0;
    bool m_lineBreakWithoutSpaces = false;
    float m_maxLineWidth = 0.0f;
    Size m_labelDimensions;
    float m_labelWidth = 0.0f;
    float m_labelHeight = 0.0f;
    TextHAlignment m_hAlignment = TextHAlignment::LEFT;
    TextVAlignment m_vAlignment = TextVAlignment::TOP;

    float m_textDesiredHeight = 0.0f;
    std::vector<float> m_linesWidth;
    std::vector<float> m_linesOffsetX;
    float m_letterOffsetY = 0.0f;
    float m_tailoredTopY = 0.0f;
    float m_tailoredBottomY = 0.0f;

    LabelEffect m_currLabelEffect = LabelEffect::NORMAL;
    Color4F m_effectColorF{0.0f, 0.0f, 0.0f, 1.0f};
    Color4B m_textColor{255, 255, 255, 255};
    Color4F m_textColorF{1.0f, 1.0f, 1.0f, 1.0f};

    QuadCommand m_quadCommand;
    CustomCommand m_customCommand;
    Mat4 m_shadowTransform;
    int m_uniformEffectColor = -1;
    int m_uniformEffectType = -1;
    int m_uniformTextColor = -1;
    bool m_useDistanceField = false;
    bool m_useA8Shader = false;

    bool m_shadowDirty = false;
    bool m_shadowEnabled = false;
    Size m_shadowOffset;
    Color4F m_shadowColor4F;
    Color3B m_shadowColor3B;
    uint8_t m_shadowOpacity = 0;

    bool m_clipEnabled = false;
    bool m_blendFuncDirty = false;
    BlendFunc m_blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool m_insideBounds = true;
    bool m_isOpacityModifyRGB = false;

    // Letters handed out by getLetter, by character index; the children list holds them.
    std::unordered_map<int, LabelLetter*> m_letters;

    EventListenerCustom* m_purgeTextureListener = nullptr;
    EventListenerCustom* m_resetTextureListener = nullptr;

    bool m_enableWrap = true;
    float m_bmFontSize = -1.0f;
    float m_bmfontScale = 1.0f;
    Overflow m_overflow = Overflow::NONE;
    float m_originalFontSize = 0.0f;
    bool m_boldEnabled = false;
    DrawNode* m_underlineNode = nullptr;
    bool m_strikethroughEnabled = false;

    float m_autoScaleFactor = 1.0f;
    mutable Size m_scaledContentSize;

private:
    Label(const Label&) = delete;
    Label& operator=(const Label&) = delete;

    void onPurgeFontAtlas(FontAtlas* atlas);
    void onResetFontAtlas(FontAtlas* atlas);
    /** The setCharMap forms' end: the atlas becomes the label's; a null one changes nothing. */
    bool useCharMapAtlas(FontAtlas* atlas);
};

} // namespace gx
