/*
 * Holds the helpers behind the web pages: an origin check for script messages, a close button and
 * a full-screen web view. Addresses are reduced to a normalised origin, so two spellings of the
 * same site compare equal as plain strings. The web view routes its messages to the given handler,
 * which is expected to pass them through isMessageFromPage before acting on them. Nothing is kept
 * between calls.
 */
#include "sdk/web/web_page_support.h"

#include "gx/network/uri.h"
#include "sdk/platform/foundation.h"
#include "sdk/platform/ui_view.h"
#include "sdk/platform/web_view.h"

namespace sdk {

std::string pageOrigin(const std::string& url)
{
    const gx::network::Uri uri = gx::network::Uri::parse(url);
    if (!uri.isValid() || uri.getHostName().empty())
        return std::string();
    std::string host = uri.getHostName();
    // Host names ignore case, so A to Z are lowered; "Help" and "help" then give the same origin.
    for (char& c : host)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // Port 0 stands for none given and becomes 443 for https and 80 for any other scheme, so an
    // address that spells out 443 matches one that leaves it off.
    const uint16_t port = uri.getPort() != 0 ? uri.getPort() : (uri.getScheme() == "https" ? 443 : 80);
    return uri.getScheme() + "://" + host + ":" + std::to_string(port);
}

bool isMessageFromPage(const ScriptMessage& message, const std::string& loadedURL)
{
    const std::string origin = pageOrigin(loadedURL);
    // The empty check matters: two addresses without a host both give an empty origin and would
    // otherwise count as equal.
    return message.isMainFrame && !origin.empty() && pageOrigin(message.frameURL) == origin;
}

std::shared_ptr<Button> makeCloseButton(const std::string& image, const std::string& actionName,
                                        std::function<void()> action)
{
    auto close = std::make_shared<Button>(Button::Type::Custom, Rect{10.0, 10.0, 30.0, 30.0});
    close->backgroundColor = Color::blueColor();
    // Looks the picture up first; if it is not in the bundle, the button gets an empty image name
    // and stays a plain blue square that still works.
    const bool present = !Bundle::pathForResource("Image.bundle/" + image + ".png").empty();
    close->setImage(present ? image : std::string(), ControlState::Normal);
    // The button stores a copy of the action, so whatever it captures lives as long as the button;
    // callers should capture their page weakly. An empty function would throw on tap.
    close->addAction(actionName, [action](Button&) { action(); });
    return close;
}

std::shared_ptr<WebView> addFullScreenWebView(View& parent, const std::shared_ptr<ScriptMessageHandler>& handler,
                                              const std::shared_ptr<WebUIDelegate>& ui,
                                              const std::shared_ptr<NavigationDelegate>& navigation)
{
    WebViewConfiguration configuration;
    configuration.minimumFontSize = 20.0;
    // Both names are registered before the web view is built from the configuration. They must
    // match the names the handler compares in its message callback.
    configuration.addScriptMessageHandler(handler, "close");
    configuration.addScriptMessageHandler(handler, "sendUrl");
    const Rect screen = Screen::bounds();
    auto webView = std::make_shared<WebView>(Rect{0.0, 0.0, screen.width, screen.height}, configuration);
    parent.addSubview(webView);
    // Clear colour and non-opaque go together: the parent's background shows through where the
    // page paints nothing.
    webView->backgroundColor = Color::clearColor();
    webView->opaque = false;
    webView->uiDelegate = ui;
    webView->navigationDelegate = navigation;
    return webView;
}

} // namespace sdk
