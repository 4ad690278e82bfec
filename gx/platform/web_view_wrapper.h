#pragma once
// UIWebViewWrapper: the native web view laid over the GL view, with the navigation rules the game relies on.
// The wrapper's decisions are shared by every target; the native view is the target's (detail::createWebViewNative).

#include "gx/base/math/geometry.h"

#include <functional>
#include <memory>
#include <string>

namespace gx {

/** What the native web view reports to its wrapper, on the main thread. */
class WebViewNativeDelegate
{
public:
    virtual ~WebViewNativeDelegate() = default;
    /** Whether a navigation to the absolute URL may go on. */
    virtual bool decidePolicyForNavigation(const std::string& url) = 0;
    /** A navigation finished; the view's current URL. */
    virtual void didFinishNavigation(const std::string& currentURL) = 0;
    /** A navigation failed before content arrived; failingURL is null when the error names none. */
    virtual void didFailProvisionalNavigation(const std::string* failingURL) = 0;
    /** The page shows an alert; the page continues once completion runs. */
    virtual void runJavaScriptAlertPanel(const std::string& message, std::function<void()> completion) = 0;
};

/** The target's web view. Destroying it takes it off the screen; it reports nothing afterwards. */
class WebViewNative
{
public:
    virtual ~WebViewNative() = default;

    virtual bool hasSuperview() const = 0;
    /** Adds the view over the GL view's platform view (none without a GL view). */
    virtual void addToGLView() = 0;
    virtual void setHidden(bool hidden) = 0;
    virtual void setAlpha(float alpha) = 0;
    virtual float getAlpha() const = 0;
    virtual void setOpaque(bool opaque) = 0;
    virtual void setClearBackground() = 0;
    /** Points, origin top-left. */
    virtual Rect getFrame() const = 0;
    virtual void setFrame(const Rect& frame) = 0;
    /** cachePolicy 0 uses the cache as usual; 1 reloads ignoring local data. */
    virtual void loadRequest(const std::string& url, int cachePolicy, double timeoutSeconds) = 0;
    virtual void loadHTMLString(const std::string& html, const std::string& baseURL) = 0;
    /** Runs the script in the page; the result is dropped. */
    virtual void evaluateJavaScript(const std::string& js) = 0;
    virtual void setBounces(bool bounces) = 0;
    virtual void stopLoading() = 0;
    virtual void reload() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    /** An alert over the application with the title and one cancel button; tapping it runs completion. */
    virtual void presentAlert(const std::string& title, const std::string& button, std::function<void()> completion) = 0;
};

namespace detail {
/** The target's web view, reporting to delegate (which outlives it). */
std::unique_ptr<WebViewNative> createWebViewNative(WebViewNativeDelegate* delegate);
} // namespace detail

/**
 * Owns the native web view, created by the first operation that needs it and added over the GL view. Navigations
 * of the JavaScript-interface scheme are cancelled and reported; the others are put to shouldStartLoading.
 * Main thread only.
 */
class UIWebViewWrapper : private WebViewNativeDelegate
{
public:
    using ShouldStartLoading = std::function<bool(const std::string& url)>;
    using UrlCallback = std::function<void(const std::string& url)>;

    static std::unique_ptr<UIWebViewWrapper> newWebViewWrapper();
    ~UIWebViewWrapper() override;

    void setShouldStartLoading(ShouldStartLoading callback) { m_shouldStartLoading = std::move(callback); }
    ShouldStartLoading getShouldStartLoading() const { return m_shouldStartLoading; }
    void setDidFinishLoading(UrlCallback callback) { m_didFinishLoading = std::move(callback); }
    UrlCallback getDidFinishLoading() const { return m_didFinishLoading; }
    void setDidFailLoading(UrlCallback callback) { m_didFailLoading = std::move(callback); }
    UrlCallback getDidFailLoading() const { return m_didFailLoading; }
    void setOnJsCallback(UrlCallback callback) { m_onJsCallback = std::move(callback); }
    UrlCallback getOnJsCallback() const { return m_onJsCallback; }

    void setJavascriptInterfaceScheme(const std::string& scheme) { m_jsScheme = scheme; }

    // These create the native view first when there is none.
    void setVisible(bool visible);
    void setOpacityWebView(float opacity);
    void setBackgroundTransparent();
    /** Sets the frame (points) only when it differs from the current one. */
    void setFrame(float x, float y, float width, float height);
    /** The page, with the bundle's resource folder plus baseURL as its base; a base climbing out of the bundle is
     *  refused. */
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    /** cleanCachedData reloads past the local cache with a 60-second timeout. Malformed URLs are refused. */
    void loadUrl(const std::string& url, bool cleanCachedData);
    /** A full path; empty (a file not found) is refused. */
    void loadFile(const std::string& filePath);
    void evaluateJS(const std::string& js);

    // These do nothing before the native view exists.
    void setBounces(bool bounces);
    /** The native view's alpha; 0 before it exists. */
    float getOpacityWebView() const;
    void stopLoading();
    void reload();
    bool canGoBack() const;
    bool canGoForward() const;
    void goBack();
    void goForward();

    /** Pages scale themselves in this view; kept for callers of the older view. */
    void setScalesPageToFit(bool) {}

    /**
     * The answer for a navigation when the game gave no rule: http and https pages, and the file or base URL the
     * game itself loaded last. A page cannot lead the view to local files or application schemes on its own.
     */
    bool isAllowedByDefault(const std::string& url) const;

    /** The native view; null before the first operation that creates it. */
    WebViewNative* getNativeView() const { return m_native.get(); }

private:
    UIWebViewWrapper() = default;

    void setupWebView();

    bool decidePolicyForNavigation(const std::string& url) override;
    void didFinishNavigation(const std::string& currentURL) override;
    void didFailProvisionalNavigation(const std::string* failingURL) override;
    void runJavaScriptAlertPanel(const std::string& message, std::function<void()> completion) override;

    std::unique_ptr<WebViewNative> m_native;
    std::string m_jsScheme;
    // The local URL of the game's last loadFile or loadHTMLString.
    std::string m_gameLocalURL;
    ShouldStartLoading m_shouldStartLoading;
    UrlCallback m_didFinishLoading;
    UrlCallback m_didFailLoading;
    UrlCallback m_onJsCallback;
};

/** The scheme of an absolute URL ("https"), lower-cased; empty when the text has none or holds spaces or
 *  control characters. */
std::string urlScheme(const std::string& url);
/** "file://" and the absolute path, percent-encoded. */
std::string fileURLForPath(const std::string& path);

} // namespace gx
