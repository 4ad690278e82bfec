#pragma once
// studio::ButtonReader: the widget reader of buttons ("Button" entries): three state images, nine-slice insets
// and the title label, on the 1.x JSON and binary roads and on the scene-file road.

#include "gx/studio/loader/widget_reader.h"

#include <string>

namespace studio {

class ButtonReader : public WidgetReader
{
public:
    static gx::ObjectFactory::TInfo __Type;

    /** The shared reader, made on first use and never released; null only when memory ran out. */
    static ButtonReader* getInstance();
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
