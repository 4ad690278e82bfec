#include "app/launch_settings.h"

#include "gx/files/file_utils.h"
#include "gx/runtime/base/log.h"
#include "gx/runtime/base/value.h"

#include <cctype>
#include <cstdlib>

namespace {

// The built-in key is kept as words whose hexadecimal digits are out of order, so it never sits whole in the
// program: digit i of a part is digit kDigitOrder[i] of its scrambled word.
constexpr uint32_t kScrambledKey[4] = {0x3A9C51E7u, 0xB28D04F6u, 0x617E9C2Bu, 0xD4053FA8u};
constexpr int kDigitOrder[8] = {5, 2, 7, 0, 3, 6, 1, 4};

uint32_t unscramble(uint32_t scrambled)
{
    uint32_t part = 0;
    for (int digit = 0; digit < 8; ++digit)
        part |= ((scrambled >> (4 * kDigitOrder[digit])) & 0xFu) << (4 * digit);
    return part;
}

GxzKey builtInKey()
{
    return {unscramble(kScrambledKey[0]), unscramble(kScrambledKey[1]), unscramble(kScrambledKey[2]),
            unscramble(kScrambledKey[3])};
}

} // namespace

GxzKey LaunchSettings::gxzKey()
{
    const gx::ValueMap file = gx::FileUtils::getInstance()->getValueMapFromFile(kFile);
    const auto entry = file.find(kGxzKeyEntry);
    const std::string fileValue = entry == file.end() ? std::string() : entry->second.asString();
    return resolveGxzKey(std::getenv(kGxzKeyVariable), fileValue);
}

GxzKey LaunchSettings::resolveGxzKey(const char* environmentValue, const std::string& fileValue)
{
    GxzKey key{};
    if (environmentValue && environmentValue[0] != '\0') {
        if (parseGxzKey(environmentValue, &key))
            return key;
        gx::log("LaunchSettings: %s is not 32 hexadecimal digits; ignored", kGxzKeyVariable);
    }
    if (!fileValue.empty()) {
        if (parseGxzKey(fileValue, &key))
            return key;
        gx::log("LaunchSettings: \"%s\" of %s is not 32 hexadecimal digits; ignored", kGxzKeyEntry, kFile);
    }
    return builtInKey();
}

bool LaunchSettings::parseGxzKey(const std::string& text, GxzKey* outKey)
{
    if (text.size() != 32 || !outKey)
        return false;
    GxzKey key{};
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isxdigit(c))
            return false;
        const uint32_t value = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
        key[i / 8] = (key[i / 8] << 4) | value;
    }
    *outKey = key;
    return true;
}
