#include "gx/studio/loader/text_reader.h"

#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/format/binary_document.h"
#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/internal/entry_builds.h"
#include "gx/studio/loader/internal/reader_support.h"
#include "gx/studio/loader/internal/resource_elements.h"
#include "gx/studio/loader/internal/text_effects.h"
#include "gx/studio/loader/ui_file_directory.h"
#include "gx/files/file_utils.h"
#include "gx/scene/font_definition.h"
#include "gx/ui/text.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

#include <cfloat>
#include <cmath>

namespace studio {
namespace {

using gx::ui::Text;
using detail::is;

gx::TextHAlignment horizontal(int32_t value)
{
    return static_cast<gx::TextHAlignment>(value);
}

gx::TextVAlignment vertical(int32_t value)
{
    return static_cast<gx::TextVAlignment>(value);
}

void apply(Text* text, const schema::TextProps* options)
{
    text->setTouchScaleChangeEnabled(options->touchScaleChangeAble());
    text->setFontSize(static_cast<float>(options->fontSize()));
    const gx::Size area(static_cast<float>(options->areaWidth()), static_cast<float>(options->areaHeight()));
    if (std::fabs(area.width) > FLT_EPSILON || std::fabs(area.height) > FLT_EPSILON)
        text->setTextAreaSize(area);

    // A font file that exists wins over the font name.
    std::string fontFile;
    if (const schema::ResourceRef* font = options->fontResource())
        fontFile = detail::text(font->path());
    if (detail::fileExists(fontFile))
        text->setFontName(fontFile);
    else
        text->setFontName(detail::text(options->fontName()));

    text->setTextHorizontalAlignment(horizontal(options->horizontalAlignmentType()));
    text->setTextVerticalAlignment(vertical(options->verticalAlignmentType()));
    detail::applyTextEffects(text, options);

    // The editor's colour is the text colour; the node keeps the colour it had.
    const schema::NodeCommonOptions* base = options->baseOptions();
    const gx::Color3B nodeColor = text->getColor();
    WidgetReader::getInstance()->setPropsWithFlatBuffers(text, reinterpret_cast<const flatbuffers::Table*>(base));
    text->setColor(nodeColor);
    if (base && base->color())
        text->setTextColor(detail::colorOf(*base->color()));

    // Last of what the bitmap shows, so it is drawn once, and only when the load's budget takes it: at its natural
    // size now, and at the first draw in the custom size it is given below.
    const std::string shown = detail::storedText(options->labelText(), options->isLocalized());
    const bool custom = options->isCustomSize() && base && base->size();
    const gx::Size box = custom ? gx::Size(base->size()->width(), base->size()->height()) : gx::Size::ZERO;
    text->setString(detail::textWithinBudget(text->getVirtualRenderer(), shown, box));

    text->setUnifySizeEnabled(false);
    text->ignoreContentAdaptWithSize(!options->isCustomSize());
    if (!text->isIgnoreContentAdaptWithSize() && base && base->size())
        text->setContentSize(gx::Size(base->size()->width(), base->size()->height()));
}

} // namespace

gx::ObjectFactory::TInfo TextReader::__Type("TextReader", &TextReader::createInstance);

TextReader* TextReader::getInstance()
{
    return detail::sharedReader<TextReader>();
}

gx::Ref* TextReader::createInstance()
{
    return getInstance();
}

void TextReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options)
{
    auto* text = widgetOfKind<Text>(widget, "TextReader");
    if (!text)
        return;
    WidgetReader::setPropsFromJsonDictionary(text, options);
    DictionaryHelper* json = DictionaryHelper::getInstance();
    text->setTouchScaleChangeEnabled(json->getBooleanValue(options, "touchScaleEnable", false));
    const std::string content = json->getStringValue(options, "text", "Text Label");
    text->setFontNameAndSize(json->getStringValue(options, "fontName", ""),
                             static_cast<float>(json->getIntValue(options, "fontSize", 20)));
    if (json->checkObjectExist(options, "areaWidth") && json->checkObjectExist(options, "areaHeight"))
        text->setTextAreaSize(gx::Size(json->getFloatValue(options, "areaWidth", 0.0f),
                                       json->getFloatValue(options, "areaHeight", 0.0f)));
    if (json->checkObjectExist(options, "hAlignment"))
        text->setTextHorizontalAlignment(horizontal(json->getIntValue(options, "hAlignment", 0)));
    if (json->checkObjectExist(options, "vAlignment"))
        text->setTextVerticalAlignment(vertical(json->getIntValue(options, "vAlignment", 0)));
    setColorPropsFromJsonDictionary(text, options);
    detail::moveNodeColorIntoText(text);
    text->setString(detail::textWithinBudget(text->getVirtualRenderer(), content, detail::customBox(text)));
}

void TextReader::setPropsFromBinary(gx::ui::Widget* widget, BinaryDocument* loader, const BinaryNode* options)
{
    auto* text = widgetOfKind<Text>(widget, "TextReader");
    if (!text)
        return;
    beginPendingProperties(text);
    const std::string prefix = uiFileDirectory();
    // Shown once the font, size and area are known, so its bitmap is drawn once and weighed first.
    const char* shown = nullptr;
    forEachOwnBinaryKey(text, loader, options, [&](const char* key, const char* value, const BinaryNode*) {
        if (is(key, "touchScaleEnable")) {
            text->setTouchScaleChangeEnabled(textToBool(value));
        } else if (is(key, "text")) {
            shown = value;
        } else if (is(key, "fontSize")) {
            text->setFontSize(static_cast<float>(textToInt(value)));
        } else if (is(key, "fontName")) {
            // A font file beside the UI file is named by its joined path.
            const std::string joined = prefix + value;
            text->setFontName(*value && gx::FileUtils::getInstance()->isFileExist(joined) ? joined : value);
        } else if (is(key, "areaWidth")) {
            text->setTextAreaSize(gx::Size(textToFloat(value), text->getTextAreaSize().height));
        } else if (is(key, "areaHeight")) {
            text->setTextAreaSize(gx::Size(text->getTextAreaSize().width, textToFloat(value)));
        } else if (is(key, "hAlignment")) {
            text->setTextHorizontalAlignment(horizontal(textToInt(value)));
        } else if (is(key, "vAlignment")) {
            text->setTextVerticalAlignment(vertical(textToInt(value)));
        }
    });
    if (shown)
        text->setString(detail::textWithinBudget(text->getVirtualRenderer(), shown, pendingBox(text)));
    applyPendingProperties(text);
}

flatbuffers::Offset<flatbuffers::Table> TextReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    const auto base = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    std::string labelText = "Text Label";
    detail::TextEffectValues effects;
    effects.fontSize = 20;
    int32_t areaWidth = 0;
    int32_t areaHeight = 0;
    int32_t hAlignment = 0;
    int32_t vAlignment = 0;
    bool touchScale = false;
    bool customSize = false;
    detail::ResourceValues font;

    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        const char* name = a->Name();
        const char* value = a->Value();
        if (detail::readTextEffectAttribute(effects, name, value))
            continue;
        if (is(name, "TouchScaleChangeAble")) {
            touchScale = detail::xmlBool(value);
        } else if (is(name, "LabelText")) {
            labelText = value;
        } else if (is(name, "AreaWidth")) {
            areaWidth = detail::xmlInt(value);
        } else if (is(name, "AreaHeight")) {
            areaHeight = detail::xmlInt(value);
        } else if (is(name, "HorizontalAlignmentType")) {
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
        }
    }
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const char* name = child->Name();
        if (is(name, "FontResource"))
            font = detail::readResourceValues(child); // its "Type" is not kept: a font is always a file
        else
            detail::readTextEffectElement(effects, child);
    }

    const auto fontResource = detail::writeResourceRef(*builder, font);
    const auto fontNameOffset = builder->CreateString(effects.fontName);
    const auto labelOffset = builder->CreateString(labelText);
    const auto options = schema::CreateTextProps(
        *builder, flatbuffers::Offset<schema::NodeCommonOptions>(base.o), fontResource, fontNameOffset,
        effects.fontSize, labelOffset, areaWidth, areaHeight, hAlignment, vAlignment, touchScale, customSize,
        effects.outlineEnabled, &effects.outlineColor, effects.outlineSize, effects.shadowEnabled, &effects.shadowColor,
        effects.shadowOffsetX, effects.shadowOffsetY, effects.shadowBlurRadius, effects.localized);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TextReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions)
{
    detail::applyVerified(node, nodeOptions, &apply);
}

gx::Node* TextReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    return detail::createVerifiedWithinBudget(nodeOptions, &apply, detail::Weighed::Texts);
}

} // namespace studio
