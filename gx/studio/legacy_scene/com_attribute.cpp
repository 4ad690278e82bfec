/*
 * Keeps two layers of named values: a map filled by the setters and a JSON document filled by
 * parse. Each typed getter looks in the map first, then asks DictionaryHelper for the document's
 * member, and uses the caller's default only when neither has the key. serialize is the way in
 * from scene data: it checks the entry, takes its name and hands the resolved path to parse.
 * Before a successful parse the document is JSON null, so no key is found in it.
 */
#include "gx/studio/legacy_scene/com_attribute.h"

#include "gx/studio/legacy_scene/component_serial_data.h"
#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/legacy_scene/internal/component_entry.h"
#include "gx/files/file_utils.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"

#include <rapidjson/document.h>

#include <new>

namespace studio {

struct ComAttribute::Document
{
    rapidjson::Document json;
};

gx::ObjectFactory::TInfo ComAttribute::__Type("ComAttribute", &ComAttribute::createInstance);

ComAttribute* ComAttribute::create()
{
    return gx::detail::finishCreate(new (std::nothrow) ComAttribute(), &ComAttribute::init);
}

gx::Ref* ComAttribute::createInstance()
{
    return create();
}

ComAttribute::ComAttribute() : m_document(new Document())
{
    m_name = kComponentName;
}

// Defined here because unique_ptr can delete a Document only where that type is complete; the
// header merely declares it.
ComAttribute::~ComAttribute() = default;

bool ComAttribute::init()
{
    return true;
}

bool ComAttribute::serialize(void* record)
{
    detail::ComponentEntry entry;
    if (!detail::readComponentEntry(static_cast<const ComponentSerialData*>(record), entry))
        return false;
    if (!entry.hasPath || entry.resourceType != 0)
        return false;
    // The name is set before the file is read, so it stays changed when parse then fails.
    setName(entry.componentName());
    return parse(detail::resolvedPath(entry.path));
}

bool ComAttribute::parse(const std::string& fileName)
{
    const std::string content = gx::FileUtils::getInstance()->getStringFromFile(fileName);
    rapidjson::Document parsed;
    // The iterative parser does not recurse, so deeply nested JSON cannot exhaust the call stack.
    // Empty content counts as a parse error.
    parsed.Parse<rapidjson::kParseIterativeFlag>(content.c_str(), content.size());
    if (parsed.HasParseError()) {
        gx::log("ComAttribute: attribute file \"%s\" is missing or not JSON", fileName.c_str());
        return false;
    }
    // Only a complete parse reaches this swap; the old tree moves into parsed and is freed on
    // return.
    m_document->json.Swap(parsed);
    return true;
}

void ComAttribute::setInt(const std::string& key, int value)
{
    // A key holds one value whatever its kind: a later setFloat on the same key replaces this int.
    m_dictionary[key] = gx::Value(value);
}

void ComAttribute::setFloat(const std::string& key, float value)
{
    m_dictionary[key] = gx::Value(value);
}

void ComAttribute::setBool(const std::string& key, bool value)
{
    m_dictionary[key] = gx::Value(value);
}

void ComAttribute::setString(const std::string& key, const std::string& value)
{
    m_dictionary[key] = gx::Value(value);
}

int ComAttribute::getInt(const std::string& key, int defaultValue) const
{
    const auto set = m_dictionary.find(key);
    if (set != m_dictionary.end())
        return set->second.asInt();
    DictionaryHelper* json = DictionaryHelper::getInstance();
    // An existing member settles the answer: for "hp": null or "hp": "x" the result is 0, not
    // defaultValue.
    if (json->checkObjectExist(m_document->json, key.c_str()))
        return json->getIntValue(m_document->json, key.c_str());
    return defaultValue;
}

float ComAttribute::getFloat(const std::string& key, float defaultValue) const
{
    const auto set = m_dictionary.find(key);
    if (set != m_dictionary.end())
        return set->second.asFloat();
    DictionaryHelper* json = DictionaryHelper::getInstance();
    if (json->checkObjectExist(m_document->json, key.c_str()))
        return json->getFloatValue(m_document->json, key.c_str());
    return defaultValue;
}

bool ComAttribute::getBool(const std::string& key, bool defaultValue) const
{
    const auto set = m_dictionary.find(key);
    if (set != m_dictionary.end())
        return set->second.asBool();
    DictionaryHelper* json = DictionaryHelper::getInstance();
    if (json->checkObjectExist(m_document->json, key.c_str()))
        return json->getBooleanValue(m_document->json, key.c_str());
    return defaultValue;
}

std::string ComAttribute::getString(const std::string& key, const std::string& defaultValue) const
{
    const auto set = m_dictionary.find(key);
    if (set != m_dictionary.end())
        return set->second.asString();
    DictionaryHelper* json = DictionaryHelper::getInstance();
    if (json->checkObjectExist(m_document->json, key.c_str())) {
        const char* text = json->getStringValue(m_document->json, key.c_str());
        // getStringValue returns null for a member that is no string, and a std::string must not
        // be built from null.
        return text ? text : "";
    }
    return defaultValue;
}

} // namespace studio
