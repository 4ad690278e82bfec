#pragma once
// The common node options: the values a project element gives, their two table writers, and applying the
// table to a node. Shared by the node readers and the widget reader base.

#include "gx/studio/loader/scene_file_generated.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace gx {
class Node;
}

namespace tinyxml2 {
class XMLElement;
}

namespace studio::detail {

/** The sixteen values of a LayoutComponentData table. */
struct LayoutComponentValues
{
    bool positionPercentXEnabled = false;
    bool positionPercentYEnabled = false;
    float prePositionX = 0;
    float prePositionY = 0;
    bool percentWidthEnabled = false;
    bool percentHeightEnabled = false;
    float preSizeX = 0;
    float preSizeY = 0;
    bool stretchWidthEnable = false;
    bool stretchHeightEnable = false;
    std::string horizontalEdge;
    std::string verticalEdge;
    float leftMargin = 0;
    float rightMargin = 0;
    float topMargin = 0;
    float bottomMargin = 0;
};

/** The values of a NodeCommonOptions table, at the start values a project element begins from. */
struct NodeCommonValues
{
    std::string name;
    int32_t actionTag = 0;
    schema::RotationSkewValue rotationSkew{0, 0};
    int32_t zOrder = 0;
    bool visible = true;
    uint8_t alpha = 255;
    int32_t tag = 0;
    schema::PositionValue position{0, 0};
    schema::ScaleValue scale{1, 1};
    schema::AnchorPointValue anchorPoint{0, 0};
    schema::ColorValue color{255, 255, 255, 255};
    schema::SizeValue size{0, 0};
    bool flipX = false;
    bool flipY = false;
    bool ignoreSize = false;
    bool touchEnable = false;
    std::string frameEvent;
    std::string customProperty;
    // Written by the widget readers only.
    std::string callBackType;
    std::string callBackName;
    LayoutComponentValues layout;
};

/** Writes the layout table (both edge texts as strings, even when empty). */
flatbuffers::Offset<schema::LayoutComponentData> writeLayoutComponent(flatbuffers::FlatBufferBuilder& builder,
                                                                      const LayoutComponentValues& values);

/** Writes the layout table, the three strings (five with the callback texts), then the common table. */
flatbuffers::Offset<schema::NodeCommonOptions> writeNodeCommonOptions(flatbuffers::FlatBufferBuilder& builder,
                                                                      const NodeCommonValues& values,
                                                                      bool withCallbacks = false);

/** The common values of a project element: its attributes and its transform, colour and layout children. */
NodeCommonValues readNodeCommonValues(const tinyxml2::XMLElement* element);

/** Binds the node's layout component and sets all sixteen values of the table; nothing for a null table. */
void applyLayoutComponent(gx::Node* node, const schema::LayoutComponentData* layout);

/** Gives the node exactly one "ComExtensionData" component, a new one with these values. */
void replaceExtensionData(gx::Node* node, const std::string& customProperty, int actionTag);

/** The six value structs of a table; an absent one (or a null table) reads as zeros. */
struct CommonStructs
{
    schema::PositionValue position;
    schema::ScaleValue scale;
    schema::RotationSkewValue skew;
    schema::AnchorPointValue anchor;
    schema::SizeValue size;
    schema::ColorValue color;
};
CommonStructs readCommonStructs(const schema::NodeCommonOptions* options);

/** Applies a verified table to a node (the node-reader rules: default-restating setters skipped). */
void applyNodeCommonOptions(gx::Node* node, const schema::NodeCommonOptions* options);

/** A stored string, or the empty text when absent. */
inline std::string text(const flatbuffers::String* value)
{
    return value ? value->str() : std::string();
}

/** The text, or the empty text for null. */
inline const char* orEmpty(const char* value)
{
    return value ? value : "";
}

/** A colour element's "A", "R", "G", "B" (low byte each); a channel the element leaves out keeps current's. */
schema::ColorValue readColorValue(const tinyxml2::XMLElement* element, const schema::ColorValue& current);
/** The same for "R", "G", "B" only; the alpha is always written opaque and never read. */
schema::ColorValue readOpaqueColor(const tinyxml2::XMLElement* element, const schema::ColorValue& current);

/** The nine-slice values of a project element: "Scale9Enable" (a "True" sets it and nothing clears it), the insets
 *  "Scale9OriginX/Y", "Scale9Width/Height", and the "Size" child, read only once the flag is set. */
struct Scale9Values
{
    bool enabled = false;
    schema::CapInsetsValue insets{0, 0, 0, 0};
    schema::SizeValue size{0, 0};

    /** True when the attribute was one of the five. */
    bool readAttribute(const char* name, const char* value);
    /** True when the child was a "Size" taken as the nine-slice size. */
    bool readElement(const tinyxml2::XMLElement* child);
};

/** True when a binary key, attribute or element name is the expected one. */
inline bool is(const char* key, const char* name)
{
    return std::strcmp(key, name) == 0;
}

// Project XML conversions: a boolean is true only for "True"; numbers are the C library's (malformed reads 0).
bool xmlBool(const char* value);
int xmlInt(const char* value);
float xmlFloat(const char* value);

} // namespace studio::detail

namespace studio::detail {

/** A project "FileData"-style element: "Path", "Plist" and the resource kind its "Type" gives. */
struct ResourceValues
{
    std::string path;
    std::string plistFile;
    int32_t resourceType = 0;
};

/** Path and plist of the element (empty when absent); the kind stays 0, as most readers write it. */
ResourceValues readResourceValues(const tinyxml2::XMLElement* element);
/** The same with the kind its "Type" gives through the converter's mapping (0 for a null element). */
ResourceValues readTypedResourceValues(const tinyxml2::XMLElement* element);
/** The same, appending the sheet of a frame (kind 1; even an empty name) to the converter's textures list. */
ResourceValues readListedResourceValues(const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder);
flatbuffers::Offset<schema::ResourceRef> writeResourceRef(flatbuffers::FlatBufferBuilder& builder,
                                                          const ResourceValues& values);
/** "Src" and "Dst" of a "BlendFunc" element; 1 and 771 where absent (also for a null element). */
schema::BlendFuncValue readBlendFunc(const tinyxml2::XMLElement* element);

} // namespace studio::detail
