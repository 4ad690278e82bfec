#pragma once
// studio::ScrollViewReader: the widget reader of scroll views ("ScrollView" entries): the panel's properties plus
// inner size, direction, bouncing and, from scene files, the scroll bars.

#include "gx/studio/loader/layout_reader.h"

namespace studio {

class ScrollViewReader : public LayoutReader
{
public:
    static gx::ObjectFactory::TInfo __Type;

    /** The shared reader, made on first use and never released; null only when memory ran out. */
    static ScrollViewReader* getInstance();
    /** getInstance(), for the object factory (which adds no reference). */
    static gx::Ref* createInstance();

    void setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(gx::ui::Widget* widget, BinaryDocument* loader, const BinaryNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    /** Nothing for a node of another kind or a table that does not verify. */
    void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions) override;
    /** Null when the table does not verify. */
    gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;
};

} // namespace studio
