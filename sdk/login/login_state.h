#pragma once
// What the login screens share: the values a login reads and writes, and the screens' views and controls.

#include "sdk/base/sdk_value.h"
#include "sdk/platform/ui_view.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sdk {

/** The values of one login: who the client is, what the server said, the auto-login and the results. */
struct LoginState
{
    // ---- Client identity (set when the view loads)
    std::string m_siteCode;
    std::string m_gameCode;
    std::string m_packageName;
    std::string m_language;
    std::string m_isIPGame;
    std::string m_appVersion;
    /** The image bundle's folder; empty when the application has none. */
    std::string m_imageFolder;

    // ---- Server settings (set by the notice reply; unset until then)
    std::optional<sdk::SdkValue> m_notice;
    std::optional<std::string> m_facebookValidSeconds;
    std::optional<std::string> m_serverNow;
    std::optional<std::string> m_showFacebookButton;
    std::optional<std::string> m_showGuestButton;

    // ---- Auto-login
    std::optional<std::string> m_autoLoginSwitch;
    std::optional<std::string> m_autoLoginFired;
    /** The countdown's timer on the main queue; 0 for none. */
    uint64_t m_countdownTimer = 0;
    /** Credentials of a login started without the form; memory only. */
    std::string m_pendingName;
    std::string m_pendingPassword;

    // ---- Login results
    std::string m_sessionId;
    std::string m_loginType;
    std::string m_bindMarker;
    std::string m_deleteMarker;
};

/** The login screens' views and controls; empty until their screen is built. */
struct LoginViews
{
    std::shared_ptr<sdk::View> m_autoLoginView;
    std::shared_ptr<sdk::View> m_panelView;
    std::shared_ptr<sdk::View> m_wayButtonRow;
    std::shared_ptr<sdk::Button> m_guestButton;
    std::shared_ptr<sdk::View> m_lastAccountBox;
    std::shared_ptr<sdk::Label> m_lastAccountLabel;
    std::shared_ptr<sdk::ImageView> m_headerImage;
    std::shared_ptr<sdk::View> m_accountLoginView;
    std::shared_ptr<sdk::TextField> m_accountField;
    std::shared_ptr<sdk::TextField> m_passwordField;
    std::shared_ptr<sdk::View> m_agreementView;
    std::shared_ptr<sdk::Button> m_agreementCheckbox;
    sdk::Rect m_keyboardFrame;
};

} // namespace sdk
