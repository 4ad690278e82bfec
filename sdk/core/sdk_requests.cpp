#include "sdk/core/sdk_requests.h"

#include "gx/platform/main_dispatch_queue.h"
#include "gx/base/base64.h"
#include "gx/base/log.h"
#include "gx/base/string_utils.h"
#include "sdk/core/endpoint_list.h"
#include "sdk/core/project_config.h"
#include "sdk/core/sdk_form.h"
#include "sdk/platform/foundation.h"
#include "sdk/platform/ui_kit.h"
#include "sdk/platform/url_session.h"

#include <cstring>
#include <vector>

namespace sdk {

namespace {

// Both calls of the form POST and the GET complete the same way.
sdk::URLSession::DataCompletion completionFor(SdkRequests::SuccessHandler success,
                                              SdkRequests::FailureHandler failure)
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

} // namespace

std::optional<SdkValue> SdkRequests::fetchJson(const std::string& url)
{
    sdk::URLRequest request;
    request.url = sdk::URLSession::percentEncodeForURLFragment(url);
    request.timeoutSeconds = kPostTimeoutSeconds;
    const sdk::URLResponse response = sdk::URLSession::sendSynchronousRequest(request);
    if (!response.completed || response.body.empty())
        return std::nullopt;
    return SdkValue::fromJson(response.body);
}

void SdkRequests::sendGet(const std::string& method, const std::string& url, SuccessHandler success,
                          FailureHandler failure)
{
    sdk::URLRequest request;
    request.method = method;
    request.url = sdk::URLSession::percentEncodeForURLFragment(url);
    sdk::URLSession::dataTask(std::move(request), completionFor(std::move(success), std::move(failure)));
}

void SdkRequests::sendPost(const std::string& url, const sdk::SdkForm& body, SuccessHandler success,
                           FailureHandler failure, double timeoutSeconds)
{
    sendPost(url, body.encoded(), std::move(success), std::move(failure), timeoutSeconds);
}

void SdkRequests::sendPost(const std::string& url, const std::string& encodedBody,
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

void SdkRequests::postToEndpoint(const std::string& endpointKey, const sdk::SdkForm& body,
                                 SuccessHandler success, FailureHandler failure, double timeoutSeconds)
{
    const std::optional<std::string> url = ProjectConfig().endpointURL(endpointKey);
    if (!url) {
        if (failure)
            failure("no endpoint \"" + endpointKey + "\"");
        return;
    }
    sendPost(*url, body, std::move(success), std::move(failure), timeoutSeconds);
}

std::optional<SdkValue> SdkRequests::replyObject(const std::string& reply)
{
    std::optional<SdkValue> value = SdkValue::fromJson(reply);
    if (!value || !value->isDictionary())
        return std::nullopt;
    return value;
}

} // namespace sdk
