/*
 * Gives the game one object through which it starts the SDK, reports events, opens SDK pages and
 * passes on URLs. Launch comes first: it registers the script bridge, starts attribution, asks for
 * tracking, tells the social login, makes sure of a device id and requests the endpoint
 * configuration, whose callback starts the list download. Event methods end in SdkReports, and
 * page methods fill in a new page and leave showing it to the caller. The shop and the server
 * login also re-deliver purchases. What has to last between calls sits in stored records, keychain
 * slots and shared objects.
 */
#include "sdk/entry/publisher_sdk.h"

#include "gx/platform/main_dispatch_queue.h"
#include "gx/base/log.h"
#include "sdk/bridge/sdk_delegate.h"
#include "sdk/core/endpoint_list.h"
#include "sdk/core/project_config.h"
#include "sdk/core/sdk_reports.h"
#include "sdk/core/sdk_requests.h"
#include "sdk/core/keychain_slots.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/core/sdk_settings.h"
#include "sdk/login/login_controller.h"
#include "sdk/platform/attribution.h"
#include "sdk/platform/foundation.h"
#include "sdk/platform/notification_center.h"
#include "sdk/platform/sign_in.h"
#include "sdk/platform/ui_kit.h"
#include "sdk/platform/ui_view.h"
#include "sdk/platform/url_session.h"
#include "sdk/core/in_game_step_timer.h"
#include "sdk/store/web_shop_page.h"
#include "sdk/store/store_purchases.h"
#include "sdk/web/agreement_page.h"
#include "sdk/web/support_page.h"
#include "sdk/core/stored_keys.h"
#include "sdk/core/stored_records.h"

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <map>


namespace sdk {

namespace {


void upload(const std::string& eventName)
{
    SdkReports().uploadEvent(eventName);
}

// Whether the system's version is at least major.minor.
bool systemAtLeast(int major, int minor)
{
    // Only the first two numbers count: "14.5.1" is read as 14 and 5, "15" as 15 and 0, an empty
    // text as 0 and 0.
    const std::string version = sdk::Device::systemVersion();
    char* end = nullptr;
    const long found = std::strtol(version.c_str(), &end, 10);
    const long foundMinor = (end && *end == '.') ? std::strtol(end + 1, nullptr, 10) : 0;
    return found > major || (found == major && foundMinor >= minor);
}

// Runs at launch and again on each activation. Below 14.5 nothing is asked and the social login's
// tracking flag is left as it is; otherwise the flag follows the answer, true for the authorised
// status and false for any other.
void requestTracking()
{
    if (!systemAtLeast(14, 5))
        return;
    sdk::TrackingAuthorization::request([](int status) {
        sdk::SocialLogin::setAdvertiserTrackingEnabled(status == sdk::TrackingAuthorization::kAuthorized);
    });
}

// Converts the top level key by key and leaves nested values to SdkValue::fromValue. The social
// login gets its launch options and open-URL options this way.
SdkValue toSdkValue(const gx::ValueMap& map)
{
    SdkValue out = SdkValue::dictionary();
    for (const auto& entry : map)
        out.set(entry.first, SdkValue::fromValue(entry.second));
    return out;
}

// The name=value pairs after the URL's scheme, split at "&", "?" and "#", percent-decoded ("+" stays as it is). The
// first of a name wins.
std::map<std::string, std::string> urlParameters(const std::string& url)
{
    std::map<std::string, std::string> out;
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return out;
    const size_t query = scheme + 2;
    const auto decode = [](const std::string& text) {
        std::string decoded;
        for (size_t i = 0; i < text.size(); ++i) {
            // An escape is decoded only with two hex digits behind it: "%41" becomes "A", while
            // "100%" and "%4" stay as written.
            if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
                decoded += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
                i += 2;
            } else {
                decoded += text[i];
            }
        }
        return decoded;
    };
    size_t begin = query + 1;
    while (begin <= url.size()) {
        size_t end = url.find_first_of("&?#", begin);
        if (end == std::string::npos)
            end = url.size();
        const std::string pair = url.substr(begin, end - begin);
        const size_t equals = pair.find('=');
        // The piece is split at its first "=" and decoded afterwards, so an encoded "=" or "&"
        // stays inside its value. A piece without "=" is dropped.
        if (equals != std::string::npos)
            out.emplace(decode(pair.substr(0, equals)), decode(pair.substr(equals + 1)));
        begin = end + 1;
    }
    return out;
}

} // namespace

std::shared_ptr<LoginController> PublisherSdk::makeLoginController()
{
    return LoginController::create();
}

// Builds a whole new record, since UserRecord::store replaces the old one: the four sign-in
// entries are carried over, the three role entries come from the arguments, and anything else is
// dropped. The sign-in therefore has to be stored before the role is recorded.
void PublisherSdk::recordRole(const std::string& serverCode, const std::string& roleId,
                              const std::string& level)
{
    const UserRecord record = UserRecord::load();
    // Points into record, which has to outlive the copy into next below.
    const SdkValue* passport = record.find("passport");
    const std::string t = record.text("t");
    const std::string ck = record.text("ck");
    const std::string siteCode = record.text("sitecode");
    upload("Xuanfukuang");
    SdkValue next = SdkValue::dictionary();
    // A missing passport is left out, while a missing t, ck or sitecode is stored as the text
    // "(null)" that UserRecord::text returns.
    if (passport)
        next.set("passport", *passport);
    next.set("t", SdkValue::text(t));
    next.set("ck", SdkValue::text(ck));
    next.set("sitecode", SdkValue::text(siteCode));
    next.set("serverCode", SdkValue::text(serverCode));
    next.set("roleid", SdkValue::text(roleId));
    next.set("glevel", SdkValue::text(level));
    UserRecord::store(next);
    reportLevelAchieved();
}

std::shared_ptr<AgreementPage> PublisherSdk::makeAgreementPage(const std::string& type)
{
    auto page = std::make_shared<AgreementPage>();
    page->m_type = type;
    return page;
}

void PublisherSdk::uploadEvent(const std::string& eventName)
{
    upload(eventName);
}

void PublisherSdk::reportRoleCreated(const std::string&, const std::string&)
{
    upload("register");
}

void PublisherSdk::reportTutorialComplete(const std::string&, const std::string&, const std::string&)
{
    upload("tutorial_complete");
}

void PublisherSdk::reportRoleLevel()
{
    upload("role_level");
}

void PublisherSdk::reportLevelAchieved()
{
    upload("gc_levelAchieved");
}

std::string PublisherSdk::localTime()
{
    return localTimeText(static_cast<long long>(std::time(nullptr)));
}

std::string PublisherSdk::localTimeText(long long secondsSinceEpoch)
{
    const std::time_t when = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm local{};
    // localtime_r fills the caller's own buffer, so calls on different threads do not share a
    // result as they would with localtime.
    if (!localtime_r(&when, &local))
        return std::string();
    char text[32];
    // The usual 19 characters fit; if they did not, strftime would return 0 and the text would be
    // empty. In UTC, 0 seconds gives "1970-01-01 00:00:00".
    const size_t length = std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text, length);
}

void PublisherSdk::launch(gx::Application*, const gx::ValueMap& launchOptions)
{
    // Before the first script: the scripts' door to the SDK.
    SDKDelegate::registerClass();
    // Install attribution in production, with its log suppression allowed; without an app token it stays off.
    if (const std::optional<std::string> token =
            sdk::SdkSettings::value(sdk::SdkSettings::Setting::AttributionAppToken)) {
        SdkValue config = SdkValue::dictionary();
        config.set("appToken", SdkValue::text(*token));
        config.set("environment", SdkValue::text("production"));
        config.set("allowSuppressLogLevel", SdkValue::boolean(true));
        sdk::Attribution::start(config);
    }
    const SdkValue attribution = sdk::Attribution::attribution();
    gx::log("attribution%s", attribution.textForm().c_str());
    requestTracking();
    sdk::SocialLogin::applicationDidFinishLaunching(toSdkValue(launchOptions));

    // The device id is made once and kept for the install.
    const std::optional<SdkValue> ids = KeychainSlots::loadDeviceRecord();
    // An id is written only when the slot holds no filled array, so a stored one is kept. It goes
    // in as a one-element array, the shape this check expects. An empty vendor id is not saved,
    // which lets the next launch try again.
    if (!ids || !ids->isArray() || ids->arrayValue().empty()) {
        const std::string vendorId = sdk::vendorIdentifier();
        if (!vendorId.empty())
            KeychainSlots::saveDeviceRecord(SdkValue::array({SdkValue::text(vendorId)}));
    }

    // The callback captures nothing and makes its own PublisherSdk, so this object need not exist
    // any more when it runs.
    sdk::EndpointList::requestConfiguration([] { PublisherSdk().downloadEndpointList(); });
}

void PublisherSdk::downloadEndpointList()
{
    // A failed transfer must not leave the game without endpoints: the built-in list steps in while none is stored.
    sdk::EndpointList::download(true);
}

void PublisherSdk::requestReviewState(const StateSuccessHandler& success, const StateFailureHandler& failure)
{
    const std::optional<SdkProjectFields> fields = ProjectConfig().projectFields();
    const std::optional<std::string> base = ProjectConfig().projectEntry("you");
    // Without the project fields or the "you" entry no request is sent, and the failure handler
    // runs right here on the caller's thread, before the call returns.
    if (!fields || !base) {
        if (failure)
            failure("the review-state query has no address");
        return;
    }
    sdk::URLRequest request;
    request.method = "POST";
    // The entry is joined directly to "gameCode=", so it has to end where a query can go on, for
    // instance with "?".
    request.url = sdk::URLSession::percentEncodeForURLFragment(*base + "gameCode=" + fields->gameCode +
                                                               "&calltype=client&os=ios&packageName=" +
                                                               fields->packageName);
    // The handlers are captured by value, as the references may be gone when the reply arrives.
    // Either may be empty, hence the checks.
    sdk::URLSession::dataTask(std::move(request), [success, failure](const sdk::URLResponse& response) {
        if (!response.completed) {
            if (failure)
                failure(response.error);
            return;
        }
        if (!success)
            return;
        const std::optional<SdkValue> object = SdkRequests::replyObject(response.body);
        // Only code 1000, compared as text, is a success. An unparsed reply goes in as null, whose
        // text form is not "1000", so object is set inside the branch.
        if (SdkValue::textForm(object ? object->find("code") : nullptr) == "1000") {
            success(SdkValue::textForm(object->find("tag")), response.body);
            return;
        }
        if (failure)
            failure(std::string());
    });
}

void PublisherSdk::applicationDidBecomeActive(gx::Application*)
{
    requestTracking();
}

bool PublisherSdk::openURL(gx::Application*, const std::string& url, const gx::ValueMap& options)
{
    const std::optional<SdkValue> appId = sdk::Bundle::infoValue("FacebookAppID");
    const std::string prefix = "fb" + SdkValue::textForm(appId ? &*appId : nullptr) + "://access_token";
    // The URL may come from any application: it is read as parameters, never logged, and posted only whole.
    if (appId && url.find(prefix) != std::string::npos) {
        // Cutting at the prefix makes its "://" the one urlParameters finds, so access_token is
        // the first name read.
        const std::map<std::string, std::string> parameters = urlParameters(url.substr(url.find(prefix)));
        const auto token = parameters.find("access_token");
        const auto name = parameters.find("fbname");
        if (token != parameters.end() && name != parameters.end()) {
            SdkValue info = SdkValue::dictionary();
            info.set("access_token", SdkValue::text(token->second));
            info.set("name", SdkValue::text(name->second));
            sdk::NotificationCenter::post(kFacebookCallbackNotification, info);
        } else {
            gx::log("SDK open-URL: a social-login address without its token or name; nothing is posted");
        }
    }
    // The social login gets the whole URL in either case, also when its parameters were posted
    // above.
    sdk::SocialLogin::openURL(url, toSdkValue(options));
    return true;
}

std::shared_ptr<WebShopPage> PublisherSdk::makeShopPage(const std::string& passport,
                                                        const std::string& productId,
                                                                             const std::string& serverCode,
                                                                             const std::string& param,
                                                                             const std::string& roleId,
                                                                             const std::string& itemName)
{
    auto shop = std::make_shared<WebShopPage>();
    shop->m_passport = passport;
    shop->m_productId = productId;
    shop->m_serverCode = serverCode;
    shop->m_param = param;
    shop->m_roleId = roleId;
    shop->m_itemName = itemName;
    gx::log("budan1");
    // Runs before the caller gets the page, so re-delivery is started ahead of the new purchase.
    redeliverPurchases();
    return shop;
}

std::shared_ptr<SupportPage> PublisherSdk::makeSupportPage(const std::optional<std::string>& vipLevel)
{
    auto page = std::make_shared<SupportPage>();
    page->m_vipLevel = vipLevel;
    return page;
}

void PublisherSdk::reportServerLogin(const std::string&, const std::string&)
{
    SdkReports().reportLoginStep("upd_chserver");
    const std::shared_ptr<InGameStepTimer> timer = InGameStepTimer::shared();
    // A loaded view marks the timer as set up: asking for view() loads it, so later logins in the
    // same process skip this block. With no root controller the view is still loaded, only not
    // attached.
    if (!timer->isViewLoaded()) {
        const std::shared_ptr<sdk::ViewController> root = sdk::Window::applicationWindow()->rootViewController();
        if (root)
            root->view()->addSubview(timer->view());
        else
            timer->view();
    }
    SdkReports().uploadEvent("role_login");
    gx::log("budan2");
    redeliverPurchases();
}

// Both steps use the same StorePurchases object, in this order. The shop and each server login run
// this too, so it has to bear being repeated.
void PublisherSdk::redeliverPurchases()
{
    const std::shared_ptr<StorePurchases> store = StorePurchases::create();
    store->redeliver();
    store->redeliverIfPending();
}

} // namespace sdk
