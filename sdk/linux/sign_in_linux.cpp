// The sign-in services on Linux: scripted answers. The Apple-ID provider and the social login answer what a test
// set, from the main queue; tracking completes on a worker thread; the vendor identifier is a random UUID kept in
// the user defaults, so it stays for the install.
#include "sdk/platform/sign_in.h"

#include "gx/platform/main_dispatch_queue.h"
#include "gx/base/log.h"
#include "gx/services/user_defaults_store.h"
#include "sdk/linux/internal/sdk_stand_in_state.h"
#include "sdk/linux/sdk_stand_in_control.h"
#include "sdk/platform/foundation.h"

#include <mutex>
#include <thread>
#include <utility>

namespace {

constexpr const char kVendorIdKey[] = "gx.sdk.identifierForVendor";

struct SignInState
{
    std::mutex mutex;
    std::optional<sdk::AppleIdAuthorization> apple;
    std::optional<std::string> accessToken;
    bool loginFailed = false;
    bool loginCancelled = false;
    std::string loginToken;
    std::optional<sdk::SdkValue> graphResult;
    std::string graphError = "no graph result scripted";
    std::optional<bool> advertiserTracking;
    int trackingStatus = 0;
    std::vector<std::thread> trackingThreads;
};

// Never destroyed: completions may run while the process exits.
SignInState& signIn()
{
    static SignInState* s_state = new SignInState();
    return *s_state;
}

} // namespace

namespace sdk {

void AppleIdProvider::performRequests(Completion completion)
{
    sdk_stand_in::record("AppleIdProvider.performRequests");
    AppleIdAuthorization result;
    {
        SignInState& s = signIn();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.apple) {
            result = *s.apple;
        } else {
            result.errorCode = 1000;
        }
    }
    if (!result.user && result.errorCode == 1000)
        gx::log("Apple ID: no authorization on this target; the request fails");
    gx::MainDispatchQueue::async([completion = std::move(completion), result] {
        if (completion)
            completion(result);
    });
}

std::optional<std::string> SocialLogin::currentAccessToken()
{
    SignInState& s = signIn();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.accessToken;
}

void SocialLogin::clearCurrentAccessToken()
{
    sdk_stand_in::record("SocialLogin.clearCurrentAccessToken");
    SignInState& s = signIn();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.accessToken.reset();
}

void SocialLogin::logIn(const std::vector<std::string>& permissions, LoginCompletion completion)
{
    std::string call = "SocialLogin.logIn:";
    for (size_t i = 0; i < permissions.size(); ++i)
        call += (i ? "," : "") + permissions[i];
    sdk_stand_in::record(call.c_str());
    LoginResult result;
    {
        SignInState& s = signIn();
        std::lock_guard<std::mutex> lock(s.mutex);
        result.failed = s.loginFailed;
        result.cancelled = s.loginCancelled;
        if (!result.failed && !result.cancelled && !s.loginToken.empty())
            s.accessToken = s.loginToken;
    }
    gx::MainDispatchQueue::async([completion = std::move(completion), result] {
        if (completion)
            completion(result);
    });
}

void SocialLogin::graphRequest(const std::string& path, const SdkValue& parameters, GraphCompletion completion)
{
    sdk_stand_in::record(("SocialLogin.graphRequest:" + path + "?" + SdkValue::textForm(parameters.find("fields"))).c_str());
    std::optional<SdkValue> result;
    std::string error;
    {
        SignInState& s = signIn();
        std::lock_guard<std::mutex> lock(s.mutex);
        result = s.graphResult;
        error = s.graphError;
    }
    gx::MainDispatchQueue::async([completion = std::move(completion), result, error] {
        if (completion)
            completion(result, result ? std::string() : error);
    });
}

void SocialLogin::applicationDidFinishLaunching(const SdkValue&)
{
    sdk_stand_in::record("SocialLogin.applicationDidFinishLaunching");
}

bool SocialLogin::openURL(const std::string&, const SdkValue&)
{
    // The address may carry a token: only that a URL came is recorded.
    sdk_stand_in::record("SocialLogin.openURL");
    return false;
}

void SocialLogin::setAdvertiserTrackingEnabled(bool enabled)
{
    sdk_stand_in::record(enabled ? "SocialLogin.setAdvertiserTrackingEnabled:1" : "SocialLogin.setAdvertiserTrackingEnabled:0");
    SignInState& s = signIn();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.advertiserTracking = enabled;
}

void TrackingAuthorization::request(std::function<void(int status)> completion)
{
    sdk_stand_in::record("TrackingAuthorization.request");
    SignInState& s = signIn();
    std::lock_guard<std::mutex> lock(s.mutex);
    const int status = s.trackingStatus;
    s.trackingThreads.emplace_back([completion = std::move(completion), status] {
        if (completion)
            completion(status);
    });
}

std::string vendorIdentifier()
{
    static std::mutex s_mutex;
    std::lock_guard<std::mutex> lock(s_mutex);
    gx::UserDefaultsStore* defaults = gx::UserDefaultsStore::getStandard();
    std::string id;
    if (defaults->getString(kVendorIdKey, &id) && id.size() == 36)
        return id;
    id = newUUIDString();
    if (id.empty()) {
        gx::log("SDK vendor identifier: none is made");
        return id;
    }
    defaults->setString(kVendorIdKey, id);
    defaults->synchronize();
    return id;
}

} // namespace sdk

void SdkStandInControl::setAppleIdAuthorization(const sdk::AppleIdAuthorization& result)
{
    SignInState& s = signIn();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.apple = result;
}

void SdkStandInControl::setSocialAccessToken(const std::optional<std::string>& token)
{
    SignInState& s = signIn();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.accessToken = token;
}

void SdkStandInControl::setSocialLoginOutcome(bool failed, bool cancelled, const std::string& token)
{
    SignInState& s = signIn();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.loginFailed = failed;
    s.loginCancelled = cancelled;
    s.loginToken = token;
}

void SdkStandInControl::setSocialGraphResult(const std::optional<sdk::SdkValue>& result, const std::string& error)
{
    SignInState& s = signIn();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.graphResult = result;
    s.graphError = error;
}

std::optional<bool> SdkStandInControl::socialAdvertiserTracking()
{
    SignInState& s = signIn();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.advertiserTracking;
}

void SdkStandInControl::setTrackingStatus(int status)
{
    SignInState& s = signIn();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.trackingStatus = status;
}

void SdkStandInControl::waitForTracking()
{
    std::vector<std::thread> threads;
    {
        SignInState& s = signIn();
        std::lock_guard<std::mutex> lock(s.mutex);
        threads.swap(s.trackingThreads);
    }
    for (std::thread& thread : threads)
        thread.join();
}

void SdkStandInControl::forgetSignIn()
{
    waitForTracking();
    SignInState& s = signIn();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.apple.reset();
    s.accessToken.reset();
    s.loginFailed = false;
    s.loginCancelled = false;
    s.loginToken.clear();
    s.graphResult.reset();
    s.graphError = "no graph result scripted";
    s.advertiserTracking.reset();
    s.trackingStatus = 0;
}
