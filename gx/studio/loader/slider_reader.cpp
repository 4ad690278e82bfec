/*
 * Fills sliders from three stored forms (a JSON dictionary, a binary node tree and a flat buffer
 * table) and writes the flat buffer table from project XML. The image table kImages drives all of
 * these: it gives each image's name in the stored data and the slider method that loads it. Both
 * flat buffer entry points end in apply(), so a new slider and an existing one are filled alike.
 * Common widget properties are left to WidgetReader or its helpers, and the order between them,
 * the images, the bar's length and the percent matters.
 */
#include "gx/studio/loader/slider_reader.h"

#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/internal/reader_support.h"
#include "gx/studio/loader/internal/resource_elements.h"
#include "gx/ui/slider.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

namespace studio {
namespace {

using gx::ui::Slider;
using TextureResType = gx::ui::Widget::TextureResType;
using detail::is;

/** The five images in the order every road handles them. */
struct Image
{
    // Key of the image in the JSON and binary forms.
    const char* key;
    // Name of the child element in project XML.
    const char* element;
    // Pointer to member, called on the slider with the resolved path and its resource kind.
    void (Slider::*load)(const std::string&, TextureResType);
};
// Row order is shared by index with the arrays in apply() and createOptionsWithFlatBuffers, so a
// row moved here must move there too. The bar stays first: the JSON road recognises it by its
// address, &image == kImages.
constexpr Image kImages[] = {
    {"barFileNameData", "BackGroundData", &Slider::loadBarTexture},
    {"ballNormalData", "BallNormalData", &Slider::loadSlidBallTextureNormal},
    {"ballPressedData", "BallPressedData", &Slider::loadSlidBallTexturePressed},
    {"ballDisabledData", "BallDisabledData", &Slider::loadSlidBallTextureDisabled},
    {"progressBarData", "ProgressBarData", &Slider::loadProgressBarTexture},
};
// Sizes the parallel arrays and bounds the loops over kImages, so it has to equal the number of
// rows above.
constexpr int kImageCount = 5;

void apply(Slider* slider, const schema::SliderProps* options)
{
    // Listed in the row order of kImages, since the loop pairs files[i] with kImages[i].load.
    const schema::ResourceRef* files[kImageCount] = {options->backGroundData(), options->ballNormalData(),
                                                     options->ballPressedData(), options->ballDisabledData(),
                                                     options->progressBarData()};
    for (int i = 0; i < kImageCount; ++i)
        detail::loadStoredImage(slider, kImages[i].load, files[i], true);
    const bool displayState = options->displayState();
    slider->setBright(displayState);
    slider->setEnabled(displayState);
    // The reader interface takes untyped tables, hence the cast of the common options.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        slider, reinterpret_cast<const flatbuffers::Table*>(options->baseOptions()));
    // After the common properties, which size the bar the ball is placed on.
    slider->setPercent(options->percentInfo());
}

} // namespace

gx::ObjectFactory::TInfo SliderReader::__Type("SliderReader", &SliderReader::createInstance);

SliderReader* SliderReader::getInstance()
{
    return detail::sharedReader<SliderReader>();
}

gx::Ref* SliderReader::createInstance()
{
    return getInstance();
}

// A widget that is no slider is left as it is. Common properties come first and the colours last,
// after the images.
void SliderReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options)
{
    auto* slider = widgetOfKind<Slider>(widget, "SliderReader");
    if (!slider)
        return;
    WidgetReader::setPropsFromJsonDictionary(slider, options);
    DictionaryHelper* json = DictionaryHelper::getInstance();
    // Kept for the loop below: "length" takes effect only when this is true.
    const bool scale9 = json->getBooleanValue(options, "scale9Enable", false);
    slider->setScale9Enabled(scale9);
    slider->setPercent(json->getIntValue(options, "percent", 0));
    // With scale9 on, a length of 200 and a content height of 14 once the bar is loaded, the
    // slider becomes 200 by 14; without the key the width is 290.
    const float length = json->getFloatValue(options, "length", 290.0f);
    for (const Image& image : kImages) {
        const ResolvedResource file = resolveJsonResource(json->getSubDictionary(options, image.key));
        (slider->*image.load)(file.path, static_cast<TextureResType>(file.kind));
        // The bar's length is set once the bar is loaded, before the ball and progress images.
        if (&image == kImages && scale9)
            slider->setContentSize(gx::Size(length, slider->getContentSize().height));
    }
    setColorPropsFromJsonDictionary(slider, options);
}

// Keys come in the order of the file, so percent and length are only collected in the loop and
// applied after it, when the bar image and the scale9 flag are known whatever their place in the
// file.
void SliderReader::setPropsFromBinary(gx::ui::Widget* widget, BinaryDocument* loader, const BinaryNode* options)
{
    auto* slider = widgetOfKind<Slider>(widget, "SliderReader");
    if (!slider)
        return;
    // Paired with applyPendingProperties at the end; the early return for a wrong widget lies
    // before the pair opens.
    beginPendingProperties(slider);
    // Starts from the slider's own value, so data without "percent" keeps it, where the JSON road
    // would set 0.
    int32_t percent = slider->getPercent();
    float length = 0;
    forEachOwnBinaryKey(slider, loader, options, [&](const char* key, const char* value, const BinaryNode* child) {
        if (is(key, "scale9Enable")) {
            slider->setScale9Enabled(textToBool(value));
        } else if (is(key, "percent")) {
            percent = textToInt(value);
        } else if (is(key, "length")) {
            length = textToFloat(value);
        } else {
            for (const Image& image : kImages) {
                if (is(key, image.key)) {
                    // An image's data sits in the child node, not in the value text that the other
                    // keys use.
                    const ResolvedResource file = resolveBinaryResource(loader, child);
                    (slider->*image.load)(file.path, static_cast<TextureResType>(file.kind));
                    // Leaves the lambda for this key only; the remaining keys are still read.
                    return;
                }
            }
        }
    });
    // Asks the slider and not the file, so scale9 switched on before this call counts as well.
    if (slider->isScale9Enabled())
        slider->setContentSize(gx::Size(length, slider->getContentSize().height));
    slider->setPercent(percent);
    applyPendingProperties(slider);
}

// Everything the slider table refers to is written before the table itself, because FlatBuffers
// does not allow one table to be started inside another. A null element skips both loops and
// writes the defaults.
flatbuffers::Offset<flatbuffers::Table> SliderReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    const auto base = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    // A project element without "PercentInfo" stores 0, against the table's default of 50.
    int32_t percent = 0;
    bool displayState = true;
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        if (is(a->Name(), "PercentInfo"))
            percent = detail::xmlInt(a->Value());
        else if (is(a->Name(), "DisplayState"))
            displayState = detail::xmlBool(a->Value());
    }
    // An element that is absent keeps its default values and still gets a reference below; of two
    // elements with the same name the later one wins.
    detail::ResourceValues files[kImageCount];
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        for (int i = 0; i < kImageCount; ++i)
            if (is(child->Name(), kImages[i].element))
                files[i] = detail::readListedResourceValues(child, builder);
    }
    flatbuffers::Offset<schema::ResourceRef> refs[kImageCount];
    for (int i = 0; i < kImageCount; ++i)
        refs[i] = detail::writeResourceRef(*builder, files[i]);
    // WidgetReader returns an untyped offset, so the raw position base.o is wrapped again in the
    // type that the slider table expects.
    const auto options =
        schema::CreateSliderProps(*builder, flatbuffers::Offset<schema::NodeCommonOptions>(base.o), refs[0], refs[1],
                                  refs[2], refs[3], refs[4], percent, displayState);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void SliderReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions)
{
    detail::applyVerified(node, nodeOptions, &apply);
}

gx::Node* SliderReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    return detail::createVerifiedWithinBudget(nodeOptions, &apply, detail::Weighed::TextsAndNodes);
}

} // namespace studio
