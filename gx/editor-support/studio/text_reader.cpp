/*
 * Fills text widgets from three sources: JSON dictionaries, binary key/value nodes and FlatBuffers
 * tables; it also writes such a table from the editor's XML. Each road leaves the properties
 * common to widgets to WidgetReader and handles the text's own here. On the FlatBuffers road,
 * creating a node and updating an existing one both end in apply, once the options have been
 * verified. The attribute names, defaults and alignment numbers of the XML writer must stay in
 * step with what apply reads.
 */
#include "gx/editor-support/studio/text_reader.h"

#include "gx/editor-support/studio/dictionary_helper.h"
#include "gx/editor-support/studio/gui_reader.h"
#include "gx/editor-support/studio/gx_loader.h"
#include "gx/editor-support/studio/internal/common_options.h"
#include "gx/editor-support/studio/internal/scene_buffer.h"
#include "gx/editor-support/studio/localization_manager.h"
#include "gx/files/file_utils.h"
#include "gx/scene/font_definition.h"
#include "gx/ui/text.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

namespace studio {
namespace {

using gx::ui::Text;

// Exact, case-sensitive comparison; neither pointer may be null.
bool is(const char* key, const char* name)
{
    return std::strcmp(key, name) == 0;
}

// Alignments travel as plain numbers. The XML writer stores 0 for left, 1 for centre and 2 for
// right, so the enumerators must keep those values or existing files change their look.
gx::TextHAlignment horizontal(int32_t value)
{
    return static_cast<gx::TextHAlignment>(value);
}

gx::TextVAlignment vertical(int32_t value)
{
    return static_cast<gx::TextVAlignment>(value);
}

gx::Color4B colorOf(const schema::ColorValue& c)
{
    return gx::Color4B(c.r(), c.g(), c.b(), c.a());
}

// Expects a non-null widget and verified options; both callers check this first. The order
// matters: the shared widget properties go in after the text's own, and the size comes last.
void apply(Text* text, const schema::TextProps* options)
{
    text->setTouchScaleChangeEnabled(options->touchScaleChangeAble());
    text->setFontSize(static_cast<float>(options->fontSize()));
    const gx::Size area(static_cast<float>(options->areaWidth()), static_cast<float>(options->areaHeight()));
    // One non-zero side is enough: 200 by 0 is applied, while 0 by 0 leaves the widget's present
    // text area alone.
    if (std::fabs(area.width) > FLT_EPSILON || std::fabs(area.height) > FLT_EPSILON)
        text->setTextAreaSize(area);

    // A font file that exists wins over the font name.
    std::string fontFile;
    if (const schema::ResourceRef* font = options->fontResource())
        fontFile = detail::text(font->path());
    // The empty path is ruled out before the file system is asked. Without a usable file the
    // stored font name is set, even if it is empty.
    if (!fontFile.empty() && gx::FileUtils::getInstance()->isFileExist(fontFile))
        text->setFontName(fontFile);
    else
        text->setFontName(detail::text(options->fontName()));

    text->setTextHorizontalAlignment(horizontal(options->horizontalAlignmentType()));
    text->setTextVerticalAlignment(vertical(options->verticalAlignmentType()));
    // The colour is an optional field whose accessor gives null when it is absent, so the flag
    // alone is not enough to read it.
    if (options->outlineEnabled() && options->outlineColor())
        text->enableOutline(colorOf(*options->outlineColor()), options->outlineSize());
    if (options->shadowEnabled() && options->shadowColor())
        text->enableShadow(colorOf(*options->shadowColor()),
                           gx::Size(options->shadowOffsetX(), options->shadowOffsetY()), options->shadowBlurRadius());

    const std::string label = detail::text(options->labelText());
    // For localized text the stored label is the lookup key, not the words to show.
    text->setString(options->isLocalized() ? getCurrentLocalizationManager()->getLocalizationString(label) : label);

    // The editor's colour is the text colour; the node keeps the colour it had.
    const schema::NodeCommonOptions* base = options->baseOptions();
    // The shared widget pass applies the base options, colour included, so the node's own colour
    // is saved before it and put back after. A base colour of (255, 0, 0) thus ends up on the text
    // only and does not tint the node as well.
    const gx::Color3B nodeColor = text->getColor();
    WidgetReader::getInstance()->setPropsWithFlatBuffers(text, reinterpret_cast<const flatbuffers::Table*>(base));
    text->setColor(nodeColor);
    if (base && base->color())
        text->setTextColor(colorOf(*base->color()));

    text->setUnifySizeEnabled(false);
    // A custom size switches the ignore flag off, and only then is the stored size applied;
    // otherwise the stored size is left unused. The flag has to be set first, because the next
    // test reads it back from the widget.
    text->ignoreContentAdaptWithSize(!options->isCustomSize());
    if (!text->isIgnoreContentAdaptWithSize() && base && base->size())
        text->setContentSize(gx::Size(base->size()->width(), base->size()->height()));
}

} // namespace

// Ties the name "TextReader" to createInstance; registerObjectTypes passes this record to the
// object factory.
gx::ObjectFactory::TInfo TextReader::__Type("TextReader", &TextReader::createInstance);

TextReader* TextReader::getInstance()
{
    static TextReader* s_instance = nullptr;
    // A failed allocation leaves the pointer null, so the caller gets null and the next call tries
    // again.
    if (!s_instance)
        s_instance = new (std::nothrow) TextReader();
    return s_instance;
}

// The factory receives the shared reader, not a fresh object, so nothing belonging to one widget
// may be kept in the reader between calls.
gx::Ref* TextReader::createInstance()
{
    return getInstance();
}

// The widget must really be a Text, since the cast is unchecked; null is ignored. Missing text,
// font size and touch scaling get defaults ("Text Label", 20, false), while missing alignments
// leave the widget's values as they are.
void TextReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options)
{
    auto* text = static_cast<Text*>(widget);
    if (!text)
        return;
    WidgetReader::setPropsFromJsonDictionary(text, options);
    DictionaryHelper* json = DictionaryHelper::getInstance();
    text->setTouchScaleChangeEnabled(json->getBooleanValue(options, "touchScaleEnable", false));
    const std::string content = json->getStringValue(options, "text", "Text Label");
    text->setFontNameAndSize(json->getStringValue(options, "fontName", ""),
                             static_cast<float>(json->getIntValue(options, "fontSize", 20)));
    // Both sides have to be present; a lone width or height is ignored here, unlike on the binary
    // road.
    if (json->checkObjectExist(options, "areaWidth") && json->checkObjectExist(options, "areaHeight"))
        text->setTextAreaSize(gx::Size(json->getFloatValue(options, "areaWidth", 0.0f),
                                       json->getFloatValue(options, "areaHeight", 0.0f)));
    if (json->checkObjectExist(options, "hAlignment"))
        text->setTextHorizontalAlignment(horizontal(json->getIntValue(options, "hAlignment", 0)));
    if (json->checkObjectExist(options, "vAlignment"))
        text->setTextVerticalAlignment(vertical(json->getIntValue(options, "vAlignment", 0)));
    // Has to come before the colour is moved below, because it is the node's colour that is read
    // there.
    setColorPropsFromJsonDictionary(text, options);
    // The node's colour becomes the text's; the node goes back to white.
    const gx::Color3B color = text->getColor();
    text->setColor(gx::Color3B(255, 255, 255));
    // Alpha is fixed at 255: a node colour of (200, 100, 50) gives a text colour of (200, 100, 50,
    // 255).
    text->setTextColor(gx::Color4B(color.r, color.g, color.b, 255));
    text->setString(content);
}

// Each child of the options is one property, with its name and value both as text. Keys are
// applied in file order and unknown ones are skipped. With a null loader or null options the loop
// does not run, but the pending properties are still begun and applied.
void TextReader::setPropsFromBinary(gx::ui::Widget* widget, GxLoader* loader, const stExpGxNode* options)
{
    auto* text = static_cast<Text*>(widget);
    if (!text)
        return;
    // Opens the bracket that applyPendingProperties closes after the loop; an early return between
    // the two would leave it open.
    beginPendingProperties(text);
    GUIReader* gui = GUIReader::getInstance();
    const std::string prefix = gui ? gui->getFilePath() : std::string();
    const stExpGxNode* children = loader && options ? options->getChildArray(loader) : nullptr;
    for (int i = 0; children && i < options->getChildNum(); ++i) {
        const stExpGxNode* child = &children[i];
        const char* key = child->getName(loader);
        const char* value = child->getValueText(loader);
        // The shared keys are tried first, and one taken there never reaches the text's own
        // branches below.
        if (applyBinaryBasicKey(text, loader, child) || applyBinaryColorKey(text, key, value))
            continue;
        if (is(key, "touchScaleEnable")) {
            text->setTouchScaleChangeEnabled(textToBool(value));
        } else if (is(key, "text")) {
            text->setString(value);
        } else if (is(key, "fontSize")) {
            text->setFontSize(static_cast<float>(textToInt(value)));
        } else if (is(key, "fontName")) {
            // A font file beside the UI file is named by its joined path.
            const std::string joined = prefix + value;
            // An empty value skips the file test, since the joined path would then be just the
            // prefix.
            text->setFontName(*value && gx::FileUtils::getInstance()->isFileExist(joined) ? joined : value);
        } else if (is(key, "areaWidth")) {
            // Width and height arrive as separate keys, so each keeps the other side as it stands.
            // From 0 by 0, a width of 200 and then a height of 50 give 200 by 0 and then 200 by
            // 50; the reverse order ends the same.
            text->setTextAreaSize(gx::Size(textToFloat(value), text->getTextAreaSize().height));
        } else if (is(key, "areaHeight")) {
            text->setTextAreaSize(gx::Size(text->getTextAreaSize().width, textToFloat(value)));
        } else if (is(key, "hAlignment")) {
            text->setTextHorizontalAlignment(horizontal(textToInt(value)));
        } else if (is(key, "vAlignment")) {
            text->setTextVerticalAlignment(vertical(textToInt(value)));
        }
    }
    // Runs after the loop because the keys may come in any order, and the shared properties are
    // complete only once all have been seen.
    applyPendingProperties(text);
}

// Returns a null offset without a builder. A null element still yields a table, filled with the
// defaults below.
flatbuffers::Offset<flatbuffers::Table> TextReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    // FlatBuffers cannot build one table inside another, so the base options are finished before
    // the text's table is started.
    const auto base = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    std::string fontName;
    std::string labelText = "Text Label";
    int32_t fontSize = 20;
    int32_t areaWidth = 0;
    int32_t areaHeight = 0;
    int32_t hAlignment = 0;
    int32_t vAlignment = 0;
    bool touchScale = false;
    bool customSize = false;
    bool outlineEnabled = false;
    bool shadowEnabled = false;
    bool localized = false;
    int32_t outlineSize = 1;
    float shadowOffsetX = 2.0f;
    float shadowOffsetY = -2.0f;
    int32_t blurRadius = 0;
    schema::ColorValue outlineColor(255, 0, 0, 0);
    schema::ColorValue shadowColor(255, 0, 0, 0);
    detail::ResourceValues font;

    // Absent attributes keep the defaults set above, and unknown names are passed over.
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        const char* name = a->Name();
        const char* value = a->Value();
        if (is(name, "TouchScaleChangeAble")) {
            touchScale = detail::xmlBool(value);
        } else if (is(name, "LabelText")) {
            labelText = value;
        } else if (is(name, "IsLocalized")) {
            localized = detail::xmlBool(value);
        } else if (is(name, "FontSize")) {
            fontSize = detail::xmlInt(value);
        } else if (is(name, "FontName")) {
            fontName = value;
        } else if (is(name, "AreaWidth")) {
            areaWidth = detail::xmlInt(value);
        } else if (is(name, "AreaHeight")) {
            areaHeight = detail::xmlInt(value);
        } else if (is(name, "HorizontalAlignmentType")) {
            // An unrecognised word leaves the alignment at its default of 0, which is left here
            // and top for the vertical one.
            if (is(value, "HT_Left"))
                hAlignment = 0;
            else if (is(value, "HT_Center"))
                hAlignment = 1;
            else if (is(value, "HT_Right"))
                hAlignment = 2;
        } else if (is(name, "VerticalAlignmentType")) {
            if (is(value, "VT_Top"))
                vAlignment = 0;
            else if (is(value, "VT_Center"))
                vAlignment = 1;
            else if (is(value, "VT_Bottom"))
                vAlignment = 2;
        } else if (is(name, "IsCustomSize")) {
            customSize = detail::xmlBool(value);
        } else if (is(name, "OutlineEnabled")) {
            outlineEnabled = detail::xmlBool(value);
        } else if (is(name, "OutlineSize")) {
            outlineSize = detail::xmlInt(value);
        } else if (is(name, "ShadowEnabled")) {
            shadowEnabled = detail::xmlBool(value);
        } else if (is(name, "ShadowOffsetX")) {
            shadowOffsetX = detail::xmlFloat(value);
        } else if (is(name, "ShadowOffsetY")) {
            shadowOffsetY = detail::xmlFloat(value);
        } else if (is(name, "ShadowBlurRadius")) {
            blurRadius = detail::xmlInt(value);
        }
    }
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const char* name = child->Name();
        if (is(name, "FontResource"))
            font = detail::readResourceValues(child); // its "Type" is not kept: a font is always a file
        else if (is(name, "OutlineColor"))
            outlineColor = detail::readColorValue(child, outlineColor);
        else if (is(name, "ShadowColor"))
            shadowColor = detail::readColorValue(child, shadowColor);
    }

    // The font reference and both strings must be complete before CreateTextProps starts its
    // table, for the same nesting rule.
    const auto fontResource = detail::writeResourceRef(*builder, font);
    const auto fontNameOffset = builder->CreateString(fontName);
    const auto labelOffset = builder->CreateString(labelText);
    // The two colours are structs stored inside the table, so they are passed by address. They are
    // written even when outline or shadow is off; the enabled flags decide on loading.
    const auto options = schema::CreateTextProps(
        *builder, flatbuffers::Offset<schema::NodeCommonOptions>(base.o), fontResource, fontNameOffset, fontSize,
        labelOffset, areaWidth, areaHeight, hAlignment, vAlignment, touchScale, customSize, outlineEnabled,
        &outlineColor, outlineSize, shadowEnabled, &shadowColor, shadowOffsetX, shadowOffsetY, blurRadius, localized);
    // Only the static type is dropped, to fit the common reader interface; the loading side asks
    // for TextProps again.
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

// A node that is null or not a Text, or options that fail verification, leave everything
// unchanged.
void TextReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions)
{
    auto* text = dynamic_cast<Text*>(node);
    const auto* options = detail::verifiedOptions<schema::TextProps>(nodeOptions);
    if (text && options)
        apply(text, options);
}

gx::Node* TextReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    const auto* options = detail::verifiedOptions<schema::TextProps>(nodeOptions);
    // Checked before anything is created, so bad options cost no node and the caller sees null.
    if (!options)
        return nullptr;
    Text* text = Text::create();
    if (text)
        apply(text, options);
    return text;
}

} // namespace studio
