#include "gx/studio/loader/widget_properties_reader.h"

#include "gx/studio/legacy_ui/action_manager_ex.h"
#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/loader/gui_reader.h"
#include "gx/studio/format/binary_document.h"
#include "gx/studio/format/internal/binary_children.h"
#include "gx/studio/loader/internal/entry_builds.h"
#include "gx/studio/loader/internal/scene_buffer.h"
#include "gx/studio/loader/studio_object_types.h"
#include "gx/studio/loader/widget_reader.h"
#include "gx/studio/loader/widget_reader_protocol.h"
#include "gx/base/log.h"
#include "gx/base/object_factory.h"
#include "gx/base/utils.h"
#include "gx/scene/sprite_frame_cache.h"
#include "gx/ui/button.h"
#include "gx/ui/check_box.h"
#include "gx/ui/image_view.h"
#include "gx/ui/layout.h"
#include "gx/ui/list_view.h"
#include "gx/ui/loading_bar.h"
#include "gx/ui/page_view.h"
#include "gx/ui/scroll_view.h"
#include "gx/ui/slider.h"
#include "gx/ui/text.h"
#include "gx/ui/text_atlas.h"
#include "gx/ui/text_bmfont.h"
#include "gx/ui/text_field.h"

#include <rapidjson/document.h>

#include <cstring>
#include <utility>
#include <vector>

namespace studio {
namespace {

using gx::ui::Widget;

bool is(const char* key, const char* name)
{
    return std::strcmp(key, name) == 0;
}

// Whether arrays and objects nest deeper than limit levels. Walked without recursion: the text comes from a file,
// and whoever writes the value out again recurses once per level.
bool nestsDeeperThan(const rapidjson::Value& value, int limit)
{
    std::vector<std::pair<const rapidjson::Value*, int>> pending{{&value, 1}};
    while (!pending.empty()) {
        const auto [current, depth] = pending.back();
        pending.pop_back();
        if (current->IsArray()) {
            if (depth > limit)
                return true;
            for (const rapidjson::Value& element : current->GetArray())
                pending.emplace_back(&element, depth + 1);
        } else if (current->IsObject()) {
            if (depth > limit)
                return true;
            for (const auto& member : current->GetObject())
                pending.emplace_back(&member.value, depth + 1);
        }
    }
    return false;
}

bool hasNoSize(Widget* widget)
{
    return widget->getContentSize().equals(gx::Size::ZERO);
}

/** A root layout without size takes the file's design size. */
void applyDesignSize(Widget* widget, float width, float height)
{
    if (widget && hasNoSize(widget) && dynamic_cast<gx::ui::Layout*>(widget))
        widget->setContentSize(gx::Size(width, height));
}

// The value of the options node's first child keyed "customProperty"; null when there is none.
const char* customPropertyText(BinaryDocument* loader, const BinaryNode* options)
{
    for (const BinaryNode& field : detail::BinaryChildren::of(options, loader)) {
        if (is(field.getName(loader), "customProperty"))
            return field.getValueText(loader);
    }
    return nullptr;
}

} // namespace

Widget* WidgetPropertiesReader::createWidget(const rapidjson::Value& document, const std::string& filePath,
                                             const std::string& fileName)
{
    m_filePath = filePath;
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const int textures = json->getArrayCount(document, "textures", 0);
    for (int i = 0; i < textures; ++i) {
        const char* sheet = json->getStringValueFromArray(document, "textures", i, nullptr);
        if (sheet)
            gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(m_filePath + sheet);
    }
    const float designWidth = json->getFloatValue(document, "designWidth", 0.0f);
    const float designHeight = json->getFloatValue(document, "designHeight", 0.0f);
    if (!json->checkObjectExist(document, "widgetTree")) {
        gx::log("GUIReader: \"%s\" has no widgetTree", fileName.c_str());
        return nullptr;
    }
    Widget* widget = widgetFromJsonDictionary(json->getSubDictionary(document, "widgetTree"));
    applyDesignSize(widget, designWidth, designHeight);
    if (json->checkObjectExist(document, "animation"))
        ActionManagerEx::getInstance()->initWithDictionary(fileName.c_str(),
                                                           json->getSubDictionary(document, "animation"), widget, 1600);
    return widget;
}

bool WidgetPropertiesReader::tooDeep(int depth)
{
    if (depth < kMaxDepth)
        return false;
    gx::log("GUIReader: widget tree deeper than %d levels; the rest is left out", kMaxDepth);
    return true;
}

std::string WidgetPropertiesReader::getGUIClassName(const std::string& name)
{
    return mapStudioClassName(name);
}

std::string WidgetPropertiesReader::getWidgetReaderClassName(const std::string& className)
{
    return getGUIClassName(className) + "Reader";
}

std::string WidgetPropertiesReader::getWidgetReaderClassName(Widget* widget)
{
    if (!widget)
        return std::string();
    // Most derived first: a page view is also a list view, and so reads as one.
    if (dynamic_cast<gx::ui::Button*>(widget))
        return "ButtonReader";
    if (dynamic_cast<gx::ui::CheckBox*>(widget))
        return "CheckBoxReader";
    if (dynamic_cast<gx::ui::ImageView*>(widget))
        return "ImageViewReader";
    if (dynamic_cast<gx::ui::TextAtlas*>(widget))
        return "TextAtlasReader";
    if (dynamic_cast<gx::ui::TextBMFont*>(widget))
        return "TextBMFontReader";
    if (dynamic_cast<gx::ui::Text*>(widget))
        return "TextReader";
    if (dynamic_cast<gx::ui::LoadingBar*>(widget))
        return "LoadingBarReader";
    if (dynamic_cast<gx::ui::Slider*>(widget))
        return "SliderReader";
    if (dynamic_cast<gx::ui::TextField*>(widget))
        return "TextFieldReader";
    if (dynamic_cast<gx::ui::ListView*>(widget))
        return "ListViewReader";
    if (dynamic_cast<gx::ui::PageView*>(widget))
        return "PageViewReader";
    if (dynamic_cast<gx::ui::ScrollView*>(widget))
        return "ScrollViewReader";
    if (dynamic_cast<gx::ui::Layout*>(widget))
        return "LayoutReader";
    return "WidgetReader";
}

Widget* WidgetPropertiesReader::createGUI(const std::string& className)
{
    // Factory objects are autoreleased or shared: one of another kind is simply not used.
    return dynamic_cast<Widget*>(gx::ObjectFactory::getInstance()->createObject(getGUIClassName(className)));
}

Widget* WidgetPropertiesReader::buildWithinBudget(const std::string& readerName, const std::function<Widget*()>& make,
                                                  const std::function<void(Widget*)>& setBase)
{
    // A text kind is weighed by its text (one past the budget stays, without it); every other kind also by the
    // nodes it holds below itself, and past the budget is not built at all.
    static const char* const kTextReaders[] = {"TextReader", "TextBMFontReader", "TextAtlasReader"};
    bool textKind = false;
    for (const char* reader : kTextReaders)
        textKind = textKind || readerName == reader;
    // An entry of no known kind builds nothing, within the budget or past it.
    bool leftOut = !textKind && detail::SceneLoadBudget::buildSpent() && createWidgetReaderProtocol(readerName);
    Widget* widget = leftOut ? nullptr : make();
    textKind = dynamic_cast<gx::ui::Text*>(widget) || dynamic_cast<gx::ui::TextBMFont*>(widget) ||
               dynamic_cast<gx::ui::TextAtlas*>(widget);
    if (widget && !textKind && !detail::madeNodesWithinBudget(widget))
        leftOut = true;
    // A text kind past the budget stays, without its text.
    if (leftOut || textKind)
        detail::SceneLoadBudget::noteBuiltPlain();
    if (!leftOut)
        return widget;
    Widget* standIn = Widget::create();
    if (standIn)
        setBase(standIn);
    return standIn;
}

WidgetReaderProtocol* WidgetPropertiesReader::createWidgetReaderProtocol(const std::string& readerName)
{
    return dynamic_cast<WidgetReaderProtocol*>(gx::ObjectFactory::getInstance()->createObject(readerName));
}

void WidgetPropertiesReader::setAnchorPointForWidget(Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::applyJsonAnchorPoint(widget, options);
}

Widget* WidgetPropertiesReader0300::widgetFromJsonDictionary(const rapidjson::Value& node)
{
    return widgetFromJsonDictionary(node, 0);
}

Widget* WidgetPropertiesReader0300::widgetFromJsonDictionary(const rapidjson::Value& node, int depth)
{
    if (tooDeep(depth))
        return nullptr;
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const char* nameText = json->getStringValue(node, "classname", nullptr);
    const std::string className = nameText ? nameText : "";
    const rapidjson::Value& options = json->getSubDictionary(node, "options");
    const auto make = [&]() -> Widget* {
        Widget* widget = createGUI(className);
        if (!widget)
            return nullptr;
        if (WidgetReaderProtocol* reader = createWidgetReaderProtocol(getWidgetReaderClassName(className))) {
            setPropsForAllWidgetFromJsonDictionary(reader, widget, options);
        } else if (WidgetReaderProtocol* base = createWidgetReaderProtocol(getWidgetReaderClassName(widget))) {
            // A script-defined class: the reader of its widget kind, then the script's own properties.
            setPropsForAllWidgetFromJsonDictionary(base, widget, options);
            applyCustomProperty("GUIReader", className, widget, options);
        }
        return widget;
    };
    Widget* widget = buildWithinBudget(getWidgetReaderClassName(className), make, [&](Widget* standIn) {
        setPropsForAllWidgetFromJsonDictionary(WidgetReader::getInstance(), standIn, options);
    });
    if (!widget)
        return nullptr;

    const detail::EnteringBox entering(widget);
    const int count = json->getArrayCount(node, "children", 0);
    for (int i = 0; i < count; ++i) {
        Widget* child = widgetFromJsonDictionary(json->getSubDictionary(node, "children", i), depth + 1);
        if (child)
            attachChild(widget, child);
    }
    return widget;
}

void WidgetPropertiesReader0300::setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, Widget* widget,
                                                                        const rapidjson::Value& options)
{
    if (reader)
        reader->setPropsFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0300::applyCustomProperty(const char* logPrefix, const std::string& className,
                                                     Widget* widget, const rapidjson::Value& options)
{
    applyCustomPropertyText(logPrefix, className, widget,
                            DictionaryHelper::getInstance()->getStringValue(options, "customProperty", nullptr));
}

void WidgetPropertiesReader0300::applyCustomPropertyText(const char* logPrefix, const std::string& className,
                                                         Widget* widget, const char* text)
{
    rapidjson::Document custom;
    if (text) {
        custom.Parse<rapidjson::kParseIterativeFlag>(text);
        if (custom.HasParseError()) {
            gx::log("%s: customProperty of class \"%s\" is not JSON", logPrefix, className.c_str());
            custom.SetNull();
        } else if (nestsDeeperThan(custom, kMaxDepth)) {
            gx::log("%s: customProperty of class \"%s\" nests deeper than %d levels; left out", logPrefix,
                    className.c_str(), kMaxDepth);
            custom.SetNull();
        }
    }
    setPropsForAllCustomWidgetFromJsonDictionary(className, widget, custom);
}

void WidgetPropertiesReader0300::setPropsForAllCustomWidgetFromJsonDictionary(const std::string& className,
                                                                              Widget* widget,
                                                                              const rapidjson::Value& customOptions)
{
    if (GUIReader* gui = GUIReader::getInstance())
        gui->applyCustomProperties(className, widget, customOptions);
}

Widget* WidgetPropertiesReader0300::createWidgetFromBinary(BinaryDocument* loader, const BinaryNode* root,
                                                           const char* fileName)
{
    if (!loader || !root)
        return nullptr;
    Widget* widget = nullptr;
    float designWidth = 0.0f;
    float designHeight = 0.0f;
    const BinaryNode* animation = nullptr;
    bool hasTree = false;
    for (const BinaryNode& child : detail::BinaryChildren(*root, *loader)) {
        const char* key = child.getName(loader);
        if (is(key, "textures")) {
            for (const BinaryNode& sheet : detail::BinaryChildren(child, *loader))
                gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet.getValueText(loader));
        } else if (is(key, "designWidth")) {
            designWidth = static_cast<float>(gx::utils::atof(child.getValueText(loader)));
        } else if (is(key, "designHeight")) {
            designHeight = static_cast<float>(gx::utils::atof(child.getValueText(loader)));
        } else if (is(key, "widgetTree") && child.getType(loader) == 3) {
            // The design size as seen so far: keys that follow the tree come too late.
            hasTree = true;
            widget = widgetFromBinary(loader, &child);
            applyDesignSize(widget, designWidth, designHeight);
        } else if (is(key, "animation") && !animation) {
            animation = &child;
        }
    }
    if (!hasTree)
        gx::log("GUIReader: \"%s\" has no widgetTree", fileName ? fileName : "");
    if (animation)
        ActionManagerEx::getInstance()->initWithBinary(fileName ? fileName : "", widget, loader, animation);
    return widget;
}

Widget* WidgetPropertiesReader0300::widgetFromBinary(BinaryDocument* loader, const BinaryNode* node)
{
    return widgetFromBinary(loader, node, 0);
}

Widget* WidgetPropertiesReader0300::widgetFromBinary(BinaryDocument* loader, const BinaryNode* node, int depth)
{
    if (!loader || !node)
        return nullptr;
    if (tooDeep(depth))
        return nullptr;
    std::string className;
    const BinaryNode* childrenNode = nullptr;
    const BinaryNode* options = nullptr;
    for (const BinaryNode& field : detail::BinaryChildren(*node, *loader)) {
        const char* key = field.getName(loader);
        if (is(key, "classname")) {
            const char* value = field.getValueText(loader);
            if (*value)
                className = value;
        } else if (is(key, "children")) {
            childrenNode = &field;
        } else if (is(key, "options")) {
            options = &field;
        }
    }
    if (className.empty())
        return nullptr;
    const auto make = [&]() -> Widget* {
        Widget* widget = createGUI(className);
        if (!widget)
            return nullptr;
        if (WidgetReaderProtocol* reader = createWidgetReaderProtocol(getWidgetReaderClassName(className))) {
            setPropsForAllWidgetFromBinary(reader, widget, loader, options);
        } else if (WidgetReaderProtocol* base = createWidgetReaderProtocol(getWidgetReaderClassName(widget))) {
            // A script-defined class: its properties are JSON text, read as on the JSON road.
            setPropsForAllWidgetFromBinary(base, widget, loader, options);
            applyCustomPropertyText("GUIReader", className, widget, customPropertyText(loader, options));
        }
        return widget;
    };
    Widget* widget = buildWithinBudget(getWidgetReaderClassName(className), make, [&](Widget* standIn) {
        setPropsForAllWidgetFromBinary(WidgetReader::getInstance(), standIn, loader, options);
    });
    if (!widget)
        return nullptr;

    const detail::EnteringBox entering(widget);
    if (childrenNode && childrenNode->getType(loader) == 4) {
        for (const BinaryNode& entry : detail::BinaryChildren(*childrenNode, *loader)) {
            if (entry.getType(loader) != 3)
                continue;
            if (Widget* child = widgetFromBinary(loader, &entry, depth + 1))
                attachChild(widget, child);
        }
    }
    return widget;
}

void WidgetPropertiesReader0300::setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, Widget* widget,
                                                                BinaryDocument* loader, const BinaryNode* options)
{
    if (reader)
        reader->setPropsFromBinary(widget, loader, options);
}

void WidgetPropertiesReader0300::setPropsForAllCustomWidgetFromBinary(const std::string&, Widget*, BinaryDocument*,
                                                                      const BinaryNode*)
{
}

void WidgetPropertiesReader0300::attachChild(Widget* parent, Widget* child)
{
    if (!parent || !child)
        return;
    if (auto* pages = dynamic_cast<gx::ui::PageView*>(parent)) {
        pages->addPage(child);
        return;
    }
    if (auto* list = dynamic_cast<gx::ui::ListView*>(parent)) {
        list->pushBackCustomItem(child);
        return;
    }
    shiftByParentAnchor(parent, child);
    parent->addChild(child);
}

void WidgetPropertiesReader0300::shiftByParentAnchor(const Widget* parent, Widget* child)
{
    // Child positions in these files are relative to the parent's anchor point.
    if (child->getPositionType() == Widget::PositionType::PERCENT)
        child->setPositionPercent(child->getPositionPercent() + parent->getAnchorPoint());
    child->setPosition(child->getPosition() + parent->getAnchorPointInPoints());
}

} // namespace studio
