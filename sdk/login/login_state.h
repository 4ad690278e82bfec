#pragma once
// The values a login reads and writes, shared by the login controller's jobs.

#include "sdk/base/sdk_value.h"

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

} // namespace sdk
