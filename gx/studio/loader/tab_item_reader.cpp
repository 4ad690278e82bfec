#include "gx/studio/loader/tab_item_reader.h"

#include "gx/studio/loader/flat_buffers_serialize.h"
#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/internal/reader_support.h"
#include "gx/studio/loader/tab_header_reader.h"
#include "gx/base/log.h"

#include <tinyxml2.h>

namespace studio {

TabItemReader* TabItemReader::getInstance()
{
    return detail::sharedReader<TabItemReader>();
}

flatbuffers::Offset<flatbuffers::Table> TabItemReader::createTabItemOptions(const tinyxml2::XMLElement* objectData,
                                                                            flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder || !objectData)
        return 0;
    const tinyxml2::XMLElement* header = nullptr;
    const tinyxml2::XMLElement* container = nullptr;
    const tinyxml2::XMLElement* children = nullptr;
    for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        if (detail::is(child->Name(), "Header"))
            header = child;
        else if (detail::is(child->Name(), "Container"))
            container = child;
        else if (detail::is(child->Name(), "Children"))
            children = child;
    }
    FlatBuffersSerialize* serializer = FlatBuffersSerialize::getInstance();
    if (!container) {
        gx::log("TabItemReader: a tab without \"Container\" is left out");
        return 0;
    }
    // The content is written by the converter with its own builder; a table of another builder cannot point at it.
    if (serializer->getBuilder() != builder) {
        gx::log("TabItemReader: tabs are written only while the converter converts a project file");
        return 0;
    }

    flatbuffers::Offset<flatbuffers::Table> headerOptions;
    if (header)
        headerOptions = TabHeaderReader::getInstance()->createOptionsWithFlatBuffers(header, builder);
    // The tab's widgets become the children of its content panel, and the converter's walk over the tab control's
    // children then finds none under the tab. The converter's document is its own, so changing it is safe.
    if (children)
        const_cast<tinyxml2::XMLElement*>(container)->InsertEndChild(const_cast<tinyxml2::XMLElement*>(children));
    const auto content = serializer->createNodeTree(container, "PanelObjectData");
    const auto props = schema::CreateTabItemProps(
        *builder, flatbuffers::Offset<schema::TabHeaderProps>(headerOptions.o), content);
    return flatbuffers::Offset<flatbuffers::Table>(props.o);
}

flatbuffers::Offset<flatbuffers::Table> TabItemReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement*,
                                                                                    flatbuffers::FlatBufferBuilder*)
{
    return 0;
}

void TabItemReader::setPropsWithFlatBuffers(gx::Node*, const flatbuffers::Table*) {}

gx::Node* TabItemReader::createNodeWithFlatBuffers(const flatbuffers::Table*)
{
    return nullptr;
}

} // namespace studio
