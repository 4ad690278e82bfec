/*
 * Drives the login from the moment its view loads to the point where a login way takes over.
 * Loading reads the project fields, then either asks for agreement or requests the notice; both
 * the reply and a failed request lead to the screen choice. A stored last user name starts a
 * countdown that logs in by the stored way unless the user switches account, while otherwise the
 * panel opens. Two text flags in the shared state, one for the switch and one for the fired
 * countdown, tell later callbacks which path was taken.
 */
#include "sdk/login/login_controller.h"

#include "gx/platform/main_dispatch_queue.h"
#include "gx/base/log.h"
#include "sdk/core/endpoint_list.h"
#include "sdk/core/text_cipher.h"
#include "sdk/core/input_rules.h"
#include "sdk/core/project_config.h"
#include "sdk/core/sdk_reports.h"
#include "sdk/core/sdk_requests.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/core/sdk_form.h"
#include "sdk/core/sdk_settings.h"
#include "sdk/login/account_screens.h"
#include "sdk/login/agreement_screens.h"
#include "sdk/login/login_completion.h"
#include "sdk/login/login_panel.h"
#include "sdk/login/login_requests.h"
#include "sdk/login/login_ways.h"
#include "sdk/login/saved_logins.h"
#include "sdk/platform/foundation.h"
#include "sdk/platform/url_session.h"
#include "sdk/core/stored_keys.h"
#include "sdk/core/stored_records.h"

namespace sdk {

// Start-up, the configuration and notice requests, the screen choice and the auto-login countdown.
//
// Threads: request completions run on the URL session's queue. They parse the reply there and hand everything else
// to the main queue with a weak reference, so a controller that went meanwhile is simply not found; the strong
// reference is only ever taken on the main thread, where the controller is also released.


namespace {

constexpr const char kSuccessCode[] = "1000";

// Null must count as blank: callers pass it for a missing value, and the notice handling
// dereferences its message as soon as this returns false.
bool isBlank(const SdkValue* value)
{
    return InputRules().isBlank(value);
}

std::string shortVersion()
{
    const std::optional<SdkValue> version = sdk::Bundle::infoValue("CFBundleShortVersionString");
    return SdkValue::textForm(version ? &*version : nullptr);
}

// A server time or period: a number, or a text of digits; anything else is refused (logged) and stays unset.
std::optional<std::string> secondsSetting(const SdkValue* value, const char* key)
{
    // A missing key is not a refusal: it yields the text form of null without a log line. The
    // empty optional is kept for a value that is there but unusable.
    if (!value)
        return SdkValue::textForm(value);
    if (value->kind() == SdkValue::Kind::Integer || value->kind() == SdkValue::Kind::Double)
        return value->textForm();
    if (value->isText()) {
        const std::string& text = value->textValue();
        // One leading minus is skipped and at least one digit must follow: "-5" and "120" pass,
        // while "", "-" and "1.5" are refused. A fraction gets through only as a number value,
        // handled above.
        size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
        bool digits = i < text.size();
        for (; i < text.size(); ++i)
            digits = digits && text[i] >= '0' && text[i] <= '9';
        if (digits)
            return text;
    }
    gx::log("SDK notice reply: \"%s\" is not a number; it is ignored", key);
    return std::nullopt;
}

} // namespace

// No shared pointer owns the object yet, so a weak reference taken during construction would be
// empty. That is why the observers are registered when the view loads and not here.
LoginController::LoginController()
    : m_panel(std::make_unique<LoginPanel>(*this))
    , m_agreement(std::make_unique<AgreementScreens>(*this))
    , m_accountScreens(std::make_unique<AccountScreens>(*this))
    , m_logins(std::make_unique<LoginWays>(*this))
    , m_completion(std::make_unique<LoginCompletion>(*this))
{
}

LoginController::~LoginController()
{
    m_noticeObserver.reset();
    m_keyboardShowObserver.reset();
    m_keyboardHideObserver.reset();
    // Zero means that no countdown is pending. Dropping the timer here leaves no countdown waiting
    // for a controller that has gone.
    if (m_state.m_countdownTimer != 0)
        gx::MainDispatchQueue::invalidateTimer(m_state.m_countdownTimer);
}

std::shared_ptr<LoginController> LoginController::create()
{
    // Shared ownership is a precondition for the callbacks: without it the weak reference they
    // capture is empty and they do nothing.
    return std::make_shared<LoginController>();
}

std::weak_ptr<LoginController> LoginController::weakSelf()
{
    return std::static_pointer_cast<LoginController>(weak_from_this().lock());
}

std::string LoginController::imageNamed(const std::string& name) const
{
    if (m_state.m_imageFolder.empty() || name.empty())
        return std::string();
    // The file is only probed and the bare name is returned, not the path. For "hn_fh" the probe
    // is "Image.bundle/hn_fh.png"; if that is not found, the result is empty.
    return sdk::Bundle::pathForResource(m_state.m_imageFolder + "/" + name + ".png").empty() ? std::string() : name;
}

void LoginController::viewDidLoad()
{
    // The observers belong to this controller: they go with it, and a notice posted later finds nobody.
    const std::weak_ptr<LoginController> weak = weakSelf();
    m_noticeObserver = sdk::NotificationCenter::addObserver(kNoticeAgreedNotification, [weak](const sdk::Notification& n) {
        if (const auto self = weak.lock())
            self->noticeAgreed(n);
    });
    m_keyboardShowObserver =
        sdk::NotificationCenter::addObserver(sdk::kKeyboardWillShowNotification, [weak](const sdk::Notification& n) {
            if (const auto self = weak.lock())
                self->keyboardWillShow(n);
        });
    m_keyboardHideObserver =
        sdk::NotificationCenter::addObserver(sdk::kKeyboardWillHideNotification, [weak](const sdk::Notification& n) {
            if (const auto self = weak.lock())
                self->keyboardWillHide(n);
        });

    SdkReports().uploadEvent("gc_startView");

    const std::optional<SdkValue> endpoints = sdk::EndpointList::stored();
    // An empty stored dictionary counts the same as none, so both cases ask for the configuration
    // again.
    if (!endpoints || endpoints->dictionaryValue().empty()) {
        // Queued: it starts only after the start-up below has run.
        gx::MainDispatchQueue::async([weak] {
            // The controller is only checked for existence. The download needs nothing from it, so
            // no reference is held while the configuration request runs.
            if (weak.lock())
                sdk::EndpointList::requestConfiguration([] { downloadEndpointList(); });
        });
    }

    // These fields must be in the state before the last step of this method, since both the
    // agreement address and the notice form are made from it. When they cannot be read, a message
    // shows and start-up still goes on with the fields as they were.
    const std::optional<SdkProjectFields> fields = ProjectConfig().projectFields();
    if (fields) {
        m_state.m_siteCode = fields->siteCode;
        m_state.m_gameCode = fields->gameCode;
        m_state.m_packageName = fields->packageName;
        m_state.m_language = fields->language;
        m_state.m_isIPGame = fields->isIPGame;
    } else {
        showMessage(std::string("Tips"), std::string("Configuration error"), std::nullopt,
                    std::nullopt);
    }
    m_state.m_appVersion = shortVersion();

    view()->backgroundColor = sdk::Color{0.0, 0.0, 0.0, 0.5};

    // Only whether an image's file is there is used: a missing one gives an image view without image.
    m_state.m_imageFolder = "Image.bundle";

    // Only the exact value written on acceptance counts as agreement. Otherwise start-up pauses at
    // the agreement screen, whose button makes the notice request instead.
    const std::optional<std::string> agreed = sdk::SdkDefaults::stringForKey(kAgreementKey);
    if (agreed && *agreed == kAgreementKey)
        requestNotice();
    else
        m_agreement->showAgreementScreen();
}

void LoginController::downloadEndpointList()
{
    // No fallback: a failed download leaves the list as it is, and the next controller asks again.
    sdk::EndpointList::download(false);
}

void LoginController::requestNotice()
{
    const std::weak_ptr<LoginController> weak = weakSelf();
    // The reply and the error callback both end in the screen choice, so a failed request does not
    // block the login. The last callback only reports a step for a successful reply and captures
    // no controller.
    LoginRequests::postForm(
        "hn_6", LoginRequests::noticeForm(m_state),
        [weak](const std::optional<SdkValue>& object) {
            if (const auto self = weak.lock())
                self->applyNoticeReply(object);
        },
        [weak](const std::string& error) {
            gx::log("SDK notice request failed: %s", error.c_str());
            if (const auto self = weak.lock())
                self->chooseScreen();
        },
        [](const std::optional<SdkValue>& object) {
            const SdkValue* code = object ? object->find("code") : nullptr;
            if (SdkValue::textForm(code) == kSuccessCode)
                SdkReports().reportLoginStep("upd_show_sdk");
        });
}

void LoginController::applyNoticeReply(const std::optional<SdkValue>& reply)
{
    // An absent reply gives a null code, which does not match the success code. Past this check
    // the reply is therefore present and can be read without testing it again.
    const SdkValue* code = reply ? reply->find("code") : nullptr;
    if (SdkValue::textForm(code) != kSuccessCode) {
        // Left alone, only the veil would remain with no way on: go to the screens without server settings, and
        // say why.
        gx::log("SDK notice reply: code %s; the login screens show without server settings",
                SdkValue::textForm(code).c_str());
        const SdkValue* message = reply ? reply->find("msg") : nullptr;
        if (!isBlank(message))
            showMessage(std::nullopt, message->textForm(), std::nullopt, std::nullopt);
        chooseScreen();
        return;
    }
    // Only a dictionary is stored, because the completion of a login later looks up "code" and
    // "content" in it. With any other value the state keeps what it had.
    const SdkValue* notice = reply->find("notice");
    if (notice && notice->isDictionary())
        m_state.m_notice = *notice;
    else if (notice)
        gx::log("SDK notice reply: \"notice\" is not a dictionary; it is ignored");
    m_state.m_facebookValidSeconds = secondsSetting(reply->find("excTime"), "excTime");
    m_state.m_serverNow = secondsSetting(reply->find("nowTime"), "nowTime");
    m_state.m_showFacebookButton = SdkValue::textForm(reply->find("openFBButton"));
    m_state.m_showGuestButton = SdkValue::textForm(reply->find("showfast"));
    chooseScreen();
}

void LoginController::chooseScreen()
{
    // Only the presence of the stored name is tested here, in its stored form; decrypting it is
    // left to the auto-login.
    const std::optional<SdkValue> lastName = sdk::SdkDefaults::objectForKey(keys::kLastUserName);
    if (!isBlank(lastName ? &*lastName : nullptr)) {
        showAutoLogin();
        return;
    }
    // Without a last login the saved accounts decide what the panel offers: none gives the login
    // ways, one or more gives the last account.
    const bool noneSaved = SavedAccounts::load().empty();
    m_panel->showPanel();
    if (noneSaved)
        m_panel->showLoginWays();
    else
        m_panel->showLastAccount();
}

void LoginController::showAutoLogin()
{
    const std::optional<std::string> type = sdk::SdkDefaults::stringForKey(keys::kLastUserType);
    std::string name;
    // For Apple the name to display comes from a key of its own and is read as plain text; for the
    // other ways it is the decrypted user name. It serves the label only, and the login itself
    // reads the stored values again.
    if (type && *type == kApple)
        name = sdk::SdkDefaults::stringForKey(keys::kLastName).value_or(std::string());
    else
        name = SavedLogins::decryptStored(keys::kLastUserName, false);

    const sdk::Rect area = view()->bounds();
    // Centred across, but its middle lies 15 above the view's: in a 400 by 800 area the box starts
    // at 50, 295 and ends at 475, so its centre is at 385 instead of 400.
    auto overlay = std::make_shared<sdk::View>(sdk::Rect{area.midX() - 150.0, area.midY() - 105.0, 300.0, 180.0});
    overlay->backgroundColor = sdk::Color::blackColor();
    overlay->alpha = 0.5;
    overlay->cornerRadius = 10.0;
    overlay->masksToBounds = true;
    view()->addSubview(overlay);
    // Set before the spinner is requested, as that method adds to this view and returns at once
    // when there is none.
    m_autoLoginView = overlay;

    auto nameLabel = std::make_shared<sdk::Label>(sdk::Rect{20.0, 20.0, 260.0, 40.0});
    nameLabel->text = name;
    nameLabel->textAlignment = sdk::TextAlignment::Center;
    nameLabel->textColor = sdk::Color::whiteColor();
    overlay->addSubview(nameLabel);

    showSpinner(sdk::Rect{100.0, 90.0, 25.0, 25.0});

    auto loggedIn = std::make_shared<sdk::Label>(sdk::Rect{120.0, 70.0, 160.0, 40.0});
    loggedIn->text = "Logged In";
    loggedIn->textAlignment = sdk::TextAlignment::Left;
    loggedIn->textColor = sdk::Color::whiteColor();
    loggedIn->fontSize = 10.0;
    overlay->addSubview(loggedIn);

    auto switchButton = std::make_shared<sdk::Button>(sdk::Button::Type::System, sdk::Rect{60.0, 120.0, 180.0, 40.0});
    switchButton->setTitle("Switch account", sdk::ControlState::Normal);
    switchButton->tintColor = sdk::Color::whiteColor();
    switchButton->borderColor = sdk::Color::whiteColor();
    switchButton->borderWidth = 2.0;
    switchButton->cornerRadius = 5.0;
    connect(*switchButton, "NB_QieHuanLoginbuttonAction",
            [](LoginController& self, sdk::Button&) { self.switchAccountTapped(); });
    overlay->addSubview(switchButton);

    // A countdown still pending is dropped first. Otherwise two could end and each would start a
    // login.
    if (m_state.m_countdownTimer != 0)
        gx::MainDispatchQueue::invalidateTimer(m_state.m_countdownTimer);
    const std::weak_ptr<LoginController> weak = weakSelf();
    m_state.m_countdownTimer = gx::MainDispatchQueue::scheduleTimer(kCountdownSeconds, false, [weak] {
        if (const auto self = weak.lock())
            self->countdownEnded();
    });
}

void LoginController::showSpinner(const sdk::Rect& rect)
{
    if (!m_autoLoginView)
        return;
    // The rectangle's origin is taken as the spinner's centre: 100, 90 with a size of 25 puts the
    // corner at 87.5, 77.5.
    auto indicator = std::make_shared<sdk::ActivityIndicator>(
        sdk::Rect{rect.x - rect.width / 2.0, rect.y - rect.height / 2.0, rect.width, rect.height});
    indicator->tag = kIndicatorTag;
    indicator->style = sdk::systemMajorVersion() >= 13 ? sdk::ActivityIndicator::Style::Large
                                                       : sdk::ActivityIndicator::Style::WhiteLarge;
    indicator->cornerRadius = rect.height / 2.0;
    indicator->masksToBounds = true;
    indicator->animating = true;
    m_autoLoginView->addSubview(indicator);
}

void LoginController::countdownEnded()
{
    // The timer has fired, so its handle is cleared and nobody later invalidates a finished one.
    // The fired flag is set before the switch test, as the failure handling depends on it alone.
    m_state.m_countdownTimer = 0;
    m_state.m_autoLoginFired = "1";
    if (m_state.m_autoLoginSwitch && *m_state.m_autoLoginSwitch == "1")
        return;
    // "2" records that the countdown went through to a login, against "1" for a user who chose to
    // switch. The handler for an agreed notice reopens the panel only on "2".
    m_state.m_autoLoginSwitch = "2";
    if (m_autoLoginView)
        m_autoLoginView->removeFromSuperview();
    m_autoLoginView.reset();

    const std::string name = SavedLogins::decryptStored(keys::kLastUserName, false);
    const std::string password = SavedLogins::decryptStored(keys::kLastPassword, true);
    const std::string type = sdk::SdkDefaults::stringForKey(keys::kLastUserType).value_or(std::string());
    if (type == kGuest) {
        m_logins->guestLogin();
    } else if (type == kAccount) {
        // The account login expects a tapped button, so one is made that never reaches the screen;
        // its tag marks the automatic login. Name and password go into the state before the call,
        // since the button carries neither.
        auto sender = std::make_shared<sdk::Button>();
        sender->tag = kAutoLoginTag;
        m_state.m_pendingName = name;
        m_state.m_pendingPassword = password;
        m_logins->accountLoginTapped(*sender);
    } else if (type == kFacebook) {
        // The argument order differs between the two calls: the Facebook login takes the stored
        // password first, the Apple login the name first.
        m_logins->facebookLogin(password, name);
    } else if (type == kApple) {
        m_logins->appleLoginWithServer(name, password);
    } else {
        // Game Center or an unknown way starts no login: offer the login ways rather than leave the veil alone.
        gx::log("SDK auto-login: no login for the stored way \"%s\"; the login ways show", type.c_str());
        m_panel->showPanel();
        m_panel->showLoginWays();
    }
}

void LoginController::switchAccountTapped()
{
    // With "1" set, a countdown that still ended would return before logging in, and an agreed
    // notice would not reopen the panel.
    m_state.m_autoLoginSwitch = "1";
    if (m_autoLoginView)
        m_autoLoginView->removeFromSuperview();
    m_autoLoginView.reset();
    // The countdown never fires now (on the device its fire date moves to the distant future).
    if (m_state.m_countdownTimer != 0)
        gx::MainDispatchQueue::invalidateTimer(m_state.m_countdownTimer);
    m_state.m_countdownTimer = 0;
    m_panel->showPanel();
    m_panel->showLastAccount();
}

void LoginController::showLoginWaysAfterFailure()
{
    // The login ways open here only once the countdown has fired. By then its overlay is gone, and
    // after a failed automatic login the user needs a way on; before that the call changes
    // nothing.
    if (!m_state.m_autoLoginFired || *m_state.m_autoLoginFired != "1")
        return;
    m_panel->showPanel();
    m_panel->showLoginWays();
}

void LoginController::noticeAgreed(const sdk::Notification&)
{
    // An unset flag or a switch by the user ends here. Only after an automatic login does agreeing
    // to the notice bring back the panel with the last account.
    if (!m_state.m_autoLoginSwitch || *m_state.m_autoLoginSwitch != "2")
        return;
    m_panel->showPanel();
    m_panel->showLastAccount();
}

} // namespace sdk
