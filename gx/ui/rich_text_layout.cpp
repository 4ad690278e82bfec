// The layout pass of gx::ui::RichText: elements into rows of renderers, wrapping, row placement and alignment.
#include "gx/ui/rich_text.h"

#include "gx/files/file_utils.h"
#include "gx/base/string_utils.h"
#include "gx/director/director.h"
#include "gx/scene/font_definition.h"
#include "gx/scene/label.h"
#include "gx/scene/sprite.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace gx::ui {

namespace {

// Whether a word may end at the character: where a label's word wrap breaks, and at every ASCII character but a
// letter or digit (punctuation, controls), as rich text always has.
bool isBreakCharacter(const std::string& bytes)
{
    if (bytes.size() == 1) {
        const char c = bytes[0];
        return !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
    }
    std::u32string code;
    return StringUtils::UTF8ToUTF32(bytes, code) && code.size() == 1 && StringUtils::isWordBreak(code[0]);
}

// Breaks that show nothing: a row holding only one of them would look empty.
bool isBlankCharacter(const std::string& bytes)
{
    std::u32string code;
    return StringUtils::UTF8ToUTF32(bytes, code) && code.size() == 1 &&
           (StringUtils::isUnicodeSpace(code[0]) || code[0] == 0x200B);
}

// The characters of one line as byte offsets: character i is bytes [offsets[i], offsets[i + 1]).
class LineChars
{
public:
    explicit LineChars(const std::string& line) : m_line(line)
    {
        const StringUtils::StringUTF8 chars(line);
        m_offsets.reserve(chars.length() + 1);
        m_breaks.reserve(chars.length());
        std::size_t at = 0;
        m_offsets.push_back(0);
        for (std::size_t i = 0; i < chars.length(); ++i) {
            const std::string bytes = chars.getAsCharSequence(i, 1);
            at += bytes.size();
            m_offsets.push_back(at);
            m_breaks.push_back(isBreakCharacter(bytes));
        }
    }

    std::size_t count() const { return m_offsets.size() - 1; }
    std::string prefix(std::size_t from, std::size_t count) const
    {
        return m_line.substr(m_offsets[from], m_offsets[from + count] - m_offsets[from]);
    }
    bool isBreak(std::size_t i) const { return m_breaks[i]; }
    bool isBlank(std::size_t i) const { return isBlankCharacter(prefix(i, 1)); }

private:
    const std::string& m_line;
    std::vector<std::size_t> m_offsets;
    std::vector<bool> m_breaks;
};

// The characters [start, start + count) of a line, as the wrapping sees them.
struct Part
{
    const LineChars& chars;
    std::size_t start;
    std::size_t count;

    bool isBreak(std::size_t i) const { return chars.isBreak(start + i); }
    std::string prefix(std::size_t n) const { return chars.prefix(start, n); }
    bool hasBreak() const
    {
        for (std::size_t i = 0; i < count; ++i)
            if (isBreak(i))
                return true;
        return false;
    }
    // The end of the word after i: the next break character past i, or the end.
    std::size_t nextBreak(std::size_t i) const
    {
        if (i + 1 >= count)
            return count;
        for (std::size_t j = i + 1; j < count; ++j)
            if (isBreak(j))
                return j;
        return count;
    }
    // The end of the word before i, keeping its break character; 0 when there is none.
    std::size_t previousBreak(std::size_t i) const
    {
        if (i < 2)
            return 0;
        for (std::size_t k = i - 1; k-- > 0;)
            if (isBreak(k))
                return k + 1;
        return 0;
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
        float lineWidth = 0.0f;
        std::size_t start = 0;
        for (std::size_t k = 0; start < chars.count(); ++k) {
            if (k > 0) {
                addNewLine();
                m_lineHeights.back() = fontSize;
            }
            const Part part{chars, start, chars.count() - start};
            Label* label = makeLabel(element, std::string(), fontIsFile);
            if (!label)
                return;
            // Laying out the whole rest of a long line for every row would cost the square of its length. After
            // the first row a rest whose share of the line's width is clearly over the row is not measured: its
            // share serves the guess below, and the split measures near it as before.
            const float share = lineWidth * static_cast<float>(part.count) / static_cast<float>(chars.count());
            const bool clearlyOver = k > 0 && share > 2.0f * m_leftSpaceWidth;
            const float width = clearlyOver ? share : measure(label, part.prefix(part.count));
            if (k == 0)
                lineWidth = width;
            if (!clearlyOver && width > 0.0f && m_leftSpaceWidth >= width) {
                m_leftSpaceWidth -= width;
                pushToContainer(label);
                break;
            }

            // A proportional first guess, so a split costs a few measurements near it. Computed in floating
            // point: a font size of 0 or a huge width must not reach the integer conversion out of range.
            const float left = m_leftSpaceWidth;
            double guess = width > 0.0f ? static_cast<double>(left) / width * static_cast<double>(part.count)
                                        : static_cast<double>(left) / fontSize;
            if (std::isnan(guess))
                guess = 0.0;
            guess = std::clamp(guess, 0.0, static_cast<double>(part.count));
            std::size_t n = static_cast<std::size_t>(guess);
            const bool atRowStart = m_leftSpaceWidth == m_customSize.width;

            // The most of the first `limit` characters that fit what is left, searched from the estimate; at
            // least one at row start, so a character wider than the whole row still gets a row of its own.
            const auto charsThatFit = [&](std::size_t from, std::size_t limit) {
                std::size_t count = std::min(from, limit);
                const float trial = measure(label, part.prefix(count));
                if (trial > left) {
                    while (count > 0) {
                        --count;
                        if (measure(label, part.prefix(count)) <= left)
                            break;
                    }
                } else if (trial < left) {
                    while (count < limit) {
                        const float longer = measure(label, part.prefix(count + 1));
                        if (longer > left)
                            break;
                        ++count;
                        if (longer == left)
                            break;
                    }
                }
                return count >= 1 ? count : (atRowStart ? std::size_t{1} : std::size_t{0});
            };
            // A word wider than a sized row breaks between its characters, as a label's word wrap does; without
            // a width, each word stands whole on a row of its own.
            const bool splitWords = m_customSize.width > 0.0f;
            const auto wordAtRowStart = [&](std::size_t wordEnd) {
                return splitWords ? charsThatFit(n, wordEnd) : wordEnd;
            };

            std::size_t fit = 0;
            if (perChar) {
                fit = charsThatFit(n, part.count);
            } else if (!part.hasBreak()) {
                // One word: it breaks at row start, else it moves down whole.
                fit = atRowStart ? wordAtRowStart(part.count) : 0;
            } else {
                std::size_t idx = part.nextBreak(n);
                const float trial = measure(label, part.prefix(idx));
                if (trial > left) {
                    for (;;) {
                        std::size_t previous = part.previousBreak(idx);
                        // A row would hold only the blank the last row left, before a word no row can hold: the
                        // word breaks on this row instead.
                        if (previous == 1 && atRowStart && splitWords && part.chars.isBlank(part.start) &&
                            measure(label, part.chars.prefix(part.start + 1, idx - 1)) > left)
                            previous = 0;
                        if (previous == 0) {
                            fit = atRowStart ? wordAtRowStart(idx) : 0;
                            break;
                        }
                        if (measure(label, part.prefix(previous)) <= left) {
                            fit = previous;
                            break;
                        }
                        idx = previous;
                    }
                } else if (trial < left) {
                    for (;;) {
                        const std::size_t next = part.nextBreak(idx);
                        const float longer = measure(label, part.prefix(next));
                        if (longer < left) {
                            if (next == part.count) {
                                fit = next;
                                break;
                            }
                            idx = next;
                        } else {
                            fit = longer > left ? idx : next;
                            break;
                        }
                    }
                } else {
                    fit = idx;
                }
            }

            if (fit >= 1) {
                label->setString(part.prefix(fit));
                pushToContainer(label);
            }
            start += fit;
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
