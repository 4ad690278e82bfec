#pragma once
// What the SDK's web pages share: where a page comes from, whether a script message is the page's own, and the
// small close button they put over the page. Main thread.

#include <functional>
#include <memory>
#include <string>

namespace sdk {

class Button;
class NavigationDelegate;
class ScriptMessageHandler;
class View;
class WebUIDelegate;
class WebView;
struct ScriptMessage;

/** Scheme, host and port of the address ("https://host:443"); empty when it has no host. */
std::string pageOrigin(const std::string& url);
/** Whether the message came from the main frame of a page of the loaded address's origin. */
bool isMessageFromPage(const ScriptMessage& message, const std::string& loadedURL);
/** A 30 x 30 button at (10, 10) on blue showing the bundle image "Image.bundle/<image>.png" (none when missing); a
 *  tap runs the action, registered under the name. */
std::shared_ptr<Button> makeCloseButton(const std::string& image, const std::string& actionName,
                                        std::function<void()> action);

/** A see-through web view over the whole screen, added to parent: its "close" and "sendUrl" messages go to handler,
 *  its UI and navigation to the delegates. */
std::shared_ptr<WebView> addFullScreenWebView(View& parent, const std::shared_ptr<ScriptMessageHandler>& handler,
                                              const std::shared_ptr<WebUIDelegate>& ui,
                                              const std::shared_ptr<NavigationDelegate>& navigation);

} // namespace sdk
