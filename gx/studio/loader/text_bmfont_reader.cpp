#include "gx/studio/loader/text_bmfont_reader.h"

#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/internal/entry_builds.h"
#include "gx/studio/loader/internal/reader_support.h"
#include "gx/studio/loader/internal/resource_elements.h"
#include "gx/studio/loader/internal/text_effects.h"
#include "gx/base/math/vec2.h"
#include "gx/scene/font_atlas_cache.h"
#include "gx/ui/text_bmfont.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

namespace studio {
namespace {

using gx::ui::TextBMFont;
using detail::is;

void apply(TextBMFont* label, const schema::TextBMFontProps* options)
{
    // The font is set only once the atlas cache could build an atlas of it (the atlas stays cached).
    const schema::ResourceRef* font = options->labelBMFontFile();
    if (font && font->resourceType() == 0) {
        const std::string path = detail::text(font->path());
        if (detail::fileExists(path) &&
            gx::FontAtlasCache::getFontAtlasFNT(path, gx::Vec2::ZERO))
            label->setFntFile(path);
    }
    // Its glyph quads are taken from the load's budget first.
    const std::string shown = detail::storedText(options->labelText(), options->isLocalized());
    label->setString(detail::textWithinBudget(label->getVirtualRenderer(), shown));
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        label, reinterpret_cast<const flatbuffers::Table*>(options->baseOptions()));
    label->ignoreContentAdaptWithSize(true);
}

} // namespace

gx::ObjectFactory::TInfo TextBMFontReader::__Type("TextBMFontReader", &TextBMFontReader::createInstance);

TextBMFontReader* TextBMFontReader::getInstance()
{
    return detail::sharedReader<TextBMFontReader>();
}

gx::Ref* TextBMFontReader::createInstance()
{
    return getInstance();
}

void TextBMFontReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options)
{
    auto* label = widgetOfKind<TextBMFont>(widget, "TextBMFontReader");
    if (!label)
        return;
    WidgetReader::setPropsFromJsonDictionary(label, options);
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const rapidjson::Value& font = json->getSubDictionary(options, "fileNameData");
    // A font without "path" resolves to the empty name, which the widget ignores.
    if (json->getIntValue(font, "resourceType", 0) == 0)
        label->setFntFile(resolveJsonResourcePath(font, "path", 0));
    label->setString(detail::textWithinBudget(label->getVirtualRenderer(),
                                              json->getStringValue(options, "text", "Text Label")));
    setColorPropsFromJsonDictionary(label, options);
}

void TextBMFontReader::setPropsFromBinary(gx::ui::Widget* widget, BinaryDocument* loader, const BinaryNode* options)
{
    auto* label = widgetOfKind<TextBMFont>(widget, "TextBMFontReader");
    if (!label)
        return;
    beginPendingProperties(label);
    // Shown once the font is known, so its glyphs are weighed first.
    const char* shown = nullptr;
    forEachOwnBinaryKey(label, loader, options, [&](const char* key, const char* value, const BinaryNode* child) {
        if (is(key, "fileNameData")) {
            const ResolvedResource font = resolveBinaryResource(loader, child);
            if (font.kind == 0)
                label->setFntFile(font.path);
        } else if (is(key, "text")) {
            shown = value;
        }
    });
    if (shown)
        label->setString(detail::textWithinBudget(label->getVirtualRenderer(), shown));
    applyPendingProperties(label);
}

flatbuffers::Offset<flatbuffers::Table> TextBMFontReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    const auto base = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    std::string labelText = "Fnt Text Label";
    bool localized = false;
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        if (is(a->Name(), "LabelText"))
            labelText = a->Value();
        else if (is(a->Name(), "IsLocalized"))
            localized = detail::xmlBool(a->Value());
    }
    detail::ResourceValues font;
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        // The font is always written as a file: its "Type" is not kept.
        if (is(child->Name(), "LabelBMFontFile_CNB"))
            font = detail::readResourceValues(child);
    }
    const auto fontRef = detail::writeResourceRef(*builder, font);
    const auto labelOffset = builder->CreateString(labelText);
    const auto options = schema::CreateTextBMFontProps(
        *builder, flatbuffers::Offset<schema::NodeCommonOptions>(base.o), fontRef, labelOffset, localized);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TextBMFontReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions)
{
    detail::applyVerified(node, nodeOptions, &apply);
}

gx::Node* TextBMFontReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    return detail::createVerifiedWithinBudget(nodeOptions, &apply, detail::Weighed::Texts);
}

} // namespace studio
