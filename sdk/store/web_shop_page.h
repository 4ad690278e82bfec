#pragma once
// The web shop that the script's "pay" opens: the publisher's shop page with the
// purchase's parameters in its address. The page's "pay" creates the order and starts the store purchase; the shop
// announces the outcome with "APPSTROE_NEIGOU_SUCCESS" or "APPSTROE_NEIGOU_fAILED" and removes itself. Main thread.

#include "sdk/platform/notification_center.h"
#include "sdk/platform/ui_view.h"
#include "sdk/platform/web_view.h"

#include <memory>
#include <optional>
#include <string>

namespace sdk {

class WebShopPage : public sdk::ViewController,
                    public sdk::ScriptMessageHandler,
                    public sdk::NavigationDelegate,
                    public sdk::WebUIDelegate
{
public:
    static constexpr const char kSuccessNotification[] = "APPSTROE_NEIGOU_SUCCESS";
    static constexpr const char kFailedNotification[] = "APPSTROE_NEIGOU_fAILED";
    /** The message shown when the order server gave no order. */
    static constexpr const char kNoOrderMessage[] = "OrderId nil";
    /** Seconds a store failure's alert shows before the shop ends, and a settled page waits after its close. */
    static constexpr double kFailureSeconds = 2.0;
    static constexpr double kSettledCloseSeconds = 3.0;

    std::string m_passport;
    std::string m_productId;
    std::string m_serverCode;
    std::string m_param;
    std::string m_roleId;
    std::string m_itemName;
    std::shared_ptr<sdk::WebView> m_webView;
    /** "1" after the page's "send", else "0". */
    std::string m_sendState = "0";

    /** Builds the page and loads the shop address. */
    void loadShop(const std::string& passport, const std::string& productId, const std::string& serverCode,
                  const std::string& param, const std::string& roleId, const std::string& itemName);
    /** The shop address: "hn_24" followed by the query, every value encoded; nothing (logged) without an https
     *  "hn_24". */
    std::optional<std::string> shopAddress(const std::string& passport, const std::string& productId,
                                           const std::string& serverCode, const std::string& param,
                                           const std::string& roleId, const std::string& itemName);
    /** The order request, then the store purchase. The
     *  request runs in the background behind the loading indicator. */
    void placeOrder(const std::string& passport, const std::string& productId, const std::string& serverCode,
                    const std::string& param, const std::string& roleId);
    /** The close button. */
    void cancelTapped();
    void purchaseSucceeded(const sdk::Notification& notification);
    void purchaseFailed(const sdk::Notification& notification);
    /** Post the shop's outcome from the main queue. */
    static void postFailed();
    static void postSucceeded();
    void showLoading();
    /** Stops the indicator and removes the shop. */
    void hideLoading();
    /** Reports "gc_addInfo". */
    void checkOrder(const std::string& passport, const std::string& serverCode, const std::string& roleId,
                    const std::string& orderId);

    /** The indicator while the order and the purchase run; null before. */
    const std::shared_ptr<sdk::ActivityIndicator>& loadingView() const { return m_loading; }

    /** Only the main frame of the shop page's own origin is heard. */
    void didReceiveScriptMessage(sdk::WebView& webView, const sdk::ScriptMessage& message) override;
    /** A failed navigation ends the shop as "close" does; a cancelled one is ignored. */
    void didFailNavigation(sdk::WebView& webView, const std::string& error) override;
    void runJavaScriptAlertPanel(sdk::WebView& webView, const std::string& message,
                                 std::function<void()> done) override;

protected:
    void viewDidLoad() override;

private:
    void leaveScreen();
    void orderReply(const std::optional<std::string>& reply);

    std::string m_loadedURL;
    std::shared_ptr<sdk::ActivityIndicator> m_loading;
    sdk::NotificationCenter::Token m_successToken;
    sdk::NotificationCenter::Token m_failedToken;
    bool m_ended = false;
    bool m_failing = false;
};

} // namespace sdk
