#include "gx/studio/loader/text_field_reader.h"

#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/internal/entry_builds.h"
#include "gx/studio/loader/internal/reader_support.h"
#include "gx/studio/loader/internal/resource_elements.h"
#include "gx/studio/loader/internal/text_effects.h"
#include "gx/studio/loader/ui_file_directory.h"
#include "gx/scene/label.h"
#include "gx/ui/text_field.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

namespace studio {
namespace {

using gx::ui::TextField;
using detail::is;

void apply(TextField* field, const schema::TextFieldProps* options)
{
    field->setFontSize(options->fontSize());
    field->setFontName(detail::text(options->fontName()));
    // The limit cuts the text given below.
    field->setMaxLengthEnabled(options->maxLengthEnable());
    if (options->maxLengthEnable())
        field->setMaxLength(options->maxLength());
    field->setPasswordEnabled(options->passwordEnable());
    if (options->passwordEnable())
        field->setPasswordStyleText(detail::text(options->passwordStyleText()).c_str());
    // An existing font file overrides the font name.
    if (const schema::ResourceRef* font = options->fontResource()) {
        const std::string path = detail::text(font->path());
        if (detail::fileExists(path))
            field->setFontName(path);
    }
    const schema::NodeCommonOptions* base = options->baseOptions();
    WidgetReader::getInstance()->setPropsWithFlatBuffers(field, reinterpret_cast<const flatbuffers::Table*>(base));
    // The stored size always holds, whatever "isCustomSize" says, and the label breaks lines inside words.
    field->setUnifySizeEnabled(false);
    field->ignoreContentAdaptWithSize(false);
    if (auto* label = dynamic_cast<gx::Label*>(field->getVirtualRenderer()))
        label->setLineBreakWithoutSpace(true);
    if (base && base->size())
        field->setContentSize(gx::Size(base->size()->width(), base->size()->height()));
    // A field holds one line: a localised text keeps only what comes before its first line feed.
    std::string text = detail::storedText(options->labelText(), options->isLocalized());
    if (options->isLocalized())
        text = text.substr(0, text.find('\n'));
    // Last, once the font, size, limit, password style and box are set, so what the field shows is drawn once.
    detail::showFieldTexts(field, text, detail::text(options->placeHolderText()), detail::customBox(field));
}

} // namespace

gx::ObjectFactory::TInfo TextFieldReader::__Type("TextFieldReader", &TextFieldReader::createInstance);

TextFieldReader* TextFieldReader::getInstance()
{
    return detail::sharedReader<TextFieldReader>();
}

gx::Ref* TextFieldReader::createInstance()
{
    return getInstance();
}

void TextFieldReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options)
{
    auto* field = widgetOfKind<TextField>(widget, "TextFieldReader");
    if (!field)
        return;
    WidgetReader::setPropsFromJsonDictionary(field, options);
    DictionaryHelper* json = DictionaryHelper::getInstance();
    field->setFontSize(json->getIntValue(options, "fontSize", 20));
    // A font file beside the UI file is named by its joined path.
    const std::string fontName = json->getStringValue(options, "fontName", "");
    const std::string joined = uiFileDirectory() + fontName;
    field->setFontName(!fontName.empty() && detail::fileExists(joined) ? joined : fontName);
    if (json->checkObjectExist(options, "touchSizeWidth") && json->checkObjectExist(options, "touchSizeHeight"))
        field->setTouchSize(gx::Size(json->getFloatValue(options, "touchSizeWidth", 0.0f),
                                     json->getFloatValue(options, "touchSizeHeight", 0.0f)));
    const bool maxLengthEnabled = json->getBooleanValue(options, "maxLengthEnable", false);
    field->setMaxLengthEnabled(maxLengthEnabled);
    if (maxLengthEnabled)
        field->setMaxLength(json->getIntValue(options, "maxLength", 10));
    const bool passwordEnabled = json->getBooleanValue(options, "passwordEnable", false);
    field->setPasswordEnabled(passwordEnabled);
    if (passwordEnabled)
        field->setPasswordStyleText(json->getStringValue(options, "passwordStyleText", "*"));
    setColorPropsFromJsonDictionary(field, options);
    detail::moveNodeColorIntoText(field);
    // Last, once the font, size, limit and password style are set, so what the field shows is drawn once.
    const std::string placeholder = json->checkObjectExist(options, "placeHolder")
                                        ? json->getStringValue(options, "placeHolder", "input words here")
                                        : field->getPlaceHolder();
    detail::showFieldTexts(field, json->getStringValue(options, "text", "Text Tield"), placeholder,
                           detail::customBox(field));
}

void TextFieldReader::setPropsFromBinary(gx::ui::Widget* widget, BinaryDocument* loader, const BinaryNode* options)
{
    auto* field = widgetOfKind<TextField>(widget, "TextFieldReader");
    if (!field)
        return;
    beginPendingProperties(field);
    // Every key acts when met, so the stored order is the order of the calls; but the texts, given last so that
    // what the field shows is drawn once.
    std::string placeholder = field->getPlaceHolder();
    std::string text = field->getString();
    forEachOwnBinaryKey(field, loader, options, [&](const char* key, const char* value, const BinaryNode*) {
        if (is(key, "placeHolder"))
            placeholder = value;
        else if (is(key, "text"))
            text = value;
        else if (is(key, "fontSize"))
            field->setFontSize(textToInt(value));
        else if (is(key, "fontName"))
            field->setFontName(value);
        else if (is(key, "touchSizeWidth"))
            field->setTouchSize(gx::Size(textToFloat(value), field->getTouchSize().height));
        else if (is(key, "touchSizeHeight"))
            field->setTouchSize(gx::Size(field->getTouchSize().width, textToFloat(value)));
        else if (is(key, "maxLengthEnable"))
            field->setMaxLengthEnabled(textToBool(value));
        else if (is(key, "maxLength"))
            field->setMaxLength(textToInt(value));
        else if (is(key, "passwordEnable"))
            field->setPasswordEnabled(textToBool(value));
        else if (is(key, "passwordStyleText"))
            field->setPasswordStyleText(value);
    });
    detail::showFieldTexts(field, text, placeholder, pendingBox(field));
    applyPendingProperties(field);
}

flatbuffers::Offset<flatbuffers::Table> TextFieldReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    const auto base = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    std::string placeHolder = "Text Field";
    std::string labelText;
    std::string fontName;
    std::string passwordStyle = "*";
    int32_t fontSize = 20;
    int32_t maxLength = 10;
    bool localized = false;
    bool maxLengthEnabled = false;
    bool passwordEnabled = false;
    bool customSize = false;
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        const char* name = a->Name();
        const char* value = a->Value();
        if (is(name, "PlaceHolderText"))
            placeHolder = value;
        else if (is(name, "LabelText"))
            labelText = value;
        else if (is(name, "IsLocalized"))
            localized = detail::xmlBool(value);
        else if (is(name, "FontSize"))
            fontSize = detail::xmlInt(value);
        else if (is(name, "FontName"))
            fontName = value;
        else if (is(name, "MaxLengthEnable"))
            maxLengthEnabled = detail::xmlBool(value);
        else if (is(name, "MaxLengthText"))
            maxLength = detail::xmlInt(value);
        else if (is(name, "PasswordEnable"))
            passwordEnabled = detail::xmlBool(value);
        else if (is(name, "PasswordStyleText"))
            passwordStyle = value;
        else if (is(name, "IsCustomSize"))
            customSize = detail::xmlBool(value);
    }
    detail::ResourceValues font;
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        // The font is always written as a file: its "Type" is not kept.
        if (is(child->Name(), "FontResource"))
            font = detail::readResourceValues(child);
    }
    const auto fontRef = detail::writeResourceRef(*builder, font);
    const auto fontNameOffset = builder->CreateString(fontName);
    const auto labelOffset = builder->CreateString(labelText);
    const auto placeHolderOffset = builder->CreateString(placeHolder);
    const auto passwordOffset = builder->CreateString(passwordStyle);
    // The text area is not carried: always 0 by 0.
    const auto options = schema::CreateTextFieldProps(
        *builder, flatbuffers::Offset<schema::NodeCommonOptions>(base.o), fontRef, fontNameOffset, fontSize,
        labelOffset, placeHolderOffset, passwordEnabled, passwordOffset, maxLengthEnabled, maxLength, 0, 0,
        customSize, localized);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TextFieldReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions)
{
    detail::applyVerified(node, nodeOptions, &apply);
}

gx::Node* TextFieldReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    return detail::createVerifiedWithinBudget(nodeOptions, &apply, detail::Weighed::TextsAndNodes);
}

} // namespace studio
