#include "gx/studio/loader/tab_header_reader.h"

#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/internal/entry_builds.h"
#include "gx/studio/loader/internal/reader_support.h"
#include "gx/studio/loader/internal/resource_elements.h"
#include "gx/studio/loader/widget_reader.h"
#include "gx/files/file_utils.h"
#include "gx/scene/label.h"
#include "gx/ui/tab_control.h"

#include <tinyxml2.h>

namespace studio {
namespace {

using gx::ui::TabHeader;

void apply(TabHeader* header, const schema::TabHeaderProps* options)
{
    header->setTitleFontSize(static_cast<float>(options->fontSize()));
    if (const schema::ColorValue* color = options->textColor())
        header->setTitleColor(gx::Color4B(color->r(), color->g(), color->b(), color->a()));
    // The font's kind is not looked at: a font is always a file.
    const schema::ResourceRef* font = options->fontResource();
    const std::string fontPath = detail::text(font ? font->path() : nullptr);
    if (!fontPath.empty() && gx::FileUtils::getInstance()->isFileExist(fontPath))
        header->setTitleFontName(fontPath);
    // Once its font and size are set, and only when the load's budget takes what it draws; past the budget the
    // header keeps its place in the tab control without its title.
    header->setTitleText(detail::textWithinBudget(header->getTitleRenderer(), detail::text(options->titleText())));

    detail::loadStoredImage(header, &TabHeader::loadTextureBackGround, options->normalBackFileData(), false);
    detail::loadStoredImage(header, &TabHeader::loadTextureBackGroundSelected, options->pressedBackFileData(), false);
    detail::loadStoredImage(header, &TabHeader::loadTextureFrontCross, options->nodeNormalFileData(), false);
    detail::loadStoredImage(header, &TabHeader::loadTextureBackGroundDisabled, options->disableBackFileData(), false);
    detail::loadStoredImage(header, &TabHeader::loadTextureFrontCrossDisabled, options->nodeDisableFileData(),
                            false);
}

} // namespace

TabHeaderReader* TabHeaderReader::getInstance()
{
    return detail::sharedReader<TabHeaderReader>();
}

flatbuffers::Offset<flatbuffers::Table> TabHeaderReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    const auto base = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    int32_t fontSize = 12;
    std::string title;
    schema::ColorValue color(255, 255, 255, 255);
    detail::ResourceValues font;
    detail::ResourceValues normalBack, pressedBack, disableBack, nodeNormal, nodeDisable;
    if (objectData) {
        if (const char* value = objectData->Attribute("FontSize"))
            fontSize = detail::xmlInt(value);
        title = detail::orEmpty(objectData->Attribute("TitleText"));
        const struct
        {
            const char* name;
            detail::ResourceValues* values;
        } images[] = {
            {"NormalBackFileData", &normalBack}, {"PressedBackFileData", &pressedBack},
            {"DisableBackFileData", &disableBack}, {"NodeNormalFileData", &nodeNormal},
            {"NodeDisableFileData", &nodeDisable},
        };
        for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            const char* name = child->Name();
            if (detail::is(name, "TextColor")) {
                color = detail::readOpaqueColor(child, color);
            } else if (detail::is(name, "FontResource")) {
                font = detail::readTypedResourceValues(child);
            } else {
                for (const auto& image : images) {
                    if (detail::is(name, image.name))
                        *image.values = detail::readListedResourceValues(child, builder);
                }
            }
        }
    }
    const auto fontRef = detail::writeResourceRef(*builder, font);
    const auto titleText = builder->CreateString(title);
    const auto normalBackRef = detail::writeResourceRef(*builder, normalBack);
    const auto pressedBackRef = detail::writeResourceRef(*builder, pressedBack);
    const auto disableBackRef = detail::writeResourceRef(*builder, disableBack);
    const auto nodeNormalRef = detail::writeResourceRef(*builder, nodeNormal);
    const auto nodeDisableRef = detail::writeResourceRef(*builder, nodeDisable);
    const auto props = schema::CreateTabHeaderProps(*builder, flatbuffers::Offset<schema::NodeCommonOptions>(base.o),
                                                    fontRef, fontSize, titleText, &color, normalBackRef,
                                                    pressedBackRef, disableBackRef, nodeNormalRef, nodeDisableRef);
    return flatbuffers::Offset<flatbuffers::Table>(props.o);
}

void TabHeaderReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions)
{
    detail::applyVerified(node, nodeOptions, &apply);
}

gx::Node* TabHeaderReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    return detail::createVerified(nodeOptions, &apply, &WidgetReader::applyCommonTable);
}

} // namespace studio
