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

SdkForm& LoginRequests::addGameFields(SdkForm& body, const LoginState& state)
{
    return body.add("language", state.m_language)
        .add("gameCode", state.m_gameCode)
        .add("packageName", state.m_packageName)
        .add("os", "ios");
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

SdkForm LoginRequests::registerForm(const LoginState& state, const std::string& name, const std::string& password,
                                    const std::string& repeated, const std::string& email)
{
    SdkForm body;
    body.add("os", "ios")
        .add("username", name)
        .add("password", password)
        .add("repassword", repeated)
        .add("email", email)
        .add("language", state.m_language)
        .add("gameCode", state.m_gameCode)
        .add("packageName", state.m_packageName);
    return body;
}

SdkForm LoginRequests::recoverPasswordForm(const LoginState& state, const std::string& name,
                                           const std::string& email)
{
    SdkForm body;
    body.add("username", name)
        .add("email", email)
        .add("isIPGame", state.m_isIPGame);
    addGameFields(body, state);
    return body;
}

SdkForm LoginRequests::changePasswordForm(const LoginState& state, const std::string& name, const std::string& old,
                                          const std::string& fresh, const std::string& again)
{
    SdkForm body;
    body.add("username", name)
        .add("password", old)
        .add("newpassword", fresh)
        .add("renewpassword", again);
    addGameFields(body, state);
    return body;
}

SdkForm LoginRequests::bindForm(const LoginState& state, const std::string& name, const std::string& password,
                                const std::string& repeated, const std::string& email)
{
    SdkForm body;
    body.add("username", name)
        .add("password", password)
        .add("repassword", repeated)
        .add("email", email)
        .add("SessionID_OV", state.m_sessionId);
    addGameFields(body, state);
    return body;
}

SdkForm LoginRequests::deleteAccountForm(const LoginState& state)
{
    SdkForm body;
    body.add("SessionID_OV", state.m_sessionId)
        .add("gameCode", state.m_gameCode)
        .add("packageName", state.m_packageName)
        .add("packageVersion", state.m_appVersion)
        .add("onid", KeychainSlots::deviceId())
        .add("os", "ios")
        .add("language", state.m_language);
    return body;
}

} // namespace sdk
