/*
 * Implements the creation, font choice, layout settings, size queries and atlas events of a text
 * label that draws from a TrueType, bitmap, character-map or system font. Setters store values and
 * raise m_contentDirty or m_systemFontDirty; measureContent() does the work later, when a size or
 * line count is asked for. Glyph fonts come as a FontAtlas that setFontAtlas() retains and
 * dropFontAtlas() gives up. A large TrueType font may be made at half size: m_autoScaleFactor is
 * then 2, lengths are stored in the smaller units, and the scale and size accessors convert so
 * that callers don't notice.
 */
#include "gx/scene/label.h"

#include "gx/events/event_custom.h"
#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_custom.h"
#include "gx/files/file_utils.h"
#include "gx/files/unusable_file_report.h"
#include "gx/platform/gl_view.h"
#include "gx/platform/text_bitmap.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/renderer/vertex_types.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/base/math/affine_transform.h"
#include "gx/base/string_utils.h"
#include "gx/director/director.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/draw_node.h"
#include "gx/scene/font.h"
#include "gx/scene/font_atlas.h"
#include "gx/scene/font_atlas_cache.h"
#include "gx/scene/internal/label_font_sources.h"
#include "gx/scene/label_letter.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_batch_node.h"
#include "gx/base/math/saturating_cast.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

namespace gx {

namespace {

constexpr float kEpsilon = 1.0f / 8388608.0f; // 2^-23

bool sameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && a == b;
}

} // namespace

// ---- Section: creation

Label* Label::create()
{
    // The constructor's reset() already makes this a system-font label with no text, "monospace"
    // at size 12.
    auto* label = new (std::nothrow) Label();
    if (!label)
        return nullptr;
    label->autorelease();
    return label;
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    auto* label = new (std::nothrow) Label(hAlignment, vAlignment);
    if (!label)
        return nullptr;
    label->setSystemFontName(font);
    label->setSystemFontSize(fontSize);
    label->setDimensions(dimensions.width, dimensions.height);
    label->setString(text);
    label->autorelease();
    return label;
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    using Init = bool (Label::*)(const std::string&, const std::string&, float, const Size&, TextHAlignment,
                                 TextVAlignment);
    // initWithTTF() is overloaded, so the cast picks the signature whose address is taken. The
    // alignments go to the constructor, which is why the init methods ignore theirs.
    return detail::finishCreate(new (std::nothrow) Label(hAlignment, vAlignment),
                                static_cast<Init>(&Label::initWithTTF), text, fontFilePath, fontSize, dimensions,
                                hAlignment, vAlignment);
}

Label* Label::createWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment hAlignment,
                            int maxLineWidth)
{
    using Init = bool (Label::*)(const TTFConfig&, const std::string&, TextHAlignment, int);
    return detail::finishCreate(new (std::nothrow) Label(hAlignment, TextVAlignment::TOP),
                                static_cast<Init>(&Label::initWithTTF), ttfConfig, text, hAlignment, maxLineWidth);
}

Label* Label::createWithBMFont(const std::string& bmfontPath, const std::string& text, TextHAlignment hAlignment,
                               int maxLineWidth, const Vec2& imageOffset)
{
    auto* label = new (std::nothrow) Label(hAlignment, TextVAlignment::TOP);
    if (!label)
        return nullptr;
    // Done before autorelease(), so that a failed label can be deleted directly. The size 0 asks
    // for the size the font was drawn at.
    if (!label->setBMFontFilePath(bmfontPath, imageOffset, 0.0f)) {
        delete label;
        return nullptr;
    }
    label->setMaxLineWidth(static_cast<float>(maxLineWidth));
    label->setString(text);
    label->autorelease();
    return label;
}

Label* Label::createWithCharMap(const std::string& plistFile)
{
    using Init = bool (Label::*)(const std::string&);
    return detail::finishCreate(new (std::nothrow) Label(), static_cast<Init>(&Label::setCharMap), plistFile);
}

Label* Label::createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    using Init = bool (Label::*)(Texture2D*, int, int, int);
    return detail::finishCreate(new (std::nothrow) Label(), static_cast<Init>(&Label::setCharMap), texture,
                                itemWidth, itemHeight, startCharMap);
}

Label* Label::createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    using Init = bool (Label::*)(const std::string&, int, int, int);
    return detail::finishCreate(new (std::nothrow) Label(), static_cast<Init>(&Label::setCharMap), charMapFile,
                                itemWidth, itemHeight, startCharMap);
}

bool Label::initWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                        const Size& dimensions, TextHAlignment /*hAlignment*/, TextVAlignment /*vAlignment*/)
{
    // A missing file is the one failure reported to the caller; a file that exists but cannot be
    // used still answers true below.
    if (!FileUtils::getInstance()->isFileExist(fontFilePath)) {
        log("Label::initWithTTF: font file \"%s\" not found", fontFilePath.c_str());
        reportUnusableFile(fontFilePath);
        return false;
    }
    const TTFConfig ttfConfig(fontFilePath, fontSize);
    if (setTTFConfig(ttfConfig)) {
        // The font comes first: setDimensions() divides by m_autoScaleFactor, which setTTFConfig()
        // may just have changed.
        setDimensions(dimensions.width, dimensions.height);
        setString(text);
    } else {
        // Scripts rely on getting a label: it keeps what it had (a new one is an empty system-font label).
        log("Label::initWithTTF: font \"%s\" cannot be used; the label is left as it was", fontFilePath.c_str());
    }
    return true;
}

bool Label::initWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment /*hAlignment*/,
                        int maxLineWidth)
{
    if (!FileUtils::getInstance()->isFileExist(ttfConfig.fontFilePath)) {
        log("Label::initWithTTF: font file \"%s\" not found", ttfConfig.fontFilePath.c_str());
        reportUnusableFile(ttfConfig.fontFilePath);
        return false;
    }
    // Unlike the overload above, a font that cannot be used is a failure here.
    if (!setTTFConfig(ttfConfig))
        return false;
    setMaxLineWidth(static_cast<float>(maxLineWidth));
    setString(text);
    return true;
}

Label::Label(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
    reset();
    // Assigned after reset(), which puts the alignments back to LEFT and TOP.
    m_hAlignment = hAlignment;
    m_vAlignment = vAlignment;

    // Fixed priorities, so labels off the stage still hear their atlas being purged and rebuilt.
    m_purgeTextureListener = EventListenerCustom::create(FontAtlas::kCmdPurgeFontAtlas, [this](EventCustom* event) {
        onPurgeFontAtlas(static_cast<FontAtlas*>(event->getUserData()));
    });
    m_resetTextureListener = EventListenerCustom::create(FontAtlas::kCmdResetFontAtlas, [this](EventCustom* event) {
        onResetFontAtlas(static_cast<FontAtlas*>(event->getUserData()));
    });
    // Held here too: the director drops every listener on a reset, before its scenes (and their labels) go.
    if (m_purgeTextureListener)
        m_purgeTextureListener->retain();
    if (m_resetTextureListener)
        m_resetTextureListener->retain();
    if (m_eventDispatcher) {
        if (m_purgeTextureListener)
            m_eventDispatcher->addEventListenerWithFixedPriority(m_purgeTextureListener, 1);
        if (m_resetTextureListener)
            m_eventDispatcher->addEventListenerWithFixedPriority(m_resetTextureListener, 2);
    }
}

Label::~Label()
{
    m_horizontalKernings.reset();
    if (m_fontAtlas) {
        // What draws with the atlas goes before the atlas: child letters, the reused letter and
        // the batch nodes. m_letters holds bare pointers to children, so it is cleared along with
        // them.
        Node::removeAllChildrenWithCleanup(true);
        m_letters.clear();
        detail::releaseAndClear(m_reusedLetter);
        releaseBatchNodes();
        dropFontAtlas();
    }
    detail::releaseAndClear(m_reusedLetter);
    // The listeners' callbacks capture this, so they must leave the dispatcher before the label is
    // gone. The label's own references keep both pointers valid until then.
    if (m_eventDispatcher) {
        if (m_purgeTextureListener)
            m_eventDispatcher->removeEventListener(m_purgeTextureListener);
        if (m_resetTextureListener)
            m_eventDispatcher->removeEventListener(m_resetTextureListener);
    }
    detail::releaseAndClear(m_purgeTextureListener);
    detail::releaseAndClear(m_resetTextureListener);
    detail::releaseAndClear(m_textSprite);
    detail::releaseAndClear(m_shadowNode);
}

// Puts the label back to an empty system-font label. The constructor uses it for the initial
// values, and onResetFontAtlas() falls back on it when the font cannot be made again.
void Label::reset()
{
    detail::releaseAndClear(m_textSprite);
    detail::releaseAndClear(m_shadowNode);
    Node::removeAllChildrenWithCleanup(true);
    // The underline node was a child: it went with the others.
    m_underlineNode = nullptr;
    detail::releaseAndClear(m_reusedLetter);
    m_letters.clear();
    releaseBatchNodes();
    m_lettersInfo.clear();
    dropFontAtlas();

    m_currentLabelType = LabelType::SYSTEM_FONT;
    m_currLabelEffect = LabelEffect::NORMAL;
    m_contentDirty = false;
    m_bitmapPending = false;
    m_numberOfLines = 0;
    m_lengthOfString = 0;
    m_utf8Text.clear();
    m_unfitTexts.clear();
    m_utf32Text.clear();

    m_fontConfig = TTFConfig();
    m_outlineSize = 0.0f;
    m_bmFilePath.clear();
    m_systemFontDirty = false;
    m_systemFont = "monospace";
    m_systemFontSize = 12.0f;

    m_horizontalKernings.reset();
    m_horizontalKerningCount = 0;
    m_additionalKerning = 0.0f;
    m_lineHeight = 0.0f;
    m_lineSpacing = 0.0f;
    m_lineBreakWithoutSpaces = false;
    m_maxLineWidth = 0.0f;
    m_labelDimensions = Size::ZERO;
    m_labelWidth = 0.0f;
    m_labelHeight = 0.0f;
    m_hAlignment = TextHAlignment::LEFT;
    m_vAlignment = TextVAlignment::TOP;

    m_effectColorF = Color4F::BLACK;
    m_textColor = Color4B::WHITE;
    m_textColorF = Color4F::WHITE;
    setColor(Color3B::WHITE);

    // GL ignores a uniform call for location -1, so nothing is written until real locations are
    // looked up.
    m_uniformEffectColor = -1;
    m_uniformEffectType = -1;
    m_uniformTextColor = -1;
    m_useDistanceField = false;
    m_useA8Shader = false;
    m_shadowDirty = false;
    m_shadowEnabled = false;
    m_clipEnabled = false;
    m_blendFuncDirty = false;
    m_blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    m_insideBounds = true;
    m_isOpacityModifyRGB = false;

    m_enableWrap = true;
    // Stays negative until setBMFontFilePath() finds or is given a size.
    m_bmFontSize = -1.0f;
    m_bmfontScale = 1.0f;
    m_overflow = Overflow::NONE;
    m_originalFontSize = 0.0f;
    m_boldEnabled = false;
    m_strikethroughEnabled = false;
    // Italics are a skew of the whole node, set in useTTFAtlas(), so they have to be undone here.
    setRotationSkewX(0.0f);
}

void Label::dropFontAtlas()
{
    // After a purge the reference is already gone while the pointer remains; the flag prevents a
    // second release.
    if (m_fontAtlas && !m_fontAtlasReleased)
        releaseAtlas(m_fontAtlas);
    m_fontAtlas = nullptr;
    m_fontAtlasReleased = false;
}

void Label::releaseAtlas(FontAtlas* atlas)
{
    // Atlases the cache never held (or has already let go, as a purge does) are released here.
    if (atlas && !FontAtlasCache::releaseFontAtlas(atlas))
        atlas->release();
}

// ---- Section: fonts

bool Label::setTTFConfig(const TTFConfig& ttfConfig)
{
    // The config's copy gets the halved fontSize, while requestedFontSize keeps what the caller
    // asked for.
    const float requested = ttfConfig.requestedFontSize;
    float factor = 1.0f;
    TTFConfig config = ttfConfig;
    Director* director = Director::getInstance();
    const GLView* view = director->getOpenGLView();
    // Halves the font when the view shrinks the design to half or less and the size is an even
    // number above 30. At view scale 0.5, 40 becomes 20 with factor 2, while 41 leaves a remainder
    // of 1 and stays 41.
    if (director->isFontAutoScaleDownEnabled() && requested > 30.0f && view && view->getScaleX() > 0.0f &&
        1.0f / view->getScaleX() >= 2.0f && requested - 2.0f * std::trunc(requested / 2.0f) < kEpsilon) {
        factor = 2.0f;
        config.fontSize = requested / 2.0f;
    }
    // Bounded against the size really rendered, so 20 rather than 40 for a halved font.
    if (config.outlineSize >= 1)
        config.outlineSize = static_cast<int>(
            boundedOutline(static_cast<float>(config.outlineSize), config.fontSize, "Label::setTTFConfig"));
    // A font the cache refuses (a size out of range, a missing file) leaves the label as it was: its text, font and
    // size stay, so the same label can be given a size that works.
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(config);
    if (!atlas)
        return false;
    // Read under the old factor and set again under the new one, so the scale callers see stays
    // put. With a scale of 1.5, going from factor 1 to 2 changes the node's own scale from 1.5 to
    // 3.
    const float scale = getScale();
    const float oldFactor = m_autoScaleFactor;
    m_autoScaleFactor = factor;
    if (m_autoScaleFactor != oldFactor)
        setScale(scale);
    // Kept in rendered units, 20 for a halved 40.
    m_originalFontSize = m_autoScaleFactor > 1.0f ? requested / 2.0f : requested;
    useTTFAtlas(config, atlas);
    return true;
}

// Takes the configuration as it stands: no halving, no bounding of the outline, and
// m_originalFontSize and the scale factor stay unchanged.
bool Label::setTTFConfigInternal(const TTFConfig& ttfConfig)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(ttfConfig);
    if (!atlas)
        return false;
    useTTFAtlas(ttfConfig, atlas);
    return true;
}

void Label::useTTFAtlas(const TTFConfig& ttfConfig, FontAtlas* atlas)
{
    // The argument may be the stored configuration itself.
    const TTFConfig config = ttfConfig;
    // Set before setFontAtlas(), which for the other kinds resets the effect and updates the
    // shader itself. Here the shader has to wait until the outline is known.
    m_currentLabelType = LabelType::TRUE_TYPE;
    setFontAtlas(atlas, config.distanceFieldEnabled, true);

    m_fontConfig = config;
    // Outline and distance field exclude each other and the outline wins, overriding the flags
    // that setFontAtlas() has just stored.
    if (m_fontConfig.outlineSize >= 1) {
        m_fontConfig.distanceFieldEnabled = false;
        m_useDistanceField = false;
        m_useA8Shader = false;
        m_currLabelEffect = LabelEffect::OUTLINE;
    } else {
        m_currLabelEffect = LabelEffect::NORMAL;
    }
    updateShaderProgram();

    if (config.italics)
        setRotationSkewX(12.0f);
    if (config.bold)
        enableBold();
    if (config.underline)
        enableUnderline();
    if (config.strikethrough && !m_strikethroughEnabled) {
        enableUnderline();
        m_strikethroughEnabled = true;
    }
}

// Swaps the atlas, a null one meaning that the label ends up without any. The same atlas again
// merely cancels a pending switch to a system font, so a caller that needs a new layout must raise
// m_contentDirty itself.
void Label::setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled, bool useA8Shader)
{
    if (atlas) {
        m_systemFontDirty = false;
        if (atlas == m_fontAtlas)
            return;
        // The new atlas is retained before the old one is let go.
        atlas->retain();
    } else if (!m_fontAtlas) {
        return;
    }
    if (m_fontAtlas) {
        // The batch nodes were built for the old atlas, so they go first.
        releaseBatchNodes();
        dropFontAtlas();
    }
    m_fontAtlas = atlas;
    if (!m_reusedLetter) {
        // Made once and kept across later atlas changes. It is retained because it is not a child
        // that the node tree would keep alive. The anchor (0, 1) is its top left corner.
        m_reusedLetter = Sprite::create();
        if (m_reusedLetter) {
            m_reusedLetter->setOpacityModifyRGB(m_isOpacityModifyRGB);
            m_reusedLetter->retain();
            m_reusedLetter->setAnchorPoint(Vec2(0.0f, 1.0f));
        }
    }
    if (m_fontAtlas) {
        // Replaces any line height set by hand; onResetFontAtlas() saves and restores it for that
        // reason.
        m_lineHeight = m_fontAtlas->getLineHeight();
        m_contentDirty = true;
        m_systemFontDirty = false;
        if (m_autoScaleFactor > 1.0f)
            m_fontAtlas->setAliasTexParameters();
    }
    m_useDistanceField = distanceFieldEnabled;
    m_useA8Shader = useA8Shader;
    // For TrueType, useTTFAtlas() chooses the effect and the shader after this call.
    if (m_currentLabelType != LabelType::TRUE_TYPE) {
        m_currLabelEffect = LabelEffect::NORMAL;
        updateShaderProgram();
    }
}

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset, float fontSize)
{
    // A font that cannot be used leaves the label as it was.
    FontAtlas* atlas = detail::bitmapFontAtlas(bmfontFilePath, imageOffset);
    if (!atlas)
        return false;
    const int originalSize = detail::bitmapFontOriginalSize(atlas);
    // A size of 0 takes the font's own: drawn at 32 with a content scale of 2, it becomes 16. A
    // positive size is used as given, and a negative one leaves m_bmFontSize alone.
    if (std::fabs(fontSize) < kEpsilon && originalSize > 0)
        m_bmFontSize = static_cast<float>(originalSize) / Director::getInstance()->getContentScaleFactor();
    if (fontSize > 0.0f)
        m_bmFontSize = fontSize;
    m_bmFilePath = bmfontFilePath;
    // The type must be right before setFontAtlas(), which branches on it.
    m_currentLabelType = LabelType::BITMAP_FONT;
    setFontAtlas(atlas, false, false);
    return true;
}

bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    return useCharMapAtlas(detail::charMapAtlas(charMapFile, itemWidth, itemHeight, startCharMap));
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    return useCharMapAtlas(detail::charMapAtlas(texture, itemWidth, itemHeight, startCharMap));
}

bool Label::setCharMap(const std::string& plistFile)
{
    return useCharMapAtlas(detail::charMapAtlas(plistFile));
}

// The common end of the three setCharMap() overloads: a null atlas means failure and leaves the
// label unchanged.
bool Label::useCharMapAtlas(FontAtlas* atlas)
{
    if (!atlas)
        return false;
    m_currentLabelType = LabelType::CHAR_MAP;
    setFontAtlas(atlas, false, false);
    return true;
}

void Label::setSystemFontName(const std::string& systemFont)
{
    if (systemFont == m_systemFont)
        return;
    m_systemFont = systemFont;
    m_currentLabelType = LabelType::SYSTEM_FONT;
    m_systemFontDirty = true;
    // System fonts are never halved, so the factor returns to 1 while the visible scale is kept: a
    // node scale of 3 under factor 2 becomes 1.5.
    const float scale = getScale();
    m_autoScaleFactor = 1.0f;
    setScale(scale);
}

void Label::setSystemFontSize(float fontSize)
{
    if (fontSize == m_systemFontSize)
        return;
    m_systemFontSize = fontSize;
    // With no halving, the original size is simply the one given.
    m_originalFontSize = fontSize;
    m_currentLabelType = LabelType::SYSTEM_FONT;
    m_systemFontDirty = true;
    const float scale = getScale();
    m_autoScaleFactor = 1.0f;
    setScale(scale);
}

// ---- Section: text

bool Label::convertText(bool logTruncation)
{
    // Decoded into a local string, so invalid UTF-8 leaves the previous m_utf32Text intact.
    std::u32string converted;
    if (!StringUtils::UTF8ToUTF32(m_utf8Text, converted))
        return false;
    if (converted.size() > static_cast<size_t>(kMaxStringLength)) {
        if (logTruncation) {
            log("Error: Label text is too long %lu > %d and it will be truncated!",
                static_cast<unsigned long>(converted.size()), kMaxStringLength);
        }
        // The limit counts code points, not bytes, and applies to m_utf32Text alone; m_utf8Text
        // keeps the full text.
        converted.resize(static_cast<size_t>(kMaxStringLength));
    }
    m_utf32Text.swap(converted);
    return true;
}

void Label::setString(const std::string& text)
{
    if (sameText(text, m_utf8Text))
        return;
    // Stored even when the conversion below fails, so getDescription() shows the new text while
    // the letters are still the old ones.
    m_utf8Text = text;
    m_contentDirty = true;
    if (!convertText(true))
        log("Label::setString: the text is not valid UTF-8; the previous letters stay");
}

int Label::getStringLength()
{
    // Counts code points after any truncation, so it can be less than the byte length of the text.
    m_lengthOfString = static_cast<int>(m_utf32Text.length());
    return m_lengthOfString;
}

size_t Label::letterBytesFor(const std::string& text) const
{
    // A label switched to a system font keeps its atlas until its next update.
    if (m_fontAtlas && !m_systemFontDirty)
        return glyphQuadBytes(text);
    // Every letter of it is shaped.
    return characterCount(text) * sizeof(V3F_C4B_T2F_Quad);
}

Size Label::getSystemFontBitmapSize() const
{
    // Called for its effect: it brings pending layout work up to date, so that m_textSprite and
    // m_bitmapPending can be relied on.
    getContentSize();
    if (m_textSprite)
        return m_textSprite->getContentSize();
    if (!m_bitmapPending)
        return Size::ZERO;
    // Measured, not drawn yet: the bitmap its next visit draws.
    int wide = 0;
    int high = 0;
    if (!Texture2D::stringBitmapSize(m_utf8Text.c_str(), getFontDefinition(), wide, high))
        return Size::ZERO;
    // The measured bitmap is in pixels: 200 wide at a content scale of 2 is reported as 100.
    const float scale = Director::getInstance()->getContentScaleFactor();
    return Size(static_cast<float>(wide) / scale, static_cast<float>(high) / scale);
}

// Memory the text would take as a system-font bitmap; 0 when an atlas draws it, since glyph quads
// are then counted by letterBytesFor().
size_t Label::bitmapBytesFor(const std::string& text, const Size& box) const
{
    if (text.empty() || (m_fontAtlas && !m_systemFontDirty))
        return 0;
    const auto bytes = [this, &text](const FontDefinition& definition) {
        int wide = 0;
        int high = 0;
        measureSystemFontText(text, definition, wide, high);
        // Four bytes a pixel: a 100 × 20 bitmap takes 8000, or 16000 when the shadow needs its
        // own.
        return static_cast<size_t>(wide) * static_cast<size_t>(high) * 4;
    };
    const FontDefinition definition = getFontDefinition();
    size_t bitmap = bytes(definition);
    // Measured with the label's present dimensions and again with the given box; the larger result
    // counts.
    if (box.width > 0.0f || box.height > 0.0f) {
        FontDefinition boxed = definition;
        boxed.dimensions = dimensionsFor(box.width, box.height);
        bitmap = std::max(bitmap, bytes(boxed));
    }
    // The shadow draws the text's own bitmap again unless its colours or a stroke differ (see the system-font
    // shadow sprite).
    const bool ownShadow = m_shadowEnabled &&
                           (definition.stroke.strokeEnabled || definition.fontFillColor != m_shadowColor3B ||
                            definition.fontAlpha != m_shadowOpacity);
    return ownShadow ? 2 * bitmap : bitmap;
}

size_t Label::glyphQuadBytes(const std::string& text)
{
    // Line breaks get no quad: "ab\ncd" has 5 characters and needs 4 quads. The cap is the one
    // convertText() applies.
    const auto breaks = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    return std::min(characterCount(text) - breaks, static_cast<size_t>(kMaxStringLength)) * sizeof(V3F_C4B_T2F_Quad);
}

size_t Label::characterCount(const std::string& text)
{
    size_t count = 0;
    // Counts each byte that does not continue a UTF-8 sequence (10xxxxxx). For the bytes C3 A9
    // just C3 counts, giving one character.
    for (const char byte : text)
        count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

int Label::getStringNumLines()
{
    // The line count is a result of the layout, so pending changes are worked off first.
    // System-font text has its lines counted separately.
    if (m_contentDirty || m_systemFontDirty)
        measureContent();
    if (m_currentLabelType == LabelType::SYSTEM_FONT)
        computeStringNumLines();
    return m_numberOfLines;
}

// ---- Section: configuration

Size Label::dimensionsFor(float width, float height) const
{
    // Under RESIZE_HEIGHT the height follows the text, so a given height is dropped and 0 means no
    // limit.
    const float h = m_overflow == Overflow::RESIZE_HEIGHT ? 0.0f : height;
    // Converts to the units of the halved font: 200 × 100 at factor 2 is stored as 100 × 50.
    if (m_autoScaleFactor > 1.0f)
        return Size(width / m_autoScaleFactor, h / m_autoScaleFactor);
    return Size(width, h);
}

void Label::setDimensions(float width, float height)
{
    const Size dimensions = dimensionsFor(width, height);
    if (dimensions.height != m_labelHeight || dimensions.width != m_labelWidth) {
        m_labelWidth = dimensions.width;
        m_labelHeight = dimensions.height;
        // Keeps the caller's own units, while m_labelWidth and m_labelHeight hold the converted
        // ones. setOverflow() passes this width back in, so it must not be converted twice.
        m_labelDimensions = Size(width, height);
        m_maxLineWidth = dimensions.width;
        m_contentDirty = true;
        // An earlier shrink was fitted to the old box, so fitting starts over from the original
        // size.
        if (m_overflow == Overflow::SHRINK && m_originalFontSize > 0.0f)
            restoreFontSize();
    }
}

void Label::setMaxLineWidth(float maxLineWidth)
{
    const float width = toAtlasUnits(maxLineWidth);
    // A label with a width of its own already uses it as the maximum line width, so the call then
    // has no effect.
    if (m_labelWidth == 0.0f && width != m_maxLineWidth) {
        m_maxLineWidth = width;
        m_contentDirty = true;
    }
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    if (hAlignment != m_hAlignment || vAlignment != m_vAlignment) {
        m_hAlignment = hAlignment;
        m_vAlignment = vAlignment;
        m_contentDirty = true;
    }
}

void Label::setLineHeight(float height)
{
    const float value = toAtlasUnits(height);
    if (value != m_lineHeight) {
        m_lineHeight = value;
        m_contentDirty = true;
    }
}

float Label::getLineHeight() const
{
    // A label shown as one text sprite has no letter lines and answers 0. Otherwise the stored
    // height is scaled back: 20 with bitmap scale 1 and factor 2 gives 40.
    return showsTextSprite() ? 0.0f : m_lineHeight * m_bmfontScale * m_autoScaleFactor;
}

void Label::setLineSpacing(float height)
{
    const float value = toAtlasUnits(height);
    if (value != m_lineSpacing) {
        m_lineSpacing = value;
        m_contentDirty = true;
    }
}

void Label::setAdditionalKerning(float space)
{
    // System-font text is drawn as one bitmap, with no separate letters to space.
    if (m_currentLabelType == LabelType::SYSTEM_FONT)
        return;
    const float value = toAtlasUnits(space);
    if (value != m_additionalKerning) {
        m_additionalKerning = value;
        m_contentDirty = true;
    }
}

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace)
{
    if (breakWithoutSpace != m_lineBreakWithoutSpaces) {
        m_lineBreakWithoutSpaces = breakWithoutSpace;
        m_contentDirty = true;
    }
}

void Label::enableWrap(bool enable)
{
    // RESIZE_HEIGHT depends on wrapping, so it cannot be switched off in that mode.
    if (enable == m_enableWrap || m_overflow == Overflow::RESIZE_HEIGHT)
        return;
    m_enableWrap = enable;
    rescaleWithBaseFontSize();
    m_contentDirty = true;
}

void Label::setOverflow(Overflow overflow)
{
    if (overflow == m_overflow)
        return;
    // Shrinking is refused for character maps, and the mode in force stays.
    if (m_currentLabelType == LabelType::CHAR_MAP && overflow == Overflow::SHRINK)
        return;
    // Must precede the assignment to m_overflow: once the mode is RESIZE_HEIGHT, enableWrap()
    // returns without doing anything.
    if (overflow == Overflow::RESIZE_HEIGHT) {
        setDimensions(m_labelDimensions.width, 0.0f);
        enableWrap(true);
    }
    m_overflow = overflow;
    rescaleWithBaseFontSize();
    m_contentDirty = true;
}

void Label::setBMFontSize(float fontSize)
{
    if (m_currentLabelType == LabelType::BITMAP_FONT) {
        setBMFontFilePath(m_bmFilePath, Vec2::ZERO, fontSize);
        // Needed because the same file can give the same atlas, in which case setFontAtlas()
        // returns before marking the content.
        m_contentDirty = true;
    }
    m_originalFontSize = fontSize;
}

float Label::getRenderingFontSize() const
{
    switch (m_currentLabelType) {
    case LabelType::TRUE_TYPE:
        // The size the caller asked for, 40 even when the atlas was made at 20.
        return m_fontConfig.requestedFontSize;
    case LabelType::SYSTEM_FONT:
        return m_systemFontSize;
    case LabelType::BITMAP_FONT:
        return m_bmFontSize;
    case LabelType::CHAR_MAP:
    default:
        // A character map has no font size, so its line height serves instead.
        return showsTextSprite() ? 0.0f : m_lineHeight * m_bmfontScale * m_autoScaleFactor;
    }
}

void Label::setFontDefinition(const FontDefinition& textDefinition)
{
    m_systemFont = textDefinition.fontName;
    m_systemFontSize = static_cast<float>(textDefinition.fontSize);
    m_hAlignment = textDefinition.alignment;
    m_vAlignment = textDefinition.vertAlignment;
    setDimensions(textDefinition.dimensions.width, textDefinition.dimensions.height);
    const FontStroke& stroke = textDefinition.stroke;
    const FontShadow& shadow = textDefinition.shadow;
    setTextColor(Color4B(textDefinition.fontFillColor, textDefinition.fontAlpha));
    if (stroke.strokeEnabled && stroke.strokeSize > 0.0f)
        enableOutline(Color4B(stroke.strokeColor, stroke.strokeAlpha), static_cast<int>(stroke.strokeSize));
    if (shadow.shadowEnabled) {
        // The shadow is black with just its opacity taken from the definition; 0.5 becomes 127, as
        // the cast drops the fraction.
        enableShadow(Color4B(0, 0, 0, static_cast<uint8_t>(shadow.shadowOpacity * 255.0f)), shadow.shadowOffset,
                     static_cast<int>(shadow.shadowBlur));
    }
}

FontDefinition Label::getFontDefinition() const
{
    FontDefinition definition;
    definition.fontName = m_systemFont;
    // The atlas's font name, when it has one, takes precedence over the stored system font name.
    if (m_fontAtlas) {
        const std::string atlasName = m_fontAtlas->getFontName();
        if (!atlasName.empty())
            definition.fontName = atlasName;
    }
    definition.fontSize = saturatingCast<int32_t>(m_systemFontSize);
    definition.alignment = m_hAlignment;
    definition.vertAlignment = m_vAlignment;
    definition.lineSpacing = m_lineSpacing;
    definition.dimensions = Size(m_labelWidth, m_labelHeight);
    definition.fontFillColor = Color3B(m_textColor.r, m_textColor.g, m_textColor.b);
    definition.fontAlpha = m_textColor.a;
    // The shadow is not part of the text's bitmap; m_shadowNode holds it separately.
    definition.shadow.shadowEnabled = false;
    definition.enableWrap = m_enableWrap;
    definition.overflow = static_cast<TextOverflow>(m_overflow);
    // The stroke is described only while the outline effect is active with a positive size.
    if (m_currLabelEffect == LabelEffect::OUTLINE && m_outlineSize > 0.0f) {
        definition.stroke.strokeEnabled = true;
        definition.stroke.strokeColor =
            Color3B(static_cast<uint8_t>(m_effectColorF.r * 255.0f), static_cast<uint8_t>(m_effectColorF.g * 255.0f),
                    static_cast<uint8_t>(m_effectColorF.b * 255.0f));
        definition.stroke.strokeAlpha = static_cast<uint8_t>(m_effectColorF.a * 255.0f);
        definition.stroke.strokeSize = m_outlineSize;
    } else {
        definition.stroke.strokeEnabled = false;
    }
    return definition;
}

// ---- Section: node overrides

std::string Label::getDescription() const
{
    char head[64];
    // Only the tag passes through the fixed buffer, at most 37 characters with a 32-bit int. The
    // text is appended as a string, so its length does not matter.
    std::snprintf(head, sizeof(head), "<Label | Tag = %d, Label = >", m_tag);
    return head + m_utf8Text;
}

void Label::setScaleX(float scaleX)
{
    // The node itself holds the visible scale times the factor. Each setter multiplies and each
    // getter divides, so code that needs the visible value must use Label's versions rather than
    // Node's.
    Node::setScaleX(scaleX * m_autoScaleFactor);
}

float Label::getScaleX() const
{
    return Node::getScaleX() / m_autoScaleFactor;
}

void Label::setScaleY(float scaleY)
{
    Node::setScaleY(scaleY * m_autoScaleFactor);
}

float Label::getScaleY() const
{
    return Node::getScaleY() / m_autoScaleFactor;
}

void Label::setScale(float scale)
{
    Node::setScale(scale * m_autoScaleFactor);
}

float Label::getScale() const
{
    return Node::getScale() / m_autoScaleFactor;
}

void Label::setScale(float scaleX, float scaleY)
{
    Node::setScale(scaleX * m_autoScaleFactor, scaleY * m_autoScaleFactor);
}

const Size& Label::getContentSize() const
{
    // Measuring is put off until a size is asked for, hence the const_cast in a const getter.
    if (m_systemFontDirty || m_contentDirty)
        const_cast<Label*>(this)->measureContent();
    if (m_autoScaleFactor > 1.0f) {
        // m_contentSize is in the halved font's units. The result lives in a member so that a
        // reference can be returned, and the next call overwrites it.
        m_scaledContentSize = m_contentSize * m_autoScaleFactor;
        return m_scaledContentSize;
    }
    m_scaledContentSize = m_contentSize;
    return Node::getContentSize();
}

Rect Label::getBoundingBox() const
{
    // Called just to refresh m_contentSize. The unscaled size is used on purpose, because the
    // node's transform already contains the factor: width 50 at node scale 2 spans 100.
    getContentSize();
    const Rect rect(0.0f, 0.0f, m_contentSize.width, m_contentSize.height);
    return RectApplyAffineTransform(rect, getNodeToParentAffineTransform());
}

void Label::removeChild(Node* child, bool cleanup)
{
    if (child) {
        // m_letters and m_underlineNode are bare pointers, so they are cleared before
        // Node::removeChild() can free the child.
        for (auto entry = m_letters.begin(); entry != m_letters.end(); ++entry) {
            if (entry->second == child) {
                m_letters.erase(entry);
                break;
            }
        }
        if (child == m_underlineNode)
            m_underlineNode = nullptr;
    }
    Node::removeChild(child, cleanup);
}

void Label::removeAllChildrenWithCleanup(bool cleanup)
{
    Node::removeAllChildrenWithCleanup(cleanup);
    m_letters.clear();
    m_underlineNode = nullptr;
}

// ---- Section: font-atlas events

void Label::onPurgeFontAtlas(FontAtlas* atlas)
{
    // The event reaches each listening label, so those using another atlas or another kind of font
    // ignore it.
    if (!m_fontAtlas || m_currentLabelType != LabelType::TRUE_TYPE || atlas != m_fontAtlas)
        return;
    // The letters stay as children but let go of the purged atlas's textures.
    for (auto& entry : m_letters)
        entry.second->setTexture(static_cast<Texture2D*>(nullptr));
    releaseBatchNodes();
    // The pointer stays until the reset event that follows: it is only compared there.
    releaseAtlas(m_fontAtlas);
    m_fontAtlasReleased = true;
}

void Label::onResetFontAtlas(FontAtlas* atlas)
{
    if (!m_fontAtlas || m_currentLabelType != LabelType::TRUE_TYPE || atlas != m_fontAtlas)
        return;
    // Cleared before the font is set again: the old pointer may dangle by now, and setFontAtlas()
    // would otherwise compare it with the new atlas and try to drop it.
    m_fontAtlas = nullptr;
    m_fontAtlasReleased = false;
    // Saved because setFontAtlas() takes over the new atlas's line height, which would lose one
    // set through setLineHeight().
    const float lineHeight = m_lineHeight;
    // A copy, since both useTTFAtlas() and reset() write to m_fontConfig.
    const TTFConfig config = m_fontConfig;
    // The old atlas is gone: a font that cannot be made again leaves nothing to draw with.
    if (!setTTFConfig(config))
        reset();
    // After the fallback to reset() the type is SYSTEM_FONT and no letters are left to restore.
    if (m_currentLabelType != LabelType::SYSTEM_FONT) {
        if (m_lineHeight != lineHeight) {
            m_lineHeight = lineHeight;
            m_contentDirty = true;
        }
        // The indices are collected first, so the loop over getLetter() does not depend on
        // m_letters staying unchanged.
        std::vector<int> indices;
        indices.reserve(m_letters.size());
        for (const auto& entry : m_letters)
            indices.push_back(entry.first);
        for (const int index : indices)
            getLetter(index);
    }
}

} // namespace gx
