#pragma once
// studio::ComAudioReader: the options of "SimpleAudio" entries, nodes carrying an audio component.

#include "gx/studio/loader/node_reader_protocol.h"
#include "gx/base/ref.h"

namespace studio {

class ComAudio;

/** Not registered with the object factory: the loader builds "SimpleAudio" entries itself. */
class ComAudioReader : public gx::Ref, public NodeReaderProtocol
{
public:
    /** The shared reader, made on first use and never released. */
    static ComAudioReader* getInstance();

    /** Writes a ComAudioProps from the element's "Name", "Loop", "Volume" and "FileData". */
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    /** Applies the entry's common options to the node. */
    void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions) override;
    /** No node: the loader makes it. */
    gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;

    /** A new autoreleased audio component with the table's file (resource type 0 only), loop flag and name; null
     *  for a table that does not verify. */
    ComAudio* buildComAudio(const flatbuffers::Table* nodeOptions);
};

} // namespace studio
