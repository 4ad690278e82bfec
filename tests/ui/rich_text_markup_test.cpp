// RichText markup: the elements each tag builds, nesting, link styles, refused names and markup that fails.
#include "gx/ui/rich_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace gx::ui {
namespace {

// %g keeps six significant digits and drops trailing zeros, so 12.0f prints as "12" and the float
// nearest 9.6 as "9.6". Expected texts can then hold plain decimals.
std::string number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// One element as "kind text face size colour flags url" with the settings of its effects.
std::string summary(const RichElement& element)
{
    // The alpha is dropped here: Color3B keeps red, green and blue, and the result has the form
    // "#rrggbb".
    const std::string colour = RichText::stringWithColor3B(Color3B(element.getColor()));
    switch (element.getType()) {
    case RichElement::Type::TEXT: {
        const auto& text = static_cast<const RichElementText&>(element);
        const uint32_t flags = text.getFlags();
        std::string out = "T '" + text.getText() + "' " + text.getFontName() + " " + number(text.getFontSize()) + " " +
                          colour + " ";
        // The position in this string is the bit number: bit 0 prints i, bit 1 prints b, bit 4
        // prints l. A bold and italic run gives "ib------". Since the letters go by bit and not by
        // flag name, renumbering the flags changes the expected texts.
        const char* letters = "ibudlosg";
        for (int bit = 0; bit < 8; ++bit)
            out += (flags & (1u << bit)) ? letters[bit] : '-';
        if (!text.getUrl().empty())
            out += " " + text.getUrl();
        // Effect settings are printed just when their flag is set, so a stale outline colour on a
        // run without an outline can't affect a comparison.
        if (flags & RichElementText::OUTLINE_FLAG)
            out += " outline " + RichText::stringWithColor3B(Color3B(text.getOutlineColor())) + " " +
                   std::to_string(text.getOutlineSize());
        if (flags & RichElementText::SHADOW_FLAG)
            out += " shadow " + RichText::stringWithColor3B(Color3B(text.getShadowColor())) + " " +
                   number(text.getShadowOffset().width) + "," + number(text.getShadowOffset().height) + " " +
                   std::to_string(text.getShadowBlurRadius());
        if (flags & RichElementText::GLOW_FLAG)
            out += " glow " + RichText::stringWithColor3B(Color3B(text.getGlowColor()));
        return out;
    }
    case RichElement::Type::IMAGE: {
        const auto& image = static_cast<const RichElementImage&>(element);
        // Sizes are printed raw, so a width or height the markup left out shows as -1, as in
        // "p.png -1x-1".
        std::string out = "I " + image.getFilePath() + " " + std::to_string(image.getWidth()) + "x" +
                          std::to_string(image.getHeight()) + " " + colour;
        if (image.getTextureType() == Widget::TextureResType::PLIST)
            out += " frame";
        if (!image.getUrl().empty())
            out += " " + image.getUrl();
        return out;
    }
    case RichElement::Type::NEWLINE:
        return "BR " + colour;
    case RichElement::Type::CUSTOM:
        return "C";
    }
    // Reached just for a value outside the enumerators handled above; it shows up as "?" in a
    // failed comparison.
    return "?";
}

std::string summaryOf(const RichText& richText)
{
    std::string out;
    // The separator goes before an element and is skipped for the first, so one element has no
    // stray " ; " and an empty list gives an empty text.
    for (std::size_t i = 0; i < richText.getElementCount(); ++i)
        out += (i ? " ; " : "") + summary(*richText.getElement(static_cast<int>(i)));
    return out;
}

TEST(RichTextMarkup, BuildsElements)
{
    ValueMap linkStyle;
    linkStyle[RichText::KEY_ANCHOR_TEXT_BOLD] = Value(true);
    linkStyle[RichText::KEY_ANCHOR_TEXT_LINE] = Value(RichText::VALUE_TEXT_LINE_UNDER);
    // Shows that a link colour from the defaults replaces the black that the link case without
    // defaults gets.
    linkStyle[RichText::KEY_ANCHOR_FONT_COLOR_STRING] = Value("#0000ff");
    ValueMap quoted;
    // Holds three characters that XML reserves in attributes or text. Put unescaped into an
    // attribute, the quote would end it early and parsing would fail.
    quoted[RichText::KEY_FONT_FACE] = Value("A&\"B<");
    quoted[RichText::KEY_FONT_SIZE] = Value(12.5f);

    const struct
    {
        // Sizes nest by factor: small multiplies by 0.8 and big by 1.25. Inside size 20, small
        // gives 16 and big within it 20 again; small on the default 12 gives 9.6. A missing image
        // size stays -1, while "x" as a height, or "abc" or "-5" as a font size, becomes 0.
        const char* markup;
        ValueMap defaults;
        // An image without a source or with an empty one adds no element. A shadow with just one
        // of its two offsets falls back to 0,0, and a negative blur radius becomes 0.
        const char* elements;
    } cases[] = {
        {"plain", {}, "T 'plain' Verdana 12 #ffffff --------"},
        {"<b>x<i>y</i>z</b>", {},
         "T 'x' Verdana 12 #ffffff -b------ ; T 'y' Verdana 12 #ffffff ib------ ; T 'z' Verdana 12 #ffffff -b------"},
        {"<font size=\"20\"><small>a<big>b</big></small>c</font><small>d</small>", {},
         "T 'a' Verdana 16 #ffffff -------- ; T 'b' Verdana 20 #ffffff -------- ; "
         "T 'c' Verdana 20 #ffffff -------- ; T 'd' Verdana 9.6 #ffffff --------"},
        {"<a href=\"https://x.org\">l<img src=\"p.png\"/></a>", {},
         "T 'l' Verdana 12 #000000 ----l--- https://x.org ; I p.png -1x-1 #000000 https://x.org"},
        {"<a href=\"u\">l</a>", linkStyle, "T 'l' Verdana 12 #0000ff -bu-l--- u"},
        // A font element without settings pops only its own entry: z stays bold.
        {"<b>x<a>y</a>z<font>w</font>v</b>", {},
         "T 'x' Verdana 12 #ffffff -b------ ; T 'y' Verdana 12 #ffffff -b------ ; "
         "T 'z' Verdana 12 #ffffff -b------ ; T 'w' Verdana 12 #ffffff -b------ ; "
         "T 'v' Verdana 12 #ffffff -b------"},
        {"<font color=\"#f00\" face=\"fonts/x.ttf\">a<br/></font>", {},
         "T 'a' fonts/x.ttf 12 #ff0000 -------- ; BR #ff0000"},
        {"<del><u>d</u></del>", {}, "T 'd' Verdana 12 #ffffff --ud----"},
        {"<shadow offsetWidth=\"5\">s</shadow>", {}, "T 's' Verdana 12 #ffffff ------s- shadow #000000 0,0 0"},
        {"<shadow color=\"#0f0\" offsetWidth=\"1\" offsetHeight=\"-4\" blurRadius=\"-3\">s</shadow>", {},
         "T 's' Verdana 12 #ffffff ------s- shadow #00ff00 1,-4 0"},
        {"<outline color=\"#00f\">o<glow color=\"#ff0\">g</glow></outline>", {},
         "T 'o' Verdana 12 #ffffff -----o-- outline #0000ff -1 ; "
         "T 'g' Verdana 12 #ffffff -----o-g outline #0000ff -1 glow #ffff00"},
        {"<img src=\"p.png\" width=\"40\"/><img src=\"f\" type=\"1\" height=\"x\"/><img/><img src=\"\"/>", {},
         "I p.png 40x-1 #ffffff ; I f -1x0 #ffffff frame"},
        {"<font size=\"abc\">n</font><font size=\"-5\">m</font>", {},
         "T 'n' Verdana 0 #ffffff -------- ; T 'm' Verdana 0 #ffffff --------"},
        {"<q>t</q>", {}, "T 't' Verdana 12 #ffffff --------"},
        // Names from markup stay inside the resources.
        {"<img src=\"/etc/p.png\"/><img src=\"../p.png\"/><font face=\"/abs/f.ttf\">f</font>", {},
         "T 'f' Verdana 12 #ffffff --------"},
        {"&amp;&lt;", {}, "T '&<' Verdana 12 #ffffff --------"},
        // The defaults go into the wrapping tag escaped.
        {"q", quoted, "T 'q' A&\"B< 12.5 #ffffff --------"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        RichText* richText = RichText::createWithXML(c.markup, c.defaults);
        // Must stop the test on null, because the next line dereferences the pointer.
        ASSERT_NE(richText, nullptr);
        EXPECT_EQ(summaryOf(*richText), c.elements);
    }
}

TEST(RichTextMarkup, MalformedMarkupMakesNothing)
{
    // Has 25 closing tags and no opening one, so the parser must refuse it without popping below
    // the bottom of its style stack.
    std::string surplus = "a";
    for (int i = 0; i < 25; ++i)
        surplus += "</b>";
    // The braced list needs one element type to be deduced, hence the std::string around the
    // literals next to surplus. The cases are an unclosed tag, a bare "<", an image not closed, an
    // attribute without its end quote, and surplus closing tags.
    for (const std::string& markup :
         {std::string("<b>x"), std::string("a < b"), std::string("<img src=\"p.png\">"),
          std::string("<font size=\"1>x</font>"), surplus}) {
        SCOPED_TRACE(markup);
        testing::internal::CaptureStdout();
        EXPECT_EQ(RichText::createWithXML(markup), nullptr);
        // Reading the captured output also ends the capture, so the second attempt below logs
        // normally. Just the prefix is matched, which leaves the rest of the message free to
        // change.
        EXPECT_NE(testing::internal::GetCapturedStdout().find("RichText::initWithXML"), std::string::npos);

        RichText* richText = RichText::create();
        EXPECT_FALSE(richText->initWithXML(markup));
        // "<b>x" has a readable run before its error, yet no element may remain: a failed parse
        // must not leave a half-filled text.
        EXPECT_EQ(richText->getElementCount(), 0u);
    }
}

TEST(RichTextMarkup, TakesTheHandlerAndTheDefaults)
{
    std::string opened;
    ValueMap defaults;
    defaults[RichText::KEY_FONT_SIZE] = Value(30.0f);
    // Passed as a plain number: 2 has to arrive as HorizontalAlignment::RIGHT, so this also ties
    // the enumerator to its value.
    defaults[RichText::KEY_HORIZONTAL_ALIGNMENT] = Value(2);
    // The handler holds a reference to opened, which therefore has to be declared before and
    // outlive the call to openUrl.
    RichText* richText = RichText::createWithXML("x", defaults, [&opened](const std::string& url) { opened = url; });
    ASSERT_NE(richText, nullptr);
    EXPECT_EQ(richText->getHorizontalAlignment(), RichText::HorizontalAlignment::RIGHT);
    // Goes straight to the handler without a tap or a layout pass, which is why this test needs no
    // scene or font.
    richText->openUrl("game://shop");
    EXPECT_EQ(opened, "game://shop");
    EXPECT_EQ(summaryOf(*richText), "T 'x' Verdana 30 #ffffff --------");
}

} // namespace
} // namespace gx::ui
