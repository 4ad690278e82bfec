#pragma once
// The SDK's requests: GETs and form POSTs through the URL session, to addresses or to endpoints of the list.

#include "sdk/base/sdk_value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sdk {

class SdkForm;
struct URLResponse;

/** Sends the SDK's requests; stateless. */
class SdkRequests
{
public:
    /** Reply bytes and the response; runs on the URL session's queue. */
    using SuccessHandler = std::function<void(const std::string& reply, const sdk::URLResponse& response)>;
    /** Why no reply came; runs on the URL session's queue (or at once on the caller's thread when the request could
     *  not be sent at all). */
    using FailureHandler = std::function<void(const std::string& error)>;

    /** Seconds the form POST waits, and the receipt requests. */
    static constexpr double kPostTimeoutSeconds = 10.0;
    static constexpr double kReceiptTimeoutSeconds = 30.0;

    /** A blocking GET of the URL (fragment-encoded, 10 s); the reply read as JSON, or
     *  nothing. */
    std::optional<sdk::SdkValue> fetchJson(const std::string& url);
    /** A GET (or the given method) of the fragment-encoded URL. */
    void sendGet(const std::string& method, const std::string& url, SuccessHandler success,
                 FailureHandler failure);
    /** A POST of the form to the URL as it is. Every reply counts as
     *  success, whatever its status. */
    void sendPost(const std::string& url, const sdk::SdkForm& body, SuccessHandler success,
                  FailureHandler failure, double timeoutSeconds = kPostTimeoutSeconds);
    /** The same with a body already encoded (a filled template). */
    void sendPost(const std::string& url, const std::string& encodedBody, SuccessHandler success,
                  FailureHandler failure, double timeoutSeconds = kPostTimeoutSeconds);
    /** The form POST to an endpoint of the endpoint list; without that endpoint the failure handler runs at once
     *  and nothing is sent. */
    void postToEndpoint(const std::string& endpointKey, const sdk::SdkForm& body, SuccessHandler success,
                        FailureHandler failure, double timeoutSeconds = kPostTimeoutSeconds);
    /** A reply as the callers read it: a JSON object; nothing for bytes that are not UTF-8, not JSON, or JSON of
     *  another kind. */
    static std::optional<sdk::SdkValue> replyObject(const std::string& reply);

};

} // namespace sdk
