#include "sdk/linux/sdk_stand_in_control.h"

#include "sdk/platform/store_kit.h"
#include "sdk/platform/ui_kit.h"
#include "sdk/platform/ui_view.h"
#include "sdk/platform/web_view.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>

// The scripted input's "sdk" lines: what a player does on the SDK's screens, which Linux does not draw, and what
// the shop's page and the store would do on a device.

namespace {

struct Verb
{
    const char* name;
    size_t minWords;
    size_t maxWords;
};

constexpr Verb kVerbs[] = {
    {"tap", 1, 1},          // tap TITLE|IMAGE|ACTION: the topmost enabled button so named
    {"alert", 1, 1},        // alert INDEX: the action of the alert on screen
    {"page-loaded", 0, 0},  // the topmost web view's page finished loading (failed, without an address)
    {"page-failed", 1, 1},  // page-failed ERROR: it failed to load
    {"page", 1, 2},         // page NAME [BODY]: the topmost web view's page posts the message from its main frame
    {"product", 3, 3},      // product ID PRICE CURRENCY: the store sells the product
};

bool parseIndex(const std::string& word, size_t& out)
{
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos || word.size() > 6)
        return false;
    out = static_cast<size_t>(std::strtoul(word.c_str(), nullptr, 10));
    return true;
}

bool parsePrice(const std::string& word, double& out)
{
    errno = 0;
    char* end = nullptr;
    out = std::strtod(word.c_str(), &end);
    return !word.empty() && errno == 0 && *end == '\0' && std::isfinite(out) && out >= 0.0 && out < 1e9;
}

std::shared_ptr<sdk::View> rootView()
{
    sdk::Window* window = sdk::Window::applicationWindow();
    const std::shared_ptr<sdk::ViewController> root = window ? window->rootViewController() : nullptr;
    return root ? root->view() : nullptr;
}

// Topmost first: later subviews lie over earlier ones. Hidden views and what they hold are skipped.
template <typename Match>
sdk::View* topmost(sdk::View& view, const Match& match)
{
    if (view.hidden)
        return nullptr;
    const auto& children = view.subviews();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (sdk::View* found = topmost(**it, match))
            return found;
    }
    return match(view) ? &view : nullptr;
}

sdk::Button* namedButton(sdk::View& root, const std::string& name)
{
    sdk::View* found = topmost(root, [&name](sdk::View& view) {
        auto* button = dynamic_cast<sdk::Button*>(&view);
        if (!button || !button->enabled || !button->takesTouches())
            return false;
        const std::vector<std::string> actions = button->actionNames();
        return button->title() == name || (!button->image().empty() && button->image() == name) ||
               (!actions.empty() && actions.front() == name);
    });
    return static_cast<sdk::Button*>(found);
}

sdk::WebView* topWebView(sdk::View& root)
{
    return static_cast<sdk::WebView*>(
        topmost(root, [](sdk::View& view) { return dynamic_cast<sdk::WebView*>(&view) != nullptr; }));
}

} // namespace

std::string SdkStandInControl::checkReplayLine(const std::vector<std::string>& words)
{
    if (words.empty())
        return "no verb (tap, alert, page-loaded, page-failed, page or product)";
    for (const Verb& verb : kVerbs) {
        if (words[0] != verb.name)
            continue;
        const size_t count = words.size() - 1;
        if (count < verb.minWords || count > verb.maxWords)
            return "\"" + words[0] + "\" takes " + std::to_string(verb.minWords) +
                   (verb.maxWords != verb.minWords ? " or " + std::to_string(verb.maxWords) : std::string()) +
                   " words";
        size_t index = 0;
        double price = 0.0;
        if (words[0] == "alert" && !parseIndex(words[1], index))
            return "the alert's action is not an index";
        if (words[0] == "product" && !parsePrice(words[2], price))
            return "the product's price is not a number";
        return std::string();
    }
    return "unknown verb \"" + words[0] + "\"";
}

bool SdkStandInControl::replayLineReady(const std::vector<std::string>& words)
{
    if (!checkReplayLine(words).empty())
        return false;
    if (words[0] == "product")
        return true;
    if (words[0] == "alert") {
        const std::vector<SdkAlertRecord> shown = alerts();
        return !shown.empty() && shown.back().shown;
    }
    const std::shared_ptr<sdk::View> root = rootView();
    if (!root)
        return false;
    return words[0] == "tap" ? namedButton(*root, words[1]) != nullptr : topWebView(*root) != nullptr;
}

std::string SdkStandInControl::runReplayLine(const std::vector<std::string>& words)
{
    const std::string why = checkReplayLine(words);
    if (!why.empty())
        return why;
    const std::string& verb = words[0];
    if (verb == "product") {
        sdk::Product product;
        product.productIdentifier = words[1];
        parsePrice(words[2], product.price);
        product.currencyCode = words[3];
        addStoreProduct(product);
        return std::string();
    }
    if (verb == "alert") {
        size_t index = 0;
        parseIndex(words[1], index);
        return pressAlertAction(index) ? std::string() : "no alert on screen with action " + words[1];
    }
    const std::shared_ptr<sdk::View> root = rootView();
    if (!root)
        return "no SDK screen is up";
    if (verb == "tap") {
        sdk::Button* button = namedButton(*root, words[1]);
        if (!button)
            return "no enabled button \"" + words[1] + "\" on the SDK's screens";
        tap(*button);
        return std::string();
    }
    sdk::WebView* page = topWebView(*root);
    if (!page)
        return "no web view on the SDK's screens";
    if (verb == "page-loaded") {
        // A page without an address (its endpoint unknown, as offline) cannot load, as on a device.
        const std::string url = page->currentURL();
        if (url.compare(0, 8, "https://") == 0 || url.compare(0, 7, "http://") == 0)
            finishNavigation(*page);
        else
            failNavigation(*page, "no address to load");
    } else if (verb == "page-failed") {
        failNavigation(*page, words[1]);
    } else {
        sdk::ScriptMessage message;
        message.name = words[1];
        message.body = words.size() > 2 ? words[2] : std::string();
        message.frameURL = page->currentURL();
        if (!deliverScriptMessage(*page, message))
            return "the page's message \"" + words[1] + "\" has no handler";
    }
    return std::string();
}
