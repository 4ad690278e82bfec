/*
 * Puts a native web view over the game and stands between it and the game's callbacks. Loading and
 * appearance calls go through setupWebView, which creates the view on demand, while history and
 * reload calls leave a missing view missing. In the other direction the native view asks
 * decidePolicyForNavigation about each navigation and reports finished loads, failures and alerts.
 * The loaders for local content remember their URL in m_gameLocalURL, which isAllowedByDefault
 * later compares against.
 */
#include "gx/platform/web_view_wrapper.h"

#include "gx/files/file_utils.h"
#include "gx/files/path_check.h"
#include "gx/base/log.h"

#include <cctype>

namespace gx {

namespace {

constexpr int kReloadIgnoringLocalCacheData = 1;
constexpr double kCleanLoadTimeoutSeconds = 60.0;
constexpr double kDefaultTimeoutSeconds = 60.0;

bool isUnreservedPathChar(unsigned char c)
{
    return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
}

std::string joinPath(std::string folder, const std::string& component)
{
    // An empty component returns the folder as it is, with no slash added: "/res" stays "/res",
    // while "/res" and "web" give "/res/web".
    if (component.empty())
        return folder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + component;
}

} // namespace

std::string urlScheme(const std::string& url)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return {};
    // The whole text is checked, not just the part before the colon, so a space late in the URL
    // also gives an empty scheme. "Tel:5" gives "tel"; "1a:x" gives nothing because a scheme
    // starts with a letter.
    for (const char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F)
            return {};
    }
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return {};
        scheme += static_cast<char>(std::tolower(c));
    }
    return scheme;
}

std::string fileURLForPath(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char ch : path) {
        // The unsigned type keeps the table index below within 0 to 15 for bytes above 0x7F. A
        // space, 0x20, becomes "%20". A percent sign is encoded too, so a path that is already
        // encoded gets encoded twice: "%20" turns into "%2520".
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreservedPathChar(c)) {
            url += ch;
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 0xF];
        }
    }
    return url;
}

std::unique_ptr<UIWebViewWrapper> UIWebViewWrapper::newWebViewWrapper()
{
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<UIWebViewWrapper>(new UIWebViewWrapper());
}

UIWebViewWrapper::~UIWebViewWrapper()
{
    // The native view goes first, so nothing it reports reaches the callbacks being destroyed.
    m_native.reset();
}

void UIWebViewWrapper::setupWebView()
{
    if (!m_native)
        m_native = detail::createWebViewNative(this);
    // Checked on every call, not just after creation, so a view made while there was no GL view is
    // attached by a later operation.
    if (!m_native->hasSuperview())
        m_native->addToGLView();
}

void UIWebViewWrapper::setVisible(bool visible)
{
    setupWebView();
    m_native->setHidden(!visible);
}

void UIWebViewWrapper::setOpacityWebView(float opacity)
{
    setupWebView();
    m_native->setAlpha(opacity);
    // setBackgroundTransparent clears this same flag, so whichever of the two is called last
    // decides it.
    m_native->setOpaque(true);
}

void UIWebViewWrapper::setBackgroundTransparent()
{
    setupWebView();
    m_native->setOpaque(false);
    m_native->setClearBackground();
}

void UIWebViewWrapper::setFrame(float x, float y, float width, float height)
{
    setupWebView();
    const Rect frame(x, y, width, height);
    if (!m_native->getFrame().equals(frame))
        m_native->setFrame(frame);
}

void UIWebViewWrapper::loadHTMLString(const std::string& html, const std::string& baseURL)
{
    setupWebView();
    if (!baseURL.empty() && !staysInsideFolder(baseURL)) {
        gx::log("WebView: refused an HTML page whose base URL leaves the bundle");
        return;
    }
    // Set only after the base URL is accepted, so a refused page leaves the previous local URL in
    // force. An empty baseURL makes the resource root itself the base.
    m_gameLocalURL = fileURLForPath(joinPath(FileUtils::getInstance()->getDefaultResourceRootPath(), baseURL));
    m_native->loadHTMLString(html, m_gameLocalURL);
}

void UIWebViewWrapper::loadUrl(const std::string& url, bool cleanCachedData)
{
    setupWebView();
    if (urlScheme(url).empty()) {
        gx::log("WebView: refused a malformed URL");
        return;
    }
    if (cleanCachedData)
        m_native->loadRequest(url, kReloadIgnoringLocalCacheData, kCleanLoadTimeoutSeconds);
    else
        m_native->loadRequest(url, 0, kDefaultTimeoutSeconds);
}

void UIWebViewWrapper::loadFile(const std::string& filePath)
{
    setupWebView();
    if (filePath.empty()) {
        gx::log("WebView: no file to load");
        return;
    }
    m_gameLocalURL = fileURLForPath(filePath);
    // The request uses the very string that was stored, since isAllowedByDefault compares the two
    // character by character.
    m_native->loadRequest(m_gameLocalURL, 0, kDefaultTimeoutSeconds);
}

void UIWebViewWrapper::evaluateJS(const std::string& js)
{
    setupWebView();
    m_native->evaluateJavaScript(js);
}

void UIWebViewWrapper::setBounces(bool bounces)
{
    // The value is not kept, so a call made before the view exists has no effect later.
    if (m_native)
        m_native->setBounces(bounces);
}

float UIWebViewWrapper::getOpacityWebView() const
{
    return m_native ? m_native->getAlpha() : 0.0f;
}

void UIWebViewWrapper::stopLoading()
{
    if (m_native)
        m_native->stopLoading();
}

void UIWebViewWrapper::reload()
{
    if (m_native)
        m_native->reload();
}

bool UIWebViewWrapper::canGoBack() const
{
    return m_native && m_native->canGoBack();
}

bool UIWebViewWrapper::canGoForward() const
{
    return m_native && m_native->canGoForward();
}

void UIWebViewWrapper::goBack()
{
    if (m_native)
        m_native->goBack();
}

void UIWebViewWrapper::goForward()
{
    if (m_native)
        m_native->goForward();
}

bool UIWebViewWrapper::isAllowedByDefault(const std::string& url) const
{
    const std::string scheme = urlScheme(url);
    // The local URL must match exactly; another file in the same folder is refused. The emptiness
    // test stops an empty URL from matching when no local content has been loaded.
    if (scheme == "http" || scheme == "https" || (!m_gameLocalURL.empty() && url == m_gameLocalURL))
        return true;
    gx::log("WebView: refused a navigation of scheme \"%s\"; an on-should-start-loading callback can allow it",
            scheme.c_str());
    return false;
}

bool UIWebViewWrapper::decidePolicyForNavigation(const std::string& url)
{
    // The added colon lets urlScheme parse the bare scheme name and lower-case it, so "MyGame"
    // matches "mygame:run". Such a navigation is cancelled even when no callback is set.
    if (!m_jsScheme.empty() && urlScheme(url) == urlScheme(m_jsScheme + ":")) {
        if (m_onJsCallback)
            m_onJsCallback(url);
        return false;
    }
    if (m_shouldStartLoading)
        return m_shouldStartLoading(url);
    return true;
}

void UIWebViewWrapper::didFinishNavigation(const std::string& currentURL)
{
    if (m_didFinishLoading)
        m_didFinishLoading(currentURL);
}

void UIWebViewWrapper::didFailProvisionalNavigation(const std::string* failingURL)
{
    // A failure that names no URL is dropped, as the callback takes a reference and has nothing to
    // receive.
    if (m_didFailLoading && failingURL)
        m_didFailLoading(*failingURL);
}

void UIWebViewWrapper::runJavaScriptAlertPanel(const std::string& message, std::function<void()> completion)
{
    // With no view to show the alert, completion runs at once so that its caller is not left
    // waiting.
    if (!m_native) {
        if (completion)
            completion();
        return;
    }
    m_native->presentAlert(message, "Ok", std::move(completion));
}

} // namespace gx
