/*
 * Holds the shared steps by which scene entries travel from XML into a FlatBuffers table and from
 * the table onto a node. On the writing side readNodeCommonValues collects attributes and child
 * elements into plain values, and writeNodeCommonOptions stores them; on the loading side
 * applyNodeCommonOptions sets them on the node along with its extension data and layout component.
 * Resource references, blend functions, colors and scale-9 values have smaller readers built on
 * the same xml converters, which decide how attribute text becomes a value.
 */
#include "gx/studio/loader/internal/common_options.h"

#include "gx/studio/timeline/com_extension_data.h"
#include "gx/studio/loader/flat_buffers_serialize.h"
#include "gx/files/file_utils.h"
#include "gx/base/utils.h"
#include "gx/scene/sprite_frame_cache.h"
#include "gx/scene/node.h"
#include "gx/ui/layout_component.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>

namespace studio::detail {
namespace {

using HorizontalEdge = gx::ui::LayoutComponent::HorizontalEdge;
using VerticalEdge = gx::ui::LayoutComponent::VerticalEdge;

// Unknown or empty text gives None, and "BothEdge" is expressed as Center. The text goes from XML
// into the buffer unchecked, so this is where a misspelled edge turns into no edge.
HorizontalEdge horizontalEdgeFor(const std::string& value)
{
    if (value == "LeftEdge")
        return HorizontalEdge::Left;
    if (value == "RightEdge")
        return HorizontalEdge::Right;
    if (value == "BothEdge")
        return HorizontalEdge::Center;
    return HorizontalEdge::None;
}

VerticalEdge verticalEdgeFor(const std::string& value)
{
    if (value == "BottomEdge")
        return VerticalEdge::Bottom;
    if (value == "TopEdge")
        return VerticalEdge::Top;
    if (value == "BothEdge")
        return VerticalEdge::Center;
    return VerticalEdge::None;
}

} // namespace

void applyLayoutComponent(gx::Node* node, const schema::LayoutComponentData* layout)
{
    if (!node || !layout)
        return;
    gx::ui::LayoutComponent* component = gx::ui::LayoutComponent::bindLayoutComponent(node);
    if (!component)
        return;
    component->setPositionPercentXEnabled(layout->positionPercentXEnabled());
    component->setPositionPercentYEnabled(layout->positionPercentYEnabled());
    component->setPositionPercentX(layout->prePositionX());
    component->setPositionPercentY(layout->prePositionY());
    component->setPercentWidthEnabled(layout->percentWidthEnabled());
    component->setPercentHeightEnabled(layout->percentHeightEnabled());
    component->setPercentWidth(layout->preSizeX());
    component->setPercentHeight(layout->preSizeY());
    component->setStretchWidthEnabled(layout->stretchWidthEnable());
    component->setStretchHeightEnabled(layout->stretchHeightEnable());
    component->setHorizontalEdge(horizontalEdgeFor(text(layout->horizontalEdge())));
    component->setVerticalEdge(verticalEdgeFor(text(layout->verticalEdge())));
    component->setTopMargin(layout->topMargin());
    component->setBottomMargin(layout->bottomMargin());
    component->setLeftMargin(layout->leftMargin());
    component->setRightMargin(layout->rightMargin());
}

void replaceExtensionData(gx::Node* node, const std::string& customProperty, int actionTag)
{
    ComExtensionData* extension = ComExtensionData::create();
    if (!node || !extension)
        return;
    extension->setCustomProperty(customProperty);
    extension->setActionTag(actionTag);
    // The old component is removed by name first, so applying options twice leaves one extension
    // component, holding the latest property and action tag.
    if (node->getComponent(ComExtensionData::kComponentName))
        node->removeComponent(ComExtensionData::kComponentName);
    node->addComponent(extension);
}

namespace {

// Names are matched exactly and unknown ones are ignored. The skew pair is rebuilt one half at a
// time with the other half carried over, so the two attributes may come in either order. Alpha
// keeps the low 8 bits instead of clamping: "300" is stored as 44 and "-1" as 255.
void readCommonAttribute(NodeCommonValues& values, const char* name, const char* value)
{
    LayoutComponentValues& layout = values.layout;
    if (std::strcmp(name, "Name") == 0)
        values.name = value;
    else if (std::strcmp(name, "ActionTag") == 0)
        values.actionTag = xmlInt(value);
    else if (std::strcmp(name, "RotationSkewX") == 0)
        values.rotationSkew = schema::RotationSkewValue(xmlFloat(value), values.rotationSkew.rotationSkewY());
    else if (std::strcmp(name, "RotationSkewY") == 0)
        values.rotationSkew = schema::RotationSkewValue(values.rotationSkew.rotationSkewX(), xmlFloat(value));
    else if (std::strcmp(name, "FlipX") == 0)
        values.flipX = xmlBool(value);
    else if (std::strcmp(name, "FlipY") == 0)
        values.flipY = xmlBool(value);
    else if (std::strcmp(name, "ZOrder") == 0)
        values.zOrder = xmlInt(value);
    else if (std::strcmp(name, "VisibleForFrame") == 0)
        values.visible = xmlBool(value);
    else if (std::strcmp(name, "Alpha") == 0)
        values.alpha = static_cast<uint8_t>(xmlInt(value) & 0xFF);
    else if (std::strcmp(name, "Tag") == 0)
        values.tag = xmlInt(value);
    else if (std::strcmp(name, "TouchEnable") == 0)
        values.touchEnable = xmlBool(value);
    else if (std::strcmp(name, "UserData") == 0)
        values.customProperty = value;
    else if (std::strcmp(name, "FrameEvent") == 0)
        values.frameEvent = value;
    else if (std::strcmp(name, "PositionPercentXEnabled") == 0)
        layout.positionPercentXEnabled = xmlBool(value);
    else if (std::strcmp(name, "PositionPercentYEnabled") == 0)
        layout.positionPercentYEnabled = xmlBool(value);
    else if (std::strcmp(name, "PercentWidthEnabled") == 0)
        layout.percentWidthEnabled = xmlBool(value);
    else if (std::strcmp(name, "PercentHeightEnabled") == 0)
        layout.percentHeightEnabled = xmlBool(value);
    else if (std::strcmp(name, "StretchWidthEnable") == 0)
        layout.stretchWidthEnable = xmlBool(value);
    else if (std::strcmp(name, "StretchHeightEnable") == 0)
        layout.stretchHeightEnable = xmlBool(value);
    else if (std::strcmp(name, "HorizontalEdge") == 0)
        layout.horizontalEdge = value;
    else if (std::strcmp(name, "VerticalEdge") == 0)
        layout.verticalEdge = value;
    else if (std::strcmp(name, "LeftMargin") == 0)
        layout.leftMargin = xmlFloat(value);
    else if (std::strcmp(name, "RightMargin") == 0)
        layout.rightMargin = xmlFloat(value);
    else if (std::strcmp(name, "TopMargin") == 0)
        layout.topMargin = xmlFloat(value);
    else if (std::strcmp(name, "BottomMargin") == 0)
        layout.bottomMargin = xmlFloat(value);
    // "Visible" and "Rotation" are not carried: visibility is "VisibleForFrame", rotation is the skew pair.
}

// tinyxml2 returns null for an attribute the element lacks, and xmlFloat turns that into 0. A
// "Scale" child with only ScaleX="2" therefore gives (2, 0), not (2, 1).
float attributeFloat(const tinyxml2::XMLElement* element, const char* name)
{
    return xmlFloat(element->Attribute(name));
}

// A recognised child other than "CColor" replaces its whole value, so the last of several with one
// name wins. A child that is absent leaves the start value from NodeCommonValues in place.
void readCommonChild(NodeCommonValues& values, const tinyxml2::XMLElement* child)
{
    const char* name = child->Name();
    if (std::strcmp(name, "Position") == 0) {
        values.position = schema::PositionValue(attributeFloat(child, "X"), attributeFloat(child, "Y"));
    } else if (std::strcmp(name, "Scale") == 0) {
        values.scale = schema::ScaleValue(attributeFloat(child, "ScaleX"), attributeFloat(child, "ScaleY"));
    } else if (std::strcmp(name, "AnchorPoint") == 0) {
        // The anchor is read from ScaleX and ScaleY, unlike position and size, which use X and Y.
        values.anchorPoint = schema::AnchorPointValue(attributeFloat(child, "ScaleX"), attributeFloat(child, "ScaleY"));
    } else if (std::strcmp(name, "CColor") == 0) {
        // Channels the element leaves out keep their start value 255.
        values.color = readColorValue(child, values.color);
    } else if (std::strcmp(name, "Size") == 0) {
        values.size = schema::SizeValue(attributeFloat(child, "X"), attributeFloat(child, "Y"));
    } else if (std::strcmp(name, "PrePosition") == 0) {
        values.layout.prePositionX = attributeFloat(child, "X");
        values.layout.prePositionY = attributeFloat(child, "Y");
    } else if (std::strcmp(name, "PreSize") == 0) {
        values.layout.preSizeX = attributeFloat(child, "X");
        values.layout.preSizeY = attributeFloat(child, "Y");
    }
}

} // namespace

// Only the exact text "True" is true; "true", "1" and a missing attribute are false. An attribute
// that is present with other text therefore overrides a start value of true.
bool xmlBool(const char* value)
{
    return value && std::strcmp(value, "True") == 0;
}

// atoi reads up to the first character that does not fit and reports no error: "12px" gives 12,
// and "abc" gives 0, the same as a missing attribute.
int xmlInt(const char* value)
{
    return value ? std::atoi(value) : 0;
}

float xmlFloat(const char* value)
{
    return value ? static_cast<float>(gx::utils::atof(value)) : 0.0f;
}

flatbuffers::Offset<schema::LayoutComponentData> writeLayoutComponent(flatbuffers::FlatBufferBuilder& builder,
                                                                      const LayoutComponentValues& values)
{
    // The arguments go by position and many share a type, so a swapped pair would compile and
    // silently store wrong values. The margins go in as left, right, top, bottom. The edge strings
    // are stored even when empty, because c_str() is never null.
    return schema::CreateLayoutComponentDataDirect(
        builder, values.positionPercentXEnabled, values.positionPercentYEnabled, values.prePositionX,
        values.prePositionY, values.percentWidthEnabled, values.percentHeightEnabled, values.preSizeX,
        values.preSizeY, values.stretchWidthEnable, values.stretchHeightEnable, values.horizontalEdge.c_str(),
        values.verticalEdge.c_str(), values.leftMargin, values.rightMargin, values.topMargin, values.bottomMargin);
}

flatbuffers::Offset<schema::NodeCommonOptions> writeNodeCommonOptions(flatbuffers::FlatBufferBuilder& builder,
                                                                      const NodeCommonValues& values,
                                                                      bool withCallbacks)
{
    // Nested objects come first: FlatBuffers does not allow a string or table to be created while
    // another table is being built, so these offsets have to exist before CreateNodeCommonOptions.
    auto layout = writeLayoutComponent(builder, values.layout);
    auto name = builder.CreateString(values.name);
    auto frameEvent = builder.CreateString(values.frameEvent);
    auto customProperty = builder.CreateString(values.customProperty);
    // An offset left at 0 makes FlatBuffers omit the field, so without callbacks a reader gets
    // null for both strings.
    flatbuffers::Offset<flatbuffers::String> callBackType;
    flatbuffers::Offset<flatbuffers::String> callBackName;
    if (withCallbacks) {
        callBackType = builder.CreateString(values.callBackType);
        callBackName = builder.CreateString(values.callBackName);
    }
    return schema::CreateNodeCommonOptions(builder, name, values.actionTag, &values.rotationSkew, values.zOrder,
                                           values.visible, values.alpha, values.tag, &values.position,
                                           &values.scale, &values.anchorPoint, &values.color, &values.size,
                                           values.flipX, values.flipY, values.ignoreSize, values.touchEnable,
                                           frameEvent, customProperty, callBackType, callBackName, layout);
}

// Attributes and children fill separate fields, so the order of the two loops does not matter.
// Only direct children are looked at. The callback strings and ignoreSize are not read here and
// keep their start values unless the caller sets them.
NodeCommonValues readNodeCommonValues(const tinyxml2::XMLElement* element)
{
    NodeCommonValues values;
    if (!element)
        return values;
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next())
        readCommonAttribute(values, a->Name(), a->Value());
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child;
         child = child->NextSiblingElement())
        readCommonChild(values, child);
    return values;
}

CommonStructs readCommonStructs(const schema::NodeCommonOptions* options)
{
    // An absent struct reads as zeros, like a stored struct of zeros.
    CommonStructs s;
    if (!options)
        return s;
    if (options->position())
        s.position = *options->position();
    if (options->scale())
        s.scale = *options->scale();
    if (options->rotationSkew())
        s.skew = *options->rotationSkew();
    if (options->anchorPoint())
        s.anchor = *options->anchorPoint();
    if (options->size())
        s.size = *options->size();
    if (options->color())
        s.color = *options->color();
    return s;
}

// A null node or null options change nothing. Flips, touch, the frame event, ignoreSize and the
// callbacks are stored in the table but not applied here.
void applyNodeCommonOptions(gx::Node* node, const schema::NodeCommonOptions* options)
{
    if (!node || !options)
        return;
    const CommonStructs s = readCommonStructs(options);
    const schema::PositionValue& position = s.position;
    const schema::ScaleValue& scale = s.scale;
    const schema::RotationSkewValue& skew = s.skew;
    const schema::AnchorPointValue& anchor = s.anchor;
    const schema::SizeValue& size = s.size;
    const schema::ColorValue& color = s.color;

    node->setName(text(options->name()));
    node->setPosition(gx::Vec2(position.x(), position.y()));
    // A skipped setter leaves the node as it is, so a node scaled before this call is not brought
    // back to 1. An absent scale reads as 0, which differs from 1 and is therefore set.
    if (scale.scaleX() != 1.0f)
        node->setScaleX(scale.scaleX());
    if (scale.scaleY() != 1.0f)
        node->setScaleY(scale.scaleY());
    if (skew.rotationSkewX() != 0.0f)
        node->setRotationSkewX(skew.rotationSkewX());
    if (skew.rotationSkewY() != 0.0f)
        node->setRotationSkewY(skew.rotationSkewY());
    if (anchor.scaleX() != 0.5f || anchor.scaleY() != 0.5f)
        node->setAnchorPoint(gx::Vec2(anchor.scaleX(), anchor.scaleY()));
    if (options->zOrder() != 0)
        node->setLocalZOrder(options->zOrder());
    // This can only hide the node; a visible entry does not show one hidden earlier.
    if (!options->visible())
        node->setVisible(false);
    node->setContentSize(gx::Size(size.width(), size.height()));
    if (options->alpha() != 255)
        node->setOpacity(options->alpha());
    node->setColor(gx::Color3B(color.r(), color.g(), color.b()));
    node->setTag(options->tag());

    replaceExtensionData(node, text(options->customProperty()), options->actionTag());

    // Cascading makes the color and opacity set above carry on to the node's children.
    node->setCascadeColorEnabled(true);
    node->setCascadeOpacityEnabled(true);

    // The layout comes last, when the node already has its position, anchor and content size.
    if (const schema::LayoutComponentData* layout = options->layoutComponent())
        applyLayoutComponent(node, layout);
}

} // namespace studio::detail

namespace studio::detail {

// A null element is allowed and gives the start values, so callers can pass an element that was
// not found. The resource type is left for the caller or readTypedResourceValues to set.
ResourceValues readResourceValues(const tinyxml2::XMLElement* element)
{
    ResourceValues values;
    if (!element)
        return values;
    if (const char* path = element->Attribute("Path"))
        values.path = path;
    if (const char* plist = element->Attribute("Plist"))
        values.plistFile = plist;
    return values;
}

ResourceValues readTypedResourceValues(const tinyxml2::XMLElement* element)
{
    ResourceValues values = readResourceValues(element);
    if (element)
        values.resourceType = FlatBuffersSerialize::getInstance()->getResourceType(orEmpty(element->Attribute("Type")));
    return values;
}

ResourceValues readListedResourceValues(const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder)
{
    ResourceValues values = readTypedResourceValues(element);
    // Type 1 means the image is a frame of a sheet, so the sheet's plist is also handed to
    // appendTexture; for a plain file of type 0 nothing is appended.
    if (values.resourceType == 1)
        FlatBuffersSerialize::getInstance()->appendTexture(builder, values.plistFile);
    return values;
}

flatbuffers::Offset<schema::ResourceRef> writeResourceRef(flatbuffers::FlatBufferBuilder& builder,
                                                          const ResourceValues& values)
{
    return schema::CreateResourceRefDirect(builder, values.path.c_str(), values.plistFile.c_str(),
                                           values.resourceType);
}

schema::BlendFuncValue readBlendFunc(const tinyxml2::XMLElement* element)
{
    // GL_ONE and GL_ONE_MINUS_SRC_ALPHA.
    int src = 1;
    int dst = 771;
    if (element) {
        // Each factor falls back on its own: Src="770" without Dst gives (770, 771).
        if (const char* value = element->Attribute("Src"))
            src = xmlInt(value);
        if (const char* value = element->Attribute("Dst"))
            dst = xmlInt(value);
    }
    return schema::BlendFuncValue(src, dst);
}

} // namespace studio::detail

#include "gx/studio/loader/internal/resource_elements.h"

namespace studio::detail {

// When a name occurs twice the later element wins. The pointers found belong to the XML document
// and are valid only while it exists.
ResourceElements findResourceElements(const tinyxml2::XMLElement* element)
{
    ResourceElements found;
    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        if (std::strcmp(child->Name(), "FileData") == 0)
            found.fileData = child;
        else if (std::strcmp(child->Name(), "BlendFunc") == 0)
            found.blendFunc = child;
    }
    return found;
}

schema::ColorValue readColorValue(const tinyxml2::XMLElement* element, const schema::ColorValue& current)
{
    // A channel missing from the element keeps its current value, and one that is present is cut
    // to 8 bits. With all four current channels at 255, an element holding R="10" and G="256"
    // gives A 255, R 10, G 0, B 255.
    auto channel = [element](const char* attribute, uint8_t start) {
        const char* value = element ? element->Attribute(attribute) : nullptr;
        return value ? static_cast<uint8_t>(xmlInt(value) & 0xFF) : start;
    };
    return schema::ColorValue(channel("A", current.a()), channel("R", current.r()), channel("G", current.g()),
                              channel("B", current.b()));
}

schema::ColorValue readOpaqueColor(const tinyxml2::XMLElement* element, const schema::ColorValue& current)
{
    const schema::ColorValue color = readColorValue(element, current);
    // An "A" in the element is dropped; alpha is 255 whatever the element or current says.
    return schema::ColorValue(255, color.r(), color.g(), color.b());
}

// Returns whether the name was one of the scale-9 attributes, so a caller can try its other names
// on false. Once enabled is set, a later "Scale9Enable" that is not "True" does not clear it.
bool Scale9Values::readAttribute(const char* name, const char* value)
{
    const schema::CapInsetsValue& i = insets;
    if (std::strcmp(name, "Scale9Enable") == 0)
        enabled = enabled || xmlBool(value);
    else if (std::strcmp(name, "Scale9OriginX") == 0)
        insets = schema::CapInsetsValue(xmlFloat(value), i.y(), i.width(), i.height());
    else if (std::strcmp(name, "Scale9OriginY") == 0)
        insets = schema::CapInsetsValue(i.x(), xmlFloat(value), i.width(), i.height());
    else if (std::strcmp(name, "Scale9Width") == 0)
        insets = schema::CapInsetsValue(i.x(), i.y(), xmlFloat(value), i.height());
    else if (std::strcmp(name, "Scale9Height") == 0)
        insets = schema::CapInsetsValue(i.x(), i.y(), i.width(), xmlFloat(value));
    else
        return false;
    return true;
}

bool Scale9Values::readElement(const tinyxml2::XMLElement* child)
{
    // "Size" counts only once enabled is set, so the attributes must be read before the child
    // elements. When disabled, the false result leaves "Size" to the caller.
    if (!enabled || std::strcmp(child->Name(), "Size") != 0)
        return false;
    size = schema::SizeValue(xmlFloat(child->Attribute("X")), xmlFloat(child->Attribute("Y")));
    return true;
}

bool fileExists(const std::string& path)
{
    return !path.empty() && gx::FileUtils::getInstance()->isFileExist(path);
}

// Returns the kind to load the name as: 0 for a file, 1 for a sprite frame, -1 for neither. Kind 1
// does not look for a file. Kind 0 prefers the file and turns to the frame only with
// frameFallback: a name with no file but with a cached frame gives 1 with the flag and -1 without.
int findStoredImage(const std::string& name, int kind, bool frameFallback)
{
    if (name.empty() || (kind != 0 && kind != 1))
        return -1;
    if (kind == 0 && fileExists(name))
        return 0;
    if ((kind == 1 || frameFallback) && gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(name))
        return 1;
    return -1;
}

} // namespace studio::detail
