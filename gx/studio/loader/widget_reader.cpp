/*
 * Applies the properties shared by all widgets from three stored forms: a JSON options object, a
 * binary options node and a scene-file table. The JSON road looks up each key by name and sets the
 * widget directly. The binary road meets its keys in stored order, so values made of several keys
 * gather in the pending members, between beginPendingProperties and applyPendingProperties. Those
 * members belong to the reader, and getInstance hands the same reader to its callers, so one
 * binary record must be finished before the next begins on it. The scene-file road verifies a
 * table, then runs its setters in one fixed order.
 */
#include "gx/studio/loader/widget_reader.h"

#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/format/binary_document.h"
#include "gx/studio/format/internal/binary_children.h"
#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/internal/scene_buffer.h"
#include "gx/studio/loader/ui_file_directory.h"
#include "gx/base/log.h"
#include "gx/base/utils.h"
#include "gx/director/director.h"
#include "gx/ui/layout_parameter.h"
#include "gx/ui/widget.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

#include <cctype>
#include <limits>
#include <new>

namespace studio {
namespace {

using gx::ui::Widget;
using detail::is;
using detail::orEmpty;

/** Kind 1 names a sheet frame as stored; kind 0 a file beside the UI file being read. */
std::string resourcePath(const std::string& name, int32_t kind)
{
    if (kind == 1)
        return name;
    if (kind == 0) {
        return uiFileDirectory() + name;
    }
    return std::string();
}

/** A stored binary path resolved for its kind; one of 2 bytes or fewer is no path. */
std::string binaryResourcePath(const std::string& stored, int32_t kind)
{
    // The length test comes before resolving: an empty name of kind 0 would otherwise come back as
    // the bare directory and look like a real path. For example "ab" gives the empty text, while
    // "a.b" is resolved.
    return stored.size() <= 2 ? std::string() : resourcePath(stored, kind);
}

// Asked anew at each call, so a widget gets the window size of the moment it is read.
gx::Size windowSize()
{
    return gx::Director::getInstance()->getWinSize();
}

} // namespace

// Ties the text "WidgetReader" to createInstance, so a reader obtained by that name is the shared
// one, pending values included.
gx::ObjectFactory::TInfo WidgetReader::__Type("WidgetReader", &WidgetReader::createInstance);

WidgetReader::WidgetReader() = default;
WidgetReader::~WidgetReader() = default;

WidgetReader* WidgetReader::getInstance()
{
    // A failed allocation leaves the pointer null, so the next call tries again instead of keeping
    // the failure.
    static WidgetReader* s_instance = nullptr;
    if (!s_instance)
        s_instance = new (std::nothrow) WidgetReader();
    return s_instance;
}

gx::Ref* WidgetReader::createInstance()
{
    return getInstance();
}

int32_t WidgetReader::textToInt(const char* value)
{
    // A null text counts as 0, which textToBool in turn reads as false.
    if (!value)
        return 0;
    // The cast matters: isspace and isdigit are undefined for negative char values, which bytes
    // above 127 become where char is signed.
    while (std::isspace(static_cast<unsigned char>(*value)))
        ++value;
    bool negative = false;
    // At most one sign is consumed. In "+-5" the second sign is not a digit, so the loop below
    // stops at once and the result is 0.
    if (*value == '+' || *value == '-')
        negative = *value++ == '-';
    // Saturate instead of overflowing on long digit runs.
    constexpr int64_t kLimit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
    // Capped at 2147483648 after every digit, so the next step reaches at most 21474836489, which
    // fits easily in 64 bits however long the text is.
    int64_t magnitude = 0;
    for (; std::isdigit(static_cast<unsigned char>(*value)); ++value)
        magnitude = std::min<int64_t>(magnitude * 10 + (*value - '0'), kLimit);
    // The negative range is one larger than the positive one, hence the two limits: "2147483648"
    // becomes 2147483647, while "-2147483648" is kept exactly and "-9999999999" stops there too.
    const int64_t result = negative ? -magnitude : std::min<int64_t>(magnitude, kLimit - 1);
    return static_cast<int32_t>(result);
}

bool WidgetReader::textToBool(const char* value)
{
    return textToInt(value) == 1;
}

float WidgetReader::textToFloat(const char* value)
{
    return value ? static_cast<float>(gx::utils::atof(value)) : 0.0f;
}

// Most absent keys write a default over the widget's current value, unlike the binary road, where
// an absent key generally leaves the widget's own. Only "ignoreSize", "visible" and
// "layoutParameter" are left alone when absent.
void WidgetReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    if (!widget)
        return;
    DictionaryHelper* json = DictionaryHelper::getInstance();
    // Tested for presence first, so an absent key keeps the mode the widget was created with
    // instead of forcing false.
    if (json->checkObjectExist(options, "ignoreSize"))
        widget->ignoreContentAdaptWithSize(json->getBooleanValue(options, "ignoreSize", false));
    widget->setSizeType(static_cast<Widget::SizeType>(json->getIntValue(options, "sizeType", 0)));
    widget->setPositionType(static_cast<Widget::PositionType>(json->getIntValue(options, "positionType", 0)));
    widget->setSizePercent(gx::Vec2(json->getFloatValue(options, "sizePercentX", 0.0f),
                                    json->getFloatValue(options, "sizePercentY", 0.0f)));
    widget->setPositionPercent(gx::Vec2(json->getFloatValue(options, "positionPercentX", 0.0f),
                                        json->getFloatValue(options, "positionPercentY", 0.0f)));

    // An absent width or height counts as 0. "adaptScreen" replaces both numbers, so a stored 100
    // by 50 is dropped in favour of the full window size.
    gx::Size size(json->getFloatValue(options, "width", 0.0f), json->getFloatValue(options, "height", 0.0f));
    if (json->checkObjectExist(options, "adaptScreen") && json->getBooleanValue(options, "adaptScreen", false))
        size = windowSize();
    // Set whether or not the widget ignores a custom size; the end step of the binary road makes
    // that test first.
    widget->setContentSize(size);

    widget->setTag(json->getIntValue(options, "tag", 0));
    widget->setActionTag(json->getIntValue(options, "actiontag", 0));
    widget->setTouchEnabled(json->getBooleanValue(options, "touchAble", false));
    // The null fallback is what tells an absent name apart. Only null becomes "default" here,
    // whereas the binary road also replaces an empty text.
    const char* name = json->getStringValue(options, "name", nullptr);
    widget->setName(name ? name : "default");
    widget->setPosition(gx::Vec2(json->getFloatValue(options, "x", 0.0f), json->getFloatValue(options, "y", 0.0f)));
    // The fallback is 1, not 0: an absent scale must leave the widget at its natural size rather
    // than shrink it to nothing.
    widget->setScale(json->getFloatValue(options, "scaleX", 1.0f), json->getFloatValue(options, "scaleY", 1.0f));
    widget->setRotation(json->getFloatValue(options, "rotation", 0.0f));
    if (json->checkObjectExist(options, "visible"))
        widget->setVisible(json->getBooleanValue(options, "visible", false));
    widget->setLocalZOrder(json->getIntValue(options, "ZOrder", 0));

    // Without this key the widget keeps whatever layout parameter it already has.
    if (!json->checkObjectExist(options, "layoutParameter"))
        return;
    const rapidjson::Value& parameter = json->getSubDictionary(options, "layoutParameter");
    gx::ui::LayoutParameter* layoutParameter = nullptr;
    // Type 1 is linear and 2 is relative. An absent type reads as 0 and takes the default branch,
    // which leaves before any margin is read.
    switch (json->getIntValue(parameter, "type", 0)) {
    case 1: {
        auto* linear = gx::ui::LinearLayoutParameter::create();
        if (linear)
            linear->setGravity(static_cast<gx::ui::LinearLayoutParameter::LinearGravity>(
                json->getIntValue(parameter, "gravity", 0)));
        layoutParameter = linear;
        break;
    }
    case 2: {
        auto* relative = gx::ui::RelativeLayoutParameter::create();
        if (relative) {
            relative->setRelativeName(orEmpty(json->getStringValue(parameter, "relativeName", nullptr)));
            relative->setRelativeToWidgetName(orEmpty(json->getStringValue(parameter, "relativeToName", nullptr)));
            relative->setAlign(static_cast<gx::ui::RelativeLayoutParameter::RelativeAlign>(
                json->getIntValue(parameter, "align", 0)));
        }
        layoutParameter = relative;
        break;
    }
    default:
        return;
    }
    // Reached with null when create() failed in either case; the margin call below needs an
    // object.
    if (!layoutParameter)
        return;
    // Margin takes left, top, right, bottom in that order; "marginDown" is the stored name of the
    // bottom side.
    layoutParameter->setMargin(gx::ui::Margin(
        json->getFloatValue(parameter, "marginLeft", 0.0f), json->getFloatValue(parameter, "marginTop", 0.0f),
        json->getFloatValue(parameter, "marginRight", 0.0f), json->getFloatValue(parameter, "marginDown", 0.0f)));
    widget->setLayoutParameter(layoutParameter);
}

void WidgetReader::setColorPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    if (!widget)
        return;
    DictionaryHelper* json = DictionaryHelper::getInstance();
    // Absent opacity keeps the widget's own, while the colour below is written in every case.
    if (json->checkObjectExist(options, "opacity"))
        widget->setOpacity(static_cast<uint8_t>(json->getIntValue(options, "opacity", 0)));
    // Each component falls back by itself: options holding only "colorR" 10 give (10, 255, 255),
    // and options with no colour key turn the widget white.
    auto component = [&](const char* key) {
        return static_cast<uint8_t>(json->checkObjectExist(options, key) ? json->getIntValue(options, key, 0) : 255);
    };
    const uint8_t r = component("colorR");
    const uint8_t g = component("colorG");
    const uint8_t b = component("colorB");
    widget->setColor(gx::Color3B(r, g, b));
    applyJsonAnchorPoint(widget, options);
    widget->setFlippedX(json->getBooleanValue(options, "flipX", false));
    widget->setFlippedY(json->getBooleanValue(options, "flipY", false));
}

void WidgetReader::applyJsonAnchorPoint(Widget* widget, const rapidjson::Value& options)
{
    if (!widget)
        return;
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const bool hasX = json->checkObjectExist(options, "anchorPointX");
    const bool hasY = json->checkObjectExist(options, "anchorPointY");
    // With neither key present the setter is not called at all.
    if (!hasX && !hasY)
        return;
    // Fills in the missing half: a widget anchored at (0.5, 0.5) with only "anchorPointX" 0 stored
    // ends at (0, 0.5).
    const gx::Vec2 current = widget->getAnchorPoint();
    widget->setAnchorPoint(gx::Vec2(hasX ? json->getFloatValue(options, "anchorPointX", 0.0f) : current.x,
                                    hasY ? json->getFloatValue(options, "anchorPointY", 0.0f) : current.y));
}

// Only basic keys are recognised on this path; the result of applyBinaryBasicKey is dropped, so
// colour, flip and anchor keys are passed over. A reader that wants them calls forEachOwnBinaryKey
// between the same begin and end steps.
void WidgetReader::setPropsFromBinary(Widget* widget, BinaryDocument* loader, const BinaryNode* options)
{
    if (!widget)
        return;
    beginPendingProperties(widget);
    for (const BinaryNode& child : detail::BinaryChildren::of(options, loader))
        applyBinaryBasicKey(widget, loader, &child);
    applyPendingProperties(widget);
}

// Must run before any key of a record is applied, since the reader still holds the values of the
// last record it read.
void WidgetReader::beginPendingProperties(Widget* widget)
{
    pendingPosition = widget->getPosition();
    // Colour is the exception to starting from the widget's own value: it restarts at white, so a
    // record without colour keys ends white, as on the JSON road.
    pendingColor = gx::Color3B(255, 255, 255);
    widget->setColor(pendingColor);
    pendingOpacity = widget->getOpacity();
    pendingAnchorPoint = widget->getAnchorPoint();
    // A record without size or percentages keeps the widget's own, never the previous record's.
    pendingSize = widget->getContentSize();
    pendingSizePercent = widget->getSizePercent();
    pendingPositionPercent = widget->getPositionPercent();
    // Cleared for each record, so a caller that wants the window size has to set it after this
    // step and before the end step.
    adaptScreen = false;
}

// Writes the gathered values back. Percentages go first, so the explicit size and position are
// written after them. Leaving this step out loses every key that was only gathered.
void WidgetReader::applyPendingProperties(Widget* widget)
{
    widget->setPositionPercent(pendingPositionPercent);
    widget->setSizePercent(pendingSizePercent);
    // Overrides any width and height the record stored, and stays in pendingSize afterwards.
    if (adaptScreen)
        pendingSize = windowSize();
    widget->setColor(pendingColor);
    // Only the low eight bits survive: 255 stays 255 and 256 becomes 0.
    widget->setOpacity(static_cast<uint8_t>(pendingOpacity & 0xff));
    // The "ignoreSize" key acts on the widget as soon as it is met, so by now this flag is settled
    // wherever the key stood in the record.
    if (!widget->isIgnoreContentAdaptWithSize())
        widget->setContentSize(pendingSize);
    widget->setPosition(pendingPosition);
    widget->setAnchorPoint(pendingAnchorPoint);
}

// Makes the same choice of size as applyPendingProperties without changing anything; the two must
// be kept in step. Called in mid-record, it reflects only the keys read so far.
gx::Size WidgetReader::pendingBox(const Widget* widget) const
{
    if (widget->isIgnoreContentAdaptWithSize())
        return gx::Size::ZERO;
    return adaptScreen ? windowSize() : pendingSize;
}

// Keys that carry a whole value act on the widget at once. Those that carry half of a pair, such
// as "x" or "width", only fill a pending member, because the other half may come later or not at
// all.
bool WidgetReader::applyBinaryBasicKey(Widget* widget, BinaryDocument* loader, const BinaryNode* child)
{
    // "adaptScreen" is not among the keys tested here, unlike on the JSON road; it is refused and
    // left to the caller.
    const char* key = child->getName(loader);
    const char* value = child->getValueText(loader);
    if (is(key, "ignoreSize"))
        widget->ignoreContentAdaptWithSize(textToBool(value));
    else if (is(key, "sizeType"))
        widget->setSizeType(static_cast<Widget::SizeType>(textToInt(value)));
    else if (is(key, "positionType"))
        widget->setPositionType(static_cast<Widget::PositionType>(textToInt(value)));
    else if (is(key, "sizePercentX"))
        pendingSizePercent.x = textToFloat(value);
    else if (is(key, "sizePercentY"))
        pendingSizePercent.y = textToFloat(value);
    else if (is(key, "positionPercentX"))
        pendingPositionPercent.x = textToFloat(value);
    else if (is(key, "positionPercentY"))
        pendingPositionPercent.y = textToFloat(value);
    else if (is(key, "width"))
        pendingSize.width = textToFloat(value);
    else if (is(key, "height"))
        pendingSize.height = textToFloat(value);
    else if (is(key, "tag"))
        widget->setTag(textToInt(value));
    else if (is(key, "actiontag"))
        widget->setActionTag(textToInt(value));
    else if (is(key, "touchAble"))
        widget->setTouchEnabled(textToBool(value));
    else if (is(key, "name"))
        widget->setName(*value ? value : "default");
    else if (is(key, "x"))
        pendingPosition.x = textToFloat(value);
    else if (is(key, "y"))
        pendingPosition.y = textToFloat(value);
    else if (is(key, "scaleX"))
        widget->setScaleX(textToFloat(value));
    else if (is(key, "scaleY"))
        widget->setScaleY(textToFloat(value));
    else if (is(key, "rotation"))
        widget->setRotation(textToFloat(value));
    else if (is(key, "visible"))
        widget->setVisible(textToBool(value));
    else if (is(key, "ZOrder"))
        widget->setLocalZOrder(textToInt(value));
    else if (is(key, "layoutParameter"))
        applyBinaryLayoutParameter(widget, loader, child);
    else
        return false;
    // True means the key is taken, even if its value was only stored as pending; callers then try
    // no other key set.
    return true;
}

// The flips act at once; opacity, colour and anchor wait for applyPendingProperties, so this is
// only useful between the begin and end steps.
bool WidgetReader::applyBinaryColorKey(Widget* widget, const char* key, const char* value)
{
    // Kept as the full integer here and cut to a byte only in the end step.
    if (is(key, "opacity"))
        pendingOpacity = textToInt(value);
    else if (is(key, "colorR"))
        pendingColor.r = static_cast<uint8_t>(textToInt(value));
    else if (is(key, "colorG"))
        pendingColor.g = static_cast<uint8_t>(textToInt(value));
    else if (is(key, "colorB"))
        pendingColor.b = static_cast<uint8_t>(textToInt(value));
    else if (is(key, "flipX"))
        widget->setFlippedX(textToBool(value));
    else if (is(key, "flipY"))
        widget->setFlippedY(textToBool(value));
    else if (is(key, "anchorPointX"))
        pendingAnchorPoint.x = textToFloat(value);
    else if (is(key, "anchorPointY"))
        pendingAnchorPoint.y = textToFloat(value);
    else
        return false;
    return true;
}

// Each call fills one number of the rectangle, so the caller must keep the same rectangle across
// all children; a side whose key is absent keeps the value it was given beforehand.
bool WidgetReader::readBinaryCapInsetsKey(gx::Rect& insets, const char* key, const char* value)
{
    if (is(key, "capInsetsX"))
        insets.origin.x = textToFloat(value);
    else if (is(key, "capInsetsY"))
        insets.origin.y = textToFloat(value);
    else if (is(key, "capInsetsWidth"))
        insets.size.width = textToFloat(value);
    else if (is(key, "capInsetsHeight"))
        insets.size.height = textToFloat(value);
    else
        return false;
    return true;
}

void WidgetReader::applyBinaryLayoutParameter(Widget* widget, BinaryDocument* loader, const BinaryNode* parameter)
{
    // "type" may be stored after the fields that depend on it, so both parameters are filled
    // during the pass and one is picked at the end.
    gx::ui::LinearLayoutParameter* linear = gx::ui::LinearLayoutParameter::create();
    gx::ui::RelativeLayoutParameter* relative = gx::ui::RelativeLayoutParameter::create();
    if (!linear || !relative)
        return;
    gx::ui::Margin margin;
    // Starts at a value that selects neither parameter, so a node without "type" leaves the
    // widget's layout parameter as it was.
    int kind = -1;
    for (const BinaryNode& child : detail::BinaryChildren::of(parameter, loader)) {
        const char* key = child.getName(loader);
        const char* value = child.getValueText(loader);
        if (is(key, "type"))
            kind = textToInt(value);
        else if (is(key, "gravity"))
            linear->setGravity(static_cast<gx::ui::LinearLayoutParameter::LinearGravity>(textToInt(value)));
        else if (is(key, "relativeName"))
            relative->setRelativeName(value);
        else if (is(key, "relativeToName"))
            relative->setRelativeToWidgetName(value);
        else if (is(key, "align"))
            relative->setAlign(static_cast<gx::ui::RelativeLayoutParameter::RelativeAlign>(textToInt(value)));
        else if (is(key, "marginLeft"))
            margin.left = textToFloat(value);
        else if (is(key, "marginTop"))
            margin.top = textToFloat(value);
        else if (is(key, "marginRight"))
            margin.right = textToFloat(value);
        else if (is(key, "marginDown"))
            margin.bottom = textToFloat(value);
    }
    // Set after the loop because the four sides arrive as separate children; both get the margin
    // since the choice is made just below.
    linear->setMargin(margin);
    relative->setMargin(margin);
    if (kind == 1)
        widget->setLayoutParameter(linear);
    else if (kind == 2)
        widget->setLayoutParameter(relative);
}

WidgetReader::BinaryResource WidgetReader::readBinaryResource(BinaryDocument* loader, const BinaryNode* resource)
{
    BinaryResource result;
    const detail::BinaryChildren children = detail::BinaryChildren::of(resource, loader);
    // Guards the three index reads below. Children beyond the third are ignored.
    if (children.size() < 3)
        return result;
    result.path = children[0].getValueText(loader);
    result.plistFile = children[1].getValueText(loader);
    // Goes by position, not by key name. A text without leading digits reads as 0, the kind of a
    // file.
    result.kind = textToInt(children[2].getValueText(loader));
    return result;
}

std::string WidgetReader::resolveJsonResourcePath(const rapidjson::Value& resource, const char* key, int32_t kind)
{
    const char* name = DictionaryHelper::getInstance()->getStringValue(resource, key, nullptr);
    // An absent name must not reach resourcePath, where kind 0 would turn it into the bare
    // directory.
    return name ? resourcePath(name, kind) : std::string();
}

// The kind comes from the caller and the one stored in the node is ignored; resolveBinaryResource
// is the variant that uses the stored kind.
std::string WidgetReader::resolveBinaryResourcePath(BinaryDocument* loader, const BinaryNode* resource, int32_t kind)
{
    return binaryResourcePath(readBinaryResource(loader, resource).path, kind);
}

WidgetReader::ResolvedResource WidgetReader::resolveJsonResource(const rapidjson::Value& resource)
{
    ResolvedResource result;
    // Read before the path, because it decides how the path is resolved. With the directory "ui/",
    // "a.png" becomes "ui/a.png" for kind 0 and stays "a.png" for kind 1.
    result.kind = DictionaryHelper::getInstance()->getIntValue(resource, "resourceType", 0);
    result.path = resolveJsonResourcePath(resource, "path", result.kind);
    return result;
}

WidgetReader::ResolvedResource WidgetReader::resolveBinaryResource(BinaryDocument* loader, const BinaryNode* resource)
{
    // The node is read once and both results come from that reading. A node with too few children
    // ends as kind 0 with an empty path.
    const BinaryResource stored = readBinaryResource(loader, resource);
    ResolvedResource result;
    result.kind = stored.kind;
    result.path = binaryResourcePath(stored.path, stored.kind);
    return result;
}

void WidgetReader::forEachOwnBinaryKey(Widget* widget, BinaryDocument* loader, const BinaryNode* options,
                                       const OwnBinaryKey& ownKey)
{
    for (const BinaryNode& child : detail::BinaryChildren::of(options, loader)) {
        const char* key = child.getName(loader);
        const char* value = child.getValueText(loader);
        // The order of the tests is the precedence: colour keys are tried only after the basic set
        // refuses, and ownKey runs only when both refuse. Of "width", "colorR" and a key in
        // neither set, the first two become pending values and the third reaches ownKey.
        if (!applyBinaryBasicKey(widget, loader, &child) && !applyBinaryColorKey(widget, key, value))
            ownKey(key, value, &child);
    }
}

flatbuffers::Offset<flatbuffers::Table> WidgetReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // Nothing can be written without a builder; the zero offset stands for no table.
    if (!builder)
        return 0;
    detail::NodeCommonValues values = detail::readNodeCommonValues(objectData);
    // The callback texts are read straight from the element, so a null one skips them; an absent
    // attribute becomes an empty text.
    if (objectData) {
        values.callBackType = orEmpty(objectData->Attribute("CallBackType"));
        values.callBackName = orEmpty(objectData->Attribute("CallBackName"));
    }
    auto options = detail::writeNodeCommonOptions(*builder, values, true);
    // Same number, different type: the typed offset is rewrapped as a plain Table offset to fit
    // the return type shared by the readers.
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void WidgetReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions)
{
    // A node that is not a Widget casts to null, and a table that fails verification gives null as
    // well; applyCommonOptions then changes nothing.
    applyCommonOptions(dynamic_cast<Widget*>(node), detail::verifiedOptions<schema::NodeCommonOptions>(nodeOptions));
}

gx::Node* WidgetReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    const auto* options = detail::verifiedOptions<schema::NodeCommonOptions>(nodeOptions);
    // Two kinds of null are told apart here: no table at all still yields a plain widget with its
    // defaults, while a table that is present but fails verification yields no widget.
    if (nodeOptions && !options)
        return nullptr;
    Widget* widget = Widget::create();
    // Also covers a failed create(): a null widget is skipped there and returned as null.
    applyCommonOptions(widget, options);
    return widget;
}

void WidgetReader::applyCommonTable(gx::Node* node, const schema::NodeCommonOptions* base)
{
    // Null only when the shared reader could not be allocated; the options are then left out.
    if (WidgetReader* reader = getInstance())
        reader->applyCommonOptions(dynamic_cast<Widget*>(node), base);
}

// The order of the setters is part of the behaviour: several settings are written twice and the
// last one counts. Check later lines before moving or removing a call.
void WidgetReader::applyCommonOptions(Widget* widget, const schema::NodeCommonOptions* options)
{
    if (!widget || !options)
        return;
    // The references below point into this local copy, so they must not outlive the function.
    const detail::CommonStructs s = detail::readCommonStructs(options);
    const schema::PositionValue& position = s.position;
    const schema::ScaleValue& scale = s.scale;
    const schema::RotationSkewValue& skew = s.skew;
    const schema::AnchorPointValue& anchor = s.anchor;
    const schema::SizeValue& size = s.size;
    const schema::ColorValue& color = s.color;

    widget->setCascadeColorEnabled(true);
    widget->setCascadeOpacityEnabled(true);
    // Provisional: size and position are set with the anchor at the corner, and the stored anchor
    // follows further down.
    widget->setAnchorPoint(gx::Vec2(0, 0));
    widget->setUnifySizeEnabled(true);
    // The stored flag is applied only while unify-size is on. Whatever it holds, the widget leaves
    // this function with the flag false, set three lines on.
    widget->ignoreContentAdaptWithSize(options->ignoreSize());
    widget->setUnifySizeEnabled(false);
    widget->setLayoutComponentEnabled(true);
    // Has to come before the size, so that the stored width and height are applied to a widget
    // that keeps a custom size.
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(gx::Size(size.width(), size.height()));
    widget->setTag(options->tag());
    widget->setActionTag(options->actionTag());
    detail::replaceExtensionData(widget, detail::text(options->customProperty()), options->actionTag());
    widget->setTouchEnabled(options->touchEnable());
    widget->setName(detail::text(options->name()));
    widget->setPosition(gx::Vec2(position.x(), position.y()));
    widget->setScaleX(scale.scaleX());
    widget->setScaleY(scale.scaleY());
    widget->setRotationSkewX(skew.rotationSkewX());
    widget->setRotationSkewY(skew.rotationSkewY());
    widget->setVisible(options->visible());
    widget->setLocalZOrder(options->zOrder());
    widget->setColor(gx::Color3B(color.r(), color.g(), color.b()));
    // Opacity comes from the table's own alpha field, not from the colour struct used just above.
    widget->setOpacity(options->alpha());
    widget->setAnchorPoint(gx::Vec2(anchor.scaleX(), anchor.scaleY()));
    widget->setFlippedX(options->flipX());
    widget->setFlippedY(options->flipY());
    // Runs last, once size, position and anchor are on the widget, and after the layout component
    // was enabled above.
    applyLayoutComponentOptions(widget, options);
}

void WidgetReader::applyLayoutComponentOptions(Widget* widget, const schema::NodeCommonOptions* options)
{
    // The test serves outside callers of this public method; applyCommonOptions has already ruled
    // out null.
    if (options)
        detail::applyLayoutComponent(widget, options->layoutComponent());
}

// Only reports. widgetOfKind calls it for a widget that exists but fails the cast, then returns
// null, and it is for the derived reader to stop on that null.
void WidgetReader::logWidgetOfAnotherKind(const gx::ui::Widget& widget, const char* reader)
{
    gx::log("%s: the widget (%s) is not of the kind it reads; its properties are left out", reader,
            widget.getDescription().c_str());
}

} // namespace studio
