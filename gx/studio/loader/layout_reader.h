#pragma once
// studio::LayoutReader: the widget reader of panels ("Layout" and "Panel" entries): clipping, background colour or
// gradient, background image with nine-slice insets and layout type, on the 1.x JSON and binary roads and on the
// scene-file road. The scroll view, list view and page view readers build on it.

#include "gx/studio/loader/widget_reader.h"

namespace studio {

class LayoutReader : public WidgetReader
{
public:
    static gx::ObjectFactory::TInfo __Type;

    /** The shared reader, made on first use and never released; null only when memory ran out. */
    static LayoutReader* getInstance();
    /** getInstance(), for the object factory (which adds no reference). */
    static gx::Ref* createInstance();

    /** The colour defaults depend on the widget's kind: page view, list view, scroll view or plain panel. */
    void setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) override;
    /** The base's whole road, then a pass of the panel's keys; a record without "layoutType" gets type 0. */
    void setPropsFromBinary(gx::ui::Widget* widget, BinaryDocument* loader, const BinaryNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    /** Nothing for a node that is no panel or a table that does not verify. */
    void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions) override;
    /** Null when the table does not verify. */
    gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;
};

} // namespace studio
