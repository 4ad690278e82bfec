/*
 * Picks an https address by page type from the stored endpoint list and shows it in a full-screen
 * web view. m_type must be set before the view loads, because viewDidLoad passes it on to
 * loadPage. The page closes itself through the script message "close"; if loading fails, a native
 * close button is added that leads to the same closeTapped.
 */
#include "sdk/web/agreement_page.h"

#include "gx/base/log.h"
#include "sdk/core/endpoint_list.h"
#include "sdk/base/sdk_value.h"
#include "sdk/web/web_page_support.h"

namespace sdk {

std::string AgreementPage::endpointKey(const std::string& type)
{
    if (type == "1")
        return "hn_29";
    if (type == "2")
        return "hn_30";
    if (type == "3")
        return "hn_31";
    return std::string();
}

void AgreementPage::viewDidLoad()
{
    loadPage(m_type);
}

void AgreementPage::loadPage(const std::string& type)
{
    const auto self = std::static_pointer_cast<AgreementPage>(weak_from_this().lock());
    m_webView = addFullScreenWebView(*view(), self, self, self);

    std::string url;
    const std::string key = endpointKey(type);
    if (key.empty()) {
        gx::log("SDK agreement page: no page of type \"%s\"", type.c_str());
    } else {
        const std::optional<sdk::SdkValue> list = sdk::EndpointList::stored();
        url = sdk::SdkValue::textForm(list ? list->find(key) : nullptr);
        // A missing list or entry reaches textForm as a null pointer, so this test also has to
        // stop whatever text stands for it. Addresses shorter than eight characters just compare
        // unequal.
        if (url.compare(0, 8, "https://") != 0) {
            gx::log("SDK agreement page: \"%s\" is not an https address; nothing is loaded", key.c_str());
            url.clear();
        }
    }
    // Set before loading, because didReceiveScriptMessage checks a message's source against it.
    m_loadedURL = url;
    m_webView->loadRequest(url);
}

void AgreementPage::closeTapped()
{
    // Keep this controller alive while it leaves its parent.
    const std::shared_ptr<sdk::ViewController> keep = weak_from_this().lock();
    removeFromParentViewController();
    view()->removeFromSuperview();
}

void AgreementPage::didReceiveScriptMessage(sdk::WebView&, const sdk::ScriptMessage& message)
{
    if (!sdk::isMessageFromPage(message, m_loadedURL)) {
        gx::log("SDK agreement page: message \"%s\" from another frame or address is ignored", message.name.c_str());
        return;
    }
    if (message.name == "close")
        closeTapped();
}

void AgreementPage::didFinishNavigation(sdk::WebView&)
{
    gx::log("SDK agreement page: loaded");
}

void AgreementPage::didFailNavigation(sdk::WebView&, const std::string& error)
{
    gx::log("SDK agreement page: failed to load (%s)", error.c_str());
    const std::weak_ptr<AgreementPage> weak =
        std::static_pointer_cast<AgreementPage>(weak_from_this().lock());
    // The button holds the page weakly, since the page's own view holds the button; a strong
    // reference could keep both alive.
    const auto close = sdk::makeCloseButton("hn_fh", "blackButton", [weak] {
        if (const auto self = weak.lock())
            self->closeTapped();
    });
    view()->addSubview(close);
}

} // namespace sdk
