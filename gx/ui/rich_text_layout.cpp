// The layout pass of gx::ui::RichText: elements into rows of renderers, wrapping, row placement and alignment.
#include "gx/ui/rich_text.h"

#include "gx/files/file_utils.h"
#include "gx/base/string_utils.h"
#include "gx/director/director.h"
#include "gx/scene/font_definition.h"
#include "gx/scene/label.h"
#include "gx/scene/sprite.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace gx::ui {

namespace {

// Whether a word may end at the character: where a label's word wrap breaks, and at every ASCII character but a
// letter or digit (punctuation, controls), as rich text always has.
bool isBreakCharacter(const std::string& bytes, const std::u32string& code)
{
    if (bytes.size() == 1) {
        const char c = bytes[0];
        return !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
    }
    return code.size() == 1 && StringUtils::isWordBreak(code[0]);
}

// The characters of one line, as the wrapping sees them: character i is bytes [offsets[i], offsets[i + 1]), with its
// code point, whether a word may end at it and whether a row it ends leaves it out.
class LineChars
{
public:
    explicit LineChars(const std::string& line) : m_line(line)
    {
        const StringUtils::StringUTF8 chars(line);
        const std::size_t count = chars.length();
        m_offsets.reserve(count + 1);
        m_codes.reserve(count);
        m_breaks.reserve(count);
        m_hangs.reserve(count);
        m_shownEnds.reserve(count + 1);
        m_offsets.push_back(0);
        m_shownEnds.push_back(0);
        std::u32string code;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string bytes = chars.getAsCharSequence(i, 1);
            m_offsets.push_back(m_offsets.back() + bytes.size());
            code.clear();
            const bool decoded = StringUtils::UTF8ToUTF32(bytes, code) && code.size() == 1;
            m_codes.push_back(decoded ? code[0] : char32_t(0xFFFD));
            const bool isBreak = isBreakCharacter(bytes, code);
            // White space at a break (a zero-width space too) shows nothing.
            const bool hangs = isBreak && decoded && (StringUtils::isUnicodeSpace(code[0]) || code[0] == 0x200B);
            m_breaks.push_back(isBreak);
            m_hangs.push_back(hangs);
            m_shownEnds.push_back(hangs ? m_shownEnds.back() : i + 1);
        }
        // A row of words ends at the line's end, after a break character, or before one where a label breaks
        // (white space, a CJK character): ASCII punctuation stays at the end of the row before.
        for (std::size_t end = 1; end <= count; ++end) {
            if (end == count || m_breaks[end - 1] || (m_breaks[end] && StringUtils::isWordBreak(m_codes[end])))
                m_wordEnds.push_back(end);
        }
    }

    std::size_t count() const { return m_codes.size(); }
    const std::u32string& codes() const { return m_codes; }
    std::string text(std::size_t from, std::size_t to) const
    {
        return m_line.substr(m_offsets[from], m_offsets[to] - m_offsets[from]);
    }
    /** Whether the character is white space at a break, which a row that it ends does not show. */
    bool hangs(std::size_t i) const { return m_hangs[i]; }
    /** Where the shown part of characters [from, to) ends: before the white space that ends them. */
    std::size_t shownEnd(std::size_t from, std::size_t to) const { return std::max(from, m_shownEnds[to]); }
    /** The ends a row of words may have, in order. */
    const std::vector<std::size_t>& wordEnds() const { return m_wordEnds; }

private:
    const std::string& m_line;
    std::vector<std::size_t> m_offsets;
    std::u32string m_codes;
    std::vector<bool> m_breaks;
    std::vector<bool> m_hangs;
    std::vector<std::size_t> m_shownEnds;
    std::vector<std::size_t> m_wordEnds;
};

// The widths of a line's characters, taken in one pass so that every row's end is found from them. An atlas font
// gives its own advances and kernings: a row's width is known before its label is made, but for rounding. A system
// font shapes a text as a whole, so each distinct character is measured alone, once: an estimate, off by a pixel a
// character and more where shaping joins letters, that the row's label corrects.
class LineWidths
{
public:
    template <typename Measure>
    LineWidths(Label& label, const LineChars& chars, float fontSize, Measure&& measure) : m_fontSize(fontSize)
    {
        m_exact = label.measureLine(chars.codes(), m_pen, m_kerning);
        if (m_exact)
            return;
        std::unordered_map<char32_t, double> measured;
        m_pen.reserve(chars.count() + 1);
        m_pen.push_back(0.0);
        for (std::size_t i = 0; i < chars.count(); ++i) {
            const auto found = measured.try_emplace(chars.codes()[i], 0.0);
            if (found.second)
                found.first->second = measure(chars.text(i, i + 1));
            m_pen.push_back(m_pen.back() + found.first->second);
        }
        m_kerning.assign(chars.count(), 0.0);
    }

    /** Characters [from, to) laid out alone. */
    double width(std::size_t from, std::size_t to) const
    {
        return to > from ? m_pen[to] - m_pen[from] - m_kerning[to - 1] : 0.0;
    }
    /** Whether a row of this width may fit what is left, so its label is worth measuring. */
    bool mayFit(double width, float left) const
    {
        if (m_exact)
            return width <= static_cast<double>(left) + kRounding;
        return width <= 2.0 * static_cast<double>(left) + static_cast<double>(m_fontSize);
    }
    /** Whether a row of this width fits what is left, whatever its label measures. */
    bool surelyFits(double width, float left) const
    {
        return m_exact && width <= static_cast<double>(left) - kRounding;
    }

private:
    // How far the label's own sum of advances may be from the one made here.
    static constexpr double kRounding = 0.05;
    std::vector<double> m_pen;
    std::vector<double> m_kerning;
    float m_fontSize;
    bool m_exact = false;
};

// The first i of [from, to) at which `holds` is false, or `to`, where `holds` is true up to some i and false from
// it on. It steps from `from`, then doubles its steps and halves back: a few measures near `from`, as stepping
// takes, and a few more, not one an end, far from it.
template <typename Holds>
std::size_t firstFailing(std::size_t from, std::size_t to, Holds holds)
{
    constexpr std::size_t kSingleSteps = 4;
    std::size_t low = from;
    std::size_t high = to;
    for (std::size_t step = 1, taken = 0; low < high; ++taken) {
        const std::size_t probe = low + std::min(step, high - low) - 1;
        if (!holds(probe)) {
            high = probe;
            break;
        }
        low = probe + 1;
        if (taken + 1 >= kSingleSteps)
            step *= 2;
    }
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (holds(middle))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// The last of the row ends pos(first) < … < pos(last - 1) at which the row from start fits what is left, or
// `last` when none does. The widths find it by halving (they grow along the row); the row's label has the last word:
// back while it finds the row too wide, forward while the next end fits too.
template <typename Position, typename Fits>
std::size_t longestFit(std::size_t first, std::size_t last, Position pos, const LineChars& chars,
                       const LineWidths& widths, std::size_t start, float left, Fits fits)
{
    const auto estimate = [&](std::size_t i) { return widths.width(start, chars.shownEnd(start, pos(i))); };
    std::size_t low = first;
    std::size_t high = last;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (estimate(middle) <= static_cast<double>(left))
            low = middle + 1;
        else
            high = middle;
    }
    const std::size_t tooWide =
        firstFailing(0, low - first, [&](std::size_t back) { return !fits(pos(low - 1 - back)); });
    std::size_t fitting = low - tooWide;
    if (fitting == low) {
        fitting = firstFailing(low, last, [&](std::size_t i) {
            return widths.mayFit(estimate(i), left) && fits(pos(i));
        });
    }
    return fitting > first ? fitting - 1 : last;
}

// Where a row of a line that starts at `start` ends, showing at least characters [start, least) at a row's start.
struct RowSearch
{
    const LineChars& chars;
    const LineWidths& widths;
    std::size_t start;
    std::size_t least;
    float left;
    bool atRowStart;

    /** Per character: the most that fit; at a row's start `least` at least, else none. */
    template <typename Fits>
    std::size_t charactersEnd(Fits fits) const
    {
        return charactersEnd(chars.count(), fits);
    }
    /** Per word: the most words that fit. At a row's start a first word wider than the row breaks between its
     *  characters where splitWords says, else it stands whole; elsewhere it moves to the next row. */
    template <typename Fits>
    std::size_t wordsEnd(bool splitWords, Fits fits) const
    {
        const std::vector<std::size_t>& ends = chars.wordEnds();
        const auto word =
            static_cast<std::size_t>(std::lower_bound(ends.begin(), ends.end(), least) - ends.begin());
        const std::size_t fit = longestFit(word, ends.size(), [&ends](std::size_t i) { return ends[i]; },
                                           chars, widths, start, left, fits);
        if (fit < ends.size())
            return ends[fit];
        if (!atRowStart)
            return start;
        if (!splitWords)
            return ends[word];
        return charactersEnd(std::max(least, chars.shownEnd(start, ends[word])), fits);
    }

private:
    template <typename Fits>
    std::size_t charactersEnd(std::size_t limit, Fits fits) const
    {
        const std::size_t end =
            longestFit(least, limit + 1, [](std::size_t position) { return position; }, chars, widths, start, left,
                       fits);
        if (end <= limit)
            return end;
        return atRowStart ? least : start;
    }
};

bool isAsciiSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// How much narrower the row's last label got by losing its trailing white space; 0 when nothing changed.
float stripTrailingWhitespace(const Vector<Node*>& row)
{
    auto* label = dynamic_cast<Label*>(row.back());
    if (!label)
        return 0.0f;
    const std::string& text = label->getString();
    std::size_t end = text.size();
    while (end > 0 && isAsciiSpace(static_cast<unsigned char>(text[end - 1])))
        --end;
    if (end == text.size())
        return 0.0f;
    const float before = label->getContentSize().width;
    label->setString(text.substr(0, end));
    return label->getContentSize().width - before;
}

float alignmentFactor(int verticalAlignment)
{
    if (verticalAlignment == static_cast<int>(RichText::VerticalAlignment::TOP))
        return 1.0f;
    if (verticalAlignment == static_cast<int>(RichText::VerticalAlignment::CENTER))
        return 0.5f;
    return 0.0f;
}

Sprite* makeSprite(const RichElementImage& element)
{
    if (element.getTextureType() == Widget::TextureResType::PLIST)
        return Sprite::createWithSpriteFrameName(element.getFilePath());
    return Sprite::create(element.getFilePath());
}

// Whether the element holds a custom node to show, with its link component dropped from earlier passes.
Node* customNodeOf(RichElement* element)
{
    auto* custom = static_cast<RichElementCustomNode*>(element);
    Node* node = custom->getCustomNode();
    if (node)
        node->removeComponent(ListenerComponent::COMPONENT_NAME);
    return node;
}

} // namespace

void RichText::formatText()
{
    if (!m_formatTextDirty)
        return;
    m_measureCount = 0;
    // No cleanup: a custom node keeps its actions from one pass to the next.
    removeAllProtectedChildrenWithCleanup(false);
    m_rows.clear();
    m_lineHeights.clear();
    addNewLine();
    for (RichElement* element : m_richElements) {
        if (m_ignoreSize) {
            placeIgnoringSize(element);
            continue;
        }
        switch (element->getType()) {
        case RichElement::Type::TEXT:
            handleTextRenderer(static_cast<const RichElementText&>(*element));
            break;
        case RichElement::Type::IMAGE:
            handleImageRenderer(static_cast<const RichElementImage&>(*element));
            break;
        case RichElement::Type::CUSTOM:
            if (Node* node = customNodeOf(element))
                handleCustomRenderer(node, element->getUrl(), element->getAnchorPoint());
            break;
        case RichElement::Type::NEWLINE:
            addNewLine();
            break;
        }
    }
    formatRenderers();
    m_formatTextDirty = false;
    Director::getInstance()->setDirtyDraw();
}

void RichText::addNewLine()
{
    m_leftSpaceWidth = m_customSize.width;
    m_rows.emplace_back();
    m_lineHeights.push_back(0.0f);
}

void RichText::pushToContainer(Node* renderer)
{
    m_rows.back().pushBack(renderer);
}

void RichText::addLinkComponent(Node* renderer, const std::string& url)
{
    if (ListenerComponent* component = ListenerComponent::create(this, url))
        renderer->addComponent(component);
}

float RichText::measure(Label* label, const std::string& text)
{
    ++m_measureCount;
    // A system font is measured without drawing a bitmap the row may not keep.
    if (label->getLabelType() == Label::LabelType::SYSTEM_FONT)
        return label->measureSystemFontWidth(text);
    label->setString(text);
    return label->getContentSize().width;
}

Label* RichText::makeLabel(const RichElementText& element, const std::string& text, bool fontIsFile)
{
    Label* label = fontIsFile ? Label::createWithTTF(text, element.getFontName(), element.getFontSize(),
                                                     Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP)
                              : Label::createWithSystemFont(text, element.getFontName(), element.getFontSize(),
                                                            Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP);
    if (!label)
        return nullptr;
    const uint32_t flags = element.getFlags();
    if (flags & RichElementText::ITALICS_FLAG)
        label->enableItalics();
    if (flags & RichElementText::BOLD_FLAG)
        label->enableBold();
    if (flags & RichElementText::UNDERLINE_FLAG)
        label->enableUnderline();
    if (flags & RichElementText::STRIKETHROUGH_FLAG)
        label->enableStrikethrough();
    if (flags & RichElementText::URL_FLAG)
        addLinkComponent(label, element.getUrl());
    if (flags & RichElementText::OUTLINE_FLAG)
        label->enableOutline(element.getOutlineColor(), element.getOutlineSize());
    if (flags & RichElementText::SHADOW_FLAG)
        label->enableShadow(element.getShadowColor(), element.getShadowOffset(), element.getShadowBlurRadius());
    if (flags & RichElementText::GLOW_FLAG)
        label->enableGlow(element.getGlowColor());
    label->setTextColor(element.getColor());
    label->setAnchorPoint(element.getAnchorPoint());
    label->setOpacity(element.getOpacity());
    return label;
}

void RichText::placeIgnoringSize(RichElement* element)
{
    switch (element->getType()) {
    case RichElement::Type::TEXT: {
        const auto& text = static_cast<const RichElementText&>(*element);
        const bool fontIsFile = FileUtils::getInstance()->isFileExist(text.getFontName());
        if (Label* label = makeLabel(text, text.getText(), fontIsFile))
            pushToContainer(label);
        break;
    }
    case RichElement::Type::IMAGE: {
        const auto& image = static_cast<const RichElementImage&>(*element);
        Sprite* sprite = makeSprite(image);
        if (!sprite)
            break;
        if (image.getWidth() != -1 || image.getHeight() != -1) {
            const Size own = sprite->getContentSize();
            sprite->setContentSize(Size(image.getWidth() != -1 ? static_cast<float>(image.getWidth()) : own.width,
                                        image.getHeight() != -1 ? static_cast<float>(image.getHeight())
                                                                : own.height));
            if (!image.getUrl().empty())
                addLinkComponent(sprite, image.getUrl());
            sprite->setColor(Color3B(image.getColor()));
            sprite->setAnchorPoint(image.getAnchorPoint());
        }
        sprite->setOpacity(image.getOpacity());
        pushToContainer(sprite);
        break;
    }
    case RichElement::Type::CUSTOM: {
        Node* node = customNodeOf(element);
        if (!node)
            break;
        if (!element->getUrl().empty())
            addLinkComponent(node, element->getUrl());
        node->setColor(Color3B(element->getColor()));
        node->setAnchorPoint(element->getAnchorPoint());
        node->setOpacity(element->getOpacity());
        pushToContainer(node);
        break;
    }
    case RichElement::Type::NEWLINE:
        addNewLine();
        break;
    }
}

void RichText::handleTextRenderer(const RichElementText& element)
{
    const bool fontIsFile = FileUtils::getInstance()->isFileExist(element.getFontName());
    const bool perChar = getWrapMode() == WrapMode::WRAP_PER_CHAR;
    const float fontSize = element.getFontSize();
    const std::string& text = element.getText();
    // A word wider than a sized row breaks between its characters, as a label's word wrap does; without a width,
    // each word stands whole on a row of its own.
    const bool splitWords = m_customSize.width > 0.0f;

    // Lines as a stream reader gives them: a final line feed adds no empty line.
    std::size_t lineStart = 0;
    bool firstLine = true;
    while (lineStart < text.size()) {
        const std::size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
        if (!firstLine) {
            addNewLine();
            m_lineHeights.back() = fontSize;
        }
        firstLine = false;
        const std::string line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;

        const LineChars chars(line);
        const std::size_t count = chars.count();
        // The label of the row being laid out: one that shows nothing serves the next row.
        Label* label = nullptr;
        std::unique_ptr<LineWidths> widths;
        // Rows from unfitStart that end at unfitFrom or later make no label: they are not measured again.
        std::size_t unfitStart = count;
        std::size_t unfitFrom = count;
        for (std::size_t start = 0, k = 0; start < count; ++k) {
            if (k > 0) {
                addNewLine();
                m_lineHeights.back() = fontSize;
            }
            if (!label)
                label = makeLabel(element, std::string(), fontIsFile);
            if (!label)
                return;
            if (!widths) {
                widths = std::make_unique<LineWidths>(*label, chars, fontSize, [&](const std::string& character) {
                    return measure(label, character);
                });
            }
            const float left = m_leftSpaceWidth;
            // Whether characters [start, end) fit what is left: from their widths where those tell, else as the
            // label measures them. A row of characters with width that measures nothing is past the largest text
            // bitmap, as every longer one from its start is: it does not fit. One without width takes no room.
            const auto rowFits = [&](std::size_t end) {
                if (start == unfitStart && end >= unfitFrom)
                    return false;
                const double width = widths->width(start, end);
                if (widths->surelyFits(width, left))
                    return true;
                if (!widths->mayFit(width, left))
                    return false;
                const float measured = measure(label, chars.text(start, end));
                if (measured > 0.0f || width <= 0.0)
                    return measured <= left;
                unfitStart = start;
                unfitFrom = end;
                return false;
            };
            const auto fits = [&](std::size_t end) { return rowFits(chars.shownEnd(start, end)); };

            // The rest of the line, as it is, when it fits; one whose characters take no room (marks, or glyphs past
            // the largest text bitmap) stands as its label shows it.
            if (rowFits(count)) {
                label->setString(chars.text(start, count));
                const float width = label->getContentSize().width;
                if (left >= width && (width > 0.0f || widths->width(start, count) <= 0.0)) {
                    m_leftSpaceWidth -= width;
                    pushToContainer(label);
                    break;
                }
            }

            // At a row's start the row shows a character, and the white space before it (which a line may begin
            // with) stays with it unless that alone is wider than the row. A row this line started is at its start
            // whatever the width is.
            const bool atRowStart = k > 0 || left == m_customSize.width;
            std::size_t least = start + 1;
            if (atRowStart) {
                std::size_t shownStart = start;
                while (shownStart < count && chars.hangs(shownStart))
                    ++shownStart;
                if (shownStart > start && shownStart < count && !rowFits(shownStart))
                    start = shownStart;
                least = std::min(shownStart + 1, count);
            }
            const RowSearch search{chars, *widths, start, least, left, atRowStart};
            const std::size_t end = perChar ? search.charactersEnd(fits) : search.wordsEnd(splitWords, fits);

            // The white space at the row's end stays on it where it fits; it is not shown on the next row.
            std::size_t shown = chars.shownEnd(start, end);
            if (shown < end && rowFits(end))
                shown = end;
            std::size_t next = end;
            while (next < count && chars.hangs(next))
                ++next;
            if (shown > start) {
                label->setString(chars.text(start, shown));
                pushToContainer(label);
                // The rest of a line always starts a new row; a row the line ends on keeps what is left of it.
                if (next == count)
                    m_leftSpaceWidth -= label->getContentSize().width;
                label = nullptr;
            }
            // White space hanging past the end of a row that shows something fills it: what follows starts the
            // next row.
            if (next == count && !(atRowStart && shown == start) && widths->width(shown, count) > 0.0)
                m_leftSpaceWidth = -std::numeric_limits<float>::infinity();
            start = next;
        }
    }
}

void RichText::handleImageRenderer(const RichElementImage& element)
{
    Sprite* sprite = makeSprite(element);
    if (!sprite)
        return;
    const Size own = sprite->getContentSize();
    // A negative size other than -1 from a script also means the image's own size.
    const float scaleX = element.getWidth() >= 0 && own.width > 0.0f ? element.getWidth() / own.width : 1.0f;
    const float scaleY = element.getHeight() >= 0 && own.height > 0.0f ? element.getHeight() / own.height : 1.0f;
    sprite->setContentSize(Size(own.width * scaleX, own.height * scaleY));
    sprite->setScale(1.0f, 1.0f);
    handleCustomRenderer(sprite, element.getUrl(), element.getAnchorPoint());
}

void RichText::handleCustomRenderer(Node* renderer, const std::string& url, const Vec2& anchorPoint)
{
    const float width = renderer->getContentSize().width;
    m_leftSpaceWidth -= width;
    if (!url.empty())
        addLinkComponent(renderer, url);
    renderer->setAnchorPoint(anchorPoint);
    if (m_leftSpaceWidth < 0.0f) {
        // Too wide for what is left: it starts the next row, even when that leaves this row empty.
        addNewLine();
        pushToContainer(renderer);
        m_leftSpaceWidth -= width;
    } else {
        pushToContainer(renderer);
    }
}

void RichText::formatRenderers()
{
    const float verticalSpace = defaultValue(KEY_VERTICAL_SPACE).asFloat();
    const float fontSize = defaultValue(KEY_FONT_SIZE).asFloat();
    const int verticalAlignment = defaultValue(KEY_VERTICAL_ALIGNMENT).asInt();
    const bool alignVertically = verticalAlignment != static_cast<int>(VerticalAlignment::BOTTOM);
    const float factor = alignmentFactor(verticalAlignment);

    if (m_ignoreSize) {
        float y = 0.0f;
        float total = 0.0f;
        std::vector<float> rowWidths;
        rowWidths.reserve(m_rows.size());
        for (const Row& row : m_rows) {
            float x = 0.0f;
            float height = 0.0f;
            for (Node* renderer : row) {
                renderer->setPosition(x, y);
                addProtectedChild(renderer, 1);
                const Size& size = renderer->getContentSize();
                x += size.width;
                total += size.width;
                height = std::max(height, size.height);
            }
            if (alignVertically) {
                for (Node* renderer : row)
                    renderer->setPositionY(y + factor * height);
            }
            rowWidths.push_back(x);
            y -= height;
        }
        // The width is the sum over all rows, not the widest row.
        showRendererSize(Size(total, -y));
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            doHorizontalAlignment(m_rows[i], rowWidths[i]);
    } else {
        std::vector<float> heights(m_rows.size(), 0.0f);
        float total = 0.0f;
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            float height = 0.0f;
            for (Node* renderer : m_rows[i])
                height = std::max(height, renderer->getContentSize().height);
            if (m_rows[i].empty())
                height = m_lineHeights[i] != 0.0f ? m_lineHeights[i] : fontSize;
            heights[i] = height;
            total += i == 0 ? height : verticalSpace + height;
        }
        m_customSize.height = total;

        float y = total;
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            // The vertical space above a row belongs to its alignment band.
            const float band = i == 0 ? heights[0] : verticalSpace + heights[i];
            y -= band;
            float x = 0.0f;
            for (Node* renderer : m_rows[i]) {
                renderer->setPosition(x, y);
                if (alignVertically)
                    renderer->setPositionY(y + factor * band);
                addProtectedChild(renderer, 1);
                x += renderer->getContentSize().width;
            }
            doHorizontalAlignment(m_rows[i], x);
        }
    }

    m_rows.clear();
    m_lineHeights.clear();
    const Size size = m_ignoreSize ? getVirtualRendererSize() : m_customSize;
    if (m_ignoreSize)
        showRendererSize(size);
    else
        setContentSize(size);
    fitContentSizeToRenderer(size);
}

void RichText::doHorizontalAlignment(const Row& row, float rowWidth)
{
    const int alignment = defaultValue(KEY_HORIZONTAL_ALIGNMENT).asInt();
    if (alignment == static_cast<int>(HorizontalAlignment::LEFT) || row.empty())
        return;
    const float strip = stripTrailingWhitespace(row);
    const float leftover = getContentSize().width - (rowWidth + strip);
    float shift = 0.0f;
    if (alignment == static_cast<int>(HorizontalAlignment::RIGHT))
        shift = leftover;
    else if (alignment == static_cast<int>(HorizontalAlignment::CENTER))
        shift = leftover * 0.5f;
    for (Node* renderer : row)
        renderer->setPosition(renderer->getPosition() + Vec2(shift, 0.0f));
}

} // namespace gx::ui
