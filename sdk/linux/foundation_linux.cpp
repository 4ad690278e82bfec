/*
 * Reads the SDK's property-list resources, finds the caches directory and makes random identifiers
 * on Linux. Bundle lookups form a chain: infoValue and localizedString ask dictionaryForResource,
 * which has pathForResource check and find the file and readPropertyListDictionary parse it. No
 * result is cached, so each lookup reads its file again. An absent or unusable file gives an empty
 * result, or the key itself for a localized text.
 */
#include "sdk/platform/foundation.h"

#include "gx/files/linux/file_utils_linux.h"
#include "gx/files/linux/property_list.h"
#include "gx/base/log.h"
#include "gx/base/value.h"
#include "gx/services/user_defaults_store.h"

#include <openssl/rand.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

// The bundle on this target is the resource root (never the update's patch folders: the SDK's configuration is
// the application's own). "Localizable.strings" in it, a property-list dictionary of texts, is the default strings
// table.

namespace sdk {

namespace {

// Property lists the SDK reads are small; a larger file is no configuration.
constexpr std::uintmax_t kMaxPropertyListBytes = 4 << 20;

constexpr const char kInfoFile[] = "Info.plist";
constexpr const char kStringsFile[] = "Localizable.strings";

} // namespace

std::optional<SdkValue> readPropertyListDictionary(const std::string& path)
{
    std::error_code error;
    // The size is checked before reading, so an oversized file is not loaded; the limit is 4 << 20
    // = 4,194,304 bytes, itself still allowed. A missing file ends here as well, through error.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxPropertyListBytes)
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    gx::Value root;
    // A list whose root is an array or a plain value is refused, as callers look entries up by
    // key.
    if (!gx::platform::parsePropertyList(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), root) ||
        root.getType() != gx::Value::Type::MAP)
        return std::nullopt;
    return SdkValue::fromValue(root);
}

std::string newUUIDString()
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof(bytes)) != 1) {
        gx::log("SDK: no random bytes for an identifier");
        return std::string();
    }
    // Marks a random (version 4) UUID: the high half of byte 6 becomes 4 and the top two bits of
    // byte 8 become 10, so AB turns into 4B and FF into BF.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    char text[37];
    std::snprintf(text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

std::string cachesDirectory()
{
    return gx::getUserCachesDirectory();
}

std::string Bundle::pathForResource(const std::string& fileName)
{
    // Names are relative to the resource root. The ".." test looks at the plain text, so "a..b" is
    // refused too.
    if (fileName.empty() || fileName.find("..") != std::string::npos || fileName.front() == '/')
        return std::string();
    // Joined without a separator, so the root has to end with one.
    const std::string path = gx::FileUtilsLinux::getResourceRoot() + fileName;
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) ? path : std::string();
}

std::optional<SdkValue> Bundle::dictionaryForResource(const std::string& fileName)
{
    const std::string path = pathForResource(fileName);
    if (path.empty())
        return std::nullopt;
    return readPropertyListDictionary(path);
}

std::optional<SdkValue> Bundle::infoValue(const std::string& key)
{
    const std::optional<SdkValue> info = dictionaryForResource(kInfoFile);
    const SdkValue* value = info ? info->find(key) : nullptr;
    if (!value)
        return std::nullopt;
    // Returned as a copy, since value points into info, which ends with this call.
    return *value;
}

std::string Bundle::localizedString(const std::string& key)
{
    const std::optional<SdkValue> table = dictionaryForResource(kStringsFile);
    const SdkValue* value = table ? table->find(key) : nullptr;
    return value && value->isText() ? value->textValue() : key;
}

} // namespace sdk
