#pragma once
// Fixtures of the login tests: a configuration pointing at the loopback server, the saved-account keys, a login
// controller shown over the root view controller, and lookups in its view tree.

#include "sdk/core/endpoint_list.h"
#include "sdk/core/text_cipher.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/login/account_screens.h"
#include "sdk/login/agreement_screens.h"
#include "sdk/login/login_completion.h"
#include "sdk/login/login_controller.h"
#include "sdk/login/login_panel.h"
#include "sdk/login/login_ways.h"
#include "sdk/login/saved_account_list.h"
#include "sdk/platform/secure_item_store.h"
#include "sdk/platform/ui_kit.h"
#include "sdk/platform/ui_view.h"
#include "tests/sdk/sdk_test_support.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace gx::test {

constexpr const char kUserNameKey[] = "name-key-for-tests";
constexpr const char kPasswordKey[] = "password-key-for-tests";

/** Saved-account texts and records as the completion writes them (empty texts stay empty). */
inline std::string encryptedName(const std::string& text)
{
    return *sdk::TextCipher::encryptToHex(text, kUserNameKey);
}

inline std::string encryptedSecret(const std::string& text)
{
    return *sdk::TextCipher::encryptToHex(text, kPasswordKey);
}

inline sdk::SdkValue savedEntry(const std::string& name, const std::string& secret, const std::string& type,
                    const std::string& passport, const std::string& shown)
{
    sdk::SdkValue entry = sdk::SdkValue::dictionary();
    entry.set("username", sdk::SdkValue::text(name.empty() ? name : encryptedName(name)));
    entry.set("password", sdk::SdkValue::text(secret.empty() ? secret : encryptedSecret(secret)));
    entry.set("usertype", sdk::SdkValue::text(type));
    entry.set("passprot", sdk::SdkValue::text(passport));
    entry.set("name", sdk::SdkValue::text(shown));
    return entry;
}

/** Depth-first list of the views of type T under the root (the root included). */
template <typename T>
void collectViews(sdk::View& root, std::vector<T*>& out)
{
    if (auto* view = dynamic_cast<T*>(&root))
        out.push_back(view);
    for (const auto& child : root.subviews())
        collectViews(*child, out);
}

template <typename T>
std::vector<T*> viewsOf(sdk::View& root)
{
    std::vector<T*> out;
    collectViews(root, out);
    return out;
}

/** The first button under the root with the title or image. */
inline sdk::Button* findButton(sdk::View& root, const std::string& titleOrImage)
{
    for (sdk::Button* button : viewsOf<sdk::Button>(root)) {
        if (button->title() == titleOrImage || button->image() == titleOrImage)
            return button;
    }
    return nullptr;
}

/** The first button under the root whose first action has the name. */
inline sdk::Button* findAction(sdk::View& root, const std::string& name)
{
    for (sdk::Button* button : viewsOf<sdk::Button>(root)) {
        const std::vector<std::string> names = button->actionNames();
        if (!names.empty() && names[0] == name)
            return button;
    }
    return nullptr;
}

/** Whether the view hangs in the tree under the root. */
inline bool isUnder(const sdk::View* view, const sdk::View& root)
{
    for (const sdk::View* v = view; v; v = v->superview()) {
        if (v == &root)
            return true;
    }
    return false;
}

class LoginTest : public SdkServerTest
{
protected:
    void SetUp() override
    {
        SdkServerTest::SetUp();
        ::setenv("GX_SDK_USERNAME_KEY", kUserNameKey, 1);
        ::setenv("GX_SDK_PASSWORD_KEY", kPasswordKey, 1);
        sdk::SdkDefaults::setSecretStore(std::make_shared<sdk::SecureItemStore>(m_secrets.at("items")));
        forgetLoginKeys();
        bundleFile("List.plist",
                   configurationList({{"sgpli", kProjectFields},
                                      {"url", m_server.url("/config")},
                                      {"download", m_server.url("/urls.plist")}},
                                     {{"hn_6", m_server.url("/notice")}, {"hn_26", m_server.url("/steps")}}));
        bundleFile("Info.plist", plistDocument(plistEntries({{"CFBundleShortVersionString", "2.3"}})));
        answer("/config", "{\"status\":\"0\"}");
        answer("/steps", "{}");
        answer("/events", "{}");
        notice("{\"code\":\"1000\"}");
    }
    void TearDown() override
    {
        dismiss();
        m_server.settle();
        StandInControl::drainMainQueue();
        forgetLoginKeys();
        sdk::SdkDefaults::useDeviceSecretStore();
        ::unsetenv("GX_SDK_USERNAME_KEY");
        ::unsetenv("GX_SDK_PASSWORD_KEY");
        SdkServerTest::TearDown();
    }

    static void forgetLoginKeys()
    {
        for (const char* key : {"loginXieYiButtosn", "last_username", "last_password", "last_usertype", "last_name",
                                "OVZhangHaoXinXi", "UrlStr"})
            sdk::SdkDefaults::removeObject(key);
    }

    /** The notice reply. */
    void notice(const std::string& body) { answer("/notice", body); }
    /** The path answers every request with the body. */
    void answer(const std::string& path, const std::string& body)
    {
        m_server.setHandler(path, [body](const HttpRequest&) {
            HttpResponse response;
            response.body = body;
            return response;
        });
    }

    /** The endpoint list the controller finds, with the agreement page's pattern. */
    void installEndpoints(const std::string& agreementPattern = "/agreement?g=%@&l=%@&p=%@")
    {
        sdk::SdkValue list = sdk::SdkValue::dictionary();
        list.set("hn_6", sdk::SdkValue::text(m_server.url("/notice")));
        list.set("hn_26", sdk::SdkValue::text(m_server.url("/steps")));
        list.set("ht_32", sdk::SdkValue::text(m_server.url("/events")));
        list.set("hn_17", sdk::SdkValue::text(m_server.url(agreementPattern)));
        sdk::EndpointList::install(list);
    }

    static void agree() { sdk::SdkDefaults::setObject("loginXieYiButtosn", sdk::SdkValue::text("loginXieYiButtosn")); }

    /** Stores a last account as the login completion does. */
    static void lastAccount(const std::string& name, const std::string& password, const std::string& type)
    {
        sdk::SdkDefaults::setObject("last_username",
                                    sdk::SdkValue::text(*sdk::TextCipher::encryptToHex(name, kUserNameKey)));
        sdk::SdkDefaults::setObject("last_password",
                                    sdk::SdkValue::text(*sdk::TextCipher::encryptToHex(password, kPasswordKey)));
        sdk::SdkDefaults::setObject("last_usertype", sdk::SdkValue::text(type));
    }

    static void savedAccounts(size_t count)
    {
        sdk::SdkValue::Array list;
        for (size_t i = 0; i < count; ++i)
            list.push_back(sdk::SdkValue::dictionary());
        sdk::SdkDefaults::setObject("OVZhangHaoXinXi", sdk::SdkValue::array(list));
    }

    /** Makes a controller and shows it over the root view controller, as the login handler does. */
    sdk::LoginController& show()
    {
        m_controller = sdk::LoginController::create();
        const auto root = sdk::Window::applicationWindow()->rootViewController();
        root->addChildViewController(m_controller);
        root->view()->addSubview(m_controller->view());
        return *m_controller;
    }

    /** Takes the controller off the screen and lets it go. */
    void dismiss()
    {
        if (!m_controller)
            return;
        m_controller->view()->removeFromSuperview();
        m_controller->removeFromParentViewController();
        m_controller.reset();
    }

    /** What the player sees on top: "veil", "agreement", "overlay", "ways", "last-account" or "other". */
    std::string topScreen() const
    {
        const auto& layers = m_controller->view()->subviews();
        if (layers.empty())
            return "veil";
        const sdk::View* top = layers.back().get();
        if (top == m_controller->agreement().views().m_agreementView.get())
            return "agreement";
        if (top == m_controller->autoLoginView().get())
            return "overlay";
        if (top == m_controller->panel().views().m_panelView.get()) {
            const bool lastAccount = m_controller->panel().views().m_lastAccountBox &&
                                     m_controller->panel().views().m_lastAccountBox->superview() == top;
            return lastAccount ? "last-account" : "ways";
        }
        return "other";
    }

    /** Runs the main queue until something covers the veil. */
    bool waitForScreen() { return pumpMainQueueUntil([this] { return topScreen() != "veil"; }); }

    /** The paths the server saw, in order, without the event uploads (they run beside the others). */
    std::vector<std::string> paths() const
    {
        std::vector<std::string> out;
        for (const HttpRequest& request : m_server.requests()) {
            if (request.path != "/events")
                out.push_back(request.path);
        }
        return out;
    }

    TempDir m_secrets;
    std::shared_ptr<sdk::LoginController> m_controller;
};

} // namespace gx::test
