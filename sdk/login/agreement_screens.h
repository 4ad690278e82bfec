#pragma once
// The start-up agreement screen and the rules page over the login panel.

#include "sdk/platform/ui_view.h"

#include <memory>
#include <string>

namespace sdk {

class LoginController;

/** The agreement screen shows until "Agree" is tapped; the rules page opens from the panel and its back button
 *  closes it. Main thread. */
class AgreementScreens
{
public:
    struct Views
    {
        /** The agreement screen, or the rules page when it opened later. */
        std::shared_ptr<sdk::View> m_agreementView;
        std::shared_ptr<sdk::Button> m_agreementCheckbox;
    };

    explicit AgreementScreens(LoginController& owner);

    /** The views, open to whoever checks or stands in for a screen. */
    Views& views() { return m_views; }
    const Views& views() const { return m_views; }

    void showAgreementScreen();
    /** The rules page over the panel. */
    void showRulesPage(const std::shared_ptr<sdk::View>& panel);
    /** The agreement page's address: "hn_17" with its three markers filled; empty (logged) when it cannot be made
     *  or is not https. */
    std::string agreementURL() const;

private:
    void toggleAgreementCheckbox(sdk::Button& checkbox);
    void agreementAccepted();
    void closeRulesPage();

    LoginController& m_owner;
    Views m_views;
};

} // namespace sdk
