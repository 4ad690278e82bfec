/*
 * Shows the membership text in a web view in two settings: a start-up screen that asks for
 * agreement, and a page opened over the login panel with a back button. Both load the address
 * built from one endpoint pattern and the controller's game code, language and package name, so
 * those must be set first. Accepting stores a flag that start-up reads next time, then lets the
 * controller go on to its notice request. Both settings keep their panel in the same view field,
 * so closing acts on whichever was opened last.
 */
#include "sdk/login/agreement_screens.h"

#include "gx/base/log.h"
#include "sdk/core/endpoint_list.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/core/sdk_form.h"
#include "sdk/login/login_controller.h"
#include "sdk/platform/web_view.h"

namespace sdk {

namespace {

constexpr const char kAgreeColor[] = "#FF3EFF";

sdk::Color agreeColor()
{
    // White stands in when the text cannot be read as a colour, so the button still gets a
    // background.
    return sdk::Color::fromHexText(kAgreeColor).value_or(sdk::Color::whiteColor());
}

} // namespace

AgreementScreens::AgreementScreens(LoginController& owner)
    : m_owner(owner)
{
}

std::string AgreementScreens::agreementURL() const
{
    const std::optional<std::string> pattern = sdk::EndpointList::url("hn_17");
    if (!pattern)
        return std::string();
    // The values fill the pattern by position: game code, language, package name. Changing their
    // order here puts them in the wrong places of the address.
    const std::optional<std::string> url = sdk::SdkForm::fillTemplate(
        *pattern, {m_owner.m_state.m_gameCode, m_owner.m_state.m_language, m_owner.m_state.m_packageName},
        "the agreement page \"hn_17\"");
    if (!url)
        return std::string();
    // The comparison is also well defined for an address shorter than eight characters: it simply
    // comes out unequal, and the address is refused.
    if (url->compare(0, 8, "https://") != 0) {
        gx::log("SDK agreement page: \"hn_17\" is not an https address; the page is not loaded");
        return std::string();
    }
    return *url;
}

void AgreementScreens::showAgreementScreen()
{
    auto panel = LoginController::centredPanel();
    // The layout hangs on the panel's width alone. With a side of 300 the page takes the top 220,
    // the checkbox row starts at 225, and the button spans 250 to 290, starting 50 from the left.
    const double side = panel->frame().width;
    m_owner.view()->addSubview(panel);
    m_views.m_agreementView = panel;

    auto page = std::make_shared<sdk::WebView>(sdk::Rect{0.0, 0.0, side, side - 80.0}, sdk::WebViewConfiguration());
    page->backgroundColor = sdk::Color::whiteColor();
    panel->addSubview(page);
    page->loadRequest(agreementURL());

    auto checkbox = std::make_shared<sdk::Button>(sdk::Button::Type::Custom, sdk::Rect{20.0, side - 75.0, 20.0, 20.0});
    checkbox->setImage(m_owner.imageNamed("hn_jz"), sdk::ControlState::Normal);
    // The selected state carries the "not agreed" image, so a fresh, unselected checkbox already
    // means agreement and the button below starts enabled.
    checkbox->setImage(m_owner.imageNamed("hn_bjz"), sdk::ControlState::Selected);
    m_owner.connect(*checkbox, "NB_LoginXieYiButton:",
                    [](LoginController& self, sdk::Button& sender)
                    { self.m_agreement->toggleAgreementCheckbox(sender); });
    panel->addSubview(checkbox);

    auto label =
        std::make_shared<sdk::Label>(sdk::Rect{checkbox->frame().maxX() + 5.0, side - 75.0, side - 30.0, 20.0});
    label->text = "Agree《Membership regulations》";
    label->textAlignment = sdk::TextAlignment::Center;
    label->fontSize = 10.0;
    label->adjustsFontSizeToFitWidth = true;
    label->backgroundColor = sdk::Color::whiteColor();
    panel->addSubview(label);

    auto agree = std::make_shared<sdk::Button>(sdk::Button::Type::System,
                                               sdk::Rect{(side - 200.0) / 2.0, side - 50.0, 200.0, 40.0});
    agree->setTitle("Agree", sdk::ControlState::Normal);
    agree->cornerRadius = 10.0;
    agree->backgroundColor = agreeColor();
    m_owner.connect(*agree, "NB_LoginXYbuttonAction",
                    [](LoginController& self, sdk::Button&) { self.m_agreement->agreementAccepted(); });
    panel->addSubview(agree);
    // This field holds the "Agree" button, not the checkbox: the toggle handler recolours and
    // disables it through this pointer.
    m_views.m_agreementCheckbox = agree;
}

void AgreementScreens::toggleAgreementCheckbox(sdk::Button& checkbox)
{
    checkbox.selected = !checkbox.selected;
    if (!m_views.m_agreementCheckbox)
        return;
    // Selected shows the empty box: not agreed.
    m_views.m_agreementCheckbox->backgroundColor = checkbox.selected ? sdk::Color::lightGrayColor() : agreeColor();
    m_views.m_agreementCheckbox->userInteractionEnabled = !checkbox.selected;
}

void AgreementScreens::agreementAccepted()
{
    // The key is stored as its own value, because start-up compares the stored text with the key.
    // Once it matches, later starts skip this screen and request the notice directly.
    sdk::SdkDefaults::setObject(LoginController::kAgreementKey, SdkValue::text(LoginController::kAgreementKey));
    m_owner.requestNotice();
    if (m_views.m_agreementView)
        m_views.m_agreementView->removeFromSuperview();
}

void AgreementScreens::showRulesPage(const std::shared_ptr<sdk::View>& loginPanel)
{
    if (!loginPanel) {
        gx::log("SDK rules page: no login panel to show it over");
        return;
    }
    // Bounds rather than frame, because the page becomes a subview of the panel and must cover it
    // in the panel's own coordinates.
    const sdk::Rect area = loginPanel->bounds();
    auto panel = std::make_shared<sdk::View>(area);
    panel->backgroundColor = sdk::Color::blackColor();
    panel->cornerRadius = 20.0;
    loginPanel->addSubview(panel);
    m_views.m_agreementView = panel;

    auto back = std::make_shared<sdk::Button>(sdk::Button::Type::Custom, sdk::Rect{20.0, 15.0, 30.0, 30.0});
    back->setImage(m_owner.imageNamed("hn_fh"), sdk::ControlState::Normal);
    m_owner.connect(*back, "LoginBlackXYBtnAction",
                    [](LoginController& self, sdk::Button&) { self.m_agreement->closeRulesPage(); });
    panel->addSubview(back);

    auto title = std::make_shared<sdk::Label>(sdk::Rect{60.0, 10.0, area.width - 120.0, 40.0});
    title->text = "Commercial agreement";
    title->textColor = sdk::Color::whiteColor();
    title->textAlignment = sdk::TextAlignment::Center;
    title->adjustsFontSizeToFitWidth = true;
    panel->addSubview(title);

    auto page = std::make_shared<sdk::WebView>(sdk::Rect{0.0, 60.0, area.width, area.height - 60.0},
                                               sdk::WebViewConfiguration());
    page->backgroundColor = sdk::Color::whiteColor();
    panel->addSubview(page);
    page->loadRequest(agreementURL());
}

void AgreementScreens::closeRulesPage()
{
    if (m_views.m_agreementView)
        m_views.m_agreementView->removeFromSuperview();
}

} // namespace sdk
