#include "gx/studio/loader/text_atlas_reader.h"

#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/internal/entry_builds.h"
#include "gx/studio/loader/internal/reader_support.h"
#include "gx/studio/loader/internal/resource_elements.h"
#include "gx/ui/text_atlas.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

#include <cmath>

namespace studio {
namespace {

using gx::ui::TextAtlas;
using detail::is;

/** A cell size as stored in binary data: the float cut toward zero; 0 when it is no number or out of range. */
int cellSize(float value)
{
    return std::isfinite(value) && std::fabs(value) < 1e9f ? static_cast<int>(value) : 0;
}

void apply(TextAtlas* atlas, const schema::TextAtlasProps* options)
{
    // Only a plain map file that exists is applied; a map in a sprite sheet never is.
    const schema::ResourceRef* map = options->labelAtlasFileImage();
    if (map && map->resourceType() == 0) {
        const std::string path = detail::text(map->path());
        if (detail::fileExists(path))
            atlas->setProperty(detail::glyphsWithinBudget(atlas, detail::text(options->labelText())), path,
                               options->charWidth(), options->charHeight(), detail::text(options->startChar()));
    }
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        atlas, reinterpret_cast<const flatbuffers::Table*>(options->baseOptions()));
    atlas->ignoreContentAdaptWithSize(true);
}

} // namespace

gx::ObjectFactory::TInfo TextAtlasReader::__Type("TextAtlasReader", &TextAtlasReader::createInstance);

TextAtlasReader* TextAtlasReader::getInstance()
{
    return detail::sharedReader<TextAtlasReader>();
}

gx::Ref* TextAtlasReader::createInstance()
{
    return getInstance();
}

void TextAtlasReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options)
{
    auto* atlas = widgetOfKind<TextAtlas>(widget, "TextAtlasReader");
    if (!atlas)
        return;
    WidgetReader::setPropsFromJsonDictionary(atlas, options);
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const rapidjson::Value& map = json->getSubDictionary(options, "charMapFileData");
    if (json->getIntValue(map, "resourceType", 0) == 0) {
        // A map without "path" or "startCharMap" gets the empty text for it.
        atlas->setProperty(detail::glyphsWithinBudget(atlas, json->getStringValue(options, "stringValue", "12345678")),
                           resolveJsonResourcePath(map, "path", 0), json->getIntValue(options, "itemWidth", 24),
                           json->getIntValue(options, "itemHeight", 32),
                           json->getStringValue(options, "startCharMap", ""));
    }
    setColorPropsFromJsonDictionary(atlas, options);
}

void TextAtlasReader::setPropsFromBinary(gx::ui::Widget* widget, BinaryDocument* loader, const BinaryNode* options)
{
    auto* atlas = widgetOfKind<TextAtlas>(widget, "TextAtlasReader");
    if (!atlas)
        return;
    beginPendingProperties(atlas);
    std::string text;
    std::string startChar;
    // Without a "charMapFileData" node nothing is applied; cells default to the JSON road's 24 by 32.
    ResolvedResource map;
    map.kind = -1;
    int itemWidth = 24;
    int itemHeight = 32;
    forEachOwnBinaryKey(atlas, loader, options, [&](const char* key, const char* value, const BinaryNode* child) {
        if (is(key, "stringValue"))
            text = value;
        else if (is(key, "charMapFileData"))
            map = resolveBinaryResource(loader, child);
        else if (is(key, "itemWidth"))
            itemWidth = cellSize(textToFloat(value));
        else if (is(key, "itemHeight"))
            itemHeight = cellSize(textToFloat(value));
        else if (is(key, "startCharMap"))
            startChar = value;
    });
    if (map.kind == 0)
        atlas->setProperty(detail::glyphsWithinBudget(atlas, text), map.path, itemWidth, itemHeight, startChar);
    applyPendingProperties(atlas);
}

flatbuffers::Offset<flatbuffers::Table> TextAtlasReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    const auto base = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    std::string labelText = "0123456789";
    std::string startChar;
    int32_t charWidth = 0;
    int32_t charHeight = 0;
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        const char* name = a->Name();
        if (is(name, "LabelText"))
            labelText = a->Value();
        else if (is(name, "CharWidth"))
            charWidth = detail::xmlInt(a->Value());
        else if (is(name, "CharHeight"))
            charHeight = detail::xmlInt(a->Value());
        else if (is(name, "StartChar"))
            startChar = a->Value();
    }
    detail::ResourceValues map;
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        // The map is always written as a file: its "Type" is not kept.
        if (is(child->Name(), "LabelAtlasFileImage_CNB"))
            map = detail::readResourceValues(child);
    }
    const auto mapRef = detail::writeResourceRef(*builder, map);
    const auto labelOffset = builder->CreateString(labelText);
    const auto startOffset = builder->CreateString(startChar);
    const auto options =
        schema::CreateTextAtlasProps(*builder, flatbuffers::Offset<schema::NodeCommonOptions>(base.o), mapRef,
                                     labelOffset, startOffset, charWidth, charHeight);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TextAtlasReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions)
{
    detail::applyVerified(node, nodeOptions, &apply);
}

gx::Node* TextAtlasReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    return detail::createVerifiedWithinBudget(nodeOptions, &apply, detail::Weighed::Texts);
}

} // namespace studio
