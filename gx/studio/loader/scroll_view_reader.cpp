/*
 * Fills scroll views from four sources: JSON, binary nodes, XML on its way into a FlatBuffers
 * table, and that table when it is loaded. The JSON and binary roads let LayoutReader set the
 * panel's properties first and then add the scroll settings. For scene files,
 * createOptionsWithFlatBuffers writes the table, and apply later reads the same fields back onto a
 * view.
 */
#include "gx/studio/loader/scroll_view_reader.h"

#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/format/binary_document.h"
#include "gx/studio/format/internal/binary_children.h"
#include "gx/studio/loader/internal/layout_block.h"
#include "gx/studio/loader/internal/reader_support.h"
#include "gx/ui/scroll_view.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

namespace studio {
namespace {

using gx::ui::ScrollView;
using detail::is;

// Shared by setPropsWithFlatBuffers and createNodeWithFlatBuffers, so an existing view and a new
// one take the same settings. The layout block is applied in two parts, with the scroll settings
// between them.
void apply(ScrollView* view, const schema::ScrollViewProps* options)
{
    const detail::LayoutBlock block = detail::layoutBlockOf(options);
    detail::applyLayoutBlock(view, block);
    const schema::SizeValue* inner = options->innerSize();
    // A struct field missing from the table reads as null, and the inner size then becomes 0 by 0.
    view->setInnerContainerSize(inner ? gx::Size(inner->width(), inner->height()) : gx::Size());
    view->setDirection(static_cast<ScrollView::Direction>(options->direction()));
    view->setBounceEnabled(options->bounceEnable());
    // The auto-hide settings belong to the bar: a view without one never takes them.
    const bool bar = options->barEnabled();
    view->setScrollBarEnabled(bar);
    if (bar) {
        view->setScrollBarAutoHideEnabled(options->barAutoHide());
        view->setScrollBarAutoHideTime(options->barAutoHideTime());
    }
    detail::finishLayoutBlock(view, block);
}

} // namespace

gx::ObjectFactory::TInfo ScrollViewReader::__Type("ScrollViewReader", &ScrollViewReader::createInstance);

ScrollViewReader* ScrollViewReader::getInstance()
{
    return detail::sharedReader<ScrollViewReader>();
}

gx::Ref* ScrollViewReader::createInstance()
{
    return getInstance();
}

void ScrollViewReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options)
{
    // A widget of another kind gives null and is left untouched, panel properties included.
    auto* view = widgetOfKind<ScrollView>(widget, "ScrollViewReader");
    if (!view)
        return;
    LayoutReader::setPropsFromJsonDictionary(view, options);
    DictionaryHelper* json = DictionaryHelper::getInstance();
    // Missing keys take defaults here, 200 by 200 and direction 1, whereas the binary road leaves
    // the view's values alone.
    view->setInnerContainerSize(
        gx::Size(json->getFloatValue(options, "innerWidth", 200.0f), json->getFloatValue(options, "innerHeight", 200.0f)));
    view->setDirection(static_cast<ScrollView::Direction>(detail::jsonTruncatedInt(options, "direction", 1.0f)));
    view->setBounceEnabled(json->getBooleanValue(options, "bounceEnable", false));
    setColorPropsFromJsonDictionary(view, options);
}

void ScrollViewReader::setPropsFromBinary(gx::ui::Widget* widget, BinaryDocument* loader, const BinaryNode* options)
{
    auto* view = widgetOfKind<ScrollView>(widget, "ScrollViewReader");
    if (!view)
        return;
    LayoutReader::setPropsFromBinary(view, loader, options);
    // An inner size component that no key sets keeps the view's own.
    gx::Size inner = view->getInnerContainerSize();
    for (const BinaryNode& child : detail::BinaryChildren::of(options, loader)) {
        const char* key = child.getName(loader);
        const char* value = child.getValueText(loader);
        if (is(key, "innerWidth"))
            inner.width = textToFloat(value);
        else if (is(key, "innerHeight"))
            inner.height = textToFloat(value);
        else if (is(key, "direction"))
            view->setDirection(static_cast<ScrollView::Direction>(textToInt(value)));
        else if (is(key, "bounceEnable"))
            view->setBounceEnabled(textToBool(value));
    }
    // Set once after the loop because width and height arrive as separate keys in any order. A
    // view of 300 by 400 with just an "innerHeight" of 900 ends at 300 by 900.
    view->setInnerContainerSize(inner);
}

flatbuffers::Offset<flatbuffers::Table> ScrollViewReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // Without a builder there is nowhere to write, and the zero offset stands for "no table".
    if (!builder)
        return 0;
    // Has to come before the table builder below: FlatBuffers allows no string or other table to
    // be written while a table is open.
    const detail::LayoutBlockValues block = detail::readLayoutBlock(objectData, *builder);
    // These values stand for attributes the element lacks, and for all of them when objectData is
    // null. An element with just BarEnabled set to false gives direction 0, no bounce, no bar and
    // a hide time of 0.2.
    int32_t direction = 0;
    bool bounce = false;
    bool bar = true;
    bool autoHide = true;
    float autoHideTime = 0.2f;
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        const char* name = a->Name();
        const char* value = a->Value();
        if (is(name, "ScrollDirectionType")) {
            // Another text leaves the direction as it was.
            if (is(value, "Vertical"))
                direction = 1;
            else if (is(value, "Horizontal"))
                direction = 2;
            else if (is(value, "Vertical_Horizontal"))
                direction = 3;
        } else if (is(name, "IsBounceEnabled")) {
            bounce = detail::xmlBool(value);
        } else if (is(name, "BarEnabled")) {
            bar = detail::xmlBool(value);
        } else if (is(name, "BarAutoHide")) {
            autoHide = detail::xmlBool(value);
        } else if (is(name, "BarAutoHideTime")) {
            autoHideTime = detail::xmlFloat(value);
        }
    }
    const schema::SizeValue inner = detail::readInnerNodeSize(objectData);

    // Wider fields are added before the single bytes, which saves padding in the buffer. The order
    // does not affect what a reader gets, since fields are found through the table's index.
    schema::ScrollViewPropsBuilder props(*builder);
    props.add_barAutoHideTime(autoHideTime);
    props.add_direction(direction);
    // A struct is stored inside the table itself, so the local needs to live only until this call
    // returns.
    props.add_innerSize(&inner);
    detail::addLayoutBlockWide(props, block);
    props.add_barAutoHide(autoHide);
    props.add_barEnabled(bar);
    props.add_bounceEnable(bounce);
    detail::addLayoutBlockBytes(props, block);
    // The offset is wrapped again as a plain Table to fit the signature shared by the readers;
    // whoever loads it has to know that it holds ScrollViewProps.
    return flatbuffers::Offset<flatbuffers::Table>(props.Finish().o);
}

void ScrollViewReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions)
{
    detail::applyVerified(node, nodeOptions, &apply);
}

gx::Node* ScrollViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    return detail::createVerifiedWithinBudget(nodeOptions, &apply, detail::Weighed::TextsAndNodes);
}

} // namespace studio
