#pragma once
// studio::SpriteReader: the reader that builds a sprite showing a file or a frame of a loaded sheet ("Sprite" entries).

#include "gx/studio/loader/node_reader_protocol.h"
#include "gx/base/object_factory.h"
#include "gx/base/ref.h"

namespace studio {

class SpriteReader : public gx::Ref, public NodeReaderProtocol
{
public:
    static gx::ObjectFactory::TInfo __Type;

    /** The shared reader, made on first use and never released. */
    static SpriteReader* getInstance();
    /** getInstance(), for the object factory (which adds no reference). */
    static gx::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions) override;
    gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;
};

} // namespace studio
