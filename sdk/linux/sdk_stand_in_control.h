#pragma once
// Test control of the SDK stand-ins: what they were asked, in order, how they answer, the URL session's settings and
// the alerts the SDK showed.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/** An alert as the window showed it. */
struct SdkAlertRecord
{
    std::string title;
    std::string message;
    /** Each action's title and style ("default", "cancel" or "destructive"), in the order shown. */
    std::vector<std::pair<std::string, std::string>> actions;
    /** On screen now. */
    bool shown = false;
    bool presentedAnimated = false;
    /** Closed (by an action or by the SDK), and whether animated. */
    bool dismissed = false;
    bool dismissedAnimated = false;
};

namespace sdk {
class SdkValue;
struct AppleIdAuthorization;
class View;
class WebView;
struct AttributionEvent;
struct Product;
enum class TransactionState;
struct ScriptMessage;
} // namespace sdk

/** Scripts the Linux SDK stand-ins and reads back their calls. */
class SdkStandInControl
{
public:
    /** Ends the URL session (endUrlSession, ten seconds' patience, left open), then forgets the calls, the alerts, the
     *  attribution record and the sign-in services' scripts; the foreground window is back and the URL session trusts
     *  the system's authorities with the requests' own timeouts. */
    static void reset();
    /** The calls the stand-ins took so far, by name ("SocialLogin.logIn", "AppleIdProvider.performRequests", ...). */
    static std::vector<std::string> calls();

    // ---- URL session

    /** A DER certificate the URL session trusts alone (the loopback server's authority); empty: the system's
     *  authorities, or the DER file named by "GX_SDK_CA_CERTIFICATE". */
    static void setTrustAnchor(const std::vector<unsigned char>& der);
    /** Seconds that replace every request's timeout (a silent server then fails sooner); 0 for none. */
    static void setTimeoutOverride(double seconds);
    /** True on the URL session's queue, where completions run. */
    static bool isOnUrlSessionQueue();
    /** How long the session's end waits for what it cancelled: curl looks at a cancel about once a second. */
    static constexpr std::chrono::seconds kUrlSessionEndLimit{10};
    /** The session's end, as the process's: transfers still running after the patience are cancelled (their
     *  completions get the error "cancelled"), every completion runs and every thread of the session ends. A transfer
     *  asked meanwhile (by a completion) is refused: its completion gets "refused: the session is ending" ("refused:
     *  the network has ended" once the network has ended) and it never reaches the network. The next transfer starts
     *  the session again; once the network has ended (gx::network::hasNetworkEnded: the client's end) the end closes
     *  it for good, and a transfer asked later is refused with one log line, its completion not run, as no queue runs
     *  again. False when some transfer or completion still ran limit after its cancel: one log line names each, its
     *  cancel stays asked and its threads are left; false at once from a completion, which cannot wait for itself. */
    static bool endUrlSession(std::chrono::milliseconds patience,
                              std::chrono::milliseconds limit = kUrlSessionEndLimit);
    /** True while an end of the URL session runs (on another thread), or once the network has ended. Any thread. */
    static bool isUrlSessionEnding();

    // ---- Window and alerts

    /** Whether a foreground scene has a window to present on (it has by default). */
    static void setForegroundWindow(bool present);
    /** Every alert presented since the last reset, oldest first. */
    static std::vector<SdkAlertRecord> alerts();
    /** The player taps the action at the index of the alert on screen: the alert closes, then the action's handler
     *  runs. False when no alert is shown or the index is out of range. */
    static bool pressAlertAction(size_t index);

    // ---- Screen, keyboard and views

    /** The main screen's size in points (375 x 667 after a reset). */
    static void setScreenSize(double width, double height);
    /** The system version the device reports; empty: the kernel's release, as after a reset. */
    static void setSystemVersion(const std::string& version);
    /** Posts the keyboard-will-show notice with the keyboard's end frame. */
    static void postKeyboardWillShow(double x, double y, double width, double height);
    static void postKeyboardWillHide();
    /** The player taps the control: its actions run only when it is an enabled button that takes touches, with
     *  every ancestor. */
    static bool tap(sdk::View& control);

    // ---- Web views: what the page does

    /** Posts the message to the handler registered for its name; false when none answers. */
    static bool deliverScriptMessage(sdk::WebView& webView, const sdk::ScriptMessage& message);
    static void finishNavigation(sdk::WebView& webView);
    static void failNavigation(sdk::WebView& webView, const std::string& error);
    /** Shows a script alert through the web view's UI delegate; true when it was closed before this returned. */
    static bool runJavaScriptAlert(sdk::WebView& webView, const std::string& message);

    // ---- install attribution
    /** What the attribution service answers (null by default). */
    static void setAttribution(const sdk::SdkValue& attribution);
    /** The configurations it was started with, in order. */
    static std::vector<sdk::SdkValue> attributionStarts();
    /** The events it was handed, in order. */
    static std::vector<sdk::AttributionEvent> attributionEvents();

    // ---- sign-in services
    /** What the next Apple-ID authorizations give; unset: error 1000, logged. */
    static void setAppleIdAuthorization(const sdk::AppleIdAuthorization& result);
    /** The social-login SDK's current access token. */
    static void setSocialAccessToken(const std::optional<std::string>& token);
    /** How its next logins end: failed, cancelled, or with the token (which becomes the current one). */
    static void setSocialLoginOutcome(bool failed, bool cancelled, const std::string& token);
    /** What its graph requests give: the result, or the error text when there is no result. */
    static void setSocialGraphResult(const std::optional<sdk::SdkValue>& result, const std::string& error);
    /** The last advertiser-tracking switch it was given; nothing before the first. */
    static std::optional<bool> socialAdvertiserTracking();
    /** The status tracking-authorisation requests complete with (0, not determined, after a reset). */
    static void setTrackingStatus(int status);
    /** Waits until every tracking completion has run. */
    static void waitForTracking();

    // ---- StoreKit (the receipt is the bundle's file "StoreKit/receipt", which tests write)
    /** The catalogue product requests answer from. */
    static void setStoreProducts(const std::vector<sdk::Product>& products);
    /** Adds the product to the catalogue, or replaces the one of the same identifier. */
    static void addStoreProduct(const sdk::Product& product);
    static void setCanMakePayments(bool allowed);
    /** How the next payments end after purchasing (purchased after a reset), with the failure's description. */
    static void setPaymentOutcome(sdk::TransactionState state, const std::optional<std::string>& error);
    /** Leaves a transaction in the queue as an earlier run would have; its identifier. */
    static uint64_t addQueuedTransaction(const std::string& productId, sdk::TransactionState state);
    /** The products restoring completed transactions gives back. */
    static void setRestorableProducts(const std::vector<std::string>& productIds);
    /** The products of the finished transactions, in order. */
    static std::vector<std::string> finishedTransactions();
    /** The payment queue's live observers. */
    static size_t transactionObservers();

    // ---- scripted input ("sdk" lines of the client's replay list)
    /** Whether the words make a line: "tap NAME" (the topmost enabled button whose title, image or first action
     *  is NAME), "alert INDEX", "page-loaded" (the topmost web view's page loaded; failed when it has no http or https
     *  address), "page-failed ERROR", "page NAME [BODY]" (the topmost web view's
     *  page posts the message from its main frame) or "product ID PRICE CURRENCY" (the store sells it); "" or
     *  why not. */
    static std::string checkReplayLine(const std::vector<std::string>& words);
    /** Whether what the line drives is there now (the button, the alert, the web view). */
    static bool replayLineReady(const std::vector<std::string>& words);
    /** Does what the line says; "" or why it could not (nothing to tap, no alert, no page). Main thread. */
    static std::string runReplayLine(const std::vector<std::string>& words);

private:
    static void forgetAlerts();
    static void forgetSignIn();
};
