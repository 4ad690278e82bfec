#pragma once
// studio::NodeReaderProtocol: the contract of every scene-file reader (project XML to table, table to node).

#include <cstdint>

namespace flatbuffers {
class FlatBufferBuilder;
class Table;
template <typename T>
struct Offset;
} // namespace flatbuffers

namespace tinyxml2 {
class XMLElement;
}

namespace gx {
class Node;
}

namespace studio {

/**
 * A reader is one shared object found by name ("SpriteReader") in the object factory. Tables handed to it come
 * from a scene buffer being loaded (each reader verifies its own table against that buffer first) or from a
 * builder of the caller's.
 */
class NodeReaderProtocol
{
public:
    virtual ~NodeReaderProtocol() = default;

    /** Writes the reader's option table for a project XML element with the builder; returns its offset. */
    virtual flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) = 0;
    /** Applies the reader's option table to a node; a null or unreadable table applies nothing. */
    virtual void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions) = 0;
    /** A new autoreleased node built from the reader's option table, or null. */
    virtual gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) = 0;
};

} // namespace studio
