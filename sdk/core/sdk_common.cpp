#include "sdk/core/sdk_common.h"

#include "gx/platform/main_dispatch_queue.h"
#include "gx/runtime/base/base64.h"
#include "gx/runtime/base/log.h"
#include "gx/runtime/base/string_utils.h"
#include "sdk/core/endpoint_list.h"
#include "sdk/core/sdk_form.h"
#include "sdk/platform/foundation.h"
#include "sdk/platform/ui_kit.h"
#include "sdk/platform/url_session.h"

#include <cstring>
#include <vector>


namespace sdk {

namespace {

constexpr const char kConfigurationFile[] = "List.plist";
constexpr size_t kProjectFieldCount = 5;
// A buttonless alert stays this long.
constexpr double kToastSeconds = 2.0;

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

// Both calls of the form POST and the GET complete the same way.
sdk::URLSession::DataCompletion completionFor(SdkCommon::SuccessHandler success,
                                              SdkCommon::FailureHandler failure)
{
    return [success = std::move(success), failure = std::move(failure)](const sdk::URLResponse& response) {
        if (!response.completed) {
            if (failure)
                failure(response.error);
            return;
        }
        if (success)
            success(response.body, response);
    };
}

bool isBlankText(const std::string& text)
{
    if (text == "<null>" || text == "(null)")
        return true;
    return text.find_first_not_of(" \t") == std::string::npos;
}

bool isAsciiAlnum(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isAsciiLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whole text of min..max characters, each alphanumeric or in extra. The length is checked first, so long input
// costs nothing.
bool matchesClass(const std::string& text, size_t min, size_t max, const char* extra)
{
    if (text.size() < min || text.size() > max)
        return false;
    for (const unsigned char c : text) {
        if (!isAsciiAlnum(c) && (c == '\0' || !std::strchr(extra, c)))
            return false;
    }
    return true;
}

} // namespace

std::optional<SdkValue> SdkCommon::readConfiguration()
{
    std::optional<SdkValue> configuration = sdk::Bundle::dictionaryForResource(kConfigurationFile);
    if (!configuration)
        configurationIncomplete("no readable \"List.plist\" dictionary in the bundle");
    return configuration;
}

std::optional<SdkProjectFields> SdkCommon::projectFields()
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

SdkProjectFields SdkCommon::projectFieldTexts()
{
    // A request still goes out without the configuration; each field then reads "(null)", as the server expects.
    const std::optional<SdkProjectFields> fields = projectFields();
    if (fields)
        return *fields;
    return SdkProjectFields{"(null)", "(null)", "(null)", "(null)", "(null)"};
}

std::optional<std::string> SdkCommon::projectEntry(const std::string& key)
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

std::optional<std::string> SdkCommon::endpointURL(const std::string& key)
{
    return sdk::EndpointList::url(key);
}

std::optional<SdkValue> SdkCommon::fetchJson(const std::string& url)
{
    sdk::URLRequest request;
    request.url = sdk::URLSession::percentEncodeForURLFragment(url);
    request.timeoutSeconds = kPostTimeoutSeconds;
    const sdk::URLResponse response = sdk::URLSession::sendSynchronousRequest(request);
    if (!response.completed || response.body.empty())
        return std::nullopt;
    return SdkValue::fromJson(response.body);
}

void SdkCommon::sendGet(const std::string& method, const std::string& url, SuccessHandler success,
                                        FailureHandler failure)
{
    sdk::URLRequest request;
    request.method = method;
    request.url = sdk::URLSession::percentEncodeForURLFragment(url);
    sdk::URLSession::dataTask(std::move(request), completionFor(std::move(success), std::move(failure)));
}

void SdkCommon::sendPost(const std::string& url, const sdk::SdkForm& body, SuccessHandler success,
                                         FailureHandler failure, double timeoutSeconds)
{
    sendPost(url, body.encoded(), std::move(success), std::move(failure), timeoutSeconds);
}

void SdkCommon::sendPost(const std::string& url, const std::string& encodedBody,
                                         SuccessHandler success, FailureHandler failure, double timeoutSeconds)
{
    sdk::URLRequest request;
    request.method = "POST";
    request.url = url;
    request.headers.emplace_back("Content-Type", sdk::SdkForm::kContentType);
    request.body = encodedBody;
    request.timeoutSeconds = timeoutSeconds;
    sdk::URLSession::dataTask(std::move(request), completionFor(std::move(success), std::move(failure)));
}

void SdkCommon::postToEndpoint(const std::string& endpointKey, const sdk::SdkForm& body,
                                      SuccessHandler success, FailureHandler failure, double timeoutSeconds)
{
    const std::optional<std::string> url = endpointURL(endpointKey);
    if (!url) {
        if (failure)
            failure("no endpoint \"" + endpointKey + "\"");
        return;
    }
    sendPost(*url, body, std::move(success), std::move(failure), timeoutSeconds);
}

std::optional<SdkValue> SdkCommon::replyObject(const std::string& reply)
{
    std::optional<SdkValue> value = SdkValue::fromJson(reply);
    if (!value || !value->isDictionary())
        return std::nullopt;
    return value;
}

bool SdkCommon::isBlank(const SdkValue* value)
{
    if (!value || value->isNull())
        return true;
    return value->isText() && isBlankText(value->textValue());
}

bool SdkCommon::isBlank(const std::string& text)
{
    return isBlankText(text);
}

bool SdkCommon::isUserName(const std::string& text)
{
    return matchesClass(text, 3, 32, "_@.");
}

bool SdkCommon::isPassword(const std::string& text)
{
    return matchesClass(text, 6, 20, "._%@+-");
}

bool SdkCommon::isEmail(const std::string& text)
{
    // Neither part may hold "@", so the address splits at its only one.
    const size_t at = text.find('@');
    if (at == std::string::npos || at == 0 || text.find('@', at + 1) != std::string::npos)
        return false;
    for (size_t i = 0; i < at; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!isAsciiAlnum(c) && c != '.' && c != '_' && c != '%' && c != '+' && c != '-')
            return false;
    }
    const std::string domain = text.substr(at + 1);
    for (const unsigned char c : domain) {
        if (!isAsciiAlnum(c) && c != '.' && c != '-')
            return false;
    }
    // Only the last dot can start the ending: anything after another dot holds a dot, which is no letter.
    const size_t dot = domain.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    const size_t ending = domain.size() - dot - 1;
    if (ending < 2 || ending > 10)
        return false;
    for (size_t i = dot + 1; i < domain.size(); ++i) {
        if (!isAsciiLetter(static_cast<unsigned char>(domain[i])))
            return false;
    }
    return true;
}

void SdkCommon::showAlert(const std::string& title, const std::string& message,
                                                 const std::string& cancelButtonTitle,
                                                 const std::string& otherButtonTitles)
{
    sdk::Window* window = SdkCommon().presentingWindow();
    const std::string cancel = sdk::Bundle::localizedString(cancelButtonTitle);
    const std::string other = sdk::Bundle::localizedString(otherButtonTitles);
    auto alert = std::make_shared<sdk::AlertController>(sdk::Bundle::localizedString(title),
                                                        sdk::Bundle::localizedString(message));
    const bool hasCancel = !isBlank(cancel);
    const bool hasOther = !isBlank(other);
    if (hasOther)
        alert->addAction(sdk::AlertAction{other, sdk::AlertAction::Style::Default, nullptr});
    if (hasCancel)
        alert->addAction(sdk::AlertAction{cancel, sdk::AlertAction::Style::Cancel, nullptr});
    if (!window) {
        gx::log("SDK alert \"%s\": no window to show it on", alert->title().c_str());
        return;
    }
    const bool closesItself = !hasCancel && !hasOther;
    gx::MainDispatchQueue::async([window, alert, closesItself] {
        if (!window->presentAlert(alert, false) || !closesItself)
            return;
        gx::MainDispatchQueue::scheduleTimer(kToastSeconds, false,
                                             [alert] { SdkCommon().dismissAlert(alert); });
    });
}

void SdkCommon::dismissAlert(const std::shared_ptr<sdk::AlertController>& alert)
{
    if (alert)
        alert->dismiss(true);
}

sdk::Window* SdkCommon::presentingWindow()
{
    return sdk::Window::foregroundWindow();
}

} // namespace sdk
