#pragma once
// WebView: the SDK's web page view: its configuration (minimum font size, the script-message names it answers), the
// requests it loaded and its delegates. Main thread only.

#include "sdk/platform/ui_view.h"

#include <memory>
#include <string>
#include <vector>

namespace sdk {

class WebView;

/** A message a page's script posted to a registered name. */
struct ScriptMessage
{
    std::string name;
    /** The message's body in its text form. */
    std::string body;
    /** Whether the main frame posted it, and the address of the page that posted it. */
    bool isMainFrame = true;
    std::string frameURL;
};

class ScriptMessageHandler
{
public:
    virtual ~ScriptMessageHandler() = default;
    virtual void didReceiveScriptMessage(WebView& webView, const ScriptMessage& message) = 0;
};

class NavigationDelegate
{
public:
    virtual ~NavigationDelegate() = default;
    virtual void didFinishNavigation(WebView&) {}
    virtual void didFailNavigation(WebView&, const std::string& /*error*/) {}
};

class WebUIDelegate
{
public:
    virtual ~WebUIDelegate() = default;
    /** A page's script alert; the delegate must call `done` once. Without a delegate the alert is closed. */
    virtual void runJavaScriptAlertPanel(WebView&, const std::string& /*message*/, std::function<void()> done)
    {
        done();
    }
};

/** What a web view is made with. */
struct WebViewConfiguration
{
    double minimumFontSize = 0.0;
    /** Handlers by message name. */
    std::vector<std::pair<std::string, std::weak_ptr<ScriptMessageHandler>>> messageHandlers;

    void addScriptMessageHandler(const std::weak_ptr<ScriptMessageHandler>& handler, const std::string& name);
};

class WebView : public View
{
public:
    WebView(const Rect& frame, WebViewConfiguration configuration);

    const WebViewConfiguration& configuration() const { return m_configuration; }
    std::weak_ptr<NavigationDelegate> navigationDelegate;
    std::weak_ptr<WebUIDelegate> uiDelegate;

    /** Starts loading the address (an empty one loads nothing, and is still recorded). */
    void loadRequest(const std::string& url);
    /** The addresses loaded, in order. */
    const std::vector<std::string>& loadedRequests() const { return m_loaded; }
    /** The address loaded last; empty for none. */
    std::string currentURL() const { return m_loaded.empty() ? std::string() : m_loaded.back(); }

private:
    WebViewConfiguration m_configuration;
    std::vector<std::string> m_loaded;
};

} // namespace sdk
