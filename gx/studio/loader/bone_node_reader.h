#pragma once
// studio::BoneNodeReader: the reader of "BoneNode" entries, a timeline bone with its debug length and blending.

#include "gx/studio/loader/node_reader_protocol.h"
#include "gx/base/object_factory.h"
#include "gx/base/ref.h"

namespace studio {

/**
 * Its own table holds only the bone's fields; createNodeWithFlatBuffers applies the common options afterwards
 * through NodeReader. The loader attaches child entries with addChild, which the bone routes into bones and skins.
 */
class BoneNodeReader : public gx::Ref, public NodeReaderProtocol
{
public:
    static gx::ObjectFactory::TInfo __Type;

    /** The shared reader, made on first use and never released; null only when memory ran out. */
    static BoneNodeReader* getInstance();
    /** getInstance(), for the object factory (which adds no reference). */
    static gx::Ref* createInstance();

    /** "Length" and the "BlendFunc" child (1 and 771 when absent; always written). */
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    /** Debug-draw length and, when stored, the blend function; nothing for a node that is no bone. */
    void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions) override;
    /** Null when the table does not verify. */
    gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;

protected:
    /** The node an entry makes; the skeleton reader makes a skeleton instead. */
    virtual gx::Node* createBoneNode();
};

} // namespace studio
