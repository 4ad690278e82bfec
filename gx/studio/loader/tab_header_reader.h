#pragma once
// studio::TabHeaderReader: the header of one tab (a title over five images), reached only through the tab control
// reader.

#include "gx/studio/loader/node_reader_protocol.h"
#include "gx/base/ref.h"

namespace studio {

class TabHeaderReader : public gx::Ref, public NodeReaderProtocol
{
public:
    /** The shared reader, made on first use and never released; null only when memory ran out. */
    static TabHeaderReader* getInstance();

    /** Writes a TabHeaderProps for a "Header" element; sheets of its five images join the converter's list. */
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    /** Title, colour, font and images; a font or image that cannot be found is skipped. Nothing for a node that is
     *  no tab header or a table that does not verify. */
    void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions) override;
    /** A new header with its own fields, then the common widget options; null when the table does not verify. */
    gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;
};

} // namespace studio
