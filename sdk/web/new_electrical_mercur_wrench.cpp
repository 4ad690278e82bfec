/*
 * Builds a full-screen web view and loads the https address that the stored endpoint list gives
 * for NW_type, which must be set before the view loads. An unknown type or an address of another
 * kind is logged and ends as an empty address. Both the page's "close" message and the native
 * button added after a failed load go through blackButton.
 */
#include "sdk/web/new_electrical_mercur_wrench.h"

#include "gx/runtime/base/log.h"
#include "sdk/core/endpoint_list.h"
#include "sdk/core/sdk_value.h"
#include "sdk/web/web_page_support.h"

// For example, type "2" gives "hn_30", while "4" gives empty text, which addHelpWebView takes to
// mean that there is no such page.
std::string NEW_ElectricalMercurWrench::endpointKey(const std::string& type)
{
    if (type == "1")
        return "hn_29";
    if (type == "2")
        return "hn_30";
    if (type == "3")
        return "hn_31";
    return std::string();
}

void NEW_ElectricalMercurWrench::viewDidLoad()
{
    addHelpWebView(NW_type);
}

void NEW_ElectricalMercurWrench::addHelpWebView(const std::string& type)
{
    const auto self = std::static_pointer_cast<NEW_ElectricalMercurWrench>(weak_from_this().lock());
    sdk::WebViewConfiguration configuration;
    configuration.minimumFontSize = 20.0;
    configuration.addScriptMessageHandler(self, "close");
    // didReceiveScriptMessage does nothing with "sendUrl", but WebKit gives the page a handler
    // object only for registered names, so a page that posts to it would hit a script error
    // without this line.
    configuration.addScriptMessageHandler(self, "sendUrl");
    const sdk::Rect screen = sdk::Screen::bounds();
    wkWebView = std::make_shared<sdk::WebView>(sdk::Rect{0.0, 0.0, screen.width, screen.height}, configuration);
    view()->addSubview(wkWebView);
    wkWebView->backgroundColor = sdk::Color::clearColor();
    wkWebView->opaque = false;
    wkWebView->uiDelegate = self;
    wkWebView->navigationDelegate = self;

    std::string url;
    const std::string key = endpointKey(type);
    if (key.empty()) {
        gx::log("SDK agreement page: no page of type \"%s\"", type.c_str());
    } else {
        const std::optional<sdk::SdkValue> list = sdk::EndpointList::stored();
        url = sdk::SdkValue::textForm(list ? list->find(key) : nullptr);
        // The prefix test also covers a missing list or key, for which textForm was given a null
        // pointer.
        if (url.compare(0, 8, "https://") != 0) {
            gx::log("SDK agreement page: \"%s\" is not an https address; nothing is loaded", key.c_str());
            url.clear();
        }
    }
    // Has to be set before loadRequest, as messages are heard only when they match this address.
    m_loadedURL = url;
    wkWebView->loadRequest(url);
}

void NEW_ElectricalMercurWrench::blackButton()
{
    // Keep this controller alive while it leaves its parent.
    const std::shared_ptr<sdk::ViewController> keep = weak_from_this().lock();
    removeFromParentViewController();
    view()->removeFromSuperview();
}

void NEW_ElectricalMercurWrench::didReceiveScriptMessage(sdk::WebView&, const sdk::ScriptMessage& message)
{
    if (!sdk::isMessageFromPage(message, m_loadedURL)) {
        gx::log("SDK agreement page: message \"%s\" from another frame or address is ignored", message.name.c_str());
        return;
    }
    if (message.name == "close")
        blackButton();
}

void NEW_ElectricalMercurWrench::didFinishNavigation(sdk::WebView&)
{
    gx::log("SDK agreement page: loaded");
}

void NEW_ElectricalMercurWrench::didFailNavigation(sdk::WebView&, const std::string& error)
{
    gx::log("SDK agreement page: failed to load (%s)", error.c_str());
    const std::weak_ptr<NEW_ElectricalMercurWrench> weak =
        std::static_pointer_cast<NEW_ElectricalMercurWrench>(weak_from_this().lock());
    // Weak, since the button belongs to this page's own view and a strong reference could keep the
    // page alive.
    const auto close = sdk::makeCloseButton("hn_fh", "blackButton", [weak] {
        if (const auto self = weak.lock())
            self->blackButton();
    });
    view()->addSubview(close);
}
