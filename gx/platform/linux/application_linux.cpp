#include "gx/platform/application.h"

#include "gx/platform/linux/gx_current_device_linux.h"
#include "gx/base/log.h"
#include "gx/base/value.h"
#include "gx/director/configuration.h"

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

// Schemes a script may hand to the system: web pages and the store.
constexpr const char* kOpenableSchemes[] = {"http", "https", "itms-apps", "itms-appss"};

// A URL the system would make from the text: a scheme, then no blank or control character anywhere.
bool isOpenableURL(const std::string& url)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon + 1 >= url.size())
        return false;
    for (const char c : url) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return false;
    }
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* allowed : kOpenableSchemes) {
        if (scheme == allowed)
            return true;
    }
    return false;
}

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
    return GXCurrentDevice::getUserInterfaceIdiom() == GXUserInterfaceIdiom::PAD ? Platform::OS_IPAD
                                                                                  : Platform::OS_IPHONE;
}

std::string Application::getVersion()
{
    const Value version = Configuration::getInstance()->getValue(kVersionKey);
    return version.getType() == Value::Type::STRING ? version.asString() : std::string();
}

bool Application::openURL(const std::string& url)
{
    // The URL may carry account tokens, so it stays out of the log. Only pages and the store leave the game.
    if (!isOpenableURL(url)) {
        gx::log("Application::openURL: refused a URL that is malformed or not http(s) or the store");
        return false;
    }
    return GXCurrentDevice::openURL(url);
}

} // namespace gx
