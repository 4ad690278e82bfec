#pragma once
// The SDK's stateless utility class: configuration, project fields, requests, the blank test,
// the input validators and alerts. Callers make a new instance for each use.

#include "sdk/core/sdk_value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sdk {

class AlertController;
class SdkForm;
class Window;
struct URLResponse;

/** The five project fields packed in the configuration's "sgpli" entry. */
struct SdkProjectFields
{
    std::string siteCode;
    std::string gameCode;
    std::string packageName;
    std::string language;
    std::string isIPGame;
};

/** The SDK's utility class. */
class SdkCommon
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

    /** The configuration list "List.plist" of the bundle; nothing (logged) when missing or unreadable. */
    std::optional<sdk::SdkValue> readConfiguration();
    /** The project fields of "sgpli"; nothing (one log line "SDK configuration incomplete: ...") when the
     *  configuration lacks "pzx", its first element, "sgpli", or five fields in it. */
    std::optional<SdkProjectFields> projectFields();
    /** The project fields as the requests send them: each "(null)" when the configuration lacks them. */
    SdkProjectFields projectFieldTexts();
    /** The text form of an entry of the configuration's first "pzx" element ("url", "download", "you"); nothing
     *  (logged) when it is missing. */
    std::optional<std::string> projectEntry(const std::string& key);
    /** The address of an endpoint of the stored endpoint list; nothing (logged) when the key is missing or is not a
     *  text, so no request goes to "(null)". */
    std::optional<std::string> endpointURL(const std::string& key);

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

    /** True for a missing value, a null, "<null>", "(null)", and texts of only spaces and
     *  tabs (line breaks count). */
    bool isBlank(const sdk::SdkValue* value);
    /** isBlank for a text. */
    bool isBlank(const std::string& text);
    /** 3 to 32 of ASCII letters, digits, "_", "@" and ".". */
    bool isUserName(const std::string& text);
    /** 6 to 20 of ASCII letters, digits, ".", "_", "%", "@", "+" and "-". */
    bool isPassword(const std::string& text);
    /** A local part of ASCII letters, digits and "._%+-", "@", a domain of letters, digits, "." and
     *  "-", a dot, then 2 to 10 letters. */
    bool isEmail(const std::string& text);

    /** Shows an alert on the presenting
     *  window (from the main queue), its texts translated; with neither button it closes itself 2 s after it
     *  shows. */
    void showAlert(const std::string& title, const std::string& message,
                                   const std::string& cancelButtonTitle, const std::string& otherButtonTitles);
    /** One login-step report to "hn_26" ("upd_show_sdk", "upd_login", "upd_chserver", "upd_game"; other
     *  names get the longest body). Fire and forget: failures are ignored, nothing is retried. */
    void reportLoginStep(const std::string& step);

    /** Learns whether an upload attempt got a reply. */
    using EventResultHandler = std::function<void(bool replied)>;
    /** "attradid=...&attrnetwork=...&attradgroup=...&attrcampaign=...&attrcreative=..." from the
     *  install-attribution service; missing or blank fields are empty. */
    std::string attributionQuery();
    /** Uploads the event; a transfer failure is retried, three attempts in all. */
    void uploadEvent(const std::string& eventName);
    /** The same with parameters ("money", "orderID", "Currency"). */
    void uploadEvent(const std::string& eventName, const sdk::SdkValue& parameters);
    /** One attempt to "ht_32"; the handler runs first when a
     *  reply comes, then the reply's "code" fires the attribution event. */
    void uploadEventOnce(const std::string& eventName, const std::optional<sdk::SdkValue>& parameters,
                                      EventResultHandler result);

    /** Closes the alert, animated. */
    void dismissAlert(const std::shared_ptr<sdk::AlertController>& alert);
    /** The window the SDK presents on; null when there is none. */
    sdk::Window* presentingWindow();
};

} // namespace sdk
