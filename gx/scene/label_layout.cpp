// gx::Label text layout: line breaking, alignment, clamping and shrinking of atlas-font texts, and their quads.

#include "gx/scene/label.h"

#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/base/string_utils.h"
#include "gx/director/director.h"
#include "gx/scene/font.h"
#include "gx/scene/font_atlas.h"
#include "gx/scene/internal/label_font_sources.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_batch_node.h"
#include "gx/scene/sprite_quad_shape.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>

namespace gx {

namespace {

// Font sizes closer to zero than this count as zero in updateLetterSpriteScale and
// scaleFontSizeDown.
constexpr float kEpsilon = 1.0f / 8388608.0f; // 2^-23
constexpr char32_t kLineFeed = 10;
constexpr char32_t kCarriageReturn = 13;
constexpr char32_t kBackspace = 8;
constexpr char32_t kNoBreakSpace = 0xA0;

// The no-break space is measured with the space's glyph.
char32_t measuredAs(char32_t letter)
{
    return letter == kNoBreakSpace ? char32_t(0x20) : letter;
}

float contentScaleFactor()
{
    return Director::getInstance()->getContentScaleFactor();
}

// How far the pen moves past a letter: its advance at the bitmap font's scale, its kerning with the next letter and
// the label's additional kerning, in atlas units.
float penAdvance(const LetterDefinition& definition, float kerning, float bmfontScale, float additionalKerning)
{
    return kerning + static_cast<float>(definition.xAdvance) * bmfontScale + additionalKerning;
}

} // namespace

/**
 * Letters differ by their rectangle in a page and their position: each rectangle of a page is set up once on a
 * sprite set up as the reused letter is, and its quad placed at every letter showing it, bit for bit the quad the
 * reused letter writes there.
 */
class Label::LetterShapes
{
public:
    explicit LetterShapes(Label* label);
    ~LetterShapes();
    LetterShapes(const LetterShapes&) = delete;
    LetterShapes& operator=(const LetterShapes&) = delete;

    /** The shape of the rectangle on the page. */
    const SpriteQuadShape& shapeOf(const Rect& rect, SpriteBatchNode* page);

private:
    struct Key
    {
        const SpriteBatchNode* page;
        float x, y, width, height;
        // Equality goes by bits, in step with KeyHash, which hashes the same bits. So 0.0 and -0.0
        // are two keys, which costs at most a second shape. The struct must stay without padding,
        // or memcmp would compare indeterminate bytes.
        bool operator==(const Key& other) const { return std::memcmp(this, &other, sizeof(Key)) == 0; }
    };
    struct KeyHash
    {
        size_t operator()(const Key& key) const
        {
            uint32_t bits[4];
            // Copies 16 bytes starting at x, so x, y, width and height must stay adjacent and in
            // this order.
            std::memcpy(bits, &key.x, sizeof(bits));
            size_t hash = std::hash<const void*>()(key.page);
            for (const uint32_t word : bits)
                hash = hash * 1000003u ^ word;
            return hash;
        }
    };

    Label* m_label;
    // Created by the first shapeOf that misses the map, and neither retained nor deleted by this
    // class. A LetterShapes is meant to live for one updateQuads pass, on the stack.
    Sprite* m_sprite = nullptr;
    std::unordered_map<Key, SpriteQuadShape, KeyHash> m_shapes;
};

Label::LetterShapes::LetterShapes(Label* label) : m_label(label) {}

Label::LetterShapes::~LetterShapes()
{
    // Only its quads were wanted: it leaves without a trace in the pages.
    if (m_sprite)
        m_sprite->setBatchNode(nullptr);
}

// Looks the rectangle up by its bits and builds the shape on a miss. The returned reference
// survives later insertions, because unordered_map does not move its elements when it rehashes.
const SpriteQuadShape& Label::LetterShapes::shapeOf(const Rect& rect, SpriteBatchNode* page)
{
    Key key{page, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
    const auto found = m_shapes.find(key);
    if (found != m_shapes.end())
        return found->second;
    SpriteQuadShape shape;
    if (!m_sprite) {
        // Set up as the reused letter is: only the rectangle and the page change from letter to letter.
        m_sprite = Sprite::create();
        if (m_sprite) {
            m_sprite->setOpacityModifyRGB(m_label->m_reusedLetter->isOpacityModifyRGB());
            m_sprite->setAnchorPoint(m_label->m_reusedLetter->getAnchorPoint());
        }
    }
    if (m_sprite) {
        // Batched without an atlas index: it computes the letter's quad and writes none into the page.
        m_sprite->setBatchNode(page);
        m_sprite->setTextureRect(rect, false, rect.size);
        // The scale has to be set before the shape is taken from the sprite, since bitmap fonts
        // draw their glyphs at m_bmfontScale.
        m_label->updateLetterSpriteScale(m_sprite);
        shape = SpriteQuadShape(m_sprite);
    }
    // If no sprite could be created, a default shape is stored, so the same rectangle is not tried
    // again during this pass.
    return m_shapes.emplace(key, shape).first->second;
}

// Runs the whole layout: prepare glyphs, add batch nodes for new pages, wrap, align, shrink if
// asked, then write quads. The order matters: wrapText fills the line widths and content size that
// computeAlignmentOffset reads, and updateQuads needs the results of both. It returns false when
// updateQuads gave up on the current size.
bool Label::alignText()
{
    if (!m_fontAtlas || m_utf32Text.empty()) {
        // Nothing of an earlier text may stay drawn or underlined.
        for (SpriteBatchNode* batchNode : m_batchNodes)
            batchNode->getTextureAtlas()->removeAllQuads();
        m_lengthOfString = 0;
        m_numberOfLines = 0;
        m_linesWidth.clear();
        m_linesOffsetX.clear();
        setContentSize(Size::ZERO);
        return true;
    }

    // Must come before the pages are counted, so that the count covers the letters of this text.
    // The loop below then appends nodes for pages that have none yet and leaves the existing ones
    // alone.
    m_fontAtlas->prepareLetterDefinitions(m_utf32Text);
    // Pages are numbered from 0 without gaps: batch node i draws page i.
    const auto pageCount = static_cast<ssize_t>(m_fontAtlas->getTextures().size());
    for (auto page = static_cast<ssize_t>(m_batchNodes.size()); page < pageCount; ++page) {
        SpriteBatchNode* batchNode = SpriteBatchNode::createWithTexture(m_fontAtlas->getTexture(page), 29);
        if (!batchNode)
            break;
        m_isOpacityModifyRGB = batchNode->getTexture()->hasPremultipliedAlpha();
        m_blendFunc = batchNode->getBlendFunc();
        batchNode->setAnchorPoint(Vec2(0.0f, 1.0f));
        batchNode->setPosition(Vec2::ZERO);
        m_batchNodes.pushBack(batchNode);
    }
    if (m_batchNodes.empty())
        return true;
    // With one page, the number of characters is an upper bound for its quads, so the atlas need
    // not grow letter by letter. With several pages the split is not known yet.
    if (m_batchNodes.size() == 1)
        m_batchNodes.at(0)->reserveCapacity(static_cast<ssize_t>(m_utf32Text.size()));
    if (m_reusedLetter)
        m_reusedLetter->setBatchNode(m_batchNodes.at(0));

    m_lengthOfString = 0;
    m_textDesiredHeight = 0.0f;
    wrapText();
    computeAlignmentOffset();

    // Height is settled before any quad is written, because the wrapped text height is already
    // known here. Width is judged later, letter by letter, in updateQuads.
    if (m_overflow == Overflow::SHRINK && getRenderingFontSize() > 0.0f && isVerticalClamp())
        shrinkLabelToContentSize(&Label::isVerticalClamp);

    // The one path to false in updateQuads belongs to SHRINK labels. The quads written so far are
    // incomplete then, so letter sprites and colours are not updated from them.
    if (!updateQuads()) {
        if (m_overflow == Overflow::SHRINK)
            shrinkLabelToContentSize(&Label::isHorizontalClamp);
        return false;
    }
    updateLetterSprites();
    updateColor();
    return true;
}

// Breaking by word needs a line width to measure against; without one, or when breaks may fall
// inside words, every letter is a token of its own.
bool Label::wrapText()
{
    if (m_maxLineWidth > 0.0f && !m_lineBreakWithoutSpaces)
        return multilineTextWrapByWord();
    return multilineTextWrapByChar();
}

bool Label::multilineTextWrapByChar()
{
    return multilineTextWrap(&Label::getFirstCharLen);
}

bool Label::multilineTextWrapByWord()
{
    return multilineTextWrap(&Label::getFirstWordLen);
}

// Relates the wanted size in points to the size the bitmap font was made at. Size 24 at content
// scale 2 with an original size of 32 gives 24 * 2 / 32 = 1.5. Other label types and fonts of
// unknown size keep 1.
void Label::updateBMFontScale()
{
    m_bmfontScale = 1.0f;
    if (m_currentLabelType != LabelType::BITMAP_FONT || !m_fontAtlas)
        return;
    const int originalSize = detail::bitmapFontOriginalSize(m_fontAtlas);
    if (originalSize > 0)
        m_bmfontScale = m_bmFontSize * contentScaleFactor() / static_cast<float>(originalSize);
}

// Places letters token by token, a token being whatever nextToken measures: one letter or one
// word. Positions go to m_lettersInfo in points, with y falling from 0 at the top of the text. The
// pen runs in atlas units and is divided by the content scale factor when stored. A token's
// measurements stay in local copies until the whole token is known to fit on the line.
bool Label::multilineTextWrap(NextTokenFunc nextToken)
{
    // Every wrap measures the lines afresh: the size search wraps many times.
    m_linesWidth.clear();
    const int textLength = getStringLength();
    const float scale = contentScaleFactor();
    updateBMFontScale();
    // In atlas units: the line height already is, while the spacing is in points and must be
    // multiplied. A line height of 40 and a spacing of 3 at content scale 2 give a step of 46.
    const float lineStep = m_lineHeight * m_bmfontScale + m_lineSpacing * scale;

    int lineIndex = 0;
    float penY = 0.0f;
    // Pen X where the current token starts, and the right edge of what the line holds so far.
    float lineStartX = 0.0f;
    float letterRight = 0.0f;
    float highestY = 0.0f;
    float lowestY = 0.0f;
    float trailingWhiteSpace = 0.0f;
    bool nextAdvances = true;
    LetterDefinition definition;

    for (int index = 0; index < textLength;) {
        const char32_t letter = m_utf32Text[static_cast<size_t>(index)];
        if (letter == kLineFeed) {
            m_linesWidth.push_back(letterRight);
            recordPlaceholderInfo(index, letter);
            penY -= lineStep;
            ++lineIndex;
            ++index;
            letterRight = 0.0f;
            lineStartX = 0.0f;
            continue;
        }

        const int tokenLength = (this->*nextToken)(m_utf32Text, index, textLength);
        float penX = lineStartX;
        float tokenRight = letterRight;
        float tokenHighestY = highestY;
        float tokenLowestY = lowestY;
        float tokenWhiteSpace = trailingWhiteSpace;
        bool wrapped = false;

        for (int k = index; k < index + tokenLength; ++k) {
            const char32_t character = m_utf32Text[static_cast<size_t>(k)];
            if (character == kBackspace) {
                recordPlaceholderInfo(k, character);
                // The letter after a backspace is placed at the pen but does not move it, so the
                // letter following that one lands on the same spot.
                nextAdvances = false;
                continue;
            }
            if (character == kCarriageReturn) {
                recordPlaceholderInfo(k, character);
                continue;
            }
            if (!m_fontAtlas->getLetterDefinition(measuredAs(character), definition)) {
                recordPlaceholderInfo(k, character);
                continue;
            }
            // Pen and offset are in atlas units, but definition.width is in points before the
            // bitmap scale. With pen 20, offset 4, content scale 2 and width 10, the letter spans
            // 12 to 22 points.
            const float x = (penX + definition.offsetX * m_bmfontScale) / scale;
            // lineStartX > 0 keeps the first token of a line where it is even if it is too wide.
            // Without that test an oversized token would be moved to a new line again and again
            // and the loop would never end. Spaces do not cause a wrap, so they may hang over the
            // edge.
            if (m_enableWrap && m_maxLineWidth > 0.0f && lineStartX > 0.0f &&
                x + definition.width * m_bmfontScale > m_maxLineWidth && !StringUtils::isUnicodeSpace(character) &&
                nextAdvances) {
                // The whole token moves to a new line; what it measured so far is dropped.
                m_linesWidth.push_back(letterRight - trailingWhiteSpace);
                ++lineIndex;
                penY -= lineStep;
                letterRight = 0.0f;
                lineStartX = 0.0f;
                trailingWhiteSpace = 0.0f;
                wrapped = true;
                break;
            }
            const float y = (penY - definition.offsetY * m_bmfontScale) / scale;
            recordLetterInfo(Vec2(x, y), character, k, lineIndex);
            if (nextAdvances) {
                float kerning = 0.0f;
                // Entry k + 1 holds the kerning between letter k and the one after it, so the last
                // letter has none. The count guards against an array shorter than the text.
                if (m_horizontalKernings && k < textLength - 1 && k + 1 < m_horizontalKerningCount)
                    kerning = static_cast<float>(m_horizontalKernings[static_cast<size_t>(k + 1)]);
                const float advance = penAdvance(definition, kerning, m_bmfontScale, m_additionalKerning);
                penX += advance;
                tokenRight = penX / scale;
                // White space adds up across tokens and falls back to 0 at the next visible
                // letter. A wrapped line subtracts it: a right edge of 50 with 8 points of spaces
                // gives a width of 42.
                tokenWhiteSpace = StringUtils::isUnicodeSpace(character) ? tokenWhiteSpace + advance / scale : 0.0f;
            }
            nextAdvances = true;
            tokenHighestY = std::max(tokenHighestY, y);
            tokenLowestY = std::min(tokenLowestY, y - definition.height * m_bmfontScale);
        }
        // index has not moved, so the same token is measured again from the start of the new line.
        // Entries already recorded for its letters are overwritten, as they are indexed by text
        // position.
        if (wrapped)
            continue;
        lineStartX = penX;
        letterRight = tokenRight;
        highestY = tokenHighestY;
        lowestY = tokenLowestY;
        trailingWhiteSpace = tokenWhiteSpace;
        index += tokenLength;
    }

    float longestLine = 0.0f;
    // Text that stayed on one line keeps its trailing spaces in the width; the last of several
    // lines loses them.
    if (m_linesWidth.empty()) {
        m_linesWidth.push_back(letterRight);
        longestLine = letterRight;
    } else {
        m_linesWidth.push_back(letterRight - trailingWhiteSpace);
        for (const float width : m_linesWidth)
            longestLine = std::max(longestLine, width);
    }

    m_numberOfLines = lineIndex + 1;
    // Spacing lies between lines and not after the last one. Two lines of height 40 at content
    // scale 2 with a spacing of 3 need 2 * 40 / 2 + 3 = 43 points.
    m_textDesiredHeight = static_cast<float>(m_numberOfLines) * m_lineHeight * m_bmfontScale / scale;
    if (m_numberOfLines > 1)
        m_textDesiredHeight += static_cast<float>(m_numberOfLines - 1) * m_lineSpacing;

    // A label width or height of 0 or less means that side follows the text.
    Size contentSize(m_labelWidth, m_labelHeight);
    if (m_labelWidth <= 0.0f)
        contentSize.width = longestLine;
    if (m_labelHeight <= 0.0f)
        contentSize.height = m_textDesiredHeight;
    setContentSize(contentSize);

    // These are the limits at which updateQuads cuts letters vertically. They are widened for
    // glyphs that rise above the first line or hang below the last. With a text height of 40 and a
    // lowest edge at -43, the bottom limit becomes -3, so the overhang is not cut off.
    m_tailoredTopY = contentSize.height;
    if (highestY > 0.0f)
        m_tailoredTopY = contentSize.height + highestY;
    m_tailoredBottomY = 0.0f;
    if (lowestY < -m_textDesiredHeight)
        m_tailoredBottomY = m_textDesiredHeight + lowestY;
    return true;
}

// Measures text as a single line without touching the recorded letters or line widths. On success
// outPen has one entry more than the text, the last being the end of the line, and outKerning has
// one per character. Advances of 20 and 24 at content scale 2 and auto scale 1 give pens 0, 10 and
// 22. On failure both vectors are left empty.
bool Label::measureLine(const std::u32string& text, std::vector<double>& outPen, std::vector<double>& outKerning)
{
    outPen.clear();
    outKerning.clear();
    if (!m_fontAtlas || m_systemFontDirty)
        return false;
    m_fontAtlas->prepareLetterDefinitions(text);
    int kerningCount = 0;
    const std::unique_ptr<int[]> kernings =
        m_fontAtlas->getFont() ? m_fontAtlas->getFont()->getHorizontalKerning(text, kerningCount) : nullptr;
    updateBMFontScale();
    const double toPoints = static_cast<double>(m_autoScaleFactor) / static_cast<double>(contentScaleFactor());

    // The rules of multilineTextWrap on one line: a backspace keeps the next letter from advancing; a carriage
    // return and a letter without a glyph take no room; no kerning follows the last letter.
    outPen.reserve(text.size() + 1);
    outKerning.assign(text.size(), 0.0);
    double pen = 0.0;
    bool nextAdvances = true;
    LetterDefinition definition;
    for (size_t k = 0; k < text.size(); ++k) {
        // Pushed before any character is skipped, so indices keep matching the text. A character
        // without room repeats the pen of its neighbour.
        outPen.push_back(pen * toPoints);
        const char32_t character = text[k];
        if (character == kBackspace) {
            nextAdvances = false;
            continue;
        }
        if (character == kCarriageReturn || !m_fontAtlas->getLetterDefinition(measuredAs(character), definition))
            continue;
        if (nextAdvances) {
            const float kerning = kernings && k + 1 < text.size() && static_cast<int>(k + 1) < kerningCount
                                      ? static_cast<float>(kernings[k + 1])
                                      : 0.0f;
            pen += penAdvance(definition, kerning, m_bmfontScale, m_additionalKerning);
            outKerning[k] = static_cast<double>(kerning) * toPoints;
        }
        nextAdvances = true;
    }
    outPen.push_back(pen * toPoints);
    return true;
}

int Label::getFirstCharLen(const std::u32string& /*text*/, int /*start*/, int /*length*/)
{
    return 1;
}

// Counts the letters up to the next break, the next letter without a glyph, or the point where the
// word outgrows an empty line. A word too long for a line is thus cut into pieces, and the rest
// becomes the next token. m_bmfontScale must be current, which multilineTextWrap sees to
// beforehand.
int Label::getFirstWordLen(const std::u32string& text, int start, int length)
{
    const float scale = contentScaleFactor();
    int len = 0;
    int pen = 0;
    LetterDefinition definition;
    for (int index = start; index < length; ++index) {
        const char32_t character = text[static_cast<size_t>(index)];
        if (character == kLineFeed)
            break;
        if (StringUtils::isWordBreak(character))
            break;
        if (!m_fontAtlas->getLetterDefinition(measuredAs(character), definition))
            break;
        if (m_maxLineWidth > 0.0f &&
            (static_cast<float>(pen) + definition.offsetX * m_bmfontScale) / scale +
                    definition.width * m_bmfontScale >
                m_maxLineWidth)
            break;
        // The pen is whole atlas units, truncated after each letter, and kerning is left out, so
        // this width can differ slightly from the one multilineTextWrap measures.
        pen = static_cast<int>(static_cast<float>(pen) + static_cast<float>(definition.xAdvance) * m_bmfontScale +
                               m_additionalKerning);
        ++len;
    }
    // A token starting on a break character, on a letter without a glyph or on one wider than the
    // line counts 0 letters. Returning 1 lets the caller's loop move on.
    return len == 0 && length != 0 ? 1 : len;
}

// The table grows but is not cut here, so it can hold entries of an earlier, longer text. Readers
// therefore stop at m_lengthOfString as well as at the table's size.
void Label::recordLetterInfo(const Vec2& point, char32_t utf32Char, int letterIndex, int lineIndex)
{
    if (static_cast<size_t>(letterIndex) >= m_lettersInfo.size())
        m_lettersInfo.resize(static_cast<size_t>(letterIndex) + 1);
    LetterInfo& info = m_lettersInfo[static_cast<size_t>(letterIndex)];
    info.lineIndex = lineIndex;
    info.utf32Char = utf32Char;
    const auto& definitions = m_fontAtlas->getLetterDefinitions();
    // The lookup uses the letter's own code. A no-break space, though measured as a space, is
    // valid here only if the atlas has an entry for it.
    const auto found = definitions.find(utf32Char);
    info.valid = found != definitions.end() && found->second.valid;
    info.positionX = point.x;
    info.positionY = point.y;
    // No quad yet: updateQuads fills this in for the letters it draws, and it stays -1 for the
    // ones cut away.
    info.atlasIndex = -1;
}

// Keeps the table in step with the text for characters that draw nothing. Line index and position
// are left as they were, so they must not be read while valid is false.
void Label::recordPlaceholderInfo(int letterIndex, char32_t utf32Char)
{
    if (static_cast<size_t>(letterIndex) >= m_lettersInfo.size())
        m_lettersInfo.resize(static_cast<size_t>(letterIndex) + 1);
    LetterInfo& info = m_lettersInfo[static_cast<size_t>(letterIndex)];
    info.utf32Char = utf32Char;
    info.valid = false;
}

// Turns the widths and content size left by wrapText into one x offset per line and one y offset
// for the text. In a label 200 wide, a line of 120 is moved by 40 when centred and by 80 when
// aligned right.
void Label::computeAlignmentOffset()
{
    m_linesOffsetX.clear();
    const Size& size = m_contentSize;
    switch (m_hAlignment) {
    case TextHAlignment::CENTER:
        for (const float width : m_linesWidth)
            m_linesOffsetX.push_back((size.width - width) / 2.0f);
        break;
    case TextHAlignment::RIGHT:
        for (const float width : m_linesWidth)
            m_linesOffsetX.push_back(size.width - width);
        break;
    case TextHAlignment::LEFT:
    default:
        m_linesOffsetX.assign(m_linesWidth.size(), 0.0f);
        break;
    }
    // Letter positions count down from 0, so this offset is where the top of the text goes. Text
    // 60 high in a label 100 high starts at 100 for top, 80 for centre and 60 for bottom.
    switch (m_vAlignment) {
    case TextVAlignment::CENTER:
        m_letterOffsetY = (size.height + m_textDesiredHeight) / 2.0f;
        break;
    case TextVAlignment::BOTTOM:
        m_letterOffsetY = m_textDesiredHeight;
        break;
    case TextVAlignment::TOP:
    default:
        m_letterOffsetY = size.height;
        break;
    }
}

// Rebuilds the quads of every page from the recorded letters, cutting or dropping what lies
// outside a label of fixed size. It stops with false when a SHRINK label has a letter past its
// side that a smaller size could bring in.
bool Label::updateQuads()
{
    for (SpriteBatchNode* batchNode : m_batchNodes)
        batchNode->getTextureAtlas()->removeAllQuads();
    LetterShapes shapes(this);

    const Size& size = m_contentSize;
    const auto lineCount = static_cast<int>(std::min(m_linesWidth.size(), m_linesOffsetX.size()));
    for (int index = 0; index < m_lengthOfString && static_cast<size_t>(index) < m_lettersInfo.size(); ++index) {
        LetterInfo& info = m_lettersInfo[static_cast<size_t>(index)];
        if (!info.valid)
            continue;
        LetterDefinition definition;
        m_fontAtlas->getLetterDefinition(info.utf32Char, definition);
        // A page can lack its batch node if creating one failed in alignText, so its letters are
        // passed over instead of being read out of range.
        if (info.lineIndex < 0 || info.lineIndex >= lineCount || definition.pageIndex < 0 ||
            static_cast<size_t>(definition.pageIndex) >= m_batchNodes.size())
            continue;
        const float lineOffset = m_linesOffsetX[static_cast<size_t>(info.lineIndex)];
        m_reusedRect = Rect(definition.u, definition.v, definition.width, definition.height);
        float py = info.positionY + m_letterOffsetY;

        if (m_labelHeight > 0.0f) {
            if (py > m_tailoredTopY) {
                // Cuts the part above the limit from the top of the rectangle and lowers the
                // letter by the same amount. With the limit at 100, a letter at 104 of height 20
                // becomes one at 100 of height 16, its texture origin moved by 4.
                const float excess = py - m_tailoredTopY;
                m_reusedRect.origin.y += excess;
                m_reusedRect.size.height -= excess;
                py -= excess;
            }
            // Below the limit just the height shrinks, as the top stays in place. A letter wholly
            // below gets height 0 and no quad.
            if (py - definition.height * m_bmfontScale < m_tailoredBottomY)
                m_reusedRect.size.height = py < m_tailoredBottomY ? 0.0f : py - m_tailoredBottomY;
        }

        if (m_labelWidth > 0.0f) {
            // A letter counts as outside once its centre has left the label. In a label 100 wide,
            // a letter 10 wide at 96 has its centre at 101 and is out; at 94 its centre is 99 and
            // it stays.
            const float px = info.positionX + definition.width * 0.5f * m_bmfontScale + lineOffset;
            bool clamped = px > size.width || px < 0.0f;
            // With wrapping on, the line itself must also be wider than the label, so a letter is
            // not dropped from a line that fits.
            if (m_enableWrap)
                clamped = clamped && m_linesWidth[static_cast<size_t>(info.lineIndex)] > size.width;
            if (clamped) {
                if (m_overflow == Overflow::CLAMP) {
                    m_reusedRect.size.width = 0.0f;
                } else if (m_overflow == Overflow::SHRINK) {
                    // A letter narrower than the label may fit at a smaller size, so this pass is
                    // given up. One at least as wide as the label is dropped here instead of
                    // asking for another size.
                    if (size.width > definition.width)
                        return false;
                    m_reusedRect.size.width = 0.0f;
                }
            }
        }

        if (m_reusedRect.size.height > 0.0f && m_reusedRect.size.width > 0.0f && m_reusedLetter) {
            SpriteBatchNode* batchNode = m_batchNodes.at(static_cast<ssize_t>(definition.pageIndex));
            TextureAtlas* atlas = batchNode->getTextureAtlas();
            // The next free slot of the page. It is stored in the letter so that its quad can be
            // found again later.
            const ssize_t quadIndex = atlas->getTotalQuads();
            info.atlasIndex = static_cast<int>(quadIndex);
            const Vec2 position(info.positionX + lineOffset, py);
            // A page's first letter goes through the reused letter, which the page then lists; the others are
            // placed copies of their shape's quad.
            if (quadIndex == 0) {
                m_reusedLetter->setTextureRect(m_reusedRect, false, m_reusedRect.size);
                m_reusedLetter->setPosition(position);
                updateLetterSpriteScale(m_reusedLetter);
                batchNode->insertQuadFromSprite(m_reusedLetter, quadIndex);
            } else if ((quadIndex < atlas->getCapacity() || batchNode->increaseAtlasCapacity()) &&
                       atlas->increaseTotalQuadsWith(1)) {
                // The slot exists by now: the condition grew the atlas if it was full and then
                // raised the quad count, both before the pointer is fetched.
                shapes.shapeOf(m_reusedRect, batchNode).write(position, 0.0f, atlas->getQuads()[quadIndex]);
            }
        }
    }
    return true;
}

// Scales a letter to the bitmap font's size, or to 0 when the size is zero. The zero test also
// covers other label types, so their letters show only while m_bmFontSize is not zero.
void Label::updateLetterSpriteScale(Sprite* sprite)
{
    if (m_currentLabelType == LabelType::BITMAP_FONT && m_bmFontSize > 0.0f)
        sprite->setScale(m_bmfontScale);
    else
        sprite->setScale(std::fabs(m_bmFontSize) < kEpsilon ? 0.0f : 1.0f);
}

// Compares results of the last wrapText. With no fixed label height the content height equals the
// text height, so this is false.
bool Label::isVerticalClamp() const
{
    return m_textDesiredHeight > m_contentSize.height;
}

// Works from recorded positions alone and writes no quads, so the size search can call it after
// each trial layout. Line offsets are not added, which leaves the right edge as the one to test.
bool Label::isHorizontalClamp() const
{
    if (m_labelWidth <= 0.0f)
        return false;
    for (int index = 0; index < m_lengthOfString && static_cast<size_t>(index) < m_lettersInfo.size(); ++index) {
        const LetterInfo& info = m_lettersInfo[static_cast<size_t>(index)];
        if (!info.valid)
            continue;
        LetterDefinition definition;
        m_fontAtlas->getLetterDefinition(info.utf32Char, definition);
        const float px = info.positionX + definition.width * 0.5f * m_bmfontScale;
        if (px <= m_contentSize.width)
            continue;
        if (!m_enableWrap)
            return true;
        const auto line = static_cast<size_t>(info.lineIndex);
        if (line < m_linesWidth.size() && m_linesWidth[line] > m_contentSize.width)
            return true;
    }
    return false;
}

float Label::currentRasterisedSize() const
{
    return m_currentLabelType == LabelType::TRUE_TYPE ? m_fontConfig.fontSize : getRenderingFontSize();
}

// Finds the largest size, in whole points below the current one, at which the given clamp test
// passes no more, then applies it. Nothing happens if the text already fits or the size is not
// above 0. The trial layouts scale the glyph metrics and do not rasterise the font again.
void Label::shrinkLabelToContentSize(bool (Label::*lambda)() const)
{
    const float fontSize = currentRasterisedSize();
    if (!m_fontAtlas || !(fontSize > 0.0f) || !(this->*lambda)())
        return;
    // Other labels share the atlas: its metrics are scaled only while this search runs.
    const FontAtlas::LetterDefinitionMap original = m_fontAtlas->getLetterDefinitions();
    const float originalLineHeight = m_lineHeight;
    auto layOutSmallerBy = [&](long long step) {
        const float scale = (fontSize - static_cast<float>(step)) / fontSize;
        // Every trial starts from the unscaled metrics; otherwise the scales of successive trials
        // would multiply.
        m_fontAtlas->setLetterDefinitions(original);
        m_fontAtlas->scaleLetterDefinitions(scale);
        m_lineHeight = originalLineHeight * scale;
        wrapText();
        computeAlignmentOffset();
    };
    // The size goes down in whole points to the largest that fits. Fitting only gets easier as the size goes down,
    // so the step is found by halving: a few dozen layouts for any size. At `clamped` points smaller the text is
    // still clamped; at `fits` points smaller it fits, or no size is left.
    constexpr double kMostSteps = 1e15;
    // The cap keeps the conversion to long long in range for huge sizes. Rounding up makes the
    // last step reach zero or just below it.
    const auto lastStep = static_cast<long long>(std::min(std::ceil(static_cast<double>(fontSize)), kMostSteps));
    long long clamped = 0;
    long long fits = lastStep;
    long long laidOut = 0;
    // At size 24, if 17 is the largest size that fits, the steps tried are 12 (fits), 6 (clamped),
    // 9 (fits) and 7 (fits). The gap between 6 and 7 is then 1, and the result is 24 - 7 = 17.
    while (fits - clamped > 1) {
        const long long step = clamped + (fits - clamped) / 2;
        layOutSmallerBy(step);
        laidOut = step;
        if ((this->*lambda)())
            clamped = step;
        else
            fits = step;
    }
    // Without a fitting size the layout stays at the smallest size tried, as a search going down would leave it.
    if (fits == lastStep && laidOut != fits - 1 && fits - 1 > 0)
        layOutSmallerBy(fits - 1);
    // Both are restored before the font changes, so the layout that follows and the other users of
    // the atlas see true metrics.
    m_lineHeight = originalLineHeight;
    m_fontAtlas->setLetterDefinitions(original);
    // If nothing fits, a size of 24 passes 0 on. A size of 24.5 has 25 as its last step, leaving
    // -0.5, and the font is then left alone.
    if (fontSize - static_cast<float>(fits) >= 0.0f)
        scaleFontSizeDown(fontSize - static_cast<float>(fits));
}

// The argument is the new size, not the amount to take off, so it can also raise the size, as
// rescaleWithBaseFontSize does.
void Label::scaleFontSizeDown(float fontSize)
{
    switch (m_currentLabelType) {
    case LabelType::SYSTEM_FONT:
        setSystemFontSize(fontSize);
        break;
    case LabelType::BITMAP_FONT: {
        // A bitmap font asked for size zero is set to 0.1 instead. It returns with the content
        // marked dirty and does not update it here.
        const bool zero = std::fabs(fontSize) < kEpsilon;
        setBMFontFilePath(m_bmFilePath, Vec2::ZERO, zero ? 0.1f : fontSize);
        m_contentDirty = true;
        if (zero)
            return;
        break;
    }
    case LabelType::TRUE_TYPE: {
        TTFConfig config = m_fontConfig;
        config.fontSize = fontSize;
        setTTFConfigInternal(config);
        break;
    }
    case LabelType::CHAR_MAP:
    default:
        break;
    }
    updateContent();
}

// Puts the size back to m_originalFontSize but, unlike scaleFontSizeDown, does not call
// updateContent itself. Character maps have no size to restore.
void Label::restoreFontSize()
{
    switch (m_currentLabelType) {
    case LabelType::SYSTEM_FONT:
        setSystemFontSize(m_originalFontSize);
        break;
    case LabelType::BITMAP_FONT:
        setBMFontFilePath(m_bmFilePath, Vec2::ZERO, m_originalFontSize);
        m_contentDirty = true;
        break;
    case LabelType::TRUE_TYPE: {
        TTFConfig config = m_fontConfig;
        config.fontSize = m_originalFontSize;
        setTTFConfigInternal(config);
        break;
    }
    case LabelType::CHAR_MAP:
    default:
        break;
    }
}

// Goes back to the full size if an earlier shrink took off a point or more. With an original size
// of 24, a current 17 is raised to 24, while 23.5 is left as it is.
void Label::rescaleWithBaseFontSize()
{
    if (m_originalFontSize - currentRasterisedSize() >= 1.0f)
        scaleFontSizeDown(m_originalFontSize);
}

// The old array is dropped first, so a failure leaves no kerning instead of that of another text.
// The entries go by letter index, so the string must be the one that is laid out afterwards.
bool Label::computeHorizontalKernings(const std::u32string& stringToRender)
{
    m_horizontalKernings.reset();
    m_horizontalKerningCount = 0;
    if (!m_fontAtlas || !m_fontAtlas->getFont())
        return false;
    int count = 0;
    m_horizontalKernings = m_fontAtlas->getFont()->getHorizontalKerning(stringToRender, count);
    if (!m_horizontalKernings)
        return false;
    m_horizontalKerningCount = count;
    return true;
}

// Counts lines by their line feeds alone. multilineTextWrap later sets the same field with wrapped
// lines included.
void Label::computeStringNumLines()
{
    if (m_utf32Text.empty()) {
        m_numberOfLines = 0;
        return;
    }
    int lines = 1;
    // Stops one short of the end, so a final line feed opens no line: "a", feed, "b", feed counts
    // as 2.
    for (size_t i = 0; i + 1 < m_utf32Text.size(); ++i) {
        if (m_utf32Text[i] == kLineFeed)
            ++lines;
    }
    m_numberOfLines = lines;
}

} // namespace gx
