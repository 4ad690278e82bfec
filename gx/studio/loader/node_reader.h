#pragma once
// studio::NodeReader: the reader of plain "Node" entries and of the common options every node carries.

#include "gx/studio/loader/node_reader_protocol.h"
#include "gx/base/object_factory.h"
#include "gx/base/ref.h"

namespace studio {

/** Its table is NodeCommonOptions itself; the other node readers apply their baseOptions through it. */
class NodeReader : public gx::Ref, public NodeReaderProtocol
{
public:
    static gx::ObjectFactory::TInfo __Type;

    /** The shared reader, made on first use and never released. */
    static NodeReader* getInstance();
    /** getInstance(), for the object factory (which adds no reference). */
    static gx::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions) override;
    /** A plain node with the options applied; null when the table does not verify. */
    gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;
};

} // namespace studio
