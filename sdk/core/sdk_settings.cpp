#include "sdk/core/sdk_settings.h"

#include "gx/files/file_utils.h"
#include "gx/base/log.h"
#include "gx/base/value.h"

#include <algorithm>
#include <cstdlib>

namespace sdk {

namespace {

// Given at build time so the values stay out of the repository.
#ifndef GX_SDK_USERNAME_KEY
#define GX_SDK_USERNAME_KEY ""
#endif
#ifndef GX_SDK_PASSWORD_KEY
#define GX_SDK_PASSWORD_KEY ""
#endif
#ifndef GX_SDK_ACCOUNT_TIME
#define GX_SDK_ACCOUNT_TIME ""
#endif
#ifndef GX_SDK_ACCOUNT_CHECK
#define GX_SDK_ACCOUNT_CHECK ""
#endif
#ifndef GX_SDK_ATTRIBUTION_TOKEN
#define GX_SDK_ATTRIBUTION_TOKEN ""
#endif
#ifndef GX_SDK_OMID
#define GX_SDK_OMID ""
#endif

enum class Form
{
    PrintableText,
    Digits13,
    LowerHex32,
    LowerLetters12,
};

struct SettingRow
{
    const char* variable;
    const char* entry;
    const char* buildValue;
    Form form;
    /** What the setting is and what fails without it, for the log line. */
    const char* missing;
};

const SettingRow& row(SdkSettings::Setting setting)
{
    static const SettingRow kRows[] = {
        {"GX_SDK_USERNAME_KEY", "sdk_username_key", GX_SDK_USERNAME_KEY, Form::PrintableText,
         "user-name key text; saved accounts cannot be written or read"},
        {"GX_SDK_PASSWORD_KEY", "sdk_password_key", GX_SDK_PASSWORD_KEY, Form::PrintableText,
         "password key text; saved accounts cannot be written or read"},
        {"GX_SDK_ACCOUNT_TIME", "sdk_account_t", GX_SDK_ACCOUNT_TIME, Form::Digits13,
         "account request time value; account requests are not sent"},
        {"GX_SDK_ACCOUNT_CHECK", "sdk_account_ck", GX_SDK_ACCOUNT_CHECK, Form::LowerHex32,
         "account request check value; account requests are not sent"},
        {"GX_SDK_ATTRIBUTION_TOKEN", "sdk_attribution_token", GX_SDK_ATTRIBUTION_TOKEN, Form::LowerLetters12,
         "attribution app token; install attribution is not started"},
        {"GX_SDK_OMID", "sdk_omid", GX_SDK_OMID, Form::PrintableText,
         "purchase \"omid\" text; purchases cannot be recorded"},
    };
    return kRows[static_cast<size_t>(setting)];
}

bool allOf(const std::string& text, bool (*accept)(char))
{
    return std::all_of(text.begin(), text.end(), accept);
}

std::string fileEntry(const char* key)
{
    const gx::ValueMap file = gx::FileUtils::getInstance()->getValueMapFromFile(SdkSettings::kFile);
    const auto entry = file.find(key);
    return entry == file.end() ? std::string() : entry->second.asString();
}

} // namespace

std::optional<std::string> SdkSettings::value(Setting setting)
{
    const SettingRow& r = row(setting);
    return resolve(setting, std::getenv(r.variable), fileEntry(r.entry), r.buildValue);
}

std::optional<std::string> SdkSettings::resolve(Setting setting, const char* environmentValue,
                                                const std::string& fileValue, const std::string& buildValue)
{
    const SettingRow& r = row(setting);
    if (environmentValue && environmentValue[0] != '\0') {
        if (isValid(setting, environmentValue))
            return std::string(environmentValue);
        gx::log("SdkSettings: %s is not of its form; ignored", r.variable);
    }
    if (!fileValue.empty()) {
        if (isValid(setting, fileValue))
            return fileValue;
        gx::log("SdkSettings: \"%s\" of %s is not of its form; ignored", r.entry, kFile);
    }
    if (!buildValue.empty()) {
        if (isValid(setting, buildValue))
            return buildValue;
        gx::log("SdkSettings: the build setting %s is not of its form; ignored", r.variable);
    }
    gx::log("SdkSettings: no %s (%s, \"%s\" of %s or the build setting)", r.missing, r.variable, r.entry, kFile);
    return std::nullopt;
}

bool SdkSettings::isValid(Setting setting, const std::string& text)
{
    switch (row(setting).form) {
    case Form::PrintableText:
        return !text.empty() && text.size() <= 64 && allOf(text, [](char c) { return c >= ' ' && c < 0x7F; });
    case Form::Digits13:
        return text.size() == 13 && allOf(text, [](char c) { return c >= '0' && c <= '9'; });
    case Form::LowerHex32:
        return text.size() == 32
            && allOf(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    case Form::LowerLetters12:
        return text.size() == 12 && allOf(text, [](char c) { return c >= 'a' && c <= 'z'; });
    }
    return false;
}

const char* SdkSettings::variableName(Setting setting)
{
    return row(setting).variable;
}

const char* SdkSettings::entryName(Setting setting)
{
    return row(setting).entry;
}

} // namespace sdk
