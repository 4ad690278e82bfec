/*
 * Runs the customer-service page from loading to closing. Loading copies the player's and the
 * project's data into members and starts two chained requests: the first yields a session ID, the
 * second uses it to fetch the points. The points then go into the help address opened in a web
 * view. Replies return to the main queue before they touch the page, and they hold it weakly, so
 * closing it midway is harmless to them. Script messages are checked against m_loadedURL, which
 * therefore has to be set before each load. Failures lead to a close button, since the page has no
 * other control of its own.
 */
#include "sdk/web/support_page.h"

#include "gx/platform/main_dispatch_queue.h"
#include "gx/base/log.h"
#include "sdk/core/endpoint_list.h"
#include "sdk/core/input_rules.h"
#include "sdk/core/project_config.h"
#include "sdk/core/sdk_requests.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/core/sdk_form.h"
#include "sdk/platform/foundation.h"
#include "sdk/platform/url_session.h"
#include "sdk/web/web_page_support.h"
#include "sdk/core/stored_keys.h"
#include "sdk/core/stored_records.h"


namespace sdk {

namespace {


// The reply's "code" is "1000".
std::optional<SdkValue> acceptedReply(const std::string& bytes)
{
    // The test below stops at a reply that gave no object, so "code" is only looked up in a parsed
    // one.
    std::optional<SdkValue> reply = SdkRequests::replyObject(bytes);
    if (!reply || SdkValue::textForm(reply->find("code")) != "1000")
        return std::nullopt;
    return reply;
}

bool isHttps(const std::string& url)
{
    return url.compare(0, 8, "https://") == 0;
}

} // namespace

// The members must be filled before requestPoints, which reads the endpoints and project fields at
// once; the remaining ones wait for helpAddress.
void SupportPage::viewDidLoad()
{
    view()->backgroundColor = sdk::Color::whiteColor();
    m_endpoints = sdk::EndpointList::stored();
    const UserRecord record = UserRecord::load();
    m_passport = record.text("passport");
    m_serverCode = record.text("serverCode");
    m_roleId = record.text("roleid");
    m_level = record.text("glevel");
    const SdkProjectFields fields = ProjectConfig().projectFieldTexts();
    m_gameCode = fields.gameCode;
    m_packageName = fields.packageName;
    m_language = fields.language;
    requestPoints();
}

// A missing list, a missing key and a value that is not text all come back as an empty string, so
// callers have one case to test.
std::string SupportPage::endpoint(const char* key) const
{
    const SdkValue* value = m_endpoints ? m_endpoints->find(key) : nullptr;
    return value && value->isText() ? value->textValue() : std::string();
}

void SupportPage::requestPoints()
{
    const std::string urlA = endpoint("hn_23");
    const std::string urlB = endpoint("hn_27");
    // Both addresses are checked up front, so no session is requested when the points could not be
    // asked for afterwards.
    if (urlA.empty() || urlB.empty()) {
        requestFailed("no session or user-data address");
        return;
    }
    // Loaded afresh because "sitecode", "t" and "ck" are not kept as members.
    const UserRecord record = UserRecord::load();
    const auto field = [&record](const char* key) { return record.find(key); };
    sdk::SdkForm body;
    body.add("passport", field("passport"))
        .add("sitecode", field("sitecode"))
        .add("t", field("t"))
        .add("ck", field("ck"))
        .add("language", m_language)
        .add("gameCode", m_gameCode)
        .add("packageName", m_packageName)
        .add("os", "ios");
    // The requests can outlast the page. With a weak reference, a late reply finds nothing to lock
    // and is dropped.
    const std::weak_ptr<SupportPage> weak =
        std::static_pointer_cast<SupportPage>(weak_from_this().lock());
    // Hands a failure to the main queue, where views may be changed. The message is captured as a
    // bare pointer and read later, so pass string literals only.
    const auto failed = [weak](const char* what) {
        gx::MainDispatchQueue::async([weak, what] {
            if (const auto self = weak.lock())
                self->requestFailed(what);
        });
    };
    // Prepared here and copied into the reply handler, so that the handler does not read the
    // page's members away from the main thread.
    sdk::SdkForm second;
    second.add("language", m_language).add("gameCode", m_gameCode).add("packageName", m_packageName);
    SdkRequests().sendPost(
        urlA, body,
        [weak, failed, urlB, second](const std::string& reply, const sdk::URLResponse&) {
            const std::optional<SdkValue> session = acceptedReply(reply);
            if (!session) {
                failed("the session request was refused");
                return;
            }
            sdk::SdkForm user;
            // The session ID from the first reply is what ties the second request to the player.
            user.add("SessionID_OV", session->find("sessionID"));
            for (const auto& field : second.fields())
                user.add(field.first, field.second);
            user.add("os", "ios");
            SdkRequests().sendPost(
                urlB, user,
                [weak, failed](const std::string& userReply, const sdk::URLResponse&) {
                    const std::optional<SdkValue> data = acceptedReply(userReply);
                    if (!data) {
                        failed("the user-data request was refused");
                        return;
                    }
                    // "user" may be absent from an accepted reply; the lookup then passes null on
                    // instead of dereferencing it.
                    const SdkValue* owner = data->find("user");
                    const std::string points = SdkValue::textForm(owner ? owner->find("usepoint") : nullptr);
                    gx::MainDispatchQueue::async([weak, points] {
                        if (const auto self = weak.lock())
                            self->loadPage(points);
                    });
                },
                [failed](const std::string&) { failed("the user-data request failed"); });
        },
        [failed](const std::string&) { failed("the session request failed"); });
}

// Builds the address from the members filled in viewDidLoad plus the points. Nothing is put
// between the base and the encoded query here, so "hn_28" has to be stored in a form that allows
// this direct joining.
std::optional<std::string> SupportPage::helpAddress(const std::string& points) const
{
    const std::string base = endpoint("hn_28");
    if (!isHttps(base)) {
        gx::log("SDK help page: \"hn_28\" is not an https address; nothing is loaded");
        return std::nullopt;
    }
    // The app version is optional: without it, null goes to textForm and the parameter is still
    // added.
    const std::optional<SdkValue> version = sdk::Bundle::infoValue("CFBundleShortVersionString");
    sdk::SdkForm query;
    query.add("vipLevel", m_vipLevel.value_or(std::string()))
        .add("serverCode", m_serverCode)
        .add("os", "ios")
        .add("passport", m_passport)
        .add("roleID", m_roleId)
        .add("ip", "")
        .add("gameCode", m_gameCode)
        .add("language", m_language)
        .add("packageVersion", SdkValue::textForm(version ? &*version : nullptr))
        .add("packageName", m_packageName)
        .add("roleLevel", m_level)
        .add("points", points);
    return base + query.encoded();
}

void SupportPage::loadPage(const std::string& points)
{
    const auto self = std::static_pointer_cast<SupportPage>(weak_from_this().lock());
    // Created before the address is known to be good, so that the close button has the web view to
    // sit on when there is no address. The page itself serves as message handler, UI delegate and
    // navigation delegate.
    m_webView = addFullScreenWebView(*view(), self, self, self);
    const std::optional<std::string> url = helpAddress(points);
    if (!url) {
        addCloseButton();
        return;
    }
    // Recorded before loading starts, as messages from the page are compared with it.
    m_loadedURL = *url;
    m_webView->loadRequest(m_loadedURL);
}

// Handles the two messages a page may send. The origin check comes first, so that neither closing
// nor navigating can be triggered by a subframe or by a page of another origin. Other names are
// dropped silently.
void SupportPage::didReceiveScriptMessage(sdk::WebView&, const sdk::ScriptMessage& message)
{
    if (!sdk::isMessageFromPage(message, m_loadedURL)) {
        gx::log("SDK help page: message \"%s\" from another frame or address is ignored", message.name.c_str());
        return;
    }
    if (message.name == "close") {
        closeTapped();
        return;
    }
    if (message.name != "sendUrl")
        return;
    // The body is expected to be JSON with a text field "url"; a body that does not parse, a
    // missing field, another type or a blank text ends here.
    const std::optional<SdkValue> body = SdkValue::fromJson(message.body);
    const SdkValue* url = body ? body->find("url") : nullptr;
    if (!url || !url->isText() || InputRules().isBlank(url)) {
        gx::log("SDK help page: \"sendUrl\" without an address is ignored");
        return;
    }
    const std::string& address = url->textValue();
    const size_t question = address.find('?');
    // An address without a query is ignored, without a log line.
    if (question == std::string::npos)
        return;
    // Only pages of the help site itself, over https.
    if (!isHttps(address) || sdk::pageOrigin(address) != sdk::pageOrigin(endpoint("hn_28"))) {
        gx::log("SDK help page: \"sendUrl\" to another site is ignored");
        return;
    }
    // Keeps the part up to the first "?" and the query up to a second one; what follows that is
    // dropped. With question marks at 11 and 15, the path is the first 11 characters and the query
    // the 3 from index 12 (15 - 11 - 1 = 3).
    const std::string path = address.substr(0, question);
    const size_t second = address.find('?', question + 1);
    const std::string query =
        address.substr(question + 1, second == std::string::npos ? std::string::npos : second - question - 1);
    // Only the query is percent-encoded; the path goes through as received. The new address
    // replaces the old one before the load, so the next page's messages are checked against it.
    m_loadedURL = path + "?" + sdk::URLSession::percentEncodeForURLFragment(query);
    m_webView->loadRequest(m_loadedURL);
    addCloseButton();
}

// Several paths lead here, some more than once, such as repeated "sendUrl" messages; the flag
// keeps it to one button.
void SupportPage::addCloseButton()
{
    if (m_hasCloseButton)
        return;
    m_hasCloseButton = true;
    const std::weak_ptr<SupportPage> weak =
        std::static_pointer_cast<SupportPage>(weak_from_this().lock());
    const auto close = sdk::makeCloseButton("hn_fh", "blackButton", [weak] {
        if (const auto self = weak.lock())
            self->closeTapped();
    });
    // The web view covers the whole screen, so the button must lie on it to be seen and tapped.
    // When a request fails there is no web view yet, and the page's own view takes the button.
    if (m_webView)
        m_webView->addSubview(close);
    else
        view()->addSubview(close);
}

void SupportPage::requestFailed(const char* what)
{
    // The white page would otherwise cover the game with no way out.
    gx::log("SDK help page: %s; the page can only be closed", what);
    addCloseButton();
}

void SupportPage::closeTapped()
{
    // Leaving the parent may release the last other owner. This reference keeps the page alive
    // until view() has been used below.
    const std::shared_ptr<sdk::ViewController> keep = weak_from_this().lock();
    removeFromParentViewController();
    view()->removeFromSuperview();
}

void SupportPage::didFinishNavigation(sdk::WebView&)
{
    gx::log("SDK help page: loaded");
}

// Applies to the first page and to those opened by "sendUrl"; a button already there is kept.
void SupportPage::didFailNavigation(sdk::WebView&, const std::string& error)
{
    gx::log("SDK help page: failed to load (%s)", error.c_str());
    addCloseButton();
}

} // namespace sdk
