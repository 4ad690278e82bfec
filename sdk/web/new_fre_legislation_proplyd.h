#pragma once
// NEW_FreLegislationProplyd: the customer-service page: asks the server for a session and the player's points, then
// shows the help site for the player in a full-screen web view. The page may close itself ("close") or open a
// follow-up address of the help site ("sendUrl"). Main thread, except the request replies.

#include "sdk/core/sdk_value.h"
#include "sdk/platform/ui_view.h"
#include "sdk/platform/web_view.h"

#include <memory>
#include <optional>
#include <string>

class NEW_FreLegislationProplyd : public sdk::ViewController,
                                  public sdk::ScriptMessageHandler,
                                  public sdk::NavigationDelegate,
                                  public sdk::WebUIDelegate
{
public:
    /** Set by the creator; none leaves "vipLevel" empty in the address. */
    std::optional<std::string> NW_VipLevel;
    std::optional<sdk::SdkValue> NW_UrlSomeDic;
    std::string NW_Passport;
    std::string NW_SeverCode;
    std::string NW_RoleID;
    std::string NW_Level;
    std::string NW_GameCode;
    std::string NW_PackageName;
    std::string NW_Language;
    std::shared_ptr<sdk::WebView> NW_WebView;

    /** HuoquUsePoint: request A (session), then request B (the player's points), then the help page. */
    void HuoquUsePoint();
    /** addHelpWebView: the web view with the help page for the points. */
    void addHelpWebView(const std::string& points);
    /** The help-page address: "hn_28" followed by the query, every value encoded; nothing (logged) without an
     *  https "hn_28". */
    std::optional<std::string> helpAddress(const std::string& points) const;
    /** Closes the page. */
    void blackButton();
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
