/*
 * Fills a button from 1.x JSON, a 1.x binary document or a scene-file table, and writes that table
 * from project XML. The JSON and binary roads run the inherited widget step first and then set the
 * button's own values; the scene-file road runs it in the middle of apply, because some values
 * must be set again after it. One table of image states serves all of these. On each loading road
 * the title text comes near the end, followed by a font size of 0 or less where one has to hide
 * it.
 */
#include "gx/studio/loader/button_reader.h"

#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/format/binary_document.h"
#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/internal/entry_builds.h"
#include "gx/studio/loader/internal/resource_elements.h"
#include "gx/studio/loader/internal/reader_support.h"
#include "gx/studio/loader/internal/text_effects.h"
#include "gx/scene/label.h"
#include "gx/ui/button.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

namespace studio {
namespace {

using gx::ui::Button;
using TextureResType = gx::ui::Widget::TextureResType;
using detail::is;

/** The three image states in the order every road handles them. */
struct State
{
    const char* key;
    const char* element;
    void (Button::*load)(const std::string&, TextureResType);
};
// Row order matters beyond the loops: apply picks rows by number, and createOptionsWithFlatBuffers
// uses the row number as the slot in its file array. With rows 0 and 1 swapped, the pressed image
// would be stored in the table's normal field.
constexpr State kStates[] = {
    {"normalData", "NormalFileData", &Button::loadTextureNormal},
    {"pressedData", "PressedFileData", &Button::loadTexturePressed},
    {"disabledData", "DisabledFileData", &Button::loadTextureDisabled},
};

TextureResType kindOf(int32_t kind)
{
    return static_cast<TextureResType>(kind);
}

void apply(Button* button, const schema::ButtonProps* options)
{
    const bool scale9 = options->scale9Enable();
    button->setScale9Enabled(scale9);
    // Only the normal state falls back from a missing file to a frame of that name.
    detail::loadStoredImage(button, kStates[0].load, options->normalFileData(), true);
    detail::loadStoredImage(button, kStates[1].load, options->pressedFileData(), false);
    detail::loadStoredImage(button, kStates[2].load, options->disabledFileData(), false);

    if (const schema::ColorValue* color = options->textColor())
        button->setTitleColor(gx::Color3B(color->r(), color->g(), color->b()));
    // A size of 0 or less hides the title: it comes after the text, which would give the title its first size.
    const auto fontSize = static_cast<float>(options->fontSize());
    if (fontSize > 0.0f)
        button->setTitleFontSize(fontSize);
    button->setTitleFontName(detail::text(options->fontName()));
    // A font file that exists overrides the font name.
    if (const schema::ResourceRef* font = options->fontResource()) {
        const std::string path = detail::text(font->path());
        if (detail::fileExists(path))
            button->setTitleFontName(path);
    }

    const bool displayState = options->displayState();
    button->setBright(displayState);
    button->setEnabled(displayState);

    if (gx::Label* title = button->getTitleRenderer())
        detail::applyTextEffects(title, options);

    const schema::NodeCommonOptions* base = options->baseOptions();
    // The widget reader takes the generic table type, so the cast changes only the pointer's
    // static type; it still points at the same common options.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(button, reinterpret_cast<const flatbuffers::Table*>(base));

    // Runs after the base options so that the size set here is the last one. For a nine-slice
    // button both automatic-size switches are turned off before the stored size is given;
    // otherwise the size comes from the base options, if they hold one.
    if (scale9) {
        button->setUnifySizeEnabled(false);
        button->ignoreContentAdaptWithSize(false);
        if (const schema::CapInsetsValue* insets = options->capInsets())
            button->setCapInsets(gx::Rect(insets->x(), insets->y(), insets->width(), insets->height()));
        if (const schema::SizeValue* size = options->scale9Size())
            button->setContentSize(gx::Size(size->width(), size->height()));
    } else if (base && base->size()) {
        button->setContentSize(gx::Size(base->size()->width(), base->size()->height()));
    }
    // The base turned the button bright again; the stored display state wins.
    button->setBright(displayState);
    detail::showTitle(button, detail::storedText(options->buttonText(), options->isLocalized()));
    // With a stored size of 0 the earlier setter is skipped, the title is shown at whatever size
    // it has, and this call then passes the 0.
    if (fontSize <= 0.0f)
        button->setTitleFontSize(fontSize);
}

} // namespace

gx::ObjectFactory::TInfo ButtonReader::__Type("ButtonReader", &ButtonReader::createInstance);

ButtonReader* ButtonReader::getInstance()
{
    return detail::sharedReader<ButtonReader>();
}

gx::Ref* ButtonReader::createInstance()
{
    return getInstance();
}

void ButtonReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options)
{
    auto* button = widgetOfKind<Button>(widget, "ButtonReader");
    if (!button)
        return;
    // The qualified call runs the inherited version; an unqualified one would come back to this
    // override without end.
    WidgetReader::setPropsFromJsonDictionary(button, options);
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const bool scale9 = json->getBooleanValue(options, "scale9Enable", false);
    button->setScale9Enabled(scale9);
    for (const State& state : kStates) {
        const ResolvedResource image = resolveJsonResource(json->getSubDictionary(options, state.key));
        (button->*state.load)(image.path, kindOf(image.kind));
    }
    if (scale9) {
        button->setCapInsets(gx::Rect(json->getFloatValue(options, "capInsetsX", 0.0f),
                                      json->getFloatValue(options, "capInsetsY", 0.0f),
                                      json->getFloatValue(options, "capInsetsWidth", 0.0f),
                                      json->getFloatValue(options, "capInsetsHeight", 0.0f)));
        // Both dimensions must be present: a lone width leaves the content size as it was.
        if (json->checkObjectExist(options, "scale9Width") && json->checkObjectExist(options, "scale9Height"))
            button->setContentSize(gx::Size(json->getFloatValue(options, "scale9Width", 0.0f),
                                            json->getFloatValue(options, "scale9Height", 0.0f)));
    }
    // A missing channel counts as 255, so options without colour keys give a white title. The cast
    // keeps the low 8 bits: 300 becomes 44.
    auto channel = [&](const char* key) { return static_cast<uint8_t>(json->getIntValue(options, key, 255)); };
    button->setTitleColor(gx::Color3B(channel("textColorR"), channel("textColorG"), channel("textColorB")));
    // As on the binary road: the title last, a size that hides it after it.
    const auto fontSize = static_cast<float>(json->getIntValue(options, "fontSize", 14));
    if (fontSize > 0.0f)
        button->setTitleFontSize(fontSize);
    button->setTitleFontName(json->getStringValue(options, "fontName", ""));
    setColorPropsFromJsonDictionary(button, options);
    // Null is the default here so that a key that yields no string leaves the title alone, while
    // an empty string is still passed on.
    if (json->checkObjectExist(options, "text"))
        if (const char* text = json->getStringValue(options, "text", nullptr))
            detail::showTitle(button, text);
    if (fontSize <= 0.0f)
        button->setTitleFontSize(fontSize);
}

void ButtonReader::setPropsFromBinary(gx::ui::Widget* widget, BinaryDocument* loader, const BinaryNode* options)
{
    auto* button = widgetOfKind<Button>(widget, "ButtonReader");
    if (!button)
        return;
    WidgetReader::setPropsFromBinary(button, loader, options);
    beginPendingProperties(button);
    // Keys arrive in the document's order, so values that belong together (the insets, the size,
    // the three colour channels) are gathered in locals and applied after the loop. A colour
    // channel that is absent keeps its 255.
    gx::Rect insets;
    gx::Size scale9Size;
    gx::Color3B titleColor(255, 255, 255);
    // The title is given last, once its font and size are set, so it is drawn once; a size stored after it that
    // hides it (0 or less) is applied after it again.
    const char* title = nullptr;
    // 1 means there is nothing to apply again. Traced: "text" followed by a "fontSize" of 0 leaves
    // 0 here, so the size is set once more after the title; a "fontSize" of 0 followed by "text"
    // leaves 1, and no second call is made.
    float sizeAfterTitle = 1.0f;
    forEachOwnBinaryKey(button, loader, options, [&](const char* key, const char* value, const BinaryNode* child) {
        if (is(key, "scale9Enable")) {
            button->setScale9Enabled(textToBool(value));
        } else if (is(key, "text")) {
            // Only the pointer is kept, so the document's text must stay in place until the title
            // is shown after the loop.
            title = value;
            sizeAfterTitle = 1.0f;
        } else if (readBinaryCapInsetsKey(insets, key, value)) {
        } else if (is(key, "scale9Width")) {
            scale9Size.width = textToFloat(value);
        } else if (is(key, "scale9Height")) {
            scale9Size.height = textToFloat(value);
        } else if (is(key, "textColorR")) {
            titleColor.r = static_cast<uint8_t>(textToInt(value));
        } else if (is(key, "textColorG")) {
            titleColor.g = static_cast<uint8_t>(textToInt(value));
        } else if (is(key, "textColorB")) {
            titleColor.b = static_cast<uint8_t>(textToInt(value));
        } else if (is(key, "fontSize")) {
            button->setTitleFontSize(textToFloat(value));
            if (title)
                sizeAfterTitle = textToFloat(value);
        } else if (is(key, "fontName")) {
            button->setTitleFontName(value);
        } else {
            for (const State& state : kStates) {
                if (is(key, state.key)) {
                    const ResolvedResource image = resolveBinaryResource(loader, child);
                    (button->*state.load)(image.path, kindOf(image.kind));
                }
            }
        }
    });
    applyPendingProperties(button);
    // Tested here and not in the loop because "scale9Enable" may come after the insets and sizes
    // it governs.
    if (button->isScale9Enabled()) {
        button->setCapInsets(insets);
        button->setContentSize(scale9Size);
    }
    button->setTitleColor(titleColor);
    if (title)
        detail::showTitle(button, title);
    if (sizeAfterTitle <= 0.0f)
        button->setTitleFontSize(sizeAfterTitle);
}

flatbuffers::Offset<flatbuffers::Table> ButtonReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    // Called on the plain widget reader's own instance, so this override is not entered again. The
    // common table must be complete before the button's is begun.
    const auto base = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    detail::Scale9Values scale9;
    std::string buttonText;
    detail::TextEffectValues title;
    title.fontSize = 14;
    bool displayState = true;
    schema::ColorValue textColor(255, 255, 255, 255);
    detail::ResourceValues files[4]; // normal, pressed, disabled, font

    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        const char* name = a->Name();
        const char* value = a->Value();
        // An attribute claimed by the text-effect helper is not offered to the nine-slice one, and
        // one claimed by either never reaches the names below.
        if (detail::readTextEffectAttribute(title, name, value) || scale9.readAttribute(name, value))
            continue;
        if (is(name, "ButtonText"))
            buttonText = value;
        else if (is(name, "DisplayState"))
            displayState = detail::xmlBool(value);
    }

    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const char* name = child->Name();
        if (detail::readTextEffectElement(title, child) || scale9.readElement(child))
            continue;
        if (is(name, "TextColor")) {
            textColor = detail::readOpaqueColor(child, textColor);
        } else {
            // 0 to 2 are the rows of kStates, 3 is the font and -1 is an element handled by none
            // of them. A repeated element overwrites the earlier one's values, so the last wins.
            int index = -1;
            for (int i = 0; i < 3; ++i)
                if (is(name, kStates[i].element))
                    index = i;
            if (is(name, "FontResource"))
                index = 3;
            if (index < 0)
                continue;
            // The scene's sheet list gets the image states' sheets, never the font's.
            files[index] = index < 3 ? detail::readListedResourceValues(child, builder)
                                     : detail::readTypedResourceValues(child);
        }
    }

    // All four references are written, also for files the element did not name, and so are both
    // strings. Each has to exist before CreateButtonProps starts its table.
    flatbuffers::Offset<schema::ResourceRef> refs[4];
    for (int i = 0; i < 4; ++i)
        refs[i] = detail::writeResourceRef(*builder, files[i]);
    const auto textOffset = builder->CreateString(buttonText);
    const auto fontNameOffset = builder->CreateString(title.fontName);
    // The colours, insets and size are passed by address but copied into the table, so these
    // locals need not outlive the call.
    const auto options = schema::CreateButtonProps(
        *builder, flatbuffers::Offset<schema::NodeCommonOptions>(base.o), refs[0], refs[1], refs[2], refs[3],
        textOffset, fontNameOffset, title.fontSize, &textColor, &scale9.insets, &scale9.size, scale9.enabled,
        displayState, title.outlineEnabled, &title.outlineColor, title.outlineSize, title.shadowEnabled,
        &title.shadowColor, title.shadowOffsetX, title.shadowOffsetY, title.shadowBlurRadius, title.localized);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ButtonReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions)
{
    detail::applyVerified(node, nodeOptions, &apply);
}

gx::Node* ButtonReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    // No separate step for the common options is passed, because apply already sends them through
    // the widget reader.
    return detail::createVerifiedWithinBudget(nodeOptions, &apply, detail::Weighed::TextsAndNodes);
}

} // namespace studio
