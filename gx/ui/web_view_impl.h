#pragma once
// gx::experimental::ui::WebViewImpl: the web view widget's native side, its wrapper and the native frame.

#include "gx/base/math/math_fwd.h"

#include <cstdint>
#include <memory>
#include <string>

namespace gx {
class Renderer;
class UIWebViewWrapper;
} // namespace gx

namespace gx::experimental::ui {

class WebView;

/** Forwards the widget's operations to its wrapper and the wrapper's reports to the widget's callbacks. */
class WebViewImpl
{
public:
    explicit WebViewImpl(WebView* webView);
    virtual ~WebViewImpl();

    void setJavascriptInterfaceScheme(const std::string& scheme);
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    void loadURL(const std::string& url, bool cleanCachedData);
    void loadFile(const std::string& fileName);
    void stopLoading();
    void reload();
    bool canGoBack();
    bool canGoForward();
    void goBack();
    void goForward();
    void evaluateJS(const std::string& js);
    void setScalesPageToFit(bool scalesPageToFit);
    void setBounces(bool bounces);

    /** On frames whose transform changed, moves the native view to the widget's screen rectangle (points). */
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void setVisible(bool visible);
    virtual void setOpacityWebView(float opacity);
    virtual float getOpacityWebView() const;
    virtual void setBackgroundTransparent();

    UIWebViewWrapper* getWrapper() const { return m_wrapper.get(); }

private:
    std::unique_ptr<UIWebViewWrapper> m_wrapper;
    WebView* m_webView;
};

} // namespace gx::experimental::ui
