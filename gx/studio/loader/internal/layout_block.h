#pragma once
// The layout block: the twelve fields that the panel, scroll view, list view and page view tables share, read from a
// project element, written into a table and applied to a panel. The four readers differ only around it.

#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/scene_file_generated.h"

#include <rapidjson/fwd.h>

#include <cstdint>

namespace gx::ui {
class Layout;
}

namespace tinyxml2 {
class XMLElement;
}

namespace studio::detail {

/** The block of a project element, with its common table and its image already written. */
struct LayoutBlockValues
{
    flatbuffers::Offset<schema::NodeCommonOptions> baseOptions;
    flatbuffers::Offset<schema::ResourceRef> image;
    bool clipAble = false;
    int32_t colorType = 0;
    uint8_t bgColorOpacity = 255;
    Scale9Values scale9;
    schema::ColorValue bgColor{255, 0, 0, 0};
    schema::ColorValue bgStartColor{255, 0, 0, 0};
    schema::ColorValue bgEndColor{255, 0, 0, 0};
    schema::ColorVectorValue colorVector{0, -0.5f};
};

/** Writes the common table (callback texts included), reads the block's attributes and children, appends the sheet
 *  of a frame image to the converter's list and writes the image's ResourceRef. A null element reads as empty. */
LayoutBlockValues readLayoutBlock(const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder& builder);

/** Adds fields 10, 9, 8, 6, 5, 4, 3, 1 and 0 of the block (the wide ones), in that order. */
template <typename PropsBuilder>
void addLayoutBlockWide(PropsBuilder& props, const LayoutBlockValues& v)
{
    props.add_scale9Size(&v.scale9.size);
    props.add_capInsets(&v.scale9.insets);
    props.add_colorVector(&v.colorVector);
    props.add_colorType(v.colorType);
    props.add_bgEndColor(&v.bgEndColor);
    props.add_bgStartColor(&v.bgStartColor);
    props.add_bgColor(&v.bgColor);
    props.add_backGroundImageData(v.image);
    props.add_baseOptions(v.baseOptions);
}

/** Adds fields 11, 7 and 2 of the block (the one-byte ones), in that order. */
template <typename PropsBuilder>
void addLayoutBlockBytes(PropsBuilder& props, const LayoutBlockValues& v)
{
    props.add_backGroundScale9Enable(v.scale9.enabled);
    props.add_bgColorOpacity(v.bgColorOpacity);
    props.add_clipAble(v.clipAble);
}

/** The block of a verified table; absent structs and tables stay null. */
struct LayoutBlock
{
    const schema::NodeCommonOptions* baseOptions = nullptr;
    const schema::ResourceRef* image = nullptr;
    bool clipAble = false;
    const schema::ColorValue* bgColor = nullptr;
    const schema::ColorValue* bgStartColor = nullptr;
    const schema::ColorValue* bgEndColor = nullptr;
    int32_t colorType = 0;
    uint8_t bgColorOpacity = 255;
    const schema::ColorVectorValue* colorVector = nullptr;
    const schema::CapInsetsValue* capInsets = nullptr;
    const schema::SizeValue* scale9Size = nullptr;
    bool scale9Enabled = false;
};

template <typename Props>
LayoutBlock layoutBlockOf(const Props* p)
{
    return {p->baseOptions(),    p->backGroundImageData(), p->clipAble(),       p->bgColor(),
            p->bgStartColor(),   p->bgEndColor(),          p->colorType(),      p->bgColorOpacity(),
            p->colorVector(),    p->capInsets(),           p->scale9Size(),     p->backGroundScale9Enable()};
}

/** Clipping, nine-slice flag, background colours, the stored background image (only when found) and the node's
 *  colour and opacity. An absent colour or vector applies as zeros; without a common table the node's own colour
 *  and opacity stay. */
void applyLayoutBlock(gx::ui::Layout* panel, const LayoutBlock& block);

/** The common table through the widget reader base, then the size last: the nine-slice insets and size, or the size
 *  of the common table. */
void finishLayoutBlock(gx::ui::Layout* panel, const LayoutBlock& block);

/** The "Width" and "Height" of the element's "InnerNodeSize" children (a later one overrides; an attribute it leaves
 *  out keeps the value before); 200 by 300 without one. */
schema::SizeValue readInnerNodeSize(const tinyxml2::XMLElement* element);

/** A JSON number read as a float and cut toward zero (the directions of the 1.x scroll and list views); saturated at
 *  the int range, 0 for NaN. */
int32_t jsonTruncatedInt(const rapidjson::Value& options, const char* key, float fallback);

} // namespace studio::detail
