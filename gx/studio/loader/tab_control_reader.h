#pragma once
// studio::TabControlReader: the reader of tab controls ("TabControl" entries) on the scene-file roads: the control's
// header settings and its tabs, each a header and a content panel built by the scene loader.

#include "gx/studio/loader/node_reader_protocol.h"
#include "gx/base/object_factory.h"
#include "gx/base/ref.h"

namespace studio {

/**
 * The only tab reader in the object factory. The selected tab is set after every tab is inserted, and the common
 * widget options after that. A tab without a header or a content panel is left out. Tab controls nested in tab
 * contents are built to kMaxNesting levels; deeper ones get no tabs.
 */
class TabControlReader : public gx::Ref, public NodeReaderProtocol
{
public:
    static gx::ObjectFactory::TInfo __Type;
    static constexpr int kMaxNesting = 8;

    /** The shared reader, made on first use and never released; null only when memory ran out. */
    static TabControlReader* getInstance();
    /** getInstance(), for the object factory (which adds no reference). */
    static gx::Ref* createInstance();

    /** Writes a TabControlProps: the header settings (width 50, height 20 and textures' own sizes ignored when the
     *  element leaves them out) and the tabs found under "Children" before the first element of another kind. */
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    /** Nothing for a node that is no tab control or a table that does not verify. */
    void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions) override;
    /** Null when the table does not verify. */
    gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;
};

} // namespace studio
