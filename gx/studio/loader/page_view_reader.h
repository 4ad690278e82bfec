#pragma once
// studio::PageViewReader: the widget reader of page views ("PageView" entries), read exactly as panels; the scene
// loader makes its panel children pages.

#include "gx/studio/loader/layout_reader.h"

namespace studio {

class PageViewReader : public LayoutReader
{
public:
    static gx::ObjectFactory::TInfo __Type;

    /** The shared reader, made on first use and never released; null only when memory ran out. */
    static PageViewReader* getInstance();
    /** getInstance(), for the object factory (which adds no reference). */
    static gx::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    /** Nothing for a node of another kind or a table that does not verify. */
    void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions) override;
    /** Null when the table does not verify. */
    gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;
};

} // namespace studio
