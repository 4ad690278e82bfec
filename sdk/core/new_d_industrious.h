#pragma once
// NEW_DIndustrious: the SDK's stateless utility class: configuration, project fields, requests, the blank test,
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
} // namespace sdk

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
class NEW_DIndustrious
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
    std::optional<sdk::SdkValue> NF_ConGetDateforPlist();
    /** The project fields of "sgpli"; nothing (one log line "SDK configuration incomplete: ...") when the
     *  configuration lacks "pzx", its first element, "sgpli", or five fields in it. */
    std::optional<SdkProjectFields> projectFields();
    /** The text form of an entry of the configuration's first "pzx" element ("url", "download", "you"); nothing
     *  (logged) when it is missing. */
    std::optional<std::string> projectEntry(const std::string& key);
    /** The address of an endpoint of the stored endpoint list; nothing (logged) when the key is missing or is not a
     *  text, so no request goes to "(null)". */
    std::optional<std::string> endpointURL(const std::string& key);

    /** NF_ConDataForString: a blocking GET of the URL (fragment-encoded, 10 s); the reply read as JSON, or
     *  nothing. */
    std::optional<sdk::SdkValue> NF_ConDataForString(const std::string& url);
    /** NF_ConGetRequest:url:success:failure: a GET (or the given method) of the fragment-encoded URL. */
    void NF_ConGetRequest(const std::string& method, const std::string& url, SuccessHandler success,
                          FailureHandler failure);
    /** NF_ConPostRequest:url:success:failure: a POST of the form to the URL as it is. Every reply counts as
     *  success, whatever its status. */
    void NF_ConPostRequest(const std::string& url, const sdk::SdkForm& body, SuccessHandler success,
                           FailureHandler failure, double timeoutSeconds = kPostTimeoutSeconds);
    /** The same with a body already encoded (a filled template). */
    void NF_ConPostRequest(const std::string& url, const std::string& encodedBody, SuccessHandler success,
                           FailureHandler failure, double timeoutSeconds = kPostTimeoutSeconds);
    /** The form POST to an endpoint of the endpoint list; without that endpoint the failure handler runs at once
     *  and nothing is sent. */
    void postToEndpoint(const std::string& endpointKey, const sdk::SdkForm& body, SuccessHandler success,
                        FailureHandler failure, double timeoutSeconds = kPostTimeoutSeconds);
    /** A reply as the callers read it: a JSON object; nothing for bytes that are not UTF-8, not JSON, or JSON of
     *  another kind. */
    static std::optional<sdk::SdkValue> replyObject(const std::string& reply);

    /** NF_ConShiAndFoKong: true for a missing value, a null, "<null>", "(null)", and texts of only spaces and
     *  tabs (line breaks count). */
    bool NF_ConShiAndFoKong(const sdk::SdkValue* value);
    /** NF_ConShiAndFoKong for a text. */
    bool NF_ConShiAndFoKong(const std::string& text);
    /** NF_ConYongHuMing: 3 to 32 of ASCII letters, digits, "_", "@" and ".". */
    bool NF_ConYongHuMing(const std::string& text);
    /** NF_ConMiMa: 6 to 20 of ASCII letters, digits, ".", "_", "%", "@", "+" and "-". */
    bool NF_ConMiMa(const std::string& text);
    /** NF_ConYouXiang: a local part of ASCII letters, digits and "._%+-", "@", a domain of letters, digits, "." and
     *  "-", a dot, then 2 to 10 letters. */
    bool NF_ConYouXiang(const std::string& text);

    /** NF_AlertViewinitWithTitle:message:cancelButtonTitle:otherButtonTitles: shows an alert on the presenting
     *  window (from the main queue), its texts translated; with neither button it closes itself 2 s after it
     *  shows. */
    void NF_AlertViewinitWithTitle(const std::string& title, const std::string& message,
                                   const std::string& cancelButtonTitle, const std::string& otherButtonTitles);
    /** NF_Sendlogin: one login-step report to "hn_26" ("upd_show_sdk", "upd_login", "upd_chserver", "upd_game"; other
     *  names get the longest body). Fire and forget: failures are ignored, nothing is retried. */
    void NF_Sendlogin(const std::string& step);

    /** Learns whether an upload attempt got a reply. */
    using EventResultHandler = std::function<void(bool replied)>;
    /** NF_Attribution: "attradid=...&attrnetwork=...&attradgroup=...&attrcampaign=...&attrcreative=..." from the
     *  install-attribution service; missing or blank fields are empty. */
    std::string NF_Attribution();
    /** NF_NewUpLoadEventWithEventName: uploads the event; a transfer failure is retried, three attempts in all. */
    void NF_NewUpLoadEventWithEventName(const std::string& eventName);
    /** NF_NewUpLoadEventWithEventName:WithPDic: the same with parameters ("money", "orderID", "Currency"). */
    void NF_NewUpLoadEventWithEventName(const std::string& eventName, const sdk::SdkValue& parameters);
    /** NEW_upLoadEventWithEventName:WithPDic:WithEventResult: one attempt to "ht_32"; the handler runs first when a
     *  reply comes, then the reply's "code" fires the attribution event. */
    void NEW_upLoadEventWithEventName(const std::string& eventName, const std::optional<sdk::SdkValue>& parameters,
                                      EventResultHandler result);

    /** tankuangXiaoShi: closes the alert, animated. */
    void tankuangXiaoShi(const std::shared_ptr<sdk::AlertController>& alert);
    /** NF_AddWindows: the window the SDK presents on; null when there is none. */
    sdk::Window* NF_AddWindows();
};
