#pragma once
// gx::experimental::ui::WebView: web content in a native web view laid over the GL view at the widget's place.

#include "gx/ui/widget.h"

#include <functional>
#include <string>

namespace gx::experimental::ui {

class WebViewImpl;

/**
 * Loads URLs, HTML and files, navigates and runs scripts in a native view that follows the widget on the screen
 * (position and size; not rotation, skew or engine clipping) and covers what the engine draws there. The game hears
 * of navigations through four callbacks. Without an on-should-start-loading callback, only http and https pages
 * (and the game's own file or HTML loads) open. Main thread only.
 */
class WebView : public gx::ui::Widget
{
public:
    using WebViewCallback = std::function<void(WebView* sender, const std::string& url)>;
    using ShouldStartLoading = std::function<bool(WebView* sender, const std::string& url)>;

    /** A new autoreleased web view, or null. */
    static WebView* create();

    /** Navigations to URLs of this scheme are cancelled and reported to the JavaScript-interface callback. */
    void setJavascriptInterfaceScheme(const std::string& scheme);
    /** The page with the bundle's resource folder plus baseURL (relative, staying inside) as its base. */
    void loadHTMLString(const std::string& html, const std::string& baseURL = "");
    void loadURL(const std::string& url);
    /** cleanCachedData: past the local cache, with a 60-second timeout. */
    void loadURL(const std::string& url, bool cleanCachedData);
    /** A file found through the file search paths. */
    void loadFile(const std::string& fileName);
    void stopLoading();
    void reload();
    bool canGoBack();
    bool canGoForward();
    void goBack();
    void goForward();
    /** Runs the script in the page; its result is dropped. */
    void evaluateJS(const std::string& js);
    /** Pages scale themselves; kept for older callers. */
    void setScalesPageToFit(bool scalesPageToFit);
    void setBounces(bool bounces);

    /** Asked before each navigation that is not a JavaScript-interface call; false cancels it. */
    void setOnShouldStartLoading(const ShouldStartLoading& callback);
    void setOnDidFinishLoading(const WebViewCallback& callback);
    /** A navigation failed before content arrived (reported only with the URL that failed). */
    void setOnDidFailLoading(const WebViewCallback& callback);
    void setOnJSCallback(const WebViewCallback& callback);
    ShouldStartLoading getOnShouldStartLoading() const { return m_onShouldStartLoading; }
    WebViewCallback getOnDidFinishLoading() const { return m_onDidFinishLoading; }
    WebViewCallback getOnDidFailLoading() const { return m_onDidFailLoading; }
    WebViewCallback getOnJSCallback() const { return m_onJSCallback; }

    void setVisible(bool visible) override;
    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    virtual void setOpacityWebView(float opacity);
    virtual float getOpacityWebView() const;
    virtual void setBackgroundTransparent();

    /** The native side; tests read it. */
    WebViewImpl* getImpl() const { return m_impl; }

    /** A web view on which init has not run (scripts' new); prefer create(). */
    WebView();
    ~WebView() override;

protected:
    gx::ui::Widget* createCloneInstance() override;
    void copySpecialProperties(gx::ui::Widget* model) override;

private:
    friend class WebViewImpl;

    ShouldStartLoading m_onShouldStartLoading;
    WebViewCallback m_onDidFinishLoading;
    WebViewCallback m_onDidFailLoading;
    WebViewCallback m_onJSCallback;
    WebViewImpl* m_impl = nullptr;
};

} // namespace gx::experimental::ui
