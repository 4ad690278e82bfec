#pragma once
// The customer-service page: asks the server for a session and the player's points, then
// shows the help site for the player in a full-screen web view. The page may close itself ("close") or open a
// follow-up address of the help site ("sendUrl"). Main thread, except the request replies.

#include "sdk/base/sdk_value.h"
#include "sdk/platform/ui_view.h"
#include "sdk/platform/web_view.h"

#include <memory>
#include <optional>
#include <string>

namespace sdk {

class SupportPage : public sdk::ViewController,
                    public sdk::ScriptMessageHandler,
                    public sdk::NavigationDelegate,
                    public sdk::WebUIDelegate
{
public:
    /** Set by the creator; none leaves "vipLevel" empty in the address. */
    std::optional<std::string> m_vipLevel;
    std::optional<sdk::SdkValue> m_endpoints;
    std::string m_passport;
    std::string m_serverCode;
    std::string m_roleId;
    std::string m_level;
    std::string m_gameCode;
    std::string m_packageName;
    std::string m_language;
    std::shared_ptr<sdk::WebView> m_webView;

    /** Request A (session), then request B (the player's points), then the help page. */
    void requestPoints();
    /** The web view with the help page for the points. */
    void loadPage(const std::string& points);
    /** The help-page address: "hn_28" followed by the query, every value encoded; nothing (logged) without an
     *  https "hn_28". */
    std::optional<std::string> helpAddress(const std::string& points) const;
    /** Closes the page. */
    void closeTapped();
    /** The close button; the page gets one when a request fails or after a "sendUrl". */
    void addCloseButton();

    void didReceiveScriptMessage(sdk::WebView& webView, const sdk::ScriptMessage& message) override;
    void didFinishNavigation(sdk::WebView& webView) override;
    void didFailNavigation(sdk::WebView& webView, const std::string& error) override;

protected:
    void viewDidLoad() override;

private:
    void requestFailed(const char* what);
    std::string endpoint(const char* key) const;

    std::string m_loadedURL;
    bool m_hasCloseButton = false;
};

} // namespace sdk
