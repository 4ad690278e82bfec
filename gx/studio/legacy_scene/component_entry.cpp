#include "gx/studio/legacy_scene/internal/component_entry.h"

#include "gx/studio/legacy_scene/component_serial_data.h"
#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/format/binary_document.h"
#include "gx/studio/format/internal/binary_children.h"
#include "gx/files/file_utils.h"

#include <rapidjson/document.h>

#include <cstdlib>

namespace studio::detail {
namespace {

// Positions of an entry's children on the binary road.
constexpr int kClassName = 1;
constexpr int kName = 2;
constexpr int kFileData = 4;
constexpr int kLoop = 5;
constexpr int kAnimation = 6;

bool readJson(const rapidjson::Value& entry, ComponentEntry& out)
{
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const char* className = json->getStringValue(entry, "classname");
    if (!className)
        return false;
    out.className = className;
    if (const char* name = json->getStringValue(entry, "name")) {
        out.hasName = true;
        out.name = name;
    }
    const rapidjson::Value& fileData = json->getSubDictionary(entry, "fileData");
    if (!fileData.IsObject())
        return false;
    if (const char* path = json->getStringValue(fileData, "path")) {
        out.hasPath = true;
        out.path = path;
    }
    if (const char* plist = json->getStringValue(fileData, "plistFile")) {
        out.hasPlist = true;
        out.plistFile = plist;
    }
    out.resourceType = json->getIntValue(fileData, "resourceType", -1);
    out.hasLoop = true;
    out.loop = json->getIntValue(entry, "loop", 0);
    if (const char* animation = json->getStringValue(entry, "selectedactionname")) {
        out.hasAnimation = true;
        out.animation = animation;
    }
    return true;
}

bool readBinary(const ComponentSerialData& record, ComponentEntry& out)
{
    const BinaryDocument* loader = record.binaryLoader;
    const BinaryNode* children = record.binaryNode;
    const int count = record.binaryChildCount;
    if (!loader || count <= kFileData)
        return false;
    out.binary = true;
    out.className = children[kClassName].getValueText(loader);
    if (out.className.empty())
        return false;
    out.name = children[kName].getValueText(loader);
    out.hasName = !out.name.empty();
    const BinaryChildren file(children[kFileData], *loader);
    if (file.size() < 3)
        return false;
    // Child 4 holds at least three children, so path and plist are present (perhaps empty).
    out.hasPath = true;
    out.path = file[0].getValueText(loader);
    out.hasPlist = true;
    out.plistFile = file[1].getValueText(loader);
    out.resourceType = std::atoi(file[2].getValueText(loader));
    if (count > kLoop) {
        out.hasLoop = true;
        out.loop = std::atoi(children[kLoop].getValueText(loader));
    }
    if (count > kAnimation) {
        out.animation = children[kAnimation].getValueText(loader);
        out.hasAnimation = !out.animation.empty();
    }
    return true;
}

} // namespace

bool readComponentEntry(const ComponentSerialData* record, ComponentEntry& out)
{
    out = ComponentEntry();
    if (!record)
        return false;
    if (record->jsonValue)
        return readJson(*record->jsonValue, out);
    if (record->binaryNode)
        return readBinary(*record, out);
    return false;
}

std::string resolvedPath(const std::string& name)
{
    if (name.empty())
        return name;
    std::string full = gx::FileUtils::getInstance()->fullPathForFilename(name);
    return full.empty() ? name : full;
}

} // namespace studio::detail
