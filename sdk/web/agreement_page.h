#pragma once
// A full-screen agreement page of one of three types, its address taken from the
// endpoint list. The page may close itself with the script message "close". Main thread only.

#include "sdk/platform/ui_view.h"
#include "sdk/platform/web_view.h"

#include <memory>
#include <string>

namespace sdk {

class AgreementPage : public sdk::ViewController,
                      public sdk::ScriptMessageHandler,
                      public sdk::NavigationDelegate,
                      public sdk::WebUIDelegate
{
public:
    /** "1", "2" or "3": the page of "hn_29", "hn_30" or "hn_31". */
    std::string m_type;
    std::shared_ptr<sdk::WebView> m_webView;

    /** The endpoint key of a page type; empty for another type. */
    static std::string endpointKey(const std::string& type);

    /** Builds the web view and loads the page of the type (nothing for another type or a non-https address). */
    void loadPage(const std::string& type);
    /** Closes the page: off its parent controller and off the screen. */
    void closeTapped();

    /** "close" closes the page; "sendUrl" and any other name do nothing. Only the main frame of the address the page
     *  loaded is heard. */
    void didReceiveScriptMessage(sdk::WebView& webView, const sdk::ScriptMessage& message) override;
    void didFinishNavigation(sdk::WebView& webView) override;
    /** Adds the close button. */
    void didFailNavigation(sdk::WebView& webView, const std::string& error) override;

protected:
    void viewDidLoad() override;

private:
    std::string m_loadedURL;
};

} // namespace sdk
