// The markup reader of gx::ui::RichText: tags push style entries, text becomes styled runs.
#include "gx/ui/rich_text.h"

#include "gx/files/path_check.h"
#include "gx/base/log.h"
#include "gx/tilemap/sax_parser.h"

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gx::ui {

namespace {

using StyleLine = RichText::StyleLine;
using StyleEffect = RichText::StyleEffect;

// What one tag set; fields left at their fresh values are not set and let enclosing tags show through.
struct StyleEntry
{
    std::string face;
    std::string url;
    // The value -1 means not set, and currentFontSize() skips such entries. A size of 0 counts as
    // set, so it hides the size of the enclosing tags.
    float fontSize = -1.0f;
    Color3B color;
    // Any Color3B can be a real colour, so none is free to mean "not set". This flag carries that
    // instead, and currentColor() reads color only when it is true.
    bool hasColor = false;
    bool bold = false;
    bool italics = false;
    StyleLine line = StyleLine::NONE;
    // An entry holds one effect at most. The outline, shadow and glow fields below are read only
    // when effect names their kind.
    StyleEffect effect = StyleEffect::NONE;
    Color3B outlineColor;
    int outlineSize = -1;
    Color3B shadowColor;
    Size shadowOffset;
    int shadowBlurRadius = 0;
    Color3B glowColor;
};

// Ties a tag name to what its start does. A font element returns settings that become a stack
// entry; the other tags return a finished element and leave the stack alone.
struct TagBehaviour
{
    // Whether the end tag pops the entry its start tag pushed.
    bool isFontElement = false;
    // Returns the settings for a new StyleEntry and the element to append. The element may be
    // null, which means there is nothing to append.
    std::function<std::pair<ValueMap, RichElement*>(const ValueMap& attributes)> enter;
};

// Ends extra at the front of the stack, so stray end tags cannot empty it.
constexpr std::size_t kStackPadding = 20;
// The two factors cancel out: from size 12, big gives 15, and small inside it gives about 12
// again.
constexpr float kSmallFactor = 0.8f;
constexpr float kBigFactor = 1.25f;
// Used when no entry on the stack names a face, for example when the wrapping tag's face is empty.
const char* const kDefaultFace = "fonts/Marker Felt.ttf";
constexpr float kDefaultFontSize = 12.0f;

// Numbers in markup never go below 0: a negative size or radius is as meaningless as a missing one.
float nonNegative(float value)
{
    // NaN also ends up as 0, because it fails the comparison. The result can never be -1, so a
    // size read from markup is never mistaken for "not set": a size of -1 becomes 0.
    return value > 0.0f ? value : 0.0f;
}

using TagResult = std::pair<ValueMap, RichElement*>;

// A font element: its fixed settings, then the attributes it reads, each copied under its key when present.
TagBehaviour styleTag(const ValueMap& fixed, std::vector<std::pair<std::string, std::string>> copies)
{
    // The lambda owns copies of both lists, since it stays in the tag table long after this call
    // has returned.
    return TagBehaviour{true, [fixed, copies = std::move(copies)](const ValueMap& attributes) {
                            // Works on a copy, so the attributes of one tag do not leak into the
                            // next tag of the same name.
                            ValueMap settings = fixed;
                            for (const auto& [name, key] : copies) {
                                const auto found = attributes.find(name);
                                if (found != attributes.end())
                                    settings[key] = found->second;
                            }
                            return TagResult(std::move(settings), nullptr);
                        }};
}

// Builds the element for an img tag. The settings are empty on every path, because the tag pushes
// no style entry. A missing, empty or refused src gives a null element, and startElement() then
// appends nothing.
TagResult imageTag(const ValueMap& attributes)
{
    const auto src = attributes.find("src");
    if (src == attributes.end() || src->second.asString().empty())
        return TagResult(ValueMap(), nullptr);
    const std::string path = src->second.asString();
    // Markup may come from players or servers: only names inside the resources, as for other files that name
    // images.
    if (!staysInsideFolder(path)) {
        gx::log("RichText: refused the image \"%s\" (absolute or climbing out)", path.c_str());
        return TagResult(ValueMap(), nullptr);
    }
    const auto type = attributes.find("type");
    // Any nonzero type treats src as the name of a sprite frame; a missing type or 0 treats it as
    // an image file of its own.
    const bool frame = type != attributes.end() && type->second.asInt() != 0;
    RichElementImage* image = RichElementImage::create(
        0, Color4B::WHITE, 255, path, "", frame ? Widget::TextureResType::PLIST : Widget::TextureResType::LOCAL);
    if (image) {
        const auto height = attributes.find("height");
        // Height and width are independent: each is applied only when present and not negative,
        // otherwise the element keeps the value it was created with. An explicit 0 is passed on.
        if (height != attributes.end() && height->second.asInt() >= 0)
            image->setHeight(height->second.asInt());
        const auto width = attributes.find("width");
        if (width != attributes.end() && width->second.asInt() >= 0)
            image->setWidth(width->second.asInt());
    }
    return TagResult(ValueMap(), image);
}

// The fixed vocabulary, made once.
const std::unordered_map<std::string, TagBehaviour>& tagTable()
{
    using RT = RichText;
    // The lookup is exact and case-sensitive, so B is not b. A new tag that pushes style must be
    // made with styleTag(), so that its end tag also pops.
    static const std::unordered_map<std::string, TagBehaviour> table = {
        {"font", styleTag({}, {{"size", RT::KEY_FONT_SIZE}, {"color", RT::KEY_FONT_COLOR_STRING},
                               {"face", RT::KEY_FONT_FACE}})},
        {"b", styleTag({{RT::KEY_TEXT_BOLD, Value(true)}}, {})},
        {"i", styleTag({{RT::KEY_TEXT_ITALIC, Value(true)}}, {})},
        {"del", styleTag({{RT::KEY_TEXT_LINE, Value(RT::VALUE_TEXT_LINE_DEL)}}, {})},
        {"u", styleTag({{RT::KEY_TEXT_LINE, Value(RT::VALUE_TEXT_LINE_UNDER)}}, {})},
        {"small", styleTag({{RT::KEY_FONT_SMALL, Value(true)}}, {})},
        {"big", styleTag({{RT::KEY_FONT_BIG, Value(true)}}, {})},
        {"img", TagBehaviour{false, imageTag}},
        {"a", styleTag({}, {{"href", RT::KEY_URL}})},
        {"br",
         TagBehaviour{false, [](const ValueMap&) { return TagResult(ValueMap(), RichElementNewLine::create(0)); }}},
        {"outline", styleTag({{RT::KEY_TEXT_STYLE, Value(RT::VALUE_TEXT_STYLE_OUTLINE)}},
                             {{"color", RT::KEY_TEXT_OUTLINE_COLOR}, {"size", RT::KEY_TEXT_OUTLINE_SIZE}})},
        {"shadow", styleTag({{RT::KEY_TEXT_STYLE, Value(RT::VALUE_TEXT_STYLE_SHADOW)}},
                            {{"color", RT::KEY_TEXT_SHADOW_COLOR},
                             {"offsetWidth", RT::KEY_TEXT_SHADOW_OFFSET_WIDTH},
                             {"offsetHeight", RT::KEY_TEXT_SHADOW_OFFSET_HEIGHT},
                             {"blurRadius", RT::KEY_TEXT_SHADOW_BLUR_RADIUS}})},
        {"glow", styleTag({{RT::KEY_TEXT_STYLE, Value(RT::VALUE_TEXT_STYLE_GLOW)}},
                          {{"color", RT::KEY_TEXT_GLOW_COLOR}})},
    };
    return table;
}

// Turns the parser's events into the rich text's elements.
class MyXMLVisitor : public SAXDelegator
{
public:
    // The stack starts with fresh entries that set nothing. No lookup accepts them, so they do not
    // affect the style.
    explicit MyXMLVisitor(RichText* richText) : m_richText(richText), m_stack(kStackPadding) {}

    void startElement(void* /*ctx*/, const char* name, const char** atts) override
    {
        // The first tag is the wrapping one made from the defaults the game set; later tags are markup.
        const bool fromMarkup = m_seenWrapper;
        // Set before the table lookup, so that every later tag counts as markup, whether or not
        // its name is known.
        m_seenWrapper = true;
        const auto& tags = tagTable();
        const auto found = tags.find(name);
        // An unknown tag is skipped, but text inside it still reaches textHandler() and takes the
        // style of the enclosing tags.
        if (found == tags.end())
            return;
        ValueMap attributes;
        // The attributes arrive as a flat list of name, value, name, value, ended by a null name.
        // If a name is repeated, the last value wins.
        for (const char** at = atts; at && at[0]; at += 2) {
            if (at[1])
                attributes[at[0]] = Value(at[1]);
        }
        auto [settings, element] = found->second.enter(attributes);
        // The entry is built before it is pushed, so relative sizes in entryFrom() are taken from
        // the enclosing tags. With 20 current, small pushes an entry of size 16.
        if (found->second.isFontElement)
            // Every font element pushes, even without settings, so its end pops its own entry.
            m_stack.push_back(entryFrom(settings, fromMarkup));
        if (element) {
            const Color4B color(currentColor(), 255);
            element->setColor(color);
            // An image inside a link gets the link's address here; text gets it when its run is
            // created in textHandler().
            if (element->equalType(RichElement::Type::IMAGE))
                element->setUrl(currentUrl());
            m_richText->pushBackElement(element);
        }
    }

    void endElement(void* /*ctx*/, const char* name) override
    {
        const auto& tags = tagTable();
        const auto found = tags.find(name);
        // Tags such as img and br pushed nothing at their start. Popping for them would remove the
        // style of an enclosing tag.
        if (found == tags.end() || !found->second.isFontElement)
            return;
        if (!m_stack.empty())
            m_stack.pop_back();
    }

    // Turns one piece of text into one run, styled by the stack as it stands now. For plain text
    // followed by text in a b tag, two runs are appended, and only the second carries the bold
    // flag.
    void textHandler(void* /*ctx*/, const char* s, size_t len) override
    {
        // The text is taken by its length, without relying on a terminating zero.
        const std::string text(s, len);
        uint32_t flags = 0;
        // Each effect is looked up on its own, so a glow inside an outline gives a run with both.
        // Two nested outlines do not mix: colour and size both come from the inner one. The
        // pointers lead into m_stack and hold only while nothing is pushed or popped.
        const StyleEntry* outline = effectEntry(StyleEffect::OUTLINE);
        const StyleEntry* shadow = effectEntry(StyleEffect::SHADOW);
        const StyleEntry* glow = effectEntry(StyleEffect::GLOW);
        const std::string url = currentUrl();
        // Bold, italics, underline and strikethrough add up over the whole stack: u inside del
        // gives both lines, and an inner tag has no way to switch one off.
        if (anyEntry([](const StyleEntry& e) { return e.italics; }))
            flags |= RichElementText::ITALICS_FLAG;
        if (anyEntry([](const StyleEntry& e) { return e.bold; }))
            flags |= RichElementText::BOLD_FLAG;
        if (anyEntry([](const StyleEntry& e) { return e.line == StyleLine::UNDERLINE; }))
            flags |= RichElementText::UNDERLINE_FLAG;
        if (anyEntry([](const StyleEntry& e) { return e.line == StyleLine::STRIKETHROUGH; }))
            flags |= RichElementText::STRIKETHROUGH_FLAG;
        if (!url.empty())
            flags |= RichElementText::URL_FLAG;
        if (outline)
            flags |= RichElementText::OUTLINE_FLAG;
        if (shadow)
            flags |= RichElementText::SHADOW_FLAG;
        if (glow)
            flags |= RichElementText::GLOW_FLAG;
        RichElementText* element = RichElementText::create(
            0, Color4B(currentColor(), 255), 255, text, currentFace(), currentFontSize(), flags, url,
            outline ? Color4B(outline->outlineColor, 255) : Color4B::WHITE, outline ? outline->outlineSize : -1,
            shadow ? Color4B(shadow->shadowColor, 255) : Color4B::BLACK,
            shadow ? shadow->shadowOffset : Size(2.0f, -2.0f), shadow ? shadow->shadowBlurRadius : 0,
            glow ? Color4B(glow->glowColor, 255) : Color4B::WHITE);
        m_richText->pushBackElement(element);
    }

private:
    // Translates a tag's settings into a stack entry. It reads the stack for the current size but
    // does not change it; startElement() does the pushing.
    StyleEntry entryFrom(const ValueMap& settings, bool fromMarkup) const
    {
        StyleEntry entry;
        auto has = [&settings](const std::string& key) { return settings.find(key) != settings.end(); };
        auto get = [&settings](const std::string& key) { return settings.at(key); };
        if (has(RichText::KEY_FONT_SIZE))
            entry.fontSize = nonNegative(get(RichText::KEY_FONT_SIZE).asFloat());
        if (has(RichText::KEY_FONT_SMALL))
            entry.fontSize = currentFontSize() * kSmallFactor;
        if (has(RichText::KEY_FONT_BIG))
            entry.fontSize = currentFontSize() * kBigFactor;
        if (has(RichText::KEY_FONT_COLOR_STRING)) {
            entry.color = RichText::color3BWithString(get(RichText::KEY_FONT_COLOR_STRING).asString());
            entry.hasColor = true;
        }
        // A refused face leaves the entry's face empty, so the text keeps the face of the
        // enclosing tags while the tag's size and colour still apply.
        if (has(RichText::KEY_FONT_FACE)) {
            const std::string face = get(RichText::KEY_FONT_FACE).asString();
            // A face may name a font file: markup gets only names inside the resources.
            if (fromMarkup && !staysInsideFolder(face))
                gx::log("RichText: refused the face \"%s\" (absolute or climbing out)", face.c_str());
            else
                entry.face = face;
        }
        if (has(RichText::KEY_TEXT_BOLD))
            entry.bold = true;
        if (has(RichText::KEY_TEXT_ITALIC))
            entry.italics = true;
        if (has(RichText::KEY_TEXT_LINE)) {
            const std::string line = get(RichText::KEY_TEXT_LINE).asString();
            if (line == RichText::VALUE_TEXT_LINE_DEL)
                entry.line = StyleLine::STRIKETHROUGH;
            else if (line == RichText::VALUE_TEXT_LINE_UNDER)
                entry.line = StyleLine::UNDERLINE;
        }
        if (has(RichText::KEY_URL))
            applyLinkStyle(entry, get(RichText::KEY_URL).asString());
        if (has(RichText::KEY_TEXT_STYLE)) {
            const std::string style = get(RichText::KEY_TEXT_STYLE).asString();
            if (style == RichText::VALUE_TEXT_STYLE_OUTLINE) {
                entry.effect = StyleEffect::OUTLINE;
                if (has(RichText::KEY_TEXT_OUTLINE_COLOR))
                    entry.outlineColor =
                        RichText::color3BWithString(get(RichText::KEY_TEXT_OUTLINE_COLOR).asString());
                if (has(RichText::KEY_TEXT_OUTLINE_SIZE))
                    entry.outlineSize = get(RichText::KEY_TEXT_OUTLINE_SIZE).asInt();
            } else if (style == RichText::VALUE_TEXT_STYLE_SHADOW) {
                entry.effect = StyleEffect::SHADOW;
                if (has(RichText::KEY_TEXT_SHADOW_COLOR))
                    entry.shadowColor = RichText::color3BWithString(get(RichText::KEY_TEXT_SHADOW_COLOR).asString());
                // The offset is taken only when both parts are given; with just one, the entry
                // keeps its fresh Size. Unlike the blur radius, the parts may be negative.
                if (has(RichText::KEY_TEXT_SHADOW_OFFSET_WIDTH) && has(RichText::KEY_TEXT_SHADOW_OFFSET_HEIGHT))
                    entry.shadowOffset = Size(get(RichText::KEY_TEXT_SHADOW_OFFSET_WIDTH).asFloat(),
                                              get(RichText::KEY_TEXT_SHADOW_OFFSET_HEIGHT).asFloat());
                if (has(RichText::KEY_TEXT_SHADOW_BLUR_RADIUS))
                    entry.shadowBlurRadius = std::max(0, get(RichText::KEY_TEXT_SHADOW_BLUR_RADIUS).asInt());
            } else if (style == RichText::VALUE_TEXT_STYLE_GLOW) {
                entry.effect = StyleEffect::GLOW;
                if (has(RichText::KEY_TEXT_GLOW_COLOR))
                    entry.glowColor = RichText::color3BWithString(get(RichText::KEY_TEXT_GLOW_COLOR).asString());
            }
        }
        return entry;
    }

    // A link takes the rich text's link style.
    void applyLinkStyle(StyleEntry& entry, const std::string& url) const
    {
        // An empty address still gets the link colours and styles, but currentUrl() passes over
        // it, so the text has no link of its own and belongs to an enclosing link if there is one.
        entry.url = url;
        entry.color = m_richText->getAnchorFontColor3B();
        entry.hasColor = true;
        if (m_richText->isAnchorTextBoldEnabled())
            entry.bold = true;
        if (m_richText->isAnchorTextItalicEnabled())
            entry.italics = true;
        // An entry has room for one line and one effect, so the order of these checks decides:
        // strikethrough replaces underline, shadow replaces outline, and glow replaces both.
        if (m_richText->isAnchorTextUnderlineEnabled())
            entry.line = StyleLine::UNDERLINE;
        if (m_richText->isAnchorTextDelEnabled())
            entry.line = StyleLine::STRIKETHROUGH;
        if (m_richText->isAnchorTextOutlineEnabled()) {
            entry.effect = StyleEffect::OUTLINE;
            entry.outlineColor = m_richText->getAnchorTextOutlineColor3B();
            entry.outlineSize = m_richText->getAnchorTextOutlineSize();
        }
        if (m_richText->isAnchorTextShadowEnabled()) {
            entry.effect = StyleEffect::SHADOW;
            entry.shadowColor = m_richText->getAnchorTextShadowColor3B();
            entry.shadowOffset = m_richText->getAnchorTextShadowOffset();
            entry.shadowBlurRadius = m_richText->getAnchorTextShadowBlurRadius();
        }
        if (m_richText->isAnchorTextGlowEnabled()) {
            entry.effect = StyleEffect::GLOW;
            entry.glowColor = m_richText->getAnchorTextGlowColor3B();
        }
    }

    // The innermost entry the predicate accepts, or null.
    template <typename Predicate>
    const StyleEntry* innermost(Predicate accepts) const
    {
        // The newest entry is at the back, so the walk goes backwards. The pointer returned is
        // valid only until the stack next changes.
        for (auto at = m_stack.rbegin(); at != m_stack.rend(); ++at)
            if (accepts(*at))
                return &*at;
        return nullptr;
    }
    template <typename Predicate>
    bool anyEntry(Predicate accepts) const
    {
        return innermost(accepts) != nullptr;
    }
    const StyleEntry* effectEntry(StyleEffect effect) const
    {
        return innermost([effect](const StyleEntry& e) { return e.effect == effect; });
    }

    float currentFontSize() const
    {
        const StyleEntry* entry = innermost([](const StyleEntry& e) { return e.fontSize != -1.0f; });
        return entry ? entry->fontSize : kDefaultFontSize;
    }
    std::string currentFace() const
    {
        const StyleEntry* entry = innermost([](const StyleEntry& e) { return !e.face.empty(); });
        return entry ? entry->face : kDefaultFace;
    }
    Color3B currentColor() const
    {
        const StyleEntry* entry = innermost([](const StyleEntry& e) { return e.hasColor; });
        return entry ? entry->color : Color3B(255, 255, 255);
    }
    std::string currentUrl() const
    {
        const StyleEntry* entry = innermost([](const StyleEntry& e) { return !e.url.empty(); });
        return entry ? entry->url : std::string();
    }

    RichText* m_richText;
    // The enclosing tags from the outermost at the front to the innermost at the back. After the
    // 20 padding entries, the wrapping tag makes 21 and a b tag inside it 22.
    std::vector<StyleEntry> m_stack;
    bool m_seenWrapper = false;
};

// An attribute value between double quotes, with the characters that would end or break it escaped.
std::string quotedAttribute(const std::string& value)
{
    std::string quoted = "\"";
    // Each character is handled once, so the ampersands added here are not escaped again: A"B&C
    // becomes A&quot;B&amp;C between its quotes.
    for (const char c : value) {
        switch (c) {
        case '&':
            quoted += "&amp;";
            break;
        case '<':
            quoted += "&lt;";
            break;
        case '"':
            quoted += "&quot;";
            break;
        default:
            quoted += c;
        }
    }
    return quoted + "\"";
}

} // namespace

// Returns false when the base set-up fails or the markup does not parse. Elements are appended
// through the visitor while parse() runs.
bool RichText::initWithXML(const std::string& xml, const ValueMap& defaults, const OpenUrlHandler& handleOpenUrl)
{
    if (!init())
        return false;
    // Must come before the wrapping tag is built, which reads face, size and colour back through
    // the getters.
    setDefaults(defaults);
    setOpenUrlHandler(handleOpenUrl);

    // The defaults' face, size and colour become the outermost style entry.
    std::ostringstream text;
    // The wrapping tag also gives the markup a single root, so it may be bare text or several tags
    // side by side. Face and colour are escaped because they are plain values; xml goes in as it
    // is, since its tags have to be parsed.
    text << "<font face=" << quotedAttribute(getFontFace()) << " size=\"" << getFontSize()
         << "\" color=" << quotedAttribute(getFontColor()) << ">" << xml << "</font>";
    std::string buffer = text.str();

    MyXMLVisitor visitor(this);
    SAXParser parser;
    parser.setDelegator(&visitor);
    if (!parser.parse(buffer.data(), static_cast<ssize_t>(buffer.size()))) {
        gx::log("RichText::initWithXML: the markup does not parse");
        return false;
    }
    return true;
}

} // namespace gx::ui
