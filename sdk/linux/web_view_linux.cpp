/*
 * Stores what the SDK sets on a web view and lets tests play the page's part. Script handlers and
 * requested addresses pile up in the view; the control functions below then call the matching
 * handler or delegate directly, on the caller's thread. Handlers and delegates are held weakly, so
 * one that has gone is passed over.
 */
#include "sdk/platform/web_view.h"

#include "gx/base/log.h"
#include "sdk/linux/sdk_stand_in_control.h"

// A web view that renders nothing: it keeps what it was configured with and asked to load, and passes what tests
// make the page do to its delegates.

namespace sdk {

void WebViewConfiguration::addScriptMessageHandler(const std::weak_ptr<ScriptMessageHandler>& handler,
                                                   const std::string& name)
{
    // The same name may be added twice: both entries stay, in order, and delivery takes the first
    // whose handler is still alive.
    messageHandlers.emplace_back(name, handler);
}

WebView::WebView(const Rect& frame, WebViewConfiguration configuration)
    : View(frame), m_configuration(std::move(configuration))
{
}

void WebView::loadRequest(const std::string& url)
{
    m_loaded.push_back(url);
}

} // namespace sdk

bool SdkStandInControl::deliverScriptMessage(sdk::WebView& webView, const sdk::ScriptMessage& message)
{
    // The handler may drop the last other reference to the view; this one keeps it alive until the
    // call has returned.
    const std::shared_ptr<sdk::View> keep = webView.weak_from_this().lock();
    for (const auto& entry : webView.configuration().messageHandlers) {
        if (entry.first != message.name)
            continue;
        if (const auto handler = entry.second.lock()) {
            handler->didReceiveScriptMessage(webView, message);
            return true;
        }
    }
    // No entry has this name, or the handlers under it have gone.
    return false;
}

void SdkStandInControl::finishNavigation(sdk::WebView& webView)
{
    const std::shared_ptr<sdk::View> keep = webView.weak_from_this().lock();
    if (const auto delegate = webView.navigationDelegate.lock())
        delegate->didFinishNavigation(webView);
}

void SdkStandInControl::failNavigation(sdk::WebView& webView, const std::string& error)
{
    const std::shared_ptr<sdk::View> keep = webView.weak_from_this().lock();
    if (const auto delegate = webView.navigationDelegate.lock())
        delegate->didFailNavigation(webView, error);
}

bool SdkStandInControl::runJavaScriptAlert(sdk::WebView& webView, const std::string& message)
{
    const std::shared_ptr<sdk::View> keep = webView.weak_from_this().lock();
    const auto delegate = webView.uiDelegate.lock();
    if (!delegate)
        return true;
    // The delegate may keep the completion and call it later.
    const auto closed = std::make_shared<bool>(false);
    // The flag is shared with the completion, so a late call still writes to live memory; the
    // result is true only when the completion ran before the delegate returned.
    delegate->runJavaScriptAlertPanel(webView, message, [closed] { *closed = true; });
    return *closed;
}
