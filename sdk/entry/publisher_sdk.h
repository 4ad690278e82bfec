#pragma once
// The publisher SDK's entry class, the one class code outside the SDK calls: launch set-up, the
// review-state query, incoming URLs and activations, the login screen, the role record and event uploads.

#include "gx/base/value.h"
#include "sdk/core/stored_keys.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace gx {
class Application;
} // namespace gx

namespace sdk {

class LoginController;
class WebShopPage;
class AgreementPage;
class SupportPage;

/** The SDK entry; callers make a new object per call, as the object keeps nothing between calls. */
class PublisherSdk
{
public:
    /** Called with the review state's tag text and the raw reply. */
    using StateSuccessHandler = std::function<void(const std::string& tag, const std::string& reply)>;
    /** Called with the error text (empty when the server answered without one). */
    using StateFailureHandler = std::function<void(const std::string& error)>;

    /** The user-defaults key of the review state. */
    static constexpr const auto& kStateKey = keys::kReviewState;
    /** Posted with {"access_token", "name"} for an incoming social-login URL. */
    static constexpr const char kFacebookCallbackNotification[] = "FaceBookLoginCallBack";

    /** A new login controller, not yet on screen. */
    std::shared_ptr<LoginController> makeLoginController();
    /** Rewrites the user-verification record with the role. */
    void recordRole(const std::string& serverCode, const std::string& roleId, const std::string& level);
    /** The agreement page of the type, not yet on screen. */
    std::shared_ptr<AgreementPage> makeAgreementPage(const std::string& type);
    /** Uploads the event. */
    void uploadEvent(const std::string& eventName);
    /** Uploads "register". */
    void reportRoleCreated(const std::string& role, const std::string& server);
    /** Uploads "tutorial_complete". */
    void reportTutorialComplete(const std::string& first, const std::string& serverCode, const std::string& role);
    /** Uploads "role_level". */
    void reportRoleLevel();
    /** Uploads "gc_levelAchieved". */
    void reportLevelAchieved();
    /** The shop for the purchase, not yet on
     *  screen; re-delivers undelivered purchases first. */
    std::shared_ptr<WebShopPage> makeShopPage(const std::string& passport,
                                              const std::string& productId,
                                                                    const std::string& serverCode,
                                                                    const std::string& param,
                                                                    const std::string& roleId,
                                                                    const std::string& itemName);
    /** The customer-service page for the VIP level, not yet on screen. */
    std::shared_ptr<SupportPage> makeSupportPage(const std::optional<std::string>& vipLevel);
    /** The server-login report, the in-game step timer (once per process), "role_login" and
     *  a re-delivery. The two values are not used. */
    void reportServerLogin(const std::string& role, const std::string& server);
    /** Re-delivers undelivered purchases and checks the payment queue. */
    void redeliverPurchases();
    /** The local time as "yyyy-MM-dd HH:mm:ss" (the calendar year). */
    std::string localTime();
    /** The same for a time in seconds since the epoch. */
    static std::string localTimeText(long long secondsSinceEpoch);

    /** Launch set-up of the SDK; once per process, before the frame loop starts. Main thread. */
    void launch(gx::Application* application, const gx::ValueMap& launchOptions);
    /** The endpoint-list download; a failed transfer installs the built-in list while none is stored. */
    void downloadEndpointList();
    /** Asks for the review state; one handler runs later on the URL session's queue. */
    void requestReviewState(const StateSuccessHandler& success, const StateFailureHandler& failure);
    /** The tracking-authorisation request on systems that have it. */
    void applicationDidBecomeActive(gx::Application* application);
    /** Always true. */
    bool openURL(gx::Application* application, const std::string& url, const gx::ValueMap& options);
};

} // namespace sdk
