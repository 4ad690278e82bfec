#pragma once
// studio::TextAtlasReader: the widget reader of character-map texts ("TextAtlas" entries): text, map image, cell size
// and first character, on the 1.x JSON and binary roads and on the scene-file road.

#include "gx/studio/loader/widget_reader.h"

namespace studio {

class TextAtlasReader : public WidgetReader
{
public:
    static gx::ObjectFactory::TInfo __Type;

    /** The shared reader, made on first use and never released; null only when memory ran out. */
    static TextAtlasReader* getInstance();
    /** getInstance(), for the object factory (which adds no reference). */
    static gx::Ref* createInstance();

    void setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(gx::ui::Widget* widget, BinaryDocument* loader, const BinaryNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    /** Nothing for a null node or a table that does not verify. */
    void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions) override;
    /** Null when the table does not verify. */
    gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;
};

} // namespace studio
