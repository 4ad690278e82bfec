#pragma once
// studio::TabItemReader: writes the table of one tab (its header and its content panel) from a project element;
// reached only through the tab control reader. Its reader operations do nothing.

#include "gx/studio/loader/node_reader_protocol.h"
#include "gx/base/ref.h"

namespace studio {

class TabItemReader : public gx::Ref, public NodeReaderProtocol
{
public:
    /** The shared reader, made on first use and never released; null only when memory ran out. */
    static TabItemReader* getInstance();

    /**
     * Writes a TabItemProps for a "TabItemObjectData" element: the "Header", and the "Container" written as a panel
     * entry after the tab's "Children" were moved into it (the element's document changes). The content needs the
     * converter's node-tree writer, so the builder must be the converter's; otherwise, or without a "Container",
     * there is no table (offset 0) and a log line.
     */
    flatbuffers::Offset<flatbuffers::Table> createTabItemOptions(const tinyxml2::XMLElement* objectData,
                                                                 flatbuffers::FlatBufferBuilder* builder);

    /** No table: tabs are written through createTabItemOptions. */
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions) override;
    /** No node: the tab control reader builds its tabs. */
    gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;
};

} // namespace studio
