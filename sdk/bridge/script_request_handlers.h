#pragma once
// The SDK side of the script functions the dispatcher recognises: login, logout, account switch, role
// information, events, the review state, the shop and the customer-service page.

#include "sdk/base/sdk_value.h"
#include "sdk/bridge/sdk_delegate.h"

#include <optional>
#include <string>

namespace sdk {

struct Notification;

/** A script request as its handler receives it from the dispatcher: its handle (the handler answers through it, once)
 *  and its bundle, read once as a JSON object (nothing when it is not one). */
struct ScriptRequest
{
    SDKRequestHandle handle = 0;
    std::optional<SdkValue> bundle;
};

/** Handlers of the scripts' SDK requests. Main thread, except where said. */
class ScriptRequestHandlers
{
public:
    /** The notification a completed login posts, with the server's game information. */
    static constexpr const char kLoginSuccessNotification[] = "Login_Sccuess";

    /** The global script functions told, with the message the player was shown, when a login attempt fails while
     *  a "login" request waits (the request stays pending: the player may try again), and when the shop's
     *  purchase fails while a "pay" request waits (its "error" answer follows). Scripts define them or not. */
    static constexpr const char kLoginFailedScriptFunction[] = "SDKLoginFailed";
    static constexpr const char kPayFailedScriptFunction[] = "SDKPayFailed";

    /** parseBundleJson: the bundle as a JSON object; nothing when it is not JSON or not an object. */
    static std::optional<sdk::SdkValue> parseBundleJson(const std::string& bundle);

    /** "login": answered with the login JSON when a login completes; shows a login screen unless one is up. */
    static void login(const ScriptRequest& request);
    /** onLoginSuccess: answers the request with the login JSON ("error" when it cannot be written). Any thread. */
    static void onLoginSuccess(SDKRequestHandle handle, const sdk::Notification& notification);
    /** The login JSON of a login-success notification's information, in the order "version", "ck", "passport",
     *  "t", "site_code", cut at the first missing member; nothing when it cannot be written. */
    static std::optional<std::string> loginAnswer(const std::optional<sdk::SdkValue>& info);
    /** "logout": stays pending until notifyLogout. */
    static void logout(const ScriptRequest& request);
    /** "switchAccount": notifyLogout, then "ok". */
    static void switchAccount(const ScriptRequest& request);
    /** Answers the pending "logout" requests: the oldest with bundle "game" (else the oldest) gets "ok", the rest
     *  end without an answer. Any thread. */
    static void notifyLogout();
    /** "trackEvent": uploads the bundle's "event"; "ok". */
    static void trackEvent(const ScriptRequest& request);
    /** "commitRoleInfo": role information by "upload_type"; "ok", or "error" for an unreadable bundle. */
    static void commitRoleInfo(const ScriptRequest& request);
    /** "getShenHeState": answered with the stored review state, at once or as soon as it is stored. */
    static void reviewState(const ScriptRequest& request);

    /** "pay": opens the shop; answered "ok" or "error" by the shop's outcome, "error" at once for an unreadable
     *  bundle. */
    static void pay(const ScriptRequest& request);
    /** "openSupport": opens the customer-service page with the bundle's "vip" ("0" for an unreadable bundle);
     *  "ok" at once. */
    static void openSupport(const ScriptRequest& request);

    /** The "getShenHeState" requests still waiting for a review state. Any thread. */
    static size_t waitingForState();
};

} // namespace sdk
