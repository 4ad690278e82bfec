/*
 * Fills layout panels from 1.x JSON, from binary records and from scene-file tables, and writes
 * those tables from project XML. On the scene-file road readLayoutBlock gathers an element's
 * shared background, clipping and size values; when a table is loaded, applyLayoutBlock puts them
 * on the panel and finishLayoutBlock adds the common table and the final size. A reader that
 * builds on the block, such as the list view's, makes its own settings between those two calls.
 * The JSON and binary roads run the base reader first and then set the panel's values directly,
 * with different defaults for missing keys.
 */
#include "gx/studio/loader/layout_reader.h"

#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/format/binary_document.h"
#include "gx/studio/loader/internal/layout_block.h"
#include "gx/studio/loader/internal/reader_support.h"
#include "gx/studio/loader/internal/resource_elements.h"
#include "gx/director/director.h"
#include "gx/ui/layout.h"
#include "gx/ui/page_view.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

#include <limits>

namespace studio {
namespace {

using gx::ui::Layout;
using TextureResType = gx::ui::Widget::TextureResType;
using detail::is;

// A colour that the table lacks reads as black, and the alpha of a stored one is dropped.
gx::Color3B rgb(const schema::ColorValue* color)
{
    return color ? gx::Color3B(color->r(), color->g(), color->b()) : gx::Color3B(0, 0, 0);
}

void apply(Layout* panel, const schema::LayoutProps* options)
{
    const detail::LayoutBlock block = detail::layoutBlockOf(options);
    detail::applyLayoutBlock(panel, block);
    detail::finishLayoutBlock(panel, block);
}

/** The 1.x JSON colour defaults of the single and end colours; a page view is also a list view, a list view also a
 *  scroll view, so the most derived kind is tested first. */
struct JsonColorDefaults
{
    gx::Color3B single;
    gx::Color3B end;
};

// A page view without colour keys gets single (150, 150, 100) and end (255, 150, 100); if the list
// view test ran first, it would get (150, 150, 255) for both. The start colour is not here because
// the JSON reader falls back to white for it whatever the kind.
JsonColorDefaults jsonColorDefaults(const gx::ui::Widget* widget)
{
    if (dynamic_cast<const gx::ui::PageView*>(widget))
        return {{150, 150, 100}, {255, 150, 100}};
    if (dynamic_cast<const gx::ui::ListView*>(widget))
        return {{150, 150, 255}, {150, 150, 255}};
    if (dynamic_cast<const gx::ui::ScrollView*>(widget))
        return {{255, 150, 100}, {255, 150, 100}};
    return {{150, 200, 255}, {150, 200, 255}};
}

// Each component falls back by itself: with only the red key stored, as 10, and a fallback of
// (150, 200, 255), the result is (10, 200, 255). The cast keeps the low eight bits, so 256 becomes
// 0, not 255.
gx::Color3B jsonColor(const rapidjson::Value& options, const char* r, const char* g, const char* b,
                      const gx::Color3B& fallback)
{
    DictionaryHelper* json = DictionaryHelper::getInstance();
    return gx::Color3B(static_cast<uint8_t>(json->getIntValue(options, r, fallback.r)),
                       static_cast<uint8_t>(json->getIntValue(options, g, fallback.g)),
                       static_cast<uint8_t>(json->getIntValue(options, b, fallback.b)));
}

} // namespace

// ---- The layout block, shared with the scroll view, list view and page view readers

namespace detail {

// A null element runs neither loop and gives the start values, though the base reader is still
// asked for its table. The base and image tables are written in here, and FlatBuffers allows no
// table to be started while another is open, so callers must open their own table builder only
// after this returns.
LayoutBlockValues readLayoutBlock(const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder& builder)
{
    LayoutBlockValues v;
    const auto base = WidgetReader::getInstance()->createOptionsWithFlatBuffers(element, &builder);
    v.baseOptions = flatbuffers::Offset<schema::NodeCommonOptions>(base.o);
    ResourceValues image;
    for (const tinyxml2::XMLAttribute* a = element ? element->FirstAttribute() : nullptr; a; a = a->Next()) {
        const char* name = a->Name();
        const char* value = a->Value();
        if (v.scale9.readAttribute(name, value))
            continue;
        if (is(name, "ClipAble"))
            v.clipAble = xmlBool(value);
        else if (is(name, "ComboBoxIndex"))
            v.colorType = xmlInt(value);
        else if (is(name, "BackColorAlpha"))
            v.bgColorOpacity = static_cast<uint8_t>(xmlInt(value) & 0xFF);
    }
    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const char* name = child->Name();
        if (v.scale9.readElement(child))
            continue;
        if (is(name, "SingleColor")) {
            v.bgColor = readOpaqueColor(child, v.bgColor);
        } else if (is(name, "FirstColor")) {
            v.bgStartColor = readOpaqueColor(child, v.bgStartColor);
        } else if (is(name, "EndColor")) {
            v.bgEndColor = readOpaqueColor(child, v.bgEndColor);
        } else if (is(name, "ColorVector")) {
            // Either axis may be missing and then keeps its value so far: ScaleX 1 without ScaleY
            // changes vectorX alone.
            const char* x = child->Attribute("ScaleX");
            const char* y = child->Attribute("ScaleY");
            v.colorVector = schema::ColorVectorValue(x ? xmlFloat(x) : v.colorVector.vectorX(),
                                                     y ? xmlFloat(y) : v.colorVector.vectorY());
        } else if (is(name, "FileData")) {
            // The image reference is written once, after the loop, so with several FileData
            // children the last one is stored.
            image = readListedResourceValues(child, &builder);
        }
    }
    v.image = writeResourceRef(builder, image);
    return v;
}

// Writes a plain value for what the table lacks: no vector gives (0, 0) and no colour gives black,
// whatever the panel had before. The image and the base colour and opacity are the exceptions,
// left alone when absent.
void applyLayoutBlock(Layout* panel, const LayoutBlock& block)
{
    panel->setClippingEnabled(block.clipAble);
    panel->setBackGroundImageScale9Enabled(block.scale9Enabled);

    const schema::ColorVectorValue* vector = block.colorVector;
    panel->setBackGroundColorVector(vector ? gx::Vec2(vector->vectorX(), vector->vectorY()) : gx::Vec2(0, 0));
    panel->setBackGroundColorType(static_cast<Layout::BackGroundColorType>(block.colorType));
    panel->setBackGroundColor(rgb(block.bgStartColor), rgb(block.bgEndColor));
    panel->setBackGroundColor(rgb(block.bgColor));
    panel->setBackGroundColorOpacity(block.bgColorOpacity);

    // The scene loader has loaded the file's sheets already; an image that is not there is skipped silently.
    loadStoredImage(panel, &Layout::setBackGroundImage, block.image, false);

    if (const schema::NodeCommonOptions* base = block.baseOptions) {
        panel->setColor(rgb(base->color()));
        panel->setOpacity(base->alpha());
    }
}

// Comes after applyLayoutBlock and the derived reader's own settings, since it settles the content
// size. The common table goes first, so that the sizes set below have the last word and the
// ignore-size flag is read as that table left it.
void finishLayoutBlock(Layout* panel, const LayoutBlock& block)
{
    // Through the base's shared instance, as every widget reader applies the common table.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(panel,
                                                         reinterpret_cast<const flatbuffers::Table*>(block.baseOptions));
    // With nine-slice on, scale9Size is the panel's size and the base size is not consulted: a
    // base of 300 x 200 with a scale9Size of 100 x 50 ends at 100 x 50. Missing insets or a
    // missing size set a default-constructed value; they do not keep the earlier one.
    if (block.scale9Enabled) {
        if (const schema::CapInsetsValue* insets = block.capInsets)
            panel->setBackGroundImageCapInsets(gx::Rect(insets->x(), insets->y(), insets->width(), insets->height()));
        else
            panel->setBackGroundImageCapInsets(gx::Rect());
        const schema::SizeValue* size = block.scale9Size;
        panel->setContentSize(size ? gx::Size(size->width(), size->height()) : gx::Size());
    } else if (!panel->isIgnoreContentAdaptWithSize() && block.baseOptions && block.baseOptions->size()) {
        const schema::SizeValue* size = block.baseOptions->size();
        panel->setContentSize(gx::Size(size->width(), size->height()));
    }
}

// Starts at 200 x 300 and lets each element change only the attributes it has: Width 400 in a
// first element and Height 500 in a second give 400 x 500.
schema::SizeValue readInnerNodeSize(const tinyxml2::XMLElement* element)
{
    schema::SizeValue inner(200, 300);
    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement("InnerNodeSize") : nullptr; child;
         child = child->NextSiblingElement("InnerNodeSize")) {
        const char* width = child->Attribute("Width");
        const char* height = child->Attribute("Height");
        inner = schema::SizeValue(width ? xmlFloat(width) : inner.width(), height ? xmlFloat(height) : inner.height());
    }
    return inner;
}

// Cuts off the fraction, so 2.9 gives 2 and -2.9 gives -2. Converting NaN or a float outside the
// range of int32_t is undefined in C++, so those cases are answered before the cast: NaN gives 0
// and 3e9 gives 2147483647.
int32_t jsonTruncatedInt(const rapidjson::Value& options, const char* key, float fallback)
{
    const float value = DictionaryHelper::getInstance()->getFloatValue(options, key, fallback);
    // Only NaN differs from itself. It is caught first because its ordered comparisons are false,
    // so it would pass both limit tests and reach the cast.
    if (!(value == value))
        return 0;
    constexpr float kLimit = 2147483648.0f; // 2^31, exactly representable
    if (value >= kLimit)
        return std::numeric_limits<int32_t>::max();
    // -2^31 itself fits an int32_t, so this test is strict, while the upper one must also catch
    // 2^31, which does not fit.
    if (value < -kLimit)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

} // namespace detail

// ---- The reader

gx::ObjectFactory::TInfo LayoutReader::__Type("LayoutReader", &LayoutReader::createInstance);

LayoutReader* LayoutReader::getInstance()
{
    return detail::sharedReader<LayoutReader>();
}

gx::Ref* LayoutReader::createInstance()
{
    return getInstance();
}

void LayoutReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options)
{
    auto* panel = widgetOfKind<Layout>(widget, "LayoutReader");
    if (!panel)
        return;
    WidgetReader::setPropsFromJsonDictionary(panel, options);
    DictionaryHelper* json = DictionaryHelper::getInstance();

    // adaptScreen replaces both stored dimensions: 480 x 320 with the flag on ends as the window
    // size. Without the flag a missing width or height counts as 0.
    gx::Size size(json->getFloatValue(options, "width", 0.0f), json->getFloatValue(options, "height", 0.0f));
    if (json->checkObjectExist(options, "adaptScreen") && json->getBooleanValue(options, "adaptScreen", false))
        size = gx::Director::getInstance()->getWinSize();
    panel->setContentSize(size);

    panel->setClippingEnabled(json->getBooleanValue(options, "clipAble", false));
    const bool scale9 = json->getBooleanValue(options, "backGroundScale9Enable", false);
    panel->setBackGroundImageScale9Enabled(scale9);

    const JsonColorDefaults defaults = jsonColorDefaults(panel);
    const gx::Color3B single = jsonColor(options, "bgColorR", "bgColorG", "bgColorB", defaults.single);
    const gx::Color3B start = jsonColor(options, "bgStartColorR", "bgStartColorG", "bgStartColorB", {255, 255, 255});
    const gx::Color3B end = jsonColor(options, "bgEndColorR", "bgEndColorG", "bgEndColorB", defaults.end);
    panel->setBackGroundColorVector(
        gx::Vec2(json->getFloatValue(options, "vectorX", 0.0f), json->getFloatValue(options, "vectorY", -0.5f)));
    panel->setBackGroundColorType(static_cast<Layout::BackGroundColorType>(json->getIntValue(options, "colorType", 1)));
    panel->setBackGroundColor(start, end);
    panel->setBackGroundColor(single);
    panel->setBackGroundColorOpacity(static_cast<uint8_t>(json->getIntValue(options, "bgColorOpacity", 100)));

    // The 1.x roads hand the name over unchecked; an empty one would only name the UI file's folder.
    const rapidjson::Value& image = json->getSubDictionary(options, "backGroundImageData");
    const int kind = json->getIntValue(image, "resourceType", 0);
    const char* stored = json->getStringValue(image, "path", nullptr);
    if (stored && *stored)
        panel->setBackGroundImage(resolveJsonResourcePath(image, "path", kind), static_cast<TextureResType>(kind));

    if (scale9)
        panel->setBackGroundImageCapInsets(gx::Rect(
            json->getFloatValue(options, "capInsetsX", 0.0f), json->getFloatValue(options, "capInsetsY", 0.0f),
            json->getFloatValue(options, "capInsetsWidth", 1.0f), json->getFloatValue(options, "capInsetsHeight", 1.0f)));
    // Without the key the panel keeps its layout type, whereas the binary road sets type 0 then.
    if (json->checkObjectExist(options, "layoutType"))
        panel->setLayoutType(static_cast<Layout::Type>(json->getIntValue(options, "layoutType", 0)));

    // The widget's own colour and opacity keys are used for the background image too; without them
    // the image gets white and 255.
    panel->setBackGroundImageColor(jsonColor(options, "colorR", "colorG", "colorB", {255, 255, 255}));
    panel->setBackGroundImageOpacity(static_cast<uint8_t>(json->getIntValue(options, "opacity", 255)));
    setColorPropsFromJsonDictionary(panel, options);
}

// Keys come one at a time, so values made of several keys are gathered in locals and set after the
// pass, while single ones such as clipping and colour type are set at once. The pass runs between
// beginPendingProperties and applyPendingProperties, and the image takes the pending colour and
// opacity before the latter.
void LayoutReader::setPropsFromBinary(gx::ui::Widget* widget, BinaryDocument* loader, const BinaryNode* options)
{
    auto* panel = widgetOfKind<Layout>(widget, "LayoutReader");
    if (!panel)
        return;
    WidgetReader::setPropsFromBinary(panel, loader, options);
    beginPendingProperties(panel);
    gx::Color3B single(0, 0, 0);
    gx::Color3B start(0, 0, 0);
    gx::Color3B end(0, 0, 0);
    gx::Vec2 vector;
    gx::Rect insets;
    int32_t layoutType = 0;
    // Starts from the panel's present opacity, so a record without bgColorOpacity leaves it
    // unchanged; the three colours start from black instead.
    int32_t opacity = panel->getBackGroundColorOpacity();

    forEachOwnBinaryKey(panel, loader, options, [&](const char* key, const char* value, const BinaryNode* child) {
        if (readBinaryCapInsetsKey(insets, key, value))
            return;
        auto component = [value](uint8_t& target) { target = static_cast<uint8_t>(textToInt(value)); };
        if (is(key, "adaptScreen"))
            adaptScreen = textToBool(value);
        else if (is(key, "clipAble"))
            panel->setClippingEnabled(textToBool(value));
        else if (is(key, "backGroundScale9Enable"))
            panel->setBackGroundImageScale9Enabled(textToBool(value));
        else if (is(key, "bgColorR"))
            component(single.r);
        else if (is(key, "bgColorG"))
            component(single.g);
        else if (is(key, "bgColorB"))
            component(single.b);
        else if (is(key, "bgStartColorR"))
            component(start.r);
        else if (is(key, "bgStartColorG"))
            component(start.g);
        else if (is(key, "bgStartColorB"))
            component(start.b);
        else if (is(key, "bgEndColorR"))
            component(end.r);
        else if (is(key, "bgEndColorG"))
            component(end.g);
        else if (is(key, "bgEndColorB"))
            component(end.b);
        else if (is(key, "vectorX"))
            vector.x = textToFloat(value);
        else if (is(key, "vectorY"))
            vector.y = textToFloat(value);
        else if (is(key, "bgColorOpacity"))
            opacity = textToInt(value);
        else if (is(key, "colorType"))
            panel->setBackGroundColorType(static_cast<Layout::BackGroundColorType>(textToInt(value)));
        else if (is(key, "backGroundImageData") && child->getChildNum() >= 3) {
            // A node with fewer than three children does not get here: it falls through to the
            // layoutType test, matches nothing and leaves the image alone.
            const ResolvedResource image = resolveBinaryResource(loader, child);
            panel->setBackGroundImage(image.path, static_cast<TextureResType>(image.kind));
        } else if (is(key, "layoutType"))
            layoutType = textToInt(value);
    });

    panel->setBackGroundColor(start, end);
    panel->setBackGroundColor(single);
    panel->setBackGroundColorVector(vector);
    panel->setBackGroundColorOpacity(static_cast<uint8_t>(opacity));
    panel->setBackGroundImageColor(pendingColor);
    panel->setBackGroundImageOpacity(static_cast<uint8_t>(pendingOpacity));
    // Asked after the pass, so it does not matter whether the insets or the nine-slice key came
    // first in the record.
    if (panel->isBackGroundImageScale9Enabled())
        panel->setBackGroundImageCapInsets(insets);
    panel->setLayoutType(static_cast<Layout::Type>(layoutType));
    applyPendingProperties(panel);
}

// The block is read completely before LayoutPropsBuilder opens the table, because reading it
// writes tables of its own. Adding the wide fields before the bytes keeps alignment padding small.
// A null builder gives offset 0, and the finished offset is retyped because the interface returns
// a generic table.
flatbuffers::Offset<flatbuffers::Table> LayoutReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    const detail::LayoutBlockValues block = detail::readLayoutBlock(objectData, *builder);
    schema::LayoutPropsBuilder props(*builder);
    detail::addLayoutBlockWide(props, block);
    detail::addLayoutBlockBytes(props, block);
    return flatbuffers::Offset<flatbuffers::Table>(props.Finish().o);
}

void LayoutReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions)
{
    detail::applyVerified(node, nodeOptions, &apply);
}

gx::Node* LayoutReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    return detail::createVerifiedWithinBudget(nodeOptions, &apply, detail::Weighed::TextsAndNodes);
}

} // namespace studio
