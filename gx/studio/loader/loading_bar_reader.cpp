/*
 * Fills a loading bar from stored options along three roads: a JSON dictionary, a binary key and
 * value document, and a FlatBuffers table, which it can also write from project XML. The table
 * road runs through the local apply function, shared by the setting and the creating method; the
 * other two roads set the bar directly, with the common widget properties handled by inherited
 * helpers. Defaults differ by road: a missing percentage counts as 100 in JSON, as the bar's
 * present one in the binary document, and as 80 when the table is written from XML.
 */
#include "gx/studio/loader/loading_bar_reader.h"

#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/internal/reader_support.h"
#include "gx/studio/loader/internal/resource_elements.h"
#include "gx/ui/loading_bar.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

namespace studio {
namespace {

using gx::ui::LoadingBar;
using TextureResType = gx::ui::Widget::TextureResType;
using detail::is;

// Stored numbers from all three roads become directions here, so the enum's values are part of the
// file formats: renumbering them would turn the bars of existing files.
LoadingBar::Direction directionOf(int32_t value)
{
    return static_cast<LoadingBar::Direction>(value);
}

// The image goes in first and the common widget options last, so whatever those options set stands
// over what the earlier calls left on the bar. The percentage is stored as a whole number, so 80
// becomes 80.0f.
void apply(LoadingBar* bar, const schema::LoadingBarProps* options)
{
    detail::loadStoredImage(bar, &LoadingBar::loadTexture, options->imageFileData(), true);
    bar->setDirection(directionOf(options->progressType()));
    bar->setPercent(static_cast<float>(options->progressInfo()));
    // Nine-slice drawing is not stored in the table: the bar keeps its own.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        bar, reinterpret_cast<const flatbuffers::Table*>(options->baseOptions()));
}

} // namespace

gx::ObjectFactory::TInfo LoadingBarReader::__Type("LoadingBarReader", &LoadingBarReader::createInstance);

LoadingBarReader* LoadingBarReader::getInstance()
{
    return detail::sharedReader<LoadingBarReader>();
}

gx::Ref* LoadingBarReader::createInstance()
{
    return getInstance();
}

void LoadingBarReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options)
{
    auto* bar = widgetOfKind<LoadingBar>(widget, "LoadingBarReader");
    if (!bar)
        return;
    WidgetReader::setPropsFromJsonDictionary(bar, options);
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const ResolvedResource image = resolveJsonResource(json->getSubDictionary(options, "textureData"));
    bar->loadTexture(image.path, static_cast<TextureResType>(image.kind));
    const bool scale9 = json->getBooleanValue(options, "scale9Enable", false);
    bar->setScale9Enabled(scale9);
    // Insets default to (0, 0, 1, 1) on this road, (0, 0, 0, 0) on the binary one.
    const gx::Rect insets(json->getFloatValue(options, "capInsetsX", 0.0f),
                          json->getFloatValue(options, "capInsetsY", 0.0f),
                          json->getFloatValue(options, "capInsetsWidth", 1.0f),
                          json->getFloatValue(options, "capInsetsHeight", 1.0f));
    // The four inset keys count only in nine-slice mode; for a plain bar the rectangle is read but
    // not handed over.
    if (scale9)
        bar->setCapInsets(insets);
    // Follows the texture load, so the stored size replaces one the image may have brought. A
    // missing key counts as 0: a width of 200 alone gives 200 by 0.
    bar->setContentSize(
        gx::Size(json->getFloatValue(options, "width", 0.0f), json->getFloatValue(options, "height", 0.0f)));
    bar->setDirection(directionOf(json->getIntValue(options, "direction", 0)));
    bar->setPercent(static_cast<float>(json->getIntValue(options, "percent", 100)));
    setColorPropsFromJsonDictionary(bar, options);
}

void LoadingBarReader::setPropsFromBinary(gx::ui::Widget* widget, BinaryDocument* loader, const BinaryNode* options)
{
    auto* bar = widgetOfKind<LoadingBar>(widget, "LoadingBarReader");
    if (!bar)
        return;
    // Opens the bracket that applyPendingProperties closes; a return added between the two would
    // skip the closing call.
    beginPendingProperties(bar);
    // Without a "percent" key the bar keeps its percentage, cut to a whole number.
    int32_t percent = static_cast<int32_t>(bar->getPercent());
    gx::Rect insets;
    // Keys come one at a time, so values that belong together are gathered in locals and applied
    // after the loop. The cap insets branch needs no body: readBinaryCapInsetsKey has already
    // stored the value in insets, and its true result just ends the chain.
    forEachOwnBinaryKey(bar, loader, options, [&](const char* key, const char* value, const BinaryNode* child) {
        if (is(key, "scale9Enable")) {
            bar->setScale9Enabled(textToBool(value));
        } else if (is(key, "textureData")) {
            // This is the one key read through its child node; the other branches use the value
            // text.
            const ResolvedResource image = resolveBinaryResource(loader, child);
            bar->loadTexture(image.path, static_cast<TextureResType>(image.kind));
        } else if (readBinaryCapInsetsKey(insets, key, value)) {
        } else if (is(key, "direction")) {
            bar->setDirection(directionOf(textToInt(value)));
        } else if (is(key, "percent")) {
            percent = textToInt(value);
        }
    });
    // Asks the bar and not the document, so a bar already in nine-slice mode gets the insets even
    // when "scale9Enable" is absent.
    if (bar->isScale9Enabled())
        bar->setCapInsets(insets);
    bar->setPercent(static_cast<float>(percent));
    applyPendingProperties(bar);
}

flatbuffers::Offset<flatbuffers::Table> LoadingBarReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    // Written before the bar's own table is begun, because FlatBuffers cannot build one table
    // inside another; the finished part is referred to by its offset.
    const auto base = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    int32_t direction = 0;
    int32_t percent = 80;
    // A null element skips both loops, which leaves direction 0, percentage 80 and an empty image.
    // For "ProgressType", "Left_To_Right" gives 0 and any other text gives 1.
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        if (is(a->Name(), "ProgressType"))
            direction = is(a->Value(), "Left_To_Right") ? 0 : 1;
        else if (is(a->Name(), "ProgressInfo"))
            percent = detail::xmlInt(a->Value());
    }
    detail::ResourceValues image;
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        if (is(child->Name(), "ImageFileData"))
            image = detail::readListedResourceValues(child, builder);
    }
    const auto imageRef = detail::writeResourceRef(*builder, image);
    // The base offset keeps its number and changes only its type, from the bare table of the
    // reader protocol to the one this field expects.
    const auto options = schema::CreateLoadingBarProps(
        *builder, flatbuffers::Offset<schema::NodeCommonOptions>(base.o), imageRef, percent, direction);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void LoadingBarReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions)
{
    detail::applyVerified(node, nodeOptions, &apply);
}

gx::Node* LoadingBarReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    return detail::createVerifiedWithinBudget(nodeOptions, &apply, detail::Weighed::TextsAndNodes);
}

} // namespace studio
