#pragma once
// The login screens' requests: the forms they send and the road of a reply back to the main queue.

#include "sdk/base/sdk_value.h"

#include <functional>
#include <optional>
#include <string>

namespace sdk {

class SdkForm;
struct LoginState;

class LoginRequests
{
public:
    /** The reply object, or nothing when the reply is not one. */
    using Reply = std::function<void(const std::optional<SdkValue>&)>;
    using Failure = std::function<void(const std::string&)>;

    /** Posts the form to an endpoint of the list (a missing endpoint fails too). `arrived` sees the reply object on
     *  the session's queue; the reply and failures reach their handlers on the main queue. */
    static void postForm(const char* endpointKey, const SdkForm& body, Reply reply, Failure failure,
                         Reply arrived = Reply());
    /** Posts a body to an address; the handlers run on the main queue. */
    static void post(const std::string& url, const std::string& body, Reply reply, Failure failure);
    /** Adds the fields every account request ends with: the language, game code and package name of the state and
     *  "os" "ios"; answers body. */
    static SdkForm& addGameFields(SdkForm& body, const LoginState& state);

    /** The notice request's form ("hn_6"). */
    static SdkForm noticeForm(const LoginState& state);
    /** The session step's form ("hn_2"), after a login way's reply. */
    static SdkForm sessionForm(const LoginState& state);

    // The account requests' forms, with the values the player typed.
    static SdkForm registerForm(const LoginState& state, const std::string& name, const std::string& password,
                                const std::string& repeated, const std::string& email);
    static SdkForm recoverPasswordForm(const LoginState& state, const std::string& name, const std::string& email);
    static SdkForm changePasswordForm(const LoginState& state, const std::string& name, const std::string& old,
                                      const std::string& fresh, const std::string& again);
    /** The bind form carries the session of the login that went before it. */
    static SdkForm bindForm(const LoginState& state, const std::string& name, const std::string& password,
                            const std::string& repeated, const std::string& email);
    static SdkForm deleteAccountForm(const LoginState& state);
};

} // namespace sdk
