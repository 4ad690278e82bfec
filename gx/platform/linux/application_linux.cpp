#include "gx/platform/application.h"

#include "gx/runtime/base/log.h"
#include "gx/runtime/base/value.h"
#include "gx/runtime/configuration.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace gx {

namespace {

// The device answers from its preferred-languages setting; LANG stands in for it here.
constexpr const char kLanguageVariable[] = "LANG";
// The device reads this key of the application's bundle information; here it is a configuration value.
constexpr const char kVersionKey[] = "CFBundleShortVersionString";

char s_languageCode[3] = {};

} // namespace

const char* Application::getCurrentLanguageCode()
{
    // "zh_CN.UTF-8" gives "zh". "C", "POSIX" and an unset variable name no language: English, as the device
    // would report with no preference set.
    const char* locale = std::getenv(kLanguageVariable);
    size_t letters = 0;
    while (locale && std::isalpha(static_cast<unsigned char>(locale[letters])))
        ++letters;
    if (letters < 2 || letters > 3) {
        std::strcpy(s_languageCode, "en");
        return s_languageCode;
    }
    s_languageCode[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(locale[0])));
    s_languageCode[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(locale[1])));
    s_languageCode[2] = '\0';
    return s_languageCode;
}

ApplicationProtocol::Platform Application::getTargetPlatform()
{
    // This target stands in for a phone.
    return Platform::OS_IPHONE;
}

std::string Application::getVersion()
{
    const Value version = Configuration::getInstance()->getValue(kVersionKey);
    return version.getType() == Value::Type::STRING ? version.asString() : std::string();
}

bool Application::openURL(const std::string&)
{
    // The URL may carry account tokens, so it stays out of the log.
    gx::log("Application::openURL: no system browser on this target");
    return false;
}

} // namespace gx
