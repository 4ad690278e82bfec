// Regression tests of the UI widgets: faults found after they were built, run under AddressSanitizer too.
#include "gx/actions/transitions.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/string_utils.h"
#include "gx/director/director.h"
#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_touch.h"
#include "gx/platform/gl_view.h"
#include "gx/platform/linux/gx_eagl_view_linux.h"
#include "gx/platform/linux/input_replay_linux.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/scene/ime_dispatcher.h"
#include "gx/scene/label.h"
#include "gx/scene/scene.h"
#include "gx/renderer/renderer.h"
#include "gx/ui/edit_box.h"
#include "gx/ui/layout.h"
#include "gx/ui/list_view.h"
#include "gx/ui/page_view.h"
#include "gx/ui/rich_text.h"
#include "gx/ui/text.h"
#include "tests/support/base/largest_allocation.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/recording_script_engine.h"
#include "tests/support/base/requirements.h"
#include "tests/scene/label_test_support.h"
#include "tests/support/geometry_checks.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/replayed_frames.h"
#include "tests/support/screen_director.h"
#include "tests/support/headless_gl.h"
#include "tests/support/mark_stacks.h"
#include "tests/support/test_font.h"
#include "tests/ui/rich_text_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace gx::ui {
namespace {

// A box being edited when its scene was replaced through a transition kept the keyboard while the transition ran:
// typed text reached it and its handler from a scene on its way out. A box leaving the running scene now ends its
// editing as one removed from its parent does.
TEST(Regression, Issue169_AnEditBoxWhoseSceneIsReplacedEndsItsEditing)
{
    const struct
    {
        const char* what;
        std::function<Scene*(Scene*)> next;
    } cases[] = {
        {"replaced", [](Scene* scene) { return scene; }},
        {"replaced through a transition",
         [](Scene* scene) -> Scene* { return TransitionFade::create(0.5f, scene); }},
        {"pushed over through a transition",
         [](Scene* scene) -> Scene* { return TransitionSlideInR::create(0.5f, scene); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScreenDirector screen(480.0f, 320.0f);
        GX_REQUIRE_GL(screen.isValid());
        test::RecordingScriptEngine* engine = test::RecordingScriptEngine::install();
        Director* director = screen.director();
        Scene* scene = Scene::create();
        screen.run(scene);
        EditBox* box = EditBox::create(Size(200.0f, 40.0f), "");
        box->setPosition(Vec2(240.0f, 160.0f));
        scene->addChild(box);
        box->registerScriptEditBoxHandler(7);
        screen.drawFrame();
        box->openKeyboard();
        ASSERT_TRUE(StandInControl::typeEditBoxText("a"));

        if (std::string(c.what).rfind("pushed", 0) == 0)
            director->pushScene(c.next(Scene::create()));
        else
            director->replaceScene(c.next(Scene::create()));
        screen.drawFrame();
        EXPECT_EQ(nullptr, StandInControl::getEditingTextView()) << "the keyboard is closed";
        EXPECT_FALSE(StandInControl::typeEditBoxText("b"));
        std::vector<std::string> names;
        for (const auto& event : engine->commonEvents)
            names.push_back(event.name);
        EXPECT_EQ((std::vector<std::string>{"began", "changed", "ended", "return"}), names);
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }
}

// A scripted text-typed line longer than the edit box's maximum length was logged as "no edit box is being edited":
// each text the replay cannot hand over is dropped with a line that names its own cause, and text taken logs nothing.
TEST(Regression, Issue181_ScriptedTextABoxDoesNotTakeIsLoggedWithItsCause)
{
    test::ScreenDirector screen(480.0f, 320.0f);
    GX_REQUIRE_GL(screen.isValid());
    Scene* scene = Scene::create();
    screen.run(scene);
    const struct
    {
        const char* what;
        bool editing;
        int maxLength;
        const char* typedBefore;
        const char* line;
        const char* logged;  // null: nothing is logged
        const char* holds;
    } cases[] = {
        {"no box is being edited", false, -1, "", "0 text-typed Ada Lovelace",
         "InputReplay: no edit box is being edited at frame 0; the scripted text is dropped", ""},
        {"text within the maximum length", true, 12, "", "0 text-typed Ada Lovelace", nullptr, "Ada Lovelace"},
        {"text past the maximum length", true, 5, "", "0 text-typed Ada Lovelace",
         "InputReplay: line 1: the edit box being edited refuses the typed text: with it the box would hold 12 "
         "characters (UTF-16 units), more than its maximum length; the scripted text is dropped",
         ""},
        {"text that is not UTF-8", true, -1, "", "0 text-typed Ada \xFF",
         "InputReplay: line 1: the typed text is not UTF-8; it is dropped", ""},
        {"a line break past a multi-line box's maximum length", true, 3, "abc", "0 text-return",
         "InputReplay: line 1: the edit box being edited refuses the line break: with it the box would hold 4 "
         "characters (UTF-16 units), more than its maximum length; the scripted text is dropped",
         "abc"},
        {"a line break within it", true, 4, "abc", "0 text-return", nullptr, "abc\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditBox* box = EditBox::create(Size(200.0f, 40.0f), "");
        box->setPosition(Vec2(240.0f, 160.0f));
        box->setMaxLength(c.maxLength);
        scene->addChild(box);
        screen.drawFrame();
        if (c.editing) {
            box->openKeyboard();
            ASSERT_TRUE(StandInControl::typeEditBoxText(c.typedBefore));
        }
        InputReplay replay;
        ASSERT_TRUE(replay.load(c.line, "script"));
        test::LogCapture log;
        replay.deliver(0);
        const std::string text = log.text();
        if (c.logged) {
            EXPECT_NE(text.find(c.logged), std::string::npos) << text;
            EXPECT_EQ(text.find("InputReplay: "), text.rfind("InputReplay: ")) << "one line\n" << text;
        } else {
            EXPECT_EQ(text.find("InputReplay: "), std::string::npos) << text;
        }
        EXPECT_STREQ(box->getText(), c.holds);
        StandInControl::tapOutsideEditBox();
        box->removeFromParent();
        screen.drawFrame();
    }
}

// The spaces at each row's ends left out, so rows read alike whichever side of a break keeps them; zero-width
// spaces, which show nothing, are left out too.
std::string trimmedRows(const std::string& rows)
{
    std::string shown = rows;
    for (std::size_t at = shown.find("\u200B"); at != std::string::npos; at = shown.find("\u200B", at))
        shown.erase(at, std::string("\u200B").size());
    std::string trimmed;
    std::istringstream in(shown);
    std::string row;
    for (bool first = true; std::getline(in, row, '|'); first = false) {
        const std::size_t begin = std::min(row.find_first_not_of(' '), row.size());
        trimmed += (first ? "" : "|") + row.substr(begin, row.find_last_not_of(' ') + 1 - begin);
    }
    return trimmed;
}

// The text with "|" where a label wrapping it at the width starts a line, read from the lines its letters are on (a
// letter that shows nothing stays on the line before it).
std::string labelRows(const std::string& text, const std::string& font, float size, float width)
{
    test::OpenLabel* label = test::OpenLabel::create();
    EXPECT_TRUE(label->initWithTTF(text, font, size, Size(width, 0.0f)));
    label->layOut();
    std::u32string chars;
    EXPECT_TRUE(StringUtils::UTF8ToUTF32(text, chars));
    const auto& letters = label->letters();
    std::string rows;
    int line = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (i < letters.size() && letters[i].valid && letters[i].lineIndex != line) {
            rows += "|";
            line = letters[i].lineIndex;
        }
        std::string character;
        StringUtils::UTF32ToUTF8(chars.substr(i, 1), character);
        rows += character;
    }
    return trimmedRows(rows);
}

// One text wrapped at a width: the fonts are DejaVu Sans, or square glyphs for the CJK characters DejaVu lacks.
struct WrapCase
{
    const char* what;
    bool squares;
    float size;
    const char* text;
    const char* fits; // the row is as wide as this text and one pixel: room for part of a word
    const char* rows;
};

// Words of every script, whole where they fit.
const WrapCase kWordsOfEveryScript[] = {
    {"ASCII", false, 20.0f, "Hello brave new world", "Hello brave ne", "Hello brave|new world"},
    {"Latin with accents and a combining mark", false, 20.0f, "Café naïve Noe\u0308l crème brûlée", "Café naïve No",
     "Café naïve|Noe\u0308l crème|brûlée"},
    {"Cyrillic", false, 20.0f, "Приветствую Приветствую Приветствую", "Приветствую Привет",
     "Приветствую|Приветствую|Приветствую"},
    {"Greek", false, 20.0f, "Γειάσου κόσμε, καλημέρα σας", "Γειάσου κόσμε, καλη", "Γειάσου κόσμε,|καλημέρα σας"},
    {"mixed, with punctuation at the row's end", false, 20.0f, "Hello Привет, мир! Как дела?",
     "Hello Привет, мир! Ка", "Hello Привет, мир!|Как дела?"},
    {"CJK", true, 16.0f, "你好世界。你好世界。你好", "你好世界。", "你好世界。|你好世界。|你好"},
    {"CJK and Latin", true, 16.0f, "gx引擎支持中文", "gx引擎", "gx引擎|支持中文"},
};

// The fonts of the wrap cases: DejaVu Sans, and a font of 8-pixel squares (at size 16) for the CJK characters.
struct WrapFonts
{
    std::string dejaVu = test::kSystemFontFile;
    std::string squares;

    explicit WrapFonts(test::SpriteScreen& screen)
    {
        test::TestFont font;
        for (const char32_t code : std::u32string(U" gx你好世界。引擎支持中文"))
            font.glyphs.push_back({static_cast<uint32_t>(code), 0, 0, code == U' ' ? 0 : 32, 32, 32});
        const std::vector<unsigned char> bytes = font.build();
        screen.write("cjk.ttf", std::string(bytes.begin(), bytes.end()));
        squares = screen.dir.path() + "cjk.ttf";
    }
    const std::string& of(const WrapCase& c) const { return c.squares ? squares : dejaVu; }
};

// Wraps the case's text in rich text and in a label at the same width; both give the expected rows. Returns the rich
// text.
test::OpenRichText* expectRows(const WrapCase& c, const WrapFonts& fonts, float* width)
{
    SCOPED_TRACE(c.what);
    const std::string& font = fonts.of(c);
    *width = Label::createWithTTF(c.fits, font, c.size)->getContentSize().width + 1.0f;
    test::OpenRichText* richText = test::OpenRichText::make();
    richText->setContentSize(Size(*width, 0.0f));
    richText->pushBackElement(RichElementText::create(0, Color4B::WHITE, 255, c.text, font, c.size));
    richText->formatText();
    EXPECT_EQ(trimmedRows(test::rowsOf(*richText)), c.rows);
    EXPECT_EQ(labelRows(c.text, font, c.size, *width), c.rows);
    return richText;
}

// Rich text's per-word wrap took every character but an ASCII letter or digit for a break, so a word of any other
// script was cut where it met the row's end, and markup without a size stood one letter a row. It now breaks where
// a label's word wrap does (white space, and around each CJK character) and at ASCII punctuation as before.
TEST(Regression, Issue188_RichTextWrapsWordsOfEveryScriptWhereALabelDoes)
{
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    GX_REQUIRE_FONT(FileUtils::getInstance()->isFileExist(test::kSystemFontFile));
    const WrapFonts fonts(screen);
    float width = 0.0f;
    for (const WrapCase& c : kWordsOfEveryScript)
        expectRows(c, fonts, &width);

    // Built from markup without a size, words stand whole a row each, as ASCII ones do.
    screen.write("DejaVuSans.ttf", FileUtils::getInstance()->getStringFromFile(fonts.dejaVu));
    test::OpenRichText* markup =
        test::OpenRichText::makeWithXML("<font face=\"DejaVuSans.ttf\" size=\"20\">Сегодня новые уровни</font>");
    markup->formatText();
    EXPECT_EQ(test::rowsOf(*markup), "Сегодня|новые|уровни");
}

// Each row of the rich text's last pass that is wider than the width, with its text; rows of one character may be.
std::string rowsWiderThan(const test::OpenRichText& richText, float width)
{
    std::string wide;
    std::string text;
    float rowWidth = 0.0f;
    const auto endRow = [&]() {
        if (rowWidth > width && StringUtils::getCharacterCountInUTF8String(text) > 1)
            wide += "[" + text + "] " + std::to_string(rowWidth) + " ";
        text.clear();
        rowWidth = 0.0f;
    };
    float y = 0.0f;
    for (Node* renderer : richText.renderers()) {
        if (!text.empty() && renderer->getPositionY() != y)
            endRow();
        if (auto* label = dynamic_cast<Label*>(renderer))
            text += label->getString();
        rowWidth += renderer->getContentSize().width;
        y = renderer->getPositionY();
    }
    endRow();
    return wide;
}

// Rich text's per-word wrap kept a word wider than its row whole, so a line of Thai (written without spaces) stood
// on one row three times as wide as its box, and so did words joined by zero-width spaces. A word wider than a sized
// row now breaks between characters, as a label's does; U+200B is a break and draws nothing, in a label too; words
// of every script still stay whole where they fit.
TEST(Regression, Issue192_RichTextRowsStayInsideTheirBoxAndBreakWhereALabelsLinesDo)
{
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    GX_REQUIRE_FONT(FileUtils::getInstance()->isFileExist(test::kSystemFontFile));
    const WrapFonts fonts(screen);
    const WrapCase cases[] = {
        {"Thai, written without spaces", false, 20.0f, "ภาษาไทยเป็นภาษาที่สวยงามมาก", "ภาษาไทยเป็",
         "ภาษาไทยเป็|นภาษาที่สว|ยงามมาก"},
        {"Thai words joined by zero-width spaces", false, 20.0f,
         "ภาษาไทย\u200Bเป็น\u200Bภาษา\u200Bที่\u200Bสวยงาม\u200Bมาก", "ภาษาไทยเป็น", "ภาษาไทยเป็น|ภาษาที่|สวยงามมาก"},
        {"a compound joined by zero-width spaces", false, 20.0f, "Donau\u200Bdampf\u200Bschiff\u200Bfahrt",
         "Donaudampfsch", "Donaudampf|schifffahrt"},
        {"a word wider than the row", false, 20.0f, "Wo Donaudampfschifffahrtsgesellschaft", "Wo Donaudam",
         "Wo|Donaudampfs|chifffahrtsges|ellschaft"},
        {"a word wider than the row, after a space that starts it", false, 20.0f,
         "Hallo Donaudampfschifffahrtsgesellschaft", "Hallo Don", "Hallo|Donauda|mpfschiff|fahrtsges|ellschaft"},
        {"one character wider than the row", false, 40.0f, "WWW", "i", "W|W|W"},
    };
    std::vector<WrapCase> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(kWordsOfEveryScript), std::end(kWordsOfEveryScript));
    for (const WrapCase& c : all) {
        float width = 0.0f;
        const test::OpenRichText* richText = expectRows(c, fonts, &width);
        EXPECT_EQ("", rowsWiderThan(*richText, width)) << c.what << ", box " << width;
    }

    // A zero-width space takes no room and draws nothing in a label, whatever the font holds.
    test::TestFont latin;
    latin.glyphs.push_back({static_cast<uint32_t>(U'a'), 0, 0, 32, 32, 32});
    const std::vector<unsigned char> latinBytes = latin.build();
    screen.write("latin.ttf", std::string(latinBytes.begin(), latinBytes.end()));
    for (const std::string& font : {fonts.dejaVu, screen.dir.path() + "latin.ttf"}) {
        SCOPED_TRACE(font);
        const float plain = Label::createWithTTF("aa", font, 16.0f)->getContentSize().width;
        EXPECT_EQ(plain, Label::createWithTTF("a\u200Ba", font, 16.0f)->getContentSize().width);
    }
}

// Rich text whose words fit a row only without the space after them broke the row at the space and gave the space a
// row of its own: "abcd abcd abcd abcd" in a box just wider than "abcd" took 7 rows, every other one blank, and a
// row after a break began with the space. White space at a break now ends the row before it, as in a label: it
// stays there where it fits and is not shown otherwise, so no row is blank, none begins with the space, and a word
// that fits its row stays whole on it (with the punctuation that ends it), in a font file and a system font, per
// word and per character, at every alignment, across elements too.
TEST(Regression, Issue199_RichTextRowsOfShortWordsHaveNoBlankRowAndNoRowStartsWithTheSpace)
{
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    GX_REQUIRE_FONT(FileUtils::getInstance()->isFileExist(test::kSystemFontFile));
    const WrapFonts fonts(screen);
    const std::string systemFont = "DejaVu Sans";
    using Mode = RichText::WrapMode;
    const struct
    {
        WrapCase wrap;
        // The text as elements, split at "/"; per character; in the system font as well as the font file.
        bool elements;
        Mode mode;
        bool system;
    } cases[] = {
        {{"four short words", false, 16.0f, "abcd abcd abcd abcd", "abcd", "abcd|abcd|abcd|abcd"}, false,
         Mode::WRAP_PER_WORD, true},
        {{"four short words, per character", false, 16.0f, "abcd abcd abcd abcd", "abcd", "abcd|abcd|abcd|abcd"},
         false, Mode::WRAP_PER_CHAR, true},
        {{"two spaces between words", false, 16.0f, "abcd  abcd  abcd", "abcd", "abcd|abcd|abcd"}, false,
         Mode::WRAP_PER_WORD, true},
        {{"a sentence", false, 20.0f, "The quick brown fox jumps over the lazy dog", "brown",
          "The|quick|brown|fox|jumps|over|the|lazy|dog"},
         false, Mode::WRAP_PER_WORD, true},
        {{"words after punctuation", false, 16.0f, "Yes, no, Yes, no.", "Yes,", "Yes,|no,|Yes,|no."}, false,
         Mode::WRAP_PER_WORD, true},
        {{"punctuation that does not fit, with its word", false, 16.0f, "Yes, no, maybe so.", "Yes, no",
          "Yes,|no,|maybe|so."},
         false, Mode::WRAP_PER_WORD, true},
        {{"a word wider than the row between short ones", false, 16.0f, "ab abcdefgh ab", "abcd",
          "ab|abcd|efgh|ab"},
         false, Mode::WRAP_PER_WORD, true},
        {{"CJK words between spaces", true, 16.0f, "你好 世界 你好", "你好", "你好|世界|你好"}, false,
         Mode::WRAP_PER_WORD, false},
        {{"elements ending in a space", false, 14.0f, "Go /to /the /inn", "Go to", "Go to|the|inn"}, true,
         Mode::WRAP_PER_WORD, true},
    };
    const std::pair<RichText::HorizontalAlignment, const char*> alignments[] = {
        {RichText::HorizontalAlignment::LEFT, "left"},
        {RichText::HorizontalAlignment::CENTER, "centre"},
        {RichText::HorizontalAlignment::RIGHT, "right"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wrap.what);
        std::string text = c.wrap.text;
        std::vector<std::string> pieces{text};
        if (c.elements) {
            pieces.clear();
            std::istringstream in(text);
            for (std::string piece; std::getline(in, piece, '/');)
                pieces.push_back(piece);
            text.erase(std::remove(text.begin(), text.end(), '/'), text.end());
        }
        std::vector<std::string> fontNames{fonts.of(c.wrap)};
        if (c.system)
            fontNames.push_back(systemFont);
        for (const std::string& font : fontNames) {
            SCOPED_TRACE(font);
            const bool file = font != systemFont;
            const auto labelOf = [&](const std::string& shown) {
                return file ? Label::createWithTTF(shown, font, c.wrap.size)
                            : Label::createWithSystemFont(shown, font, c.wrap.size);
            };
            const float width = labelOf(c.wrap.fits)->getContentSize().width + 1.0f;
            const float lineHeight = labelOf("a")->getContentSize().height;
            if (file && c.mode == Mode::WRAP_PER_WORD) {
                EXPECT_EQ(labelRows(text, font, c.wrap.size, width), c.wrap.rows) << "a label's lines";
            }
            for (const auto& alignment : alignments) {
                SCOPED_TRACE(alignment.second);
                test::OpenRichText* richText = test::OpenRichText::make();
                richText->setContentSize(Size(width, 0.0f));
                richText->setWrapMode(c.mode);
                richText->setHorizontalAlignment(alignment.first);
                for (const std::string& piece : pieces) {
                    richText->pushBackElement(
                        RichElementText::create(0, Color4B::WHITE, 255, piece, font, c.wrap.size));
                }
                richText->formatText();
                // No row begins with white space; one that fits stays at a row's end, unless the row is aligned
                // right or centred.
                const std::string rows = test::rowsOf(*richText);
                EXPECT_EQ(alignment.first == RichText::HorizontalAlignment::LEFT ? trimmedRows(rows) : rows,
                          c.wrap.rows);
                EXPECT_EQ(rows.find("| "), std::string::npos) << rows;
                // A blank row would have no renderer, only its height.
                const auto rowCount = static_cast<float>(std::count(rows.begin(), rows.end(), '|') + 1);
                EXPECT_FLOAT_EQ(richText->getContentSize().height, rowCount * lineHeight);
                EXPECT_EQ("", rowsWiderThan(*richText, width)) << "box " << width;
                if (alignment.first == RichText::HorizontalAlignment::RIGHT) {
                    // Each row ends at the box's right edge.
                    const Vector<Node*>& renderers = richText->renderers();
                    for (std::size_t i = 0; i < renderers.size(); ++i) {
                        if (i + 1 == renderers.size() ||
                            renderers.at(i + 1)->getPositionY() != renderers.at(i)->getPositionY()) {
                            EXPECT_NEAR(renderers.at(i)->getPositionX() + renderers.at(i)->getContentSize().width,
                                        width, 0.01f);
                        }
                    }
                }
            }
        }
    }
}

// A list view's first layout sized its inner container to the sum of its items, and each item sized in percent then
// took its percent of that container: every row added made every row taller (40, 45, 56, 77 … 35,122 points after
// 12 pushes of 8 rows an eighth of the list high) and the texts grew past any bitmap. An item sized in percent now
// takes its percent of the list view itself, so rows keep their size however many the list holds, added by push or
// insert, vertical or horizontal, and follow the list view when it is resized; a scroll view's children keep their
// percent of the inner container its author sized.
TEST(Regression, Issue193_ItemsSizedInPercentKeepTheirShareOfTheViewHoweverManyItHolds)
{
    test::ScreenDirector screen(480.0f, 320.0f);
    GX_REQUIRE_GL(screen.isValid());
    using Direction = ScrollView::Direction;
    const auto percentText = [](const Vec2& percent) {
        Text* text = Text::create("Row", "", 20);
        text->ignoreContentAdaptWithSize(false);
        text->setSizeType(Widget::SizeType::PERCENT);
        text->setSizePercent(percent);
        return text;
    };
    const auto expectEach = [](const Vector<Widget*>& items, const Size& size) {
        for (Widget* item : items) {
            ASSERT_TRUE(test::sameSize(size, item->getContentSize()));
            // What the text draws.
            ASSERT_TRUE(test::sameSize(size, item->getVirtualRendererSize()));
        }
    };
    const struct
    {
        const char* what;
        Direction direction;
        Vec2 percent;
        Size each;
        std::function<void(ListView*, Widget*)> add;
    } cases[] = {
        {"vertical, pushed", Direction::VERTICAL, Vec2(1.0f, 0.125f), Size(480.0f, 40.0f),
         [](ListView* list, Widget* item) { list->pushBackCustomItem(item); }},
        {"vertical, inserted first", Direction::VERTICAL, Vec2(1.0f, 0.125f), Size(480.0f, 40.0f),
         [](ListView* list, Widget* item) { list->insertCustomItem(item, 0); }},
        {"vertical, inserted in the middle", Direction::VERTICAL, Vec2(1.0f, 0.125f), Size(480.0f, 40.0f),
         [](ListView* list, Widget* item) { list->insertCustomItem(item, list->getItemsCount() / 2); }},
        {"horizontal, pushed", Direction::HORIZONTAL, Vec2(0.125f, 1.0f), Size(60.0f, 320.0f),
         [](ListView* list, Widget* item) { list->pushBackCustomItem(item); }},
        {"horizontal, inserted first", Direction::HORIZONTAL, Vec2(0.125f, 1.0f), Size(60.0f, 320.0f),
         [](ListView* list, Widget* item) { list->insertCustomItem(item, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ListView* list = ListView::create();
        list->setDirection(c.direction);
        list->setContentSize(Size(480.0f, 320.0f));
        for (int i = 0; i < 8; ++i)
            list->pushBackCustomItem(percentText(c.percent));
        Scene* scene = Scene::create();
        scene->addChild(list);
        screen.run(scene);
        for (int pushes = 1; pushes <= 64; ++pushes) {
            SCOPED_TRACE(pushes);
            c.add(list, list->getItem(0)->clone());
            screen.drawFrame();
            ASSERT_EQ(static_cast<ssize_t>(8 + pushes), list->getItemsCount());
            expectEach(list->getItems(), c.each);
            const float count = static_cast<float>(list->getItemsCount());
            EXPECT_TRUE(test::sameSize(
                c.direction == Direction::VERTICAL ? Size(480.0f, 40.0f * count) : Size(60.0f * count, 320.0f),
                list->getInnerContainerSize()));
        }
        // Resized, the list's items follow it, though their container keeps its size.
        const Size larger = c.direction == Direction::VERTICAL ? Size(480.0f, 400.0f) : Size(600.0f, 320.0f);
        list->setContentSize(larger);
        screen.drawFrame();
        expectEach(list->getItems(), Size(larger.width * c.percent.x, larger.height * c.percent.y));
    }

    // A scroll view's children take their percent of the inner container its author sized, however many it holds.
    ScrollView* view = ScrollView::create();
    view->setContentSize(Size(480.0f, 320.0f));
    view->setInnerContainerSize(Size(480.0f, 1000.0f));
    Scene* scene = Scene::create();
    scene->addChild(view);
    screen.run(scene);
    Vector<Widget*> children;
    for (int i = 1; i <= 64; ++i) {
        Text* child = percentText(Vec2(1.0f, 0.1f));
        children.pushBack(child);
        view->addChild(child);
        screen.drawFrame();
        expectEach(children, Size(480.0f, 100.0f));
    }
    view->setInnerContainerSize(Size(480.0f, 2000.0f));
    screen.drawFrame();
    expectEach(children, Size(480.0f, 200.0f));
}

// ---- Issue 194

// Page i's colour, so the picture tells which page shows.
Color3B pageColour(int i)
{
    return Color3B(static_cast<uint8_t>(30 + 50 * i), static_cast<uint8_t>(220 - 40 * i), 120);
}

test::Pixel pagePixel(int i)
{
    const Color3B colour = pageColour(i);
    return {colour.r, colour.g, colour.b, 255};
}

Layout* colouredPage(int i)
{
    Layout* page = Layout::create();
    page->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    page->setBackGroundColor(pageColour(i));
    return page;
}

// Five coloured pages in a 400 × 240 view at (40, 40) of the scene; pages receives them in order.
PageView* fivePageView(Scene* scene, std::vector<Widget*>& pages)
{
    PageView* view = PageView::create();
    view->setContentSize(Size(400.0f, 240.0f));
    view->setPosition(Vec2(40.0f, 40.0f));
    for (int i = 0; i < 5; ++i) {
        pages.push_back(colouredPage(i));
        view->addPage(pages.back());
    }
    scene->addChild(view);
    return view;
}

// Draws frames until the view's automatic scroll is over (at most ten seconds of them).
void settle(test::ScreenDirector& screen, PageView* view)
{
    screen.drawFrame();
    for (int i = 0; i < 600 && view->isAutoScrolling(); ++i)
        screen.drawFrame();
}

// The colour at the view's centre, drawn afresh.
test::Pixel centreOf(test::ScreenDirector& screen, Scene* scene, PageView* view)
{
    Renderer* renderer = screen.renderer();
    renderer->clear();
    scene->render(renderer, Mat4::IDENTITY, nullptr);
    const Vec2 centre = view->convertToWorldSpace(Vec2(200.0f, 120.0f));
    return test::readPixel(static_cast<int>(centre.x), static_cast<int>(centre.y));
}

// After a page before the current one was removed, the index moved to the page but the inner container did not: the
// view showed the page after it, or an empty page past the last. A change of the pages keeps the current page in
// view, its index following it; when the current page itself goes, the page taking its index shows (the last, past
// the end), or one put in its place. The index read before the next layout names that page too.
TEST(Regression, Issue194_APageViewShowsThePageItsIndexNamesAfterPagesAreAddedOrRemoved)
{
    test::ScreenDirector screen(480.0f, 320.0f);
    GX_REQUIRE_GL(screen.isValid());
    Scene* scene = Scene::create();
    screen.run(scene);
    constexpr int kFresh = 9;  // a page the change adds
    const struct
    {
        const char* what;
        ssize_t start;
        std::function<void(PageView*, Widget* fresh)> change;
        int shown;  // the page shown: its number, or kFresh
        ssize_t index;
    } cases[] = {
        {"remove the first page", 2, [](PageView* v, Widget*) { v->removePageAtIndex(0); }, 2, 1},
        {"remove the page before by itself", 2, [](PageView* v, Widget*) { v->removePage(v->getItem(1)); }, 2, 1},
        {"remove the current page", 2, [](PageView* v, Widget*) { v->removePageAtIndex(2); }, 3, 2},
        {"remove the page after", 2, [](PageView* v, Widget*) { v->removePageAtIndex(3); }, 2, 2},
        {"remove the current last page", 4, [](PageView* v, Widget*) { v->removePageAtIndex(4); }, 3, 3},
        {"remove two pages before", 3,
         [](PageView* v, Widget*) {
             v->removePageAtIndex(0);
             v->removePageAtIndex(0);
         },
         3, 1},
        {"remove the current page, then one before", 2,
         [](PageView* v, Widget*) {
             v->removePageAtIndex(2);
             v->removePageAtIndex(0);
         },
         3, 1},
        {"insert before", 2, [](PageView* v, Widget* page) { v->insertPage(page, 0); }, 2, 3},
        {"insert at the current index", 2, [](PageView* v, Widget* page) { v->insertPage(page, 2); }, 2, 3},
        {"insert after", 2, [](PageView* v, Widget* page) { v->insertPage(page, 3); }, 2, 2},
        {"add at the end", 4, [](PageView* v, Widget* page) { v->addPage(page); }, 4, 4},
        {"replace the current page", 2,
         [](PageView* v, Widget* page) {
             v->removePageAtIndex(2);
             v->insertPage(page, 2);
         },
         kFresh, 2},
        {"replace the current last page", 4,
         [](PageView* v, Widget* page) {
             v->removePageAtIndex(4);
             v->addPage(page);
         },
         kFresh, 4},
        {"swap the current page to the front", 2, [](PageView* v, Widget*) { v->swapItem(0, 2); }, 2, 0},
        {"remove every page, then add one", 3,
         [](PageView* v, Widget* page) {
             v->removeAllPages();
             v->addPage(page);
         },
         kFresh, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Widget*> pages;
        PageView* view = fivePageView(scene, pages);
        Widget* fresh = colouredPage(kFresh);
        fresh->retain();
        screen.drawFrame();
        view->scrollToPage(c.start, 0.0f);
        settle(screen, view);
        ASSERT_EQ(view->getCurrentPageIndex(), c.start);
        ASSERT_TRUE(test::near(pagePixel(static_cast<int>(c.start)), centreOf(screen, scene, view)));

        c.change(view, fresh);
        Widget* expected = c.shown == kFresh ? fresh : pages[static_cast<size_t>(c.shown)];
        EXPECT_EQ(view->getCurrentPageIndex(), c.index) << "before the layout";
        settle(screen, view);
        EXPECT_EQ(view->getCurrentPageIndex(), c.index);
        EXPECT_EQ(view->getItem(c.index), expected);
        EXPECT_FLOAT_EQ(view->getInnerContainerPosition().x, -400.0f * static_cast<float>(c.index));
        EXPECT_TRUE(test::near(pagePixel(c.shown), centreOf(screen, scene, view)));
        view->removeFromParent();
        fresh->release();
    }

    // A scroll under way ends on the page it went to; a turn handler removing the page just left shows the next one
    // each time, not an empty page.
    std::vector<Widget*> pages;
    PageView* view = fivePageView(scene, pages);
    screen.drawFrame();
    view->scrollToPage(3, 0.5f);
    screen.drawFrame();
    screen.drawFrame();
    ASSERT_TRUE(view->isAutoScrolling());
    view->removePageAtIndex(0);
    settle(screen, view);
    EXPECT_EQ(view->getItem(view->getCurrentPageIndex()), pages[3]);
    EXPECT_TRUE(test::near(pagePixel(3), centreOf(screen, scene, view)));

    Widget* left = pages[3];
    int turns = 0;
    view->addEventListener([&](Ref*, PageView::EventType) {
        ++turns;
        view->removePage(left);
        left = view->getItem(view->getCurrentPageIndex());
    });
    for (int page : {4, 2}) {
        SCOPED_TRACE(page);
        view->scrollToPage(view->getIndex(left) + (page == 4 ? 1 : -1), 0.2f);
        settle(screen, view);
        EXPECT_EQ(view->getItem(view->getCurrentPageIndex()), pages[static_cast<size_t>(page)]);
        EXPECT_TRUE(test::near(pagePixel(page), centreOf(screen, scene, view)));
    }
    EXPECT_EQ(turns, 2);
    EXPECT_EQ(view->getItemsCount(), 2);
}

// The list view's kept item (the show-centre one) came back to the centre only when its index changed: an item
// before it replaced by a taller one, or new margins, moved it away. Every change keeps it where it was; removed, it
// is let go and the view stays.
TEST(Regression, Issue194_AListViewKeepsItsCentredItemThroughEveryChange)
{
    const struct
    {
        const char* what;
        std::function<void(ListView*)> change;
        ssize_t index;  // the kept item's index after the change, -1 when let go
    } cases[] = {
        {"an item before it removed", [](ListView* l) { l->removeItem(0); }, 4},
        {"an item inserted before it", [](ListView* l) { l->insertCustomItem(Widget::create(), 1); }, 6},
        {"an item before it replaced by a taller one",
         [](ListView* l) {
             l->removeItem(2);
             Widget* tall = Widget::create();
             tall->setContentSize(Size(64.0f, 40.0f));
             l->insertCustomItem(tall, 2);
         },
         5},
        {"new margins", [](ListView* l) { l->setItemsMargin(6.0f); }, 5},
        {"items after it removed", [](ListView* l) { l->removeLastItem(); }, 5},
        {"the item itself removed", [](ListView* l) { l->removeItem(5); }, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScreenDirector screen(480.0f, 320.0f);
        GX_REQUIRE_GL(screen.isValid());
        Scene* scene = Scene::create();
        screen.run(scene);
        ListView* list = ListView::create();
        list->setContentSize(Size(64.0f, 64.0f));
        for (int i = 0; i < 10; ++i) {
            Widget* item = Widget::create();
            item->setContentSize(Size(64.0f, 16.0f));
            list->pushBackCustomItem(item);
        }
        scene->addChild(list);
        screen.drawFrame();
        Widget* kept = list->getItem(5);
        list->setShowCenterIndex(5);
        const auto top = [list] {
            return list->getInnerContainerPosition().y + list->getInnerContainerSize().height;
        };
        const float topBefore = top();
        c.change(list);
        screen.drawFrame();
        EXPECT_EQ(list->getShowCenterIndex(), c.index);
        if (c.index == -1) {
            EXPECT_FLOAT_EQ(top(), topBefore) << "the view stays";
            continue;
        }
        EXPECT_EQ(list->getItem(c.index), kept);
        const float centre = list->getInnerContainerPosition().y + kept->getBottomBoundary() + 8.0f;
        EXPECT_FLOAT_EQ(centre, 32.0f);
    }
}

// What the keyboard's notices tell the engine, in the order heard.
class KeyboardNotices : public IMEDelegate
{
public:
    explicit KeyboardNotices(std::vector<std::string>& heard) : m_heard(heard) {}
    void keyboardWillShow(const IMEKeyboardNotificationInfo&) override { m_heard.push_back("will show"); }
    void keyboardDidShow(const IMEKeyboardNotificationInfo&) override { m_heard.push_back("did show"); }
    void keyboardWillHide(const IMEKeyboardNotificationInfo&) override { m_heard.push_back("will hide"); }
    void keyboardDidHide(const IMEKeyboardNotificationInfo&) override { m_heard.push_back("did hide"); }

private:
    std::vector<std::string>& m_heard;
};

// An edit box opened its keyboard, but no notice of the keyboard ever came on this target, so the platform view's
// flag under which a tap outside ends the editing stayed off: "ended" and "return" came only when the run ended. The
// stand-in's keyboard now rises when a box begins editing and goes when it ends, posting its notices as the device
// does: a tap outside ends the editing before the touch reaches the game, in every input mode, and a tap on another
// box moves the editing there.
TEST(Regression, Issue194_ATapOutsideAnEditBoxEndsItsEditingInEveryMode)
{
    test::ScreenDirector screen(480.0f, 320.0f);
    GX_REQUIRE_GL(screen.isValid());
    test::RecordingScriptEngine* engine = test::RecordingScriptEngine::install();
    Scene* scene = Scene::create();
    screen.run(scene);
    std::vector<std::string> heard;
    KeyboardNotices notices(heard);
    engine->onCommonEvent = [&heard](const test::RecordingScriptEngine::CommonEvent& event) {
        heard.push_back(std::to_string(event.handler) + " " + event.name);
    };
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&heard](Touch*, Event*) {
        heard.push_back("touch");
        return false;
    };
    screen.director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, scene);
    // One box a mode, its mode set before it is drawn, as a screen sets it up.
    std::vector<EditBox*> boxes;
    for (int mode = 0; mode <= 6; ++mode) {
        EditBox* box = EditBox::create(Size(50.0f, 30.0f), "");
        box->setInputMode(static_cast<EditBox::InputMode>(mode));
        box->setPosition(Vec2(45.0f + 65.0f * static_cast<float>(mode), 200.0f));
        box->registerScriptEditBoxHandler(mode + 1);
        scene->addChild(box);
        boxes.push_back(box);
    }
    screen.drawFrame();
    auto* platform = static_cast<GXEAGLView*>(screen.director()->getOpenGLView()->getEAGLView());
    // A finger on the device's glass: the platform view's points, y downwards.
    const auto tap = [platform](const Vec2& at) {
        GXTouchPoint touch;
        touch.id = 1;
        touch.x = at.x;
        touch.y = 320.0f - at.y;
        platform->touchesBegan(1, &touch);
        platform->touchesEnded(1, &touch);
    };
    const Vec2 outside(240.0f, 60.0f);
    const auto opens = [](int box) {
        return std::vector<std::string>{std::to_string(box) + " began", "will show", "did show"};
    };
    const auto ends = [](int box) {
        return std::vector<std::string>{std::to_string(box) + " ended", std::to_string(box) + " return", "will hide",
                                        "did hide"};
    };
    const auto joined = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };

    for (int mode = 0; mode <= 6; ++mode) {
        SCOPED_TRACE(mode);
        heard.clear();
        tap(boxes[static_cast<size_t>(mode)]->getPosition());
        EXPECT_EQ(heard, opens(mode + 1));
        EXPECT_TRUE(platform->isKeyboardShown());
        // A tap on the text view being edited is the view's own: it ends nothing.
        tap(boxes[static_cast<size_t>(mode)]->getPosition());
        EXPECT_EQ(heard, opens(mode + 1));
        tap(outside);
        EXPECT_EQ(heard, joined({opens(mode + 1), ends(mode + 1), {"touch"}}));
        EXPECT_FALSE(platform->isKeyboardShown());
        EXPECT_EQ(StandInControl::getEditingTextView(), nullptr);
    }

    heard.clear();
    tap(boxes[0]->getPosition());
    tap(boxes[1]->getPosition());
    EXPECT_EQ(heard, joined({opens(1), ends(1), opens(2)}));
    // Opened from a script while another box edits (asked first, as the device asks), the keyboard stays up.
    heard.clear();
    boxes[0]->openKeyboard();
    EXPECT_EQ(heard, (std::vector<std::string>{"1 began", "2 ended", "2 return"}));
    EXPECT_TRUE(platform->isKeyboardShown());
    tap(outside);
    EXPECT_FALSE(platform->isKeyboardShown());
    engine->onCommonEvent = nullptr;
    ScriptEngineManager::getInstance()->removeScriptEngine();
}

// 370 bytes of rich text markup, an outline of 3,900 around 300 "W" at size 10 in a 300-point rich text, kept
// 844 MB: each row's label of about 300 × 12 points kept ink margins of about 4,200 × 3,912 pixels, and the rich text
// weighs nothing. The element's outline is now bounded by its font size where the markup gives it, with one log line
// for the element, so each row draws what the same markup with the bounded outline draws; an anchor's outline too.
TEST(Regression, Issue206_RichTextMarkupWithAHugeOutlineDrawsItsRowsAtTheOutlineItsFontSizeAllows)
{
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    const std::string words(300, 'W');
    const std::string logged = "RichElementText: an outline of 3900 is wider than 2 times the font size 10: it is "
                               "drawn 20 wide";
    const struct
    {
        const char* what;
        std::function<test::OpenRichText*(int)> make;
    } cases[] = {
        {"an outline tag",
         [&](int outline) {
             return test::OpenRichText::makeWithXML(R"(<font size="10"><outline color="#000000" size=")" +
                                                    std::to_string(outline) + R"(">)" + words + "</outline></font>");
         }},
        {"an anchor's outline",
         [&](int outline) {
             ValueMap defaults;
             defaults[RichText::KEY_ANCHOR_TEXT_STYLE] = Value(RichText::VALUE_TEXT_STYLE_OUTLINE);
             defaults[RichText::KEY_ANCHOR_TEXT_OUTLINE_COLOR] = Value("#000000");
             defaults[RichText::KEY_ANCHOR_TEXT_OUTLINE_SIZE] = Value(outline);
             auto* richText = new test::OpenRichText();
             richText->initWithXML(R"(<font size="10"><a href="shop">)" + words + "</a></font>", defaults);
             richText->autorelease();
             return richText;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row's label and its bitmap, with the outline the font size allows and then with the huge one.
        std::vector<std::pair<std::string, Size>> rows[2];
        for (const int outline : {20, 3900}) {
            const bool huge = outline == 3900;
            test::LogCapture log;
            test::LargestAllocation largest;
            test::OpenRichText* richText = c.make(outline);
            ASSERT_NE(nullptr, richText);
            richText->setContentSize(Size(300.0f, 0.0f));
            richText->formatText();
            Scene* scene = Scene::create();
            scene->addChild(richText);
            screen.screen.run(scene);
            screen.screen.drawFrame();
            for (Node* renderer : richText->renderers()) {
                auto* label = dynamic_cast<Label*>(renderer);
                ASSERT_NE(nullptr, label);
                EXPECT_FLOAT_EQ(20.0f, label->getOutlineSize());
                const Size bitmap = label->getSystemFontBitmapSize();
                // The outline lies in the margins past the row's box, a few pixels wide.
                EXPECT_GT(bitmap.width, label->getContentSize().width);
                EXPECT_LE(bitmap.height, label->getContentSize().height + 2.0f * 20.0f);
                rows[huge].emplace_back(label->getString(), bitmap);
            }
            const size_t at = log.text().find(logged);
            EXPECT_EQ(huge, at != std::string::npos) << log.text();
            EXPECT_EQ(at, log.text().rfind(logged)) << "one line for the element";
            // A row's label with margins thousands of pixels wide was a block of about 65 MB.
            EXPECT_LE(largest.bytes(), size_t{4} << 20);
            screen.screen.run(Scene::create());
            PoolManager::getInstance()->getCurrentPool()->clear();
        }
        EXPECT_GT(rows[0].size(), 5u);
        ASSERT_EQ(rows[0].size(), rows[1].size());
        for (size_t i = 0; i < rows[0].size(); ++i) {
            EXPECT_EQ(rows[0][i].first, rows[1][i].first);
            EXPECT_TRUE(rows[0][i].second.equals(rows[1][i].second)) << "row " << i;
        }
    }
}

// The release velocity was taken from the last five drag steps before the lift's own step was recorded, so a finger
// that dragged a list, held still and lifted flung it hundreds of points on, and the next tap hit a row far from the
// one aimed at. The fling is now the finger's speed at the lift: the rest before the lift counts as time without
// distance, and steps more than a tenth of a second before it do not count. A flick that moves up to its lift flings
// as before (0.7 of its speed, eased over the fourth root of a fifth of it).
TEST(Regression, Issue205_AListDraggedHeldStillAndLiftedStaysWhereTheFingerLeftIt)
{
    test::ScreenDirector screen(480.0f, 320.0f);
    GX_REQUIRE_GL(screen.isValid());
    // The finger drags up from view y 220 (points, downwards) in steps of 20 points, each frame from frame 11 on.
    const std::string drag = test::fingerDrag(10, 240.0f, 220.0f, -20.0f, 6);
    // The issue's drag: 108 points in steps two frames apart.
    const std::string slowDrag = test::fingerDrag(10, 240.0f, 200.0f, -18.0f, 6, 2);
    const struct
    {
        const char* what;
        std::string script;
        float dragged;
        // How far the container goes on after the drag: 0.7 of the finger's speed at the lift, in points a second.
        float fling;
    } cases[] = {
        {"dragged two frames a step, held 18 frames, lifted", slowDrag + test::fingerLine(40, "touch-ended", 240, 92),
         108.0f, 0.0f},
        {"held 18 frames, one more move on the spot, lifted",
         slowDrag + test::fingerLine(39, "touch-moved", 240, 92) + test::fingerLine(40, "touch-ended", 240, 92),
         108.0f, 0.0f},
        // 100 points in 5 frames: 1200 points a second.
        {"lifted while moving", drag + test::fingerLine(17, "touch-ended", 240, 80), 120.0f, 0.7f * 1200.0f},
        {"lifted in the frame of its last step", drag + test::fingerLine(16, "touch-ended", 240, 100), 120.0f,
         0.7f * 1200.0f},
        // 80 points in 4 frames and the 2 frames of rest.
        {"held for a third of the window, lifted", drag + test::fingerLine(18, "touch-ended", 240, 100), 120.0f,
         0.7f * 80.0f * 60.0f / 6.0f},
        {"held for a whole window, lifted", drag + test::fingerLine(23, "touch-ended", 240, 100), 120.0f, 0.0f},
    };
    // Then a tap at view y 158, 102 points below the list's top, once the list is still.
    const std::string tap = test::fingerTap(400, 240, 158);
    int tapped = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // 50 rows of 36 points in a 300 × 200 list whose top-left corner is at (90, 60) of the view.
        Scene* scene = Scene::create();
        ListView* list = ListView::create();
        list->setDirection(ScrollView::Direction::VERTICAL);
        list->setContentSize(Size(300.0f, 200.0f));
        list->setPosition(Vec2(90.0f, 60.0f));
        list->setBounceEnabled(false);
        tapped = 0;
        for (int i = 1; i <= 50; ++i) {
            Layout* row = Layout::create();
            row->setContentSize(Size(300.0f, 36.0f));
            row->setTouchEnabled(true);
            row->addClickEventListener([&tapped, i](Ref*) { tapped = i; });
            list->pushBackCustomItem(row);
        }
        scene->addChild(list);
        screen.run(scene);
        test::ReplayedFrames frames(screen, c.script + tap);
        ASSERT_TRUE(frames.loaded());
        frames.runTo(9);
        const float top = list->getInnerContainerPosition().y;
        ASSERT_FLOAT_EQ(-1600.0f, top);
        frames.runTo(40);
        ASSERT_TRUE(frames.runWhile([list] { return list->isAutoScrolling(); }));
        ASSERT_LT(frames.frame(), 400);
        // The frames' milliseconds round to 16 or 17.
        EXPECT_NEAR(top + c.dragged + c.fling, list->getInnerContainerPosition().y, 0.02f * c.fling + 0.01f);

        frames.runTo(403);
        const float fromTop = 1800.0f - (102.0f - list->getInnerContainerPosition().y);
        EXPECT_EQ(static_cast<int>(fromTop / 36.0f) + 1, tapped);
        if (c.fling == 0.0f) {
            EXPECT_EQ(static_cast<int>((c.dragged + 102.0f) / 36.0f) + 1, tapped);
        }
    }
}

// ---- Issue 206

// A rich text of "a", 16,000 combining acute accents and 100 words, 300 points wide, took 13 s to lay out: a row
// holding the stack fit no bitmap, so it measured 0 and counted as fitting, and the row search measured and shaped
// the whole stack again for each row end it tried, each shaping costing the square of the stack. The system font
// shapes at most StandInControl::kMostMarksOnALetter marks on a letter, and a row that measures nothing while its
// characters have width does not fit: a stack is laid out as the stack the font draws, in as many measures and
// shapings, per word and per character; the words beside a stack too large for any bitmap keep rows of their own,
// and a text of which nothing can be drawn is measured once.
TEST(Regression, Issue206_RichTextLaysAStackOfMarksOutAsTheMarksItDraws)
{
    test::SpriteScreen screen;
    GX_REQUIRE_GL(screen.isValid());
    GX_REQUIRE_FONT(FileUtils::getInstance()->isFileExist(test::kSystemFontFile));
    GX_REQUIRE_SCRIPT_FONT(test::kThaiFont);
    constexpr std::size_t kMarks = 16000;
    constexpr std::size_t kKept = StandInControl::kMostMarksOnALetter;
    using Mode = RichText::WrapMode;
    struct Pass
    {
        std::string rows;
        Size size;
        std::size_t measures;
        std::size_t shaped;
    };
    const auto layOut = [](const std::string& text, Mode mode) {
        test::OpenRichText* richText = test::OpenRichText::make();
        richText->setContentSize(Size(300.0f, 0.0f));
        richText->setWrapMode(mode);
        richText->pushBackElement(RichElementText::create(0, Color4B::WHITE, 255, text, "DejaVu Sans", 16.0f));
        const std::size_t shapedBefore = StandInControl::getCharactersShaped();
        richText->formatText();
        return Pass{test::rowsOf(*richText), richText->getContentSize(), richText->getMeasureCount(),
                    StandInControl::getCharactersShaped() - shapedBefore};
    };
    const struct
    {
        const char* what;
        const char* base;
        const char* mark;
    } cases[] = {
        {"acute accents on a Latin letter", "a", "\u0301"},
        {"Thai vowel marks on a consonant", "ก", "\u0E34"},
        {"Arabic shaddas on a letter", "ب", "\u0651"},
    };
    for (const auto& c : cases) {
        test::LogCapture log;
        for (const Mode mode : {Mode::WRAP_PER_WORD, Mode::WRAP_PER_CHAR}) {
            SCOPED_TRACE(std::string(c.what) + (mode == Mode::WRAP_PER_WORD ? ", per word" : ", per character"));
            const std::string kept = test::repeatedAfter("", c.mark, kKept);
            const Pass drawn = layOut(c.base + kept + test::hundredWords(), mode);
            Pass stacked = layOut(test::repeatedAfter(c.base, c.mark, kMarks) + test::hundredWords(), mode);
            // The row keeps the whole stack in its text; it lies where the marks the font draws lie, as large.
            const std::string whole = test::repeatedAfter("", c.mark, kMarks);
            const std::size_t at = stacked.rows.find(whole);
            ASSERT_NE(std::string::npos, at);
            stacked.rows.replace(at, whole.size(), kept);
            EXPECT_EQ(drawn.rows, stacked.rows);
            EXPECT_TRUE(test::sameSize(drawn.size, stacked.size));
            EXPECT_EQ(drawn.measures, stacked.measures);
            EXPECT_EQ(drawn.shaped, stacked.shaped);
        }
        // Once for the stack, however many rows and passes measure it.
        EXPECT_EQ(1u, log.count("carries 16000 combining marks")) << log.text();
    }

    // At 1,000 points words and a stack of 32 on one row make a bitmap larger than a text bitmap may be, though each
    // draws alone: every word beside the stack still stands on a row that draws, found in a few measures.
    const std::string stack = test::repeatedAfter("a", "\u0301", kKept);
    ASSERT_TRUE(test::sameSize(Size::ZERO,
                               Label::createWithSystemFont("x y " + stack, "DejaVu Sans", 1000.0f)->getContentSize()));
    for (const Mode mode : {Mode::WRAP_PER_WORD, Mode::WRAP_PER_CHAR}) {
        test::OpenRichText* richText = test::OpenRichText::make();
        richText->setContentSize(Size(12000.0f, 0.0f));
        richText->setWrapMode(mode);
        richText->pushBackElement(
            RichElementText::create(0, Color4B::WHITE, 255, "x y " + stack + " w z", "DejaVu Sans", 1000.0f));
        richText->formatText();
        for (Node* renderer : richText->renderers())
            EXPECT_GT(renderer->getContentSize().width, 0.0f) << static_cast<Label*>(renderer)->getString();
        std::string rows = test::rowsOf(*richText);
        EXPECT_NE(std::string::npos, rows.find('|')) << rows;
        rows.erase(std::remove_if(rows.begin(), rows.end(), [](char c) { return c == ' ' || c == '|'; }), rows.end());
        EXPECT_EQ("xy" + stack + "wz", rows);
        EXPECT_LE(richText->getMeasureCount(), 32u);
    }
    // Where no character draws at all, the text is one label that shows nothing, as a label of it is: each of its
    // five characters measured alone, the text once.
    test::OpenRichText* huge = test::OpenRichText::make();
    huge->setContentSize(Size(300.0f, 0.0f));
    huge->pushBackElement(RichElementText::create(0, Color4B::WHITE, 255, "x y " + stack, "DejaVu Sans", 20000.0f));
    huge->formatText();
    ASSERT_EQ(1u, huge->renderers().size());
    EXPECT_EQ("x y " + stack, static_cast<Label*>(huge->renderers().at(0))->getString());
    EXPECT_TRUE(test::sameSize(Size::ZERO, huge->renderers().at(0)->getContentSize()));
    EXPECT_EQ(6u, huge->getMeasureCount());
}

} // namespace
} // namespace gx::ui
