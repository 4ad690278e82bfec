#include "sdk/core/project_config.h"

#include "gx/base/base64.h"
#include "gx/base/log.h"
#include "gx/base/string_utils.h"
#include "sdk/core/endpoint_list.h"
#include "sdk/platform/foundation.h"

namespace sdk {

namespace {

constexpr const char kConfigurationFile[] = "List.plist";
constexpr size_t kProjectFieldCount = 5;

void configurationIncomplete(const char* reason)
{
    gx::log("SDK configuration incomplete: %s", reason);
}

// The first "pzx" element; null (logged) when the configuration has none.
const SdkValue* projectSettings(const std::optional<SdkValue>& configuration)
{
    if (!configuration)
        return nullptr;
    const SdkValue* list = configuration->find("pzx");
    if (!list || !list->isArray() || list->arrayValue().empty() || !list->arrayValue().front().isDictionary()) {
        configurationIncomplete("\"pzx\" holds no settings dictionary");
        return nullptr;
    }
    return &list->arrayValue().front();
}

} // namespace

std::optional<SdkValue> ProjectConfig::readConfiguration()
{
    std::optional<SdkValue> configuration = sdk::Bundle::dictionaryForResource(kConfigurationFile);
    if (!configuration)
        configurationIncomplete("no readable \"List.plist\" dictionary in the bundle");
    return configuration;
}

std::optional<SdkProjectFields> ProjectConfig::projectFields()
{
    const std::optional<SdkValue> configuration = readConfiguration();
    const SdkValue* settings = projectSettings(configuration);
    if (!settings)
        return std::nullopt;
    const SdkValue* packed = settings->find("sgpli");
    if (!packed || !packed->isText()) {
        configurationIncomplete("no \"sgpli\" text");
        return std::nullopt;
    }
    // Characters outside the Base64 alphabet are skipped by the decoder.
    const std::string& text = packed->textValue();
    std::string decoded(text.size() / 4 * 3 + 3, '\0');
    uint32_t length = 0;
    gx::base64Decode(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()),
                     reinterpret_cast<unsigned char*>(&decoded[0]), &length);
    decoded.resize(length);
    std::u32string unused;
    if (!gx::StringUtils::UTF8ToUTF32(decoded, unused)) {
        configurationIncomplete("\"sgpli\" is not Base64 of UTF-8 text");
        return std::nullopt;
    }
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t slash = decoded.find('/'); slash != std::string::npos; slash = decoded.find('/', from)) {
        fields.push_back(decoded.substr(from, slash - from));
        from = slash + 1;
    }
    fields.push_back(decoded.substr(from));
    if (fields.size() < kProjectFieldCount) {
        configurationIncomplete("\"sgpli\" holds fewer than five fields");
        return std::nullopt;
    }
    return SdkProjectFields{fields[0], fields[1], fields[2], fields[3], fields[4]};
}

SdkProjectFields ProjectConfig::projectFieldTexts()
{
    // A request still goes out without the configuration; each field then reads "(null)", as the server expects.
    const std::optional<SdkProjectFields> fields = projectFields();
    if (fields)
        return *fields;
    return SdkProjectFields{"(null)", "(null)", "(null)", "(null)", "(null)"};
}

std::optional<std::string> ProjectConfig::projectEntry(const std::string& key)
{
    const std::optional<SdkValue> configuration = readConfiguration();
    const SdkValue* settings = projectSettings(configuration);
    if (!settings)
        return std::nullopt;
    const SdkValue* entry = settings->find(key);
    if (!entry) {
        gx::log("SDK configuration incomplete: no \"%s\" in \"pzx\"", key.c_str());
        return std::nullopt;
    }
    return entry->textForm();
}

std::optional<std::string> ProjectConfig::endpointURL(const std::string& key)
{
    return sdk::EndpointList::url(key);
}

} // namespace sdk
