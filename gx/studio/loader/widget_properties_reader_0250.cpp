/*
 * Builds widgets from the early JSON key set: each node's "classname" is looked up in a table that
 * pairs a factory with a setter, and the node's "options" object is handed to that setter. The
 * recursive widgetFromJsonDictionary drives this, sending each build through buildWithinBudget
 * before it descends into "children". The setters share a fixed frame: check the widget's type,
 * apply the common step, then their own keys in an order that matters, with the colour step near
 * or at the end. Small helpers read the keys with fixed defaults, so a setter asks has() first
 * wherever a missing key must not count as 0 or false. Image names depend on m_filePath, which has
 * to be set before the tree is read.
 */
#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/loader/internal/entry_builds.h"
#include "gx/studio/loader/widget_properties_reader.h"
#include "gx/studio/loader/widget_reader.h"
#include "gx/scene/font_definition.h"
#include "gx/ui/button.h"
#include "gx/ui/check_box.h"
#include "gx/ui/image_view.h"
#include "gx/ui/layout.h"
#include "gx/ui/list_view.h"
#include "gx/ui/loading_bar.h"
#include "gx/ui/scroll_view.h"
#include "gx/ui/slider.h"
#include "gx/ui/text.h"
#include "gx/ui/text_atlas.h"
#include "gx/ui/text_bmfont.h"
#include "gx/ui/text_field.h"

#include <rapidjson/document.h>

namespace studio {
namespace {

using gx::ui::Widget;
using TexType = Widget::TextureResType;
using Setter = void (WidgetPropertiesReader0250::*)(Widget*, const rapidjson::Value&);

// One row of the class table. The factory and the setter must agree on the widget type: a setter
// casts its widget and returns at once on a mismatch, which would leave the new widget without
// even its common properties.
struct Kind
{
    // Compared whole and case-sensitively with the node's "classname".
    const char* className;
    Widget* (*make)();
    // The setters are virtual, so a call through this pointer reaches the override when a derived
    // reader replaces one.
    Setter setter;
};

// Gives the different create() functions one signature, so that their addresses fit in the table;
// the result converts to the base pointer here.
template <typename W>
Widget* make()
{
    return W::create();
}

// Several names may share a row's content: "Button" and "TextButton" differ in name only, as do
// "Label" and "TextArea", or "ScrollView" and "DragPanel". A new class name needs just a row here
// if an existing setter reads its keys. Names must stay unique, since the lookup keeps the last
// match.
const Kind kKinds[] = {
    {"Button", &make<gx::ui::Button>, &WidgetPropertiesReader0250::setPropsForButtonFromJsonDictionary},
    {"TextButton", &make<gx::ui::Button>, &WidgetPropertiesReader0250::setPropsForButtonFromJsonDictionary},
    {"CheckBox", &make<gx::ui::CheckBox>, &WidgetPropertiesReader0250::setPropsForCheckBoxFromJsonDictionary},
    {"Label", &make<gx::ui::Text>, &WidgetPropertiesReader0250::setPropsForLabelFromJsonDictionary},
    {"TextArea", &make<gx::ui::Text>, &WidgetPropertiesReader0250::setPropsForLabelFromJsonDictionary},
    {"LabelAtlas", &make<gx::ui::TextAtlas>, &WidgetPropertiesReader0250::setPropsForLabelAtlasFromJsonDictionary},
    {"LabelBMFont", &make<gx::ui::TextBMFont>, &WidgetPropertiesReader0250::setPropsForLabelBMFontFromJsonDictionary},
    {"LoadingBar", &make<gx::ui::LoadingBar>, &WidgetPropertiesReader0250::setPropsForLoadingBarFromJsonDictionary},
    {"ScrollView", &make<gx::ui::ScrollView>, &WidgetPropertiesReader0250::setPropsForScrollViewFromJsonDictionary},
    {"DragPanel", &make<gx::ui::ScrollView>, &WidgetPropertiesReader0250::setPropsForScrollViewFromJsonDictionary},
    {"TextField", &make<gx::ui::TextField>, &WidgetPropertiesReader0250::setPropsForTextFieldFromJsonDictionary},
    {"ImageView", &make<gx::ui::ImageView>, &WidgetPropertiesReader0250::setPropsForImageViewFromJsonDictionary},
    {"Panel", &make<gx::ui::Layout>, &WidgetPropertiesReader0250::setPropsForLayoutFromJsonDictionary},
    {"Slider", &make<gx::ui::Slider>, &WidgetPropertiesReader0250::setPropsForSliderFromJsonDictionary},
};

DictionaryHelper* json()
{
    return DictionaryHelper::getInstance();
}

// Tells a missing key from a stored 0 or false, which the readers below cannot do: they return the
// same value for both.
bool has(const rapidjson::Value& options, const char* key)
{
    return json()->checkObjectExist(options, key);
}

// A missing key reads as 0; callers that want to keep the widget's own value must ask has() first.
int intOf(const rapidjson::Value& options, const char* key)
{
    return json()->getIntValue(options, key, 0);
}

float floatOf(const rapidjson::Value& options, const char* key)
{
    return json()->getFloatValue(options, key, 0.0f);
}

bool boolOf(const rapidjson::Value& options, const char* key)
{
    return json()->getBooleanValue(options, key, false);
}

// A null result becomes an empty string, because building a std::string from a null pointer is
// undefined. Callers that must tell missing from empty cannot use this helper.
std::string textOf(const rapidjson::Value& options, const char* key)
{
    const char* text = json()->getStringValue(options, key, nullptr);
    return text ? text : "";
}

/** A colour of three integer keys (low 8 bits); 255 for each missing one. */
gx::Color3B colorOf(const rapidjson::Value& options, const char* r, const char* g, const char* b)
{
    // The cast wraps and does not clamp: 300 gives 44 and -1 gives 255. The default of 255 makes a
    // colour with no keys at all white.
    auto component = [&](const char* key) {
        return static_cast<uint8_t>(has(options, key) ? intOf(options, key) : 255);
    };
    const uint8_t red = component(r);
    const uint8_t green = component(g);
    const uint8_t blue = component(b);
    return gx::Color3B(red, green, blue);
}

// Missing parts read as 0. The setters call this only when their scale-9 flag is on, so insets
// stored beside a flag that is off have no effect.
gx::Rect capInsetsOf(const rapidjson::Value& options)
{
    return gx::Rect(floatOf(options, "capInsetsX"), floatOf(options, "capInsetsY"), floatOf(options, "capInsetsWidth"),
                    floatOf(options, "capInsetsHeight"));
}

} // namespace

// Entry for the root node, which counts as depth 0; the private overload does the recursion.
Widget* WidgetPropertiesReader0250::widgetFromJsonDictionary(const rapidjson::Value& node)
{
    return widgetFromJsonDictionary(node, 0);
}

// Works depth first: a widget has its own properties before its children are built, and children
// are added in the order of the array. A null child is skipped and its siblings still load, so
// null is fatal only for the root.
Widget* WidgetPropertiesReader0250::widgetFromJsonDictionary(const rapidjson::Value& node, int depth)
{
    if (tooDeep(depth))
        return nullptr;
    const std::string className = textOf(node, "classname");
    const Kind* kind = nullptr;
    for (const Kind& candidate : kKinds)
        if (className == candidate.className)
            kind = &candidate;
    // An unknown class name drops the whole branch, since the return comes before the children are
    // read.
    if (!kind)
        return nullptr;
    const rapidjson::Value& options = json()->getSubDictionary(node, "options");
    // Creation and properties form one step, so buildWithinBudget gets a finished widget to weigh,
    // or can decide not to run the step at all.
    const auto make = [&]() -> Widget* {
        Widget* widget = kind->make();
        if (widget)
            (this->*(kind->setter))(widget, options);
        return widget;
    };
    Widget* widget = buildWithinBudget(getWidgetReaderClassName(className), make,
                                       [&](Widget* standIn) { setPropsForWidgetFromJsonDictionary(standIn, options); });
    if (!widget)
        return nullptr;

    // Must be declared before the loop: it lives until this function returns and so spans the
    // building of the whole branch below this widget.
    const detail::EnteringBox entering(widget);
    // A node without "children" counts 0 and becomes a leaf.
    const int count = json()->getArrayCount(node, "children", 0);
    for (int i = 0; i < count; ++i) {
        // Positions are kept as read: these files place children without the parent's anchor offset.
        if (Widget* child = widgetFromJsonDictionary(json()->getSubDictionary(node, "children", i), depth + 1))
            widget->addChild(child);
    }
    return widget;
}

// With the directory "ui/", a stored "ok.png" gives "ui/ok.png" when not merged and stays "ok.png"
// when merged. The result must be loaded with the matching resource type, PLIST for merged and
// LOCAL otherwise.
std::string WidgetPropertiesReader0250::imageName(const rapidjson::Value& options, const char* key, bool merged) const
{
    const std::string name = textOf(options, key);
    // An empty name stays empty; with the prefix it would turn into the path of the directory
    // itself.
    if (merged || name.empty())
        return name;
    return m_filePath + name;
}

void WidgetPropertiesReader0250::setPropsForWidgetFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    if (!widget)
        return;
    if (has(options, "ignoreSize"))
        widget->ignoreContentAdaptWithSize(boolOf(options, "ignoreSize"));
    widget->setContentSize(gx::Size(floatOf(options, "width"), floatOf(options, "height")));
    widget->setTag(intOf(options, "tag"));
    widget->setActionTag(intOf(options, "actiontag"));
    widget->setTouchEnabled(boolOf(options, "touchAble"));
    // Read without textOf, which would turn the null of a missing name into an empty string and
    // hide the case that needs "default".
    const char* name = json()->getStringValue(options, "name", nullptr);
    widget->setName(name ? name : "default");
    widget->setPosition(gx::Vec2(floatOf(options, "x"), floatOf(options, "y")));
    // The check is needed because a missing scale would read as 0 and shrink the widget to
    // nothing.
    if (has(options, "scaleX"))
        widget->setScaleX(floatOf(options, "scaleX"));
    if (has(options, "scaleY"))
        widget->setScaleY(floatOf(options, "scaleY"));
    if (has(options, "rotation"))
        widget->setRotation(floatOf(options, "rotation"));
    // Without the check, an entry that leaves out "visible" would be hidden.
    if (has(options, "visible"))
        widget->setVisible(boolOf(options, "visible"));
    widget->setLocalZOrder(intOf(options, "ZOrder"));
}

// When there is no shared reader the step is skipped and the widget keeps the colours it has.
void WidgetPropertiesReader0250::setColorPropsForWidgetFromJsonDictionary(Widget* widget,
                                                                          const rapidjson::Value& options)
{
    // The same keys, defaults and order as the widget reader's colour step.
    if (WidgetReader* reader = WidgetReader::getInstance())
        reader->setColorPropsFromJsonDictionary(widget, options);
}

// The cast comes before the common step, so a null or foreign widget is left untouched.
void WidgetPropertiesReader0250::setPropsForButtonFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    auto* button = dynamic_cast<gx::ui::Button*>(widget);
    if (!button)
        return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    const bool scale9 = boolOf(options, "scale9Enable");
    button->setScale9Enabled(scale9);
    // One flag decides for the three images together: they are either all sheet frames or all
    // files.
    const bool merged = boolOf(options, "useMergedTexture");
    button->loadTextures(imageName(options, "normal", merged), imageName(options, "pressed", merged),
                         imageName(options, "disabled", merged), merged ? TexType::PLIST : TexType::LOCAL);
    if (scale9) {
        button->setCapInsets(capInsetsOf(options));
        // Replaces the size from the common step, and only when both keys exist. With width 100,
        // height 40 and a lone "scale9Width" of 200, the button is not given a new size.
        if (has(options, "scale9Width") && has(options, "scale9Height"))
            button->setContentSize(gx::Size(floatOf(options, "scale9Width"), floatOf(options, "scale9Height")));
    }
    button->setTitleColor(colorOf(options, "textColorR", "textColorG", "textColorB"));
    // The title last, once its font and size are set; a stored size that hides it (0 or less) after it.
    const bool sized = has(options, "fontSize");
    // Three cases follow: a stored 20 is set before the title, a stored 0 or -3 is held back until
    // the title has been shown, and a missing size is never set, so the button keeps its own. The
    // 0 used for a missing key is harmless because both later tests also ask sized.
    const auto fontSize = static_cast<float>(sized ? intOf(options, "fontSize") : 0);
    if (sized && fontSize > 0.0f)
        button->setTitleFontSize(fontSize);
    if (has(options, "fontName"))
        button->setTitleFontName(textOf(options, "fontName"));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
    // The order of the tests matters: rapidjson asserts when operator[] is given a missing key. A
    // stored null leaves the title alone, while a stored empty string is passed on.
    if (has(options, "text") && !options["text"].IsNull())
        detail::showTitle(button, textOf(options, "text"));
    if (sized && fontSize <= 0.0f)
        button->setTitleFontSize(fontSize);
}

void WidgetPropertiesReader0250::setPropsForCheckBoxFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    auto* box = dynamic_cast<gx::ui::CheckBox*>(widget);
    if (!box)
        return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    const bool merged = boolOf(options, "useMergedTexture");
    // The argument order is not that of the selected and disabled pairs: box, selected box, cross,
    // then disabled box and disabled cross. The one merged flag covers all five images.
    box->loadTextures(imageName(options, "backGroundBox", merged), imageName(options, "backGroundBoxSelected", merged),
                      imageName(options, "frontCross", merged), imageName(options, "backGroundBoxDisabled", merged),
                      imageName(options, "frontCrossDisabled", merged), merged ? TexType::PLIST : TexType::LOCAL);
    // Written even when the key is missing, which leaves the box unselected.
    box->setSelected(boolOf(options, "selectedState"));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForImageViewFromJsonDictionary(Widget* widget,
                                                                        const rapidjson::Value& options)
{
    auto* image = dynamic_cast<gx::ui::ImageView*>(widget);
    if (!image)
        return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    const bool merged = boolOf(options, "useMergedTexture");
    const std::string file = imageName(options, "fileName", merged);
    const bool scale9 = boolOf(options, "scale9Enable");
    image->setScale9Enabled(scale9);
    image->loadTexture(file, merged ? TexType::PLIST : TexType::LOCAL);
    if (scale9) {
        // Both keys are needed to replace the size from the common step; it happens after the
        // texture is loaded. With the scale-9 flag off, neither this size nor the insets are read.
        if (has(options, "scale9Width") && has(options, "scale9Height"))
            image->setContentSize(gx::Size(floatOf(options, "scale9Width"), floatOf(options, "scale9Height")));
        image->setCapInsets(capInsetsOf(options));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// Font, area and alignments keep the label's own value when their key is missing, but the text
// does not: without "text" an empty string is set.
void WidgetPropertiesReader0250::setPropsForLabelFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    auto* label = dynamic_cast<gx::ui::Text*>(widget);
    if (!label)
        return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    label->setTouchScaleChangeEnabled(boolOf(options, "touchScaleEnable"));
    // Read as an integer, so a stored 18.7 sets a size of 18.
    if (has(options, "fontSize"))
        label->setFontSize(static_cast<float>(intOf(options, "fontSize")));
    if (has(options, "fontName"))
        label->setFontName(textOf(options, "fontName"));
    // The area needs both keys; one alone is ignored.
    if (has(options, "areaWidth") && has(options, "areaHeight"))
        label->setTextAreaSize(gx::Size(floatOf(options, "areaWidth"), floatOf(options, "areaHeight")));
    if (has(options, "hAlignment"))
        label->setTextHorizontalAlignment(static_cast<gx::TextHAlignment>(intOf(options, "hAlignment")));
    if (has(options, "vAlignment"))
        label->setTextVerticalAlignment(static_cast<gx::TextVAlignment>(intOf(options, "vAlignment")));
    // Once its font, size and area are known: its bitmap is drawn once, and only when the load's budget takes it.
    label->setString(
        detail::textWithinBudget(label->getVirtualRenderer(), textOf(options, "text"), detail::customBox(label)));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// The character map is looked for as a file beside the layout, with no merged form as images have.
void WidgetPropertiesReader0250::setPropsForLabelAtlasFromJsonDictionary(Widget* widget,
                                                                         const rapidjson::Value& options)
{
    auto* atlas = dynamic_cast<gx::ui::TextAtlas*>(widget);
    if (!atlas)
        return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    // The map, its cell size and its first character only make sense together. If one of the five
    // keys is missing, or the map's name is empty, setProperty is not called and the widget gets
    // just its common and colour properties.
    const bool complete = has(options, "stringValue") && has(options, "charMapFile") && has(options, "itemWidth") &&
                          has(options, "itemHeight") && has(options, "startCharMap");
    const std::string map = textOf(options, "charMapFile");
    // The cells stay in pixels of the image: the character map divides by the content scale factor itself.
    if (complete && !map.empty())
        atlas->setProperty(detail::glyphsWithinBudget(atlas, textOf(options, "stringValue")), m_filePath + map,
                           intOf(options, "itemWidth"), intOf(options, "itemHeight"), textOf(options, "startCharMap"));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForLabelBMFontFromJsonDictionary(Widget* widget,
                                                                          const rapidjson::Value& options)
{
    auto* label = dynamic_cast<gx::ui::TextBMFont*>(widget);
    if (!label)
        return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    // The font file goes first, so that the renderer passed on for weighing the text already has
    // its font.
    label->setFntFile(m_filePath + textOf(options, "fileName"));
    label->setString(detail::textWithinBudget(label->getVirtualRenderer(), textOf(options, "text")));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForLoadingBarFromJsonDictionary(Widget* widget,
                                                                         const rapidjson::Value& options)
{
    auto* bar = dynamic_cast<gx::ui::LoadingBar*>(widget);
    if (!bar)
        return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    const bool merged = boolOf(options, "useMergedTexture");
    // The texture is loaded before direction and percent are applied. Both of those are written
    // even when missing: direction then takes the enum value 0 and the bar stands at 0 percent.
    bar->loadTexture(imageName(options, "texture", merged), merged ? TexType::PLIST : TexType::LOCAL);
    bar->setDirection(static_cast<gx::ui::LoadingBar::Direction>(intOf(options, "direction")));
    bar->setPercent(floatOf(options, "percent"));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForSliderFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    auto* slider = dynamic_cast<gx::ui::Slider*>(widget);
    if (!slider)
        return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    // The slider has its own key for this flag and reads no cap insets.
    const bool scale9 = boolOf(options, "barTextureScale9Enable");
    slider->setScale9Enabled(scale9);
    const bool merged = boolOf(options, "useMergedTexture");
    // Shared by the bar, the ball images and the progress bar, so one slider cannot mix sheet
    // frames and files.
    const TexType type = merged ? TexType::PLIST : TexType::LOCAL;
    // Without a bar image nothing is loaded for the bar, and "length" is not read either.
    if (has(options, "barFileName")) {
        slider->loadBarTexture(imageName(options, "barFileName", merged), type);
        // Only the width comes from the file; the height is the one the slider reports once the
        // bar is loaded. A length of 300 on a slider 20 high asks for 300 by 20.
        if (scale9)
            slider->setContentSize(gx::Size(floatOf(options, "length"), slider->getContentSize().height));
    }
    slider->loadSlidBallTextures(imageName(options, "ballNormal", merged), imageName(options, "ballPressed", merged),
                                 imageName(options, "ballDisabled", merged), type);
    // An integer here, where the loading bar takes a float: 37.8 becomes 37.
    slider->setPercent(intOf(options, "percent"));
    slider->loadProgressBarTexture(imageName(options, "progressBarFileName", merged), type);
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForTextFieldFromJsonDictionary(Widget* widget,
                                                                        const rapidjson::Value& options)
{
    auto* field = dynamic_cast<gx::ui::TextField*>(widget);
    if (!field)
        return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (has(options, "fontSize"))
        field->setFontSize(intOf(options, "fontSize"));
    if (has(options, "fontName"))
        field->setFontName(textOf(options, "fontName"));
    if (has(options, "touchSizeWidth") && has(options, "touchSizeHeight"))
        field->setTouchSize(gx::Size(floatOf(options, "touchSizeWidth"), floatOf(options, "touchSizeHeight")));
    const bool maxLengthEnabled = boolOf(options, "maxLengthEnable");
    field->setMaxLengthEnabled(maxLengthEnabled);
    // A limit stored while the flag is off is ignored, and the field keeps its own.
    if (maxLengthEnabled)
        field->setMaxLength(intOf(options, "maxLength"));
    const bool password = boolOf(options, "passwordEnable");
    field->setPasswordEnabled(password);
    // The style text is read only for a password field; a missing one is then set as empty.
    if (password)
        field->setPasswordStyleText(textOf(options, "passwordStyleText").c_str());
    // Runs before the texts, unlike in most other setters, because the texts have to come after
    // everything that changes how they are drawn.
    setColorPropsForWidgetFromJsonDictionary(widget, options);
    // Last, once the font, size, limit and password style are set, so what the field shows is drawn once.
    const std::string placeholder =
        has(options, "placeHolder") ? textOf(options, "placeHolder") : field->getPlaceHolder();
    // The two texts differ when missing: "text" becomes empty, while the placeholder is the
    // field's current one handed back to it.
    detail::showFieldTexts(field, textOf(options, "text"), placeholder, detail::customBox(field));
}

// Also serves scroll views, whose setter calls it for their background and common properties;
// changes here reach both kinds.
void WidgetPropertiesReader0250::setPropsForLayoutFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    auto* layout = dynamic_cast<gx::ui::Layout*>(widget);
    if (!layout)
        return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    // Scroll and list views clip through their own container.
    if (!dynamic_cast<gx::ui::ScrollView*>(widget) && !dynamic_cast<gx::ui::ListView*>(widget))
        layout->setClippingEnabled(boolOf(options, "clipAble"));
    const bool scale9 = boolOf(options, "backGroundScale9Enable");
    layout->setBackGroundImageScale9Enabled(scale9);
    layout->setBackGroundColorVector(gx::Vec2(floatOf(options, "vectorX"), floatOf(options, "vectorY")));
    layout->setBackGroundColorType(static_cast<gx::ui::Layout::BackGroundColorType>(intOf(options, "colorType")));
    // Differs from colorOf in its default: a missing component is 0, so a colour with no keys is
    // black, not white. Values keep their low 8 bits, so 256 also becomes 0.
    auto color = [&](const char* r, const char* g, const char* b) {
        return gx::Color3B(static_cast<uint8_t>(intOf(options, r)), static_cast<uint8_t>(intOf(options, g)),
                           static_cast<uint8_t>(intOf(options, b)));
    };
    // Both the gradient's pair and the plain colour below are stored whatever the colour type is;
    // they go to two overloads of the same name.
    layout->setBackGroundColor(color("bgStartColorR", "bgStartColorG", "bgStartColorB"),
                               color("bgEndColorR", "bgEndColorG", "bgEndColorB"));
    layout->setBackGroundColor(color("bgColorR", "bgColorG", "bgColorB"));
    // Missing reads as 0, which makes the background colour fully transparent.
    layout->setBackGroundColorOpacity(static_cast<uint8_t>(intOf(options, "bgColorOpacity")));
    const bool merged = boolOf(options, "useMergedTexture");
    layout->setBackGroundImage(imageName(options, "backGroundImage", merged), merged ? TexType::PLIST : TexType::LOCAL);
    // The insets follow the image they apply to.
    if (scale9)
        layout->setBackGroundImageCapInsets(capInsetsOf(options));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForScrollViewFromJsonDictionary(Widget* widget,
                                                                         const rapidjson::Value& options)
{
    auto* scroll = dynamic_cast<gx::ui::ScrollView*>(widget);
    if (!scroll)
        return;
    // Brings in the common step, the background and a first colour step; it must come first, as
    // the keys below build on the size it sets.
    setPropsForLayoutFromJsonDictionary(widget, options);
    // Written even when the keys are missing, in which case an inner size of 0 by 0 is asked for.
    scroll->setInnerContainerSize(gx::Size(floatOf(options, "innerWidth"), floatOf(options, "innerHeight")));
    // Read as an integer: a fraction is truncated, a value beyond an int reads as 0.
    scroll->setDirection(static_cast<gx::ui::ScrollView::Direction>(intOf(options, "direction")));
    scroll->setBounceEnabled(boolOf(options, "bounceEnable"));
    // The second colour step for this widget; it reads the same options as the first, so it hands
    // on the same values.
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

} // namespace studio
