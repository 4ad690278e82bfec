#pragma once
// The outside sign-in services the SDK calls: the platform's Apple-ID authorization, the social-login SDK, the
// tracking-authorisation prompt and the vendor identifier.

#include "sdk/base/sdk_value.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sdk {

/** What an Apple-ID authorization gave: a credential, or the error code (1000 to 1004 on the device). */
struct AppleIdAuthorization
{
    /** Set for an Apple-ID credential; another kind of credential leaves it unset with no error. */
    std::optional<std::string> user;
    /** The identity token's bytes, as they came (not necessarily UTF-8). */
    std::string identityToken;
    /** Non-zero for a failed authorization. */
    long errorCode = 0;
};

/** The Apple-ID provider's request with the full-name and e-mail scopes, performed by an authorization controller. */
class AppleIdProvider
{
public:
    using Completion = std::function<void(const AppleIdAuthorization& result)>;

    AppleIdProvider() = delete;
    /** performRequests: the completion runs later on the main queue. */
    static void performRequests(Completion completion);
};

/** The social-login SDK: its current access token, its login manager and graph requests. */
class SocialLogin
{
public:
    /** How a login with permissions ended. */
    struct LoginResult
    {
        bool failed = false;
        bool cancelled = false;
    };
    using LoginCompletion = std::function<void(const LoginResult& result)>;
    /** The graph result (a dictionary), or the error text when it failed. */
    using GraphCompletion = std::function<void(const std::optional<SdkValue>& result, const std::string& error)>;

    SocialLogin() = delete;

    /** The current access token's text; nothing when none is held. Never logged. */
    static std::optional<std::string> currentAccessToken();
    static void clearCurrentAccessToken();
    /** Asks the player to log in with the read permissions; the completion runs later on the main queue. */
    static void logIn(const std::vector<std::string>& permissions, LoginCompletion completion);
    /** The graph request for the path with its parameters; the completion runs later, on a thread of the SDK. */
    static void graphRequest(const std::string& path, const SdkValue& parameters, GraphCompletion completion);

    /** The launch handling, with the launch options. */
    static void applicationDidFinishLaunching(const SdkValue& launchOptions);
    /** The open-URL handling; its answer. */
    static bool openURL(const std::string& url, const SdkValue& options);
    /** The advertiser-tracking switch. */
    static void setAdvertiserTrackingEnabled(bool enabled);
};

/** App tracking transparency. */
class TrackingAuthorization
{
public:
    /** The status that means authorised. */
    static constexpr int kAuthorized = 3;

    TrackingAuthorization() = delete;
    /** Asks for tracking authorisation; the completion runs later on a worker thread with the status. */
    static void request(std::function<void(int status)> completion);
};

/** The identifier for the vendor: made once per install. */
std::string vendorIdentifier();

} // namespace sdk
