/*
 * Turns a UI file into a widget tree, from JSON text or from the binary form. Both roads first
 * record the file's directory in shared state outside the reader, then load and check the data,
 * work out a version number, and hand the root to a properties reader that builds the widgets. The
 * directory is left set afterwards, even when a load fails, until the next load or destroyInstance
 * changes it. Parsers for script-defined classes are kept by class name and run only when
 * applyCustomProperties is called.
 */
#include "gx/studio/loader/gui_reader.h"

#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/format/binary_document.h"
#include "gx/studio/format/internal/binary_children.h"
#include "gx/studio/loader/internal/scene_buffer.h"
#include "gx/studio/loader/studio_object_types.h"
#include "gx/studio/loader/ui_file_directory.h"
#include "gx/studio/loader/widget_properties_reader.h"
#include "gx/studio/loader/widget_reader.h"
#include "gx/files/file_utils.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/data.h"
#include "gx/base/log.h"
#include "gx/director/director.h"
#include "gx/ui/widget.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_set>

namespace studio {
namespace {

GUIReader* s_instance = nullptr;

} // namespace

GUIReader::GUIReader()
{
    // A new reader starts with no file, as the directory it shares with the widget readers.
    setUiFileDirectory(std::string());
    // The widget classes and readers enter themselves too; a name already known keeps its first record.
    registerObjectTypes();
}

GUIReader* GUIReader::getInstance()
{
    if (!s_instance)
        s_instance = new (std::nothrow) GUIReader();
    return s_instance;
}

// Custom readers registered so far go with the instance, so they must be entered again after the
// next getInstance. The directory lives outside the object and has to be emptied separately.
void GUIReader::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
    setUiFileDirectory(std::string());
}

int GUIReader::getVersionInteger(const char* version)
{
    if (!version || std::strlen(version) < 7)
        return 0;
    std::string rest = version;
    int64_t result = 0;
    for (int64_t weight : {1000, 100, 10, 1}) {
        const size_t dot = rest.find('.');
        result += weight * WidgetReader::textToInt(rest.substr(0, dot).c_str());
        if (dot != std::string::npos)
            rest.erase(0, dot + 1);
        else if (!rest.empty())
            rest.pop_back();
    }
    // A long run of digits would overflow the weighted sum.
    result = std::clamp<int64_t>(result, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return static_cast<int>(result);
}

// Only "/" separates: "ui/menu/main.json" gives "ui/menu/", while "main.json" gives an empty
// directory.
std::string GUIReader::directoryOf(const std::string& fileName)
{
    const size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

std::vector<std::string> findPngNames(const char* text, size_t length)
{
    std::vector<std::string> names;
    if (!text)
        return names;
    std::unordered_set<std::string> seen;
    size_t nameStart = 0;
    // Adding 4 on the left keeps a text shorter than the suffix from wrapping the unsigned length,
    // and keeps memcmp inside the text, which needs no terminator.
    for (size_t i = 0; i + 4 <= length; ++i) {
        if (text[i] == '"') {
            nameStart = i + 1;
        } else if (std::memcmp(text + i, ".png", 4) == 0) {
            // For the text "a.png" with its quotes, nameStart is 1 and the suffix is found at 2,
            // so 2 + 4 - 1 = 5 characters are taken.
            std::string name(text + nameStart, i + 4 - nameStart);
            // The set holds its own copy, so the name can be moved into the list, which keeps the
            // order of first appearance.
            if (seen.insert(name).second)
                names.push_back(std::move(name));
            i += 3;
        }
    }
    return names;
}

gx::ui::Widget* GUIReader::widgetFromJsonFile(const char* fileName)
{
    const std::string name = fileName ? fileName : "";
    // What its widgets build (their texts) draws on one load's budget, or on the budget of the load it is part of.
    const detail::SceneLoadBudget budget(name);
    setUiFileDirectory(directoryOf(name));
    const gx::Data data = gx::FileUtils::getInstance()->getDataFromFile(name);
    if (data.isNull() || data.getSize() <= 0) {
        gx::log("GUIReader: cannot read UI file \"%s\"", name.c_str());
        return nullptr;
    }
    const char* text = reinterpret_cast<const char*>(data.getBytes());
    const size_t length = static_cast<size_t>(data.getSize());
    rapidjson::Document document;
    // Iterative: a deeply nested file cannot exhaust the stack while it is parsed.
    document.Parse<rapidjson::kParseIterativeFlag>(text, length);
    if (document.HasParseError() || !document.IsObject()) {
        gx::log("GUIReader: UI file \"%s\" is not a JSON object", name.c_str());
        return nullptr;
    }
    // Image loads are queued before the widgets are built, with no callback to wait for. The scan
    // needs the raw text, which this form of Parse leaves unchanged.
    if (gx::TextureCache* textures = gx::Director::getInstance()->getTextureCache())
        for (const std::string& image : findPngNames(text, length))
            textures->addImageAsync(image, nullptr);

    const int version = getVersionInteger(DictionaryHelper::getInstance()->getStringValue(document, "version"));
    gx::ui::Widget* widget = nullptr;
    if (version > 249) {
        WidgetPropertiesReader0300 reader;
        widget = reader.createWidget(document, uiFileDirectory(), name);
    } else {
        WidgetPropertiesReader0250 reader;
        widget = reader.createWidget(document, uiFileDirectory(), name);
    }
    return widget;
}

gx::ui::Widget* GUIReader::widgetFromBinaryFile(const char* fileName)
{
    const std::string name = fileName ? fileName : "";
    const detail::SceneLoadBudget budget(name);
    setUiFileDirectory(directoryOf(name));
    gx::FileUtils* files = gx::FileUtils::getInstance();
    const gx::Data data = files->getDataFromFile(files->fullPathForFilename(name));
    if (data.isNull() || data.getSize() <= 0) {
        gx::log("GUIReader: cannot read UI file \"%s\"", name.c_str());
        return nullptr;
    }
    BinaryDocument loader;
    const BinaryNode* root = nullptr;
    if (loader.readGxBinBuff(data.getBytes(), static_cast<size_t>(data.getSize())))
        root = loader.getRootNode();
    // A buffer that fails to parse leaves root null and gets type 0, so the check below also
    // guards the later uses of root.
    const int type = root ? root->getType(&loader) : 0;
    if (type != 3 && type != 4) {
        gx::log("GUIReader: UI file \"%s\" holds no widget tree", name.c_str());
        return nullptr;
    }
    const char* versionText = "";
    // The first child named "version" decides; later ones are not looked at.
    for (const BinaryNode& child : detail::BinaryChildren(*root, loader)) {
        if (std::strcmp(child.getName(&loader), "version") == 0) {
            versionText = child.getValueText(&loader);
            break;
        }
    }
    const int version = getVersionInteger(versionText);
    if (version <= 249) {
        gx::log("GUIReader: binary UI file \"%s\" of version %d is too old", name.c_str(), version);
        return nullptr;
    }
    WidgetPropertiesReader0300 reader;
    return reader.createWidgetFromBinary(&loader, root, name.c_str());
}

// Registering a class again replaces both its object and its parser. The parser must be a member
// of the object's actual class, since it is called through a gx::Ref pointer.
void GUIReader::registerCustomReader(const std::string& className, gx::Ref* object, CustomPropertyCallback callback)
{
    m_customObjects[className] = object;
    m_customCallbacks[className] = callback;
}

bool GUIReader::applyCustomProperties(const std::string& className, gx::ui::Widget* widget,
                                      const rapidjson::Value& customOptions)
{
    // A null object or parser counts as not registered, so the call below has both.
    const auto object = m_customObjects.find(className);
    const auto callback = m_customCallbacks.find(className);
    if (object == m_customObjects.end() || callback == m_customCallbacks.end() || !object->second || !callback->second)
        return false;
    (object->second->*(callback->second))(className, widget, customOptions);
    return true;
}

} // namespace studio
