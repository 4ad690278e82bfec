/*
 * Puts a native web view behind a widget in two layers: WebView is what the game calls, and
 * WebViewImpl passes each operation on to the platform wrapper. Reports travel the other way, from
 * the wrapper through lambdas set up in WebViewImpl's constructor to the callbacks stored in
 * WebView. Those callbacks are looked up at the moment of each event, so the game may set or
 * replace them at any time. The widget creates the implementation in its constructor and deletes
 * it in its destructor, so the forwarding methods use it without a null check.
 */
#include "gx/ui/web_view.h"

#include "gx/files/file_utils.h"
#include "gx/platform/web_view_wrapper.h"
#include "gx/base/create_ref.h"
#include "gx/ui/internal/native_view_frame.h"
#include "gx/ui/web_view_impl.h"

namespace gx::experimental::ui {

// ---- WebViewImpl

WebViewImpl::WebViewImpl(WebView* webView) : m_wrapper(UIWebViewWrapper::newWebViewWrapper()), m_webView(webView)
{
    // Each callback runs from a copy: the game's callback may destroy the widget and its own members.
    m_wrapper->setShouldStartLoading([this](const std::string& url) {
        // The returned value decides whether the navigation goes ahead. An empty callback converts
        // to false, and the decision then falls to the wrapper's default rule.
        if (const WebView::ShouldStartLoading callback = m_webView->m_onShouldStartLoading)
            return callback(m_webView, url);
        return m_wrapper->isAllowedByDefault(url);
    });
    // Builds one handler per callback from a pointer to the WebView member. The inner lambda
    // stores that pointer and not the function behind it, so it sees whatever is set when the
    // event arrives. It captures by value because it outlives this constructor.
    const auto forward = [this](WebView::WebViewCallback WebView::*member) {
        return [this, member](const std::string& url) {
            if (const WebView::WebViewCallback callback = m_webView->*member)
                callback(m_webView, url);
        };
    };
    // WebViewImpl can name these private members because WebView declares it a friend.
    m_wrapper->setDidFinishLoading(forward(&WebView::m_onDidFinishLoading));
    m_wrapper->setDidFailLoading(forward(&WebView::m_onDidFailLoading));
    m_wrapper->setOnJsCallback(forward(&WebView::m_onJSCallback));
}

// Defined here and not in the header, because unique_ptr needs the complete wrapper type to delete
// it and the header only declares that type.
WebViewImpl::~WebViewImpl() = default;

void WebViewImpl::setJavascriptInterfaceScheme(const std::string& scheme)
{
    m_wrapper->setJavascriptInterfaceScheme(scheme);
}

void WebViewImpl::loadHTMLString(const std::string& html, const std::string& baseURL)
{
    m_wrapper->loadHTMLString(html, baseURL);
}

void WebViewImpl::loadURL(const std::string& url, bool cleanCachedData)
{
    m_wrapper->loadUrl(url, cleanCachedData);
}

void WebViewImpl::loadFile(const std::string& fileName)
{
    // The search paths are resolved here, so the wrapper receives the result of the lookup;
    // loadURL, by contrast, passes its argument on unchanged.
    m_wrapper->loadFile(FileUtils::getInstance()->fullPathForFilename(fileName));
}

void WebViewImpl::stopLoading()
{
    m_wrapper->stopLoading();
}

void WebViewImpl::reload()
{
    m_wrapper->reload();
}

bool WebViewImpl::canGoBack()
{
    return m_wrapper->canGoBack();
}

bool WebViewImpl::canGoForward()
{
    return m_wrapper->canGoForward();
}

void WebViewImpl::goBack()
{
    m_wrapper->goBack();
}

void WebViewImpl::goForward()
{
    m_wrapper->goForward();
}

void WebViewImpl::evaluateJS(const std::string& js)
{
    m_wrapper->evaluateJS(js);
}

void WebViewImpl::setScalesPageToFit(bool scalesPageToFit)
{
    m_wrapper->setScalesPageToFit(scalesPageToFit);
}

void WebViewImpl::setBounces(bool bounces)
{
    m_wrapper->setBounces(bounces);
}

void WebViewImpl::draw(Renderer*, const Mat4&, uint32_t flags)
{
    // While the transform stays the same the native view keeps its last frame, which saves a
    // native call per drawn frame.
    if (!(flags & Node::kFlagsTransformDirty))
        return;
    // The rectangle is worked out from the widget itself, which is why the transform parameter is
    // left unnamed.
    const Rect screen = gx::ui::detail::nativeFrameFor(m_webView);
    m_wrapper->setFrame(screen.origin.x, screen.origin.y, screen.size.width, screen.size.height);
}

void WebViewImpl::setVisible(bool visible)
{
    m_wrapper->setVisible(visible);
}

void WebViewImpl::setOpacityWebView(float opacity)
{
    m_wrapper->setOpacityWebView(opacity);
}

float WebViewImpl::getOpacityWebView() const
{
    return m_wrapper->getOpacityWebView();
}

void WebViewImpl::setBackgroundTransparent()
{
    m_wrapper->setBackgroundTransparent();
}

// ---- WebView

WebView::WebView() : m_impl(new WebViewImpl(this)) {}

// WebView is the sole owner of this raw pointer. Members are destroyed only after the destructor
// body, so the callbacks that the wrapper's lambdas read still exist while the wrapper is torn
// down.
WebView::~WebView()
{
    // The native view leaves the screen with the implementation, before the callbacks go.
    delete m_impl;
    m_impl = nullptr;
}

WebView* WebView::create()
{
    // The nothrow form yields null when memory for the object cannot be had, and that null is
    // handed to finishCreate. The cast selects the init overload without parameters.
    return detail::finishCreate(new (std::nothrow) WebView(), static_cast<bool (WebView::*)()>(&WebView::init));
}

void WebView::setJavascriptInterfaceScheme(const std::string& scheme)
{
    m_impl->setJavascriptInterfaceScheme(scheme);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL)
{
    m_impl->loadHTMLString(html, baseURL);
}

void WebView::loadURL(const std::string& url)
{
    // The short form is an ordinary load that leaves the cache in use.
    m_impl->loadURL(url, false);
}

void WebView::loadURL(const std::string& url, bool cleanCachedData)
{
    m_impl->loadURL(url, cleanCachedData);
}

void WebView::loadFile(const std::string& fileName)
{
    m_impl->loadFile(fileName);
}

void WebView::stopLoading()
{
    m_impl->stopLoading();
}

void WebView::reload()
{
    m_impl->reload();
}

bool WebView::canGoBack()
{
    return m_impl->canGoBack();
}

bool WebView::canGoForward()
{
    return m_impl->canGoForward();
}

void WebView::goBack()
{
    m_impl->goBack();
}

void WebView::goForward()
{
    m_impl->goForward();
}

void WebView::evaluateJS(const std::string& js)
{
    m_impl->evaluateJS(js);
}

void WebView::setScalesPageToFit(bool scalesPageToFit)
{
    m_impl->setScalesPageToFit(scalesPageToFit);
}

void WebView::setBounces(bool bounces)
{
    m_impl->setBounces(bounces);
}

void WebView::setOnShouldStartLoading(const ShouldStartLoading& callback)
{
    // Nothing has to be registered with the wrapper, as its handler reads this member for each
    // navigation. Setting an empty function brings the default rule back.
    m_onShouldStartLoading = callback;
}

void WebView::setOnDidFinishLoading(const WebViewCallback& callback)
{
    m_onDidFinishLoading = callback;
}

void WebView::setOnDidFailLoading(const WebViewCallback& callback)
{
    m_onDidFailLoading = callback;
}

void WebView::setOnJSCallback(const WebViewCallback& callback)
{
    // Replacing a callback from within itself is possible: the call in progress runs from its own
    // copy, and the new one is used from the next event on.
    m_onJSCallback = callback;
}

void WebView::setVisible(bool visible)
{
    Node::setVisible(visible);
    // Made visible outside the running scene, the native view shows at onEnter.
    if (!visible || isRunning())
        m_impl->setVisible(visible);
}

void WebView::onEnter()
{
    Widget::onEnter();
    // A widget hidden before it entered the scene stays hidden; a later setVisible(true) then
    // reaches the native view directly, since the widget is running.
    if (isVisible())
        m_impl->setVisible(true);
}

void WebView::onExit()
{
    Widget::onExit();
    // The widget's visible flag is not touched, so entering the scene again restores the view if
    // it was showing.
    m_impl->setVisible(false);
}

void WebView::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Widget::draw(renderer, transform, flags);
    // Called on every draw of the widget; the implementation itself checks the flags and returns
    // early when the transform has not changed.
    m_impl->draw(renderer, transform, flags);
}

void WebView::setOpacityWebView(float opacity)
{
    m_impl->setOpacityWebView(opacity);
}

float WebView::getOpacityWebView() const
{
    // The wrapper holds the value, so there is no field here that has to be kept in step with it.
    return m_impl->getOpacityWebView();
}

void WebView::setBackgroundTransparent()
{
    m_impl->setBackgroundTransparent();
}

gx::ui::Widget* WebView::createCloneInstance()
{
    return create();
}

void WebView::copySpecialProperties(gx::ui::Widget* widget)
{
    // The cast gives null for a null widget or another widget type, and this view's callbacks then
    // stay as they are.
    auto* model = dynamic_cast<WebView*>(widget);
    if (!model)
        return;
    // Only the four callbacks are taken over; the model's page and its native view's settings are
    // not. The copies work at once, because this view's own implementation reads them from here
    // and passes this view as the sender.
    m_onShouldStartLoading = model->m_onShouldStartLoading;
    m_onDidFinishLoading = model->m_onDidFinishLoading;
    m_onDidFailLoading = model->m_onDidFailLoading;
    m_onJSCallback = model->m_onJSCallback;
}

} // namespace gx::experimental::ui
