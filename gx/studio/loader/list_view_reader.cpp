/*
 * Extends the scroll view reader to list views, adding direction, gravity and the margin between
 * items. JSON and binary records run the whole scroll view road first and then set these three
 * from numbers. Project XML takes another path: it is written to a table built on the shared
 * layout block, with direction and alignment kept as texts, which are turned into enum values when
 * the table is applied to a list.
 */
#include "gx/studio/loader/list_view_reader.h"

#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/format/binary_document.h"
#include "gx/studio/format/internal/binary_children.h"
#include "gx/studio/loader/internal/layout_block.h"
#include "gx/studio/loader/internal/reader_support.h"
#include "gx/ui/list_view.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

namespace studio {
namespace {

using gx::ui::ListView;
using Direction = gx::ui::ScrollView::Direction;
using Gravity = gx::ui::ListView::Gravity;
using detail::is;

/** Direction and gravity from the stored texts. Only the text across the list counts: the horizontal one for a
 *  vertical list, the vertical one for a horizontal list. Another direction text keeps what create() gave. */
void applyDirectionTexts(ListView* list, const std::string& direction, const std::string& horizontal,
                         const std::string& vertical)
{
    // No stored text means horizontal, which is also what createOptionsWithFlatBuffers stores for
    // an element without DirectionType. An empty direction with Align_Right and Align_Bottom
    // therefore gives a horizontal list with bottom gravity, and Align_Right is passed over. An
    // alignment text that matches no branch leaves the gravity as it was.
    if (direction.empty()) {
        list->setDirection(Direction::HORIZONTAL);
        if (vertical.empty())
            list->setGravity(Gravity::TOP);
        else if (vertical == "Align_Bottom")
            list->setGravity(Gravity::BOTTOM);
        else if (vertical == "Align_VerticalCenter")
            list->setGravity(Gravity::CENTER_VERTICAL);
    } else if (direction == "Vertical") {
        list->setDirection(Direction::VERTICAL);
        if (horizontal.empty())
            list->setGravity(Gravity::LEFT);
        else if (horizontal == "Align_Right")
            list->setGravity(Gravity::RIGHT);
        else if (horizontal == "Align_HorizontalCenter")
            list->setGravity(Gravity::CENTER_HORIZONTAL);
    }
}

// The list's own settings stand between the two halves of the layout block, so the common table
// and the content size come after the inner size, direction and margin. An absent inner size sets
// a default-constructed one and does not keep the list's earlier size.
void apply(ListView* list, const schema::ListViewProps* options)
{
    const detail::LayoutBlock block = detail::layoutBlockOf(options);
    detail::applyLayoutBlock(list, block);
    const schema::SizeValue* inner = options->innerSize();
    list->setInnerContainerSize(inner ? gx::Size(inner->width(), inner->height()) : gx::Size());
    list->setBounceEnabled(options->bounceEnable());
    applyDirectionTexts(list, detail::text(options->directionType()), detail::text(options->horizontalType()),
                        detail::text(options->verticalType()));
    list->setItemsMargin(static_cast<float>(options->itemMargin()));
    detail::finishLayoutBlock(list, block);
}

} // namespace

gx::ObjectFactory::TInfo ListViewReader::__Type("ListViewReader", &ListViewReader::createInstance);

ListViewReader* ListViewReader::getInstance()
{
    return detail::sharedReader<ListViewReader>();
}

gx::Ref* ListViewReader::createInstance()
{
    return getInstance();
}

// The scroll view road goes first so that the list's direction, gravity and margin have the last
// word. Missing keys still set values here: 2, 3 and 0. The direction is read as a float and
// truncated, so a stored 1.0 gives 1.
void ListViewReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options)
{
    auto* list = widgetOfKind<ListView>(widget, "ListViewReader");
    if (!list)
        return;
    ScrollViewReader::setPropsFromJsonDictionary(list, options);
    DictionaryHelper* json = DictionaryHelper::getInstance();
    list->setDirection(static_cast<Direction>(detail::jsonTruncatedInt(options, "direction", 2.0f)));
    list->setGravity(static_cast<Gravity>(json->getIntValue(options, "gravity", 3)));
    list->setItemsMargin(json->getFloatValue(options, "itemMargin", 0.0f));
}

// Makes another pass over the record after the scroll view road. Unlike on the JSON road, a
// missing key sets nothing here, so whatever the list had by then stays. Values are set as they
// are met, so the last of a repeated key counts.
void ListViewReader::setPropsFromBinary(gx::ui::Widget* widget, BinaryDocument* loader, const BinaryNode* options)
{
    auto* list = widgetOfKind<ListView>(widget, "ListViewReader");
    if (!list)
        return;
    ScrollViewReader::setPropsFromBinary(list, loader, options);
    for (const BinaryNode& child : detail::BinaryChildren::of(options, loader)) {
        const char* key = child.getName(loader);
        const char* value = child.getValueText(loader);
        if (is(key, "direction"))
            list->setDirection(static_cast<Direction>(textToInt(value)));
        else if (is(key, "gravity"))
            list->setGravity(static_cast<Gravity>(textToInt(value)));
        else if (is(key, "itemMargin"))
            list->setItemsMargin(textToFloat(value));
    }
}

flatbuffers::Offset<flatbuffers::Table> ListViewReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    const detail::LayoutBlockValues block = detail::readLayoutBlock(objectData, *builder);
    // Empty texts, not null, stand for missing attributes, so CreateString has a string to copy
    // for each of the three.
    const char* direction = "";
    const char* horizontal = "";
    const char* vertical = "";
    bool bounce = false;
    int32_t itemMargin = 0;
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        const char* name = a->Name();
        const char* value = a->Value();
        if (is(name, "DirectionType"))
            direction = value;
        else if (is(name, "HorizontalType"))
            horizontal = value;
        else if (is(name, "VerticalType"))
            vertical = value;
        else if (is(name, "IsBounceEnabled"))
            bounce = detail::xmlBool(value);
        else if (is(name, "ItemMargin"))
            itemMargin = detail::xmlInt(value);
    }
    const schema::SizeValue inner = detail::readInnerNodeSize(objectData);
    // Strings have to be written before ListViewPropsBuilder opens the table, as FlatBuffers does
    // not allow them inside an open one. The inner size needs no such step, being a struct that is
    // copied into the table itself.
    const auto directionType = builder->CreateString(direction);
    const auto horizontalType = builder->CreateString(horizontal);
    const auto verticalType = builder->CreateString(vertical);

    schema::ListViewPropsBuilder props(*builder);
    props.add_verticalType(verticalType);
    props.add_horizontalType(horizontalType);
    props.add_directionType(directionType);
    props.add_itemMargin(itemMargin);
    props.add_direction(0); // never written: the texts carry the direction
    props.add_innerSize(&inner);
    detail::addLayoutBlockWide(props, block);
    // A single byte, so it follows the wide fields and joins the block's own bytes, which keeps
    // alignment padding down.
    props.add_bounceEnable(bounce);
    detail::addLayoutBlockBytes(props, block);
    return flatbuffers::Offset<flatbuffers::Table>(props.Finish().o);
}

void ListViewReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions)
{
    detail::applyVerified(node, nodeOptions, &apply);
}

gx::Node* ListViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    return detail::createVerifiedWithinBudget(nodeOptions, &apply, detail::Weighed::TextsAndNodes);
}

} // namespace studio
