/*
 * Chooses the launch's gxz key, updater key text and version URL, each from an ordered list of
 * sources. The getters gather the raw texts and pass them to a resolve function, which takes the
 * first text its validator accepts. A malformed environment or launch-file text is logged by its
 * source and skipped, so a later source still gets its turn. Nothing is kept here between calls.
 */
#include "app/launch_settings.h"

#include "gx/files/file_utils.h"
#include "gx/base/log.h"
#include "gx/base/value.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

// The built-in key is kept as words whose hexadecimal digits are out of order, so it never sits whole in the
// program: digit i of a part is digit kDigitOrder[i] of its scrambled word.
constexpr uint32_t kScrambledKey[4] = {0x3A9C51E7u, 0xB28D04F6u, 0x617E9C2Bu, 0xD4053FA8u};
// Must hold each of 0 to 7 once, or one digit of the word would be used twice and another lost.
// Digits count from the least significant: digit 0 of a part comes from digit 5 of the word, bits
// 20 to 23.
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

// Given at build time so the key stays out of the repository.
#ifdef GX_UPDATER_KEY
constexpr const char kBuildUpdaterKey[] = GX_UPDATER_KEY;
#else
constexpr const char kBuildUpdaterKey[] = "";
#endif

std::string fileEntry(const char* key)
{
    const gx::ValueMap file = gx::FileUtils::getInstance()->getValueMapFromFile(LaunchSettings::kFile);
    const auto entry = file.find(key);
    return entry == file.end() ? std::string() : entry->second.asString();
}

} // namespace

GxzKey LaunchSettings::gxzKey()
{
    // Both sources are read before the choice is made, so the launch file is looked up even when
    // the variable wins; getenv gives null for an unset variable.
    return resolveGxzKey(std::getenv(kGxzKeyVariable), fileEntry(kGxzKeyEntry));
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
    // Filled apart from outKey, so a text that turns out bad halfway leaves the caller's key as it
    // was.
    GxzKey key{};
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isxdigit(c))
            return false;
        const uint32_t value = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
        // Eight characters fill one part, highest digit first: characters 0 to 7 go to part 0 and
        // character 8 starts part 1. After "1f" the part is (1 << 4) | 15 = 31.
        key[i / 8] = (key[i / 8] << 4) | value;
    }
    *outKey = key;
    return true;
}

std::string LaunchSettings::updaterKey()
{
    return resolveUpdaterKey(std::getenv(kUpdaterKeyVariable), fileEntry(kUpdaterKeyEntry), kBuildUpdaterKey);
}

std::string LaunchSettings::resolveUpdaterKey(const char* environmentValue, const std::string& fileValue,
                                              const std::string& buildValue)
{
    if (environmentValue && environmentValue[0] != '\0') {
        if (isUpdaterKey(environmentValue))
            return environmentValue;
        gx::log("LaunchSettings: %s is not %zu printable characters; ignored", kUpdaterKeyVariable,
                kUpdaterKeyLength);
    }
    if (!fileValue.empty()) {
        if (isUpdaterKey(fileValue))
            return fileValue;
        gx::log("LaunchSettings: \"%s\" of %s is not %zu printable characters; ignored", kUpdaterKeyEntry, kFile,
                kUpdaterKeyLength);
    }
    // The last source gets no message of its own: a build value that fails the check ends in the
    // general line below.
    if (isUpdaterKey(buildValue))
        return buildValue;
    gx::log("LaunchSettings: no updater key is set (%s, \"%s\" of %s or the build setting); update replies "
            "cannot be read",
            kUpdaterKeyVariable, kUpdaterKeyEntry, kFile);
    return std::string();
}

bool LaunchSettings::isUpdaterKey(const std::string& text)
{
    if (text.size() != kUpdaterKeyLength)
        return false;
    // Accepts 0x21 to 0x7E. Bytes above 0x7F fail either way: a signed char is negative and fails
    // the first test, an unsigned one fails the second.
    return std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

std::string LaunchSettings::versionUrl()
{
    return resolveVersionUrl(std::getenv(kVersionUrlVariable), fileEntry(kVersionUrlEntry));
}

std::string LaunchSettings::resolveVersionUrl(const char* environmentValue, const std::string& fileValue)
{
    if (environmentValue && environmentValue[0] != '\0') {
        if (isVersionUrl(environmentValue))
            return environmentValue;
        gx::log("LaunchSettings: %s is not an http or https address; ignored", kVersionUrlVariable);
    }
    if (!fileValue.empty()) {
        if (isVersionUrl(fileValue))
            return fileValue;
        gx::log("LaunchSettings: \"%s\" of %s is not an http or https address; ignored", kVersionUrlEntry, kFile);
    }
    return std::string();
}

bool LaunchSettings::isVersionUrl(const std::string& text)
{
    // Anything else would hand the downloader a local file or another scheme to fetch the reply from.
    size_t hostStart = 0;
    if (text.compare(0, 7, "http://") == 0)
        hostStart = 7;
    else if (text.compare(0, 8, "https://") == 0)
        hostStart = 8;
    else
        return false;
    if (text.size() <= hostStart || text[hostStart] == '/')
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F; });
}
