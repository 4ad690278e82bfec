/*
 * Gives a check box its five images and, on the scene-file road, its checked and display states.
 * One table drives all roads: its keys find images in 1.x JSON and binary documents, its element
 * names find them in project XML, and its member pointers load them into the widget. Writing and
 * applying a scene-file table both rely on the row order, so row, array slot and stored field must
 * stay in step. A scene-file table is verified before it is applied, and making a new node from
 * one also counts against the load budget.
 */
#include "gx/studio/loader/check_box_reader.h"

#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/internal/reader_support.h"
#include "gx/studio/loader/internal/resource_elements.h"
#include "gx/ui/check_box.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

namespace studio {
namespace {

using gx::ui::AbstractCheckButton;
using gx::ui::CheckBox;
using TextureResType = gx::ui::Widget::TextureResType;
using detail::is;

/** The five images in the order every road handles them. */
struct State
{
    const char* key;
    const char* element;
    // The loaders are named through the check button base class, so the pointers have that class's
    // type; they can still be called on a CheckBox.
    void (AbstractCheckButton::*load)(const std::string&, TextureResType);
};
constexpr State kStates[] = {
    {"backGroundBoxData", "NormalBackFileData", &AbstractCheckButton::loadTextureBackGround},
    {"backGroundBoxSelectedData", "PressedBackFileData", &AbstractCheckButton::loadTextureBackGroundSelected},
    {"frontCrossData", "NodeNormalFileData", &AbstractCheckButton::loadTextureFrontCross},
    {"backGroundBoxDisabledData", "DisableBackFileData", &AbstractCheckButton::loadTextureBackGroundDisabled},
    {"frontCrossDisabledData", "NodeDisableFileData", &AbstractCheckButton::loadTextureFrontCrossDisabled},
};
// Must equal the number of rows in kStates: it sizes the file arrays and bounds the loops that
// index the table, so a larger value would read past the last row.
constexpr int kStateCount = 5;

void apply(CheckBox* box, const schema::CheckBoxProps* options)
{
    // Listed by hand in the order of kStates. Row 2, for example, is the front cross, so slot 2
    // holds nodeNormalFileData; moving one without the other would load an image into the wrong
    // state.
    const schema::ResourceRef* files[kStateCount] = {options->normalBackFileData(), options->pressedBackFileData(),
                                                     options->nodeNormalFileData(), options->disableBackFileData(),
                                                     options->nodeDisableFileData()};
    // No frame fallback here: a missing file stays unloaded even when a frame has its name.
    for (int i = 0; i < kStateCount; ++i)
        detail::loadStoredImage(box, kStates[i].load, files[i], false);
    box->setSelected(options->checkedState());
    const bool displayState = options->displayState();
    box->setBright(displayState);
    box->setEnabled(displayState);
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        box, reinterpret_cast<const flatbuffers::Table*>(options->baseOptions()));
}

} // namespace

gx::ObjectFactory::TInfo CheckBoxReader::__Type("CheckBoxReader", &CheckBoxReader::createInstance);

CheckBoxReader* CheckBoxReader::getInstance()
{
    return detail::sharedReader<CheckBoxReader>();
}

gx::Ref* CheckBoxReader::createInstance()
{
    return getInstance();
}

void CheckBoxReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options)
{
    auto* box = widgetOfKind<CheckBox>(widget, "CheckBoxReader");
    if (!box)
        return;
    WidgetReader::setPropsFromJsonDictionary(box, options);
    // This road loads every state as named, found or not.
    DictionaryHelper* json = DictionaryHelper::getInstance();
    for (const State& state : kStates) {
        const ResolvedResource image = resolveJsonResource(json->getSubDictionary(options, state.key));
        (box->*state.load)(image.path, static_cast<TextureResType>(image.kind));
    }
    setColorPropsFromJsonDictionary(box, options);
}

void CheckBoxReader::setPropsFromBinary(gx::ui::Widget* widget, BinaryDocument* loader, const BinaryNode* options)
{
    auto* box = widgetOfKind<CheckBox>(widget, "CheckBoxReader");
    if (!box)
        return;
    beginPendingProperties(box);
    forEachOwnBinaryKey(box, loader, options, [&](const char* key, const char*, const BinaryNode* child) {
        for (const State& state : kStates) {
            if (is(key, state.key)) {
                const ResolvedResource image = resolveBinaryResource(loader, child);
                (box->*state.load)(image.path, static_cast<TextureResType>(image.kind));
                // Leaves only the callback for this key; the walk goes on with the next one.
                return;
            }
        }
    });
    applyPendingProperties(box);
}

flatbuffers::Offset<flatbuffers::Table> CheckBoxReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    // The plain widget reader writes the shared part, and its offset is retyped below for the base
    // field. It has to be complete before the check box's own table starts.
    const auto base = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    // A project element without "CheckedState" stores false, against the table's default of true.
    bool checkedState = false;
    bool displayState = true;
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        if (is(a->Name(), "CheckedState"))
            checkedState = detail::xmlBool(a->Value());
        else if (is(a->Name(), "DisplayState"))
            displayState = detail::xmlBool(a->Value());
    }
    detail::ResourceValues files[kStateCount];
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        // The matching row number is also the slot: "NodeNormalFileData" is row 2, fills files[2]
        // and is written as refs[2]. A repeated element replaces the earlier one, and an element
        // that matches no row is skipped.
        for (int i = 0; i < kStateCount; ++i)
            if (is(child->Name(), kStates[i].element))
                files[i] = detail::readListedResourceValues(child, builder);
    }
    flatbuffers::Offset<schema::ResourceRef> refs[kStateCount];
    // Each slot gets a reference, whether or not the element named a file for it, and all are
    // finished before CreateCheckBoxProps starts the table.
    for (int i = 0; i < kStateCount; ++i)
        refs[i] = detail::writeResourceRef(*builder, files[i]);
    const auto options =
        schema::CreateCheckBoxProps(*builder, flatbuffers::Offset<schema::NodeCommonOptions>(base.o), refs[0],
                                    refs[1], refs[2], refs[3], refs[4], checkedState, displayState);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void CheckBoxReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions)
{
    detail::applyVerified(node, nodeOptions, &apply);
}

gx::Node* CheckBoxReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    return detail::createVerifiedWithinBudget(nodeOptions, &apply, detail::Weighed::TextsAndNodes);
}

} // namespace studio
