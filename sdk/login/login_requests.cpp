#include "sdk/login/login_requests.h"

#include "gx/platform/main_dispatch_queue.h"
#include "sdk/core/keychain_slots.h"
#include "sdk/core/sdk_form.h"
#include "sdk/core/sdk_requests.h"
#include "sdk/login/login_state.h"
#include "sdk/platform/foundation.h"

namespace sdk {

void LoginRequests::postForm(const char* endpointKey, const SdkForm& body, Reply reply, Failure failure,
                             Reply arrived)
{
    SdkRequests().postToEndpoint(
        endpointKey, body,
        [reply, arrived](const std::string& bytes, const sdk::URLResponse&) {
            std::optional<SdkValue> object = SdkRequests::replyObject(bytes);
            if (arrived)
                arrived(object);
            gx::MainDispatchQueue::async([reply, object] { reply(object); });
        },
        [failure](const std::string& error) { gx::MainDispatchQueue::async([failure, error] { failure(error); }); });
}

void LoginRequests::post(const std::string& url, const std::string& body, Reply reply, Failure failure)
{
    SdkRequests().sendPost(
        url, body,
        [reply](const std::string& bytes, const sdk::URLResponse&) {
            std::optional<SdkValue> object = SdkRequests::replyObject(bytes);
            gx::MainDispatchQueue::async([reply, object] { reply(object); });
        },
        [failure](const std::string& error) { gx::MainDispatchQueue::async([failure, error] { failure(error); }); });
}

SdkForm LoginRequests::noticeForm(const LoginState& state)
{
    SdkForm body;
    body.add("gameCode", state.m_gameCode)
        .add("packageName", state.m_packageName)
        .add("siteCode", state.m_siteCode)
        .add("os", "ios")
        .add("language", state.m_language)
        .add("version", state.m_appVersion);
    return body;
}

SdkForm LoginRequests::sessionForm(const LoginState& state)
{
    const std::optional<SdkValue> version = sdk::Bundle::infoValue("CFBundleShortVersionString");
    SdkForm body;
    body.add("sitecode", state.m_siteCode)
        .add("os", "ios")
        .add("type", state.m_loginType)
        .add("SessionID_OV", state.m_sessionId)
        .add("language", state.m_language)
        .add("gameCode", state.m_gameCode)
        .add("packageName", state.m_packageName)
        .add("packageVersion", SdkValue::textForm(version ? &*version : nullptr))
        .add("onid", KeychainSlots::deviceId());
    return body;
}

} // namespace sdk
