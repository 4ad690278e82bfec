#pragma once
// The login panel: its two layouts (the login ways; the last account first), the row of login-way buttons and the
// account-login form over it.

#include "sdk/platform/ui_view.h"

#include <memory>
#include <string>

namespace sdk {

class LoginController;

/** Every call builds new views and points the fields at them; earlier ones stay beneath. Main thread. */
class LoginPanel
{
public:
    /** The panel's views and controls; empty until their layout is built. */
    struct Views
    {
        std::shared_ptr<sdk::View> m_panelView;
        std::shared_ptr<sdk::View> m_wayButtonRow;
        std::shared_ptr<sdk::Button> m_guestButton;
        std::shared_ptr<sdk::View> m_lastAccountBox;
        std::shared_ptr<sdk::Label> m_lastAccountLabel;
        std::shared_ptr<sdk::ImageView> m_headerImage;
        /** The account-login form and its fields. */
        std::shared_ptr<sdk::View> m_accountLoginView;
        std::shared_ptr<sdk::TextField> m_accountField;
        std::shared_ptr<sdk::TextField> m_passwordField;
    };

    explicit LoginPanel(LoginController& owner);

    /** The views, open to whoever checks or stands in for a screen. */
    Views& views() { return m_views; }
    const Views& views() const { return m_views; }

    /** A fresh white panel, centred on the screen. */
    void showPanel();
    void showLoginWays();
    void showLastAccount();
    /** The account-login form over the panel. */
    void showAccountLogin();

    /** The panel the other screens lay themselves on; empty before the first. */
    const std::shared_ptr<sdk::View>& panelView() const { return m_views.m_panelView; }
    /** A panel of the account-login and account screens laid on the central panel: the black frame, back button,
     *  title and white content area (returned through `area`). */
    std::shared_ptr<sdk::View> accountPanel(const std::string& title, const char* backName,
                                            void (*back)(LoginController&), std::shared_ptr<sdk::View>& area);
    /** The guest button takes taps again (or no longer) while a guest login runs. */
    void setGuestButtonEnabled(bool enabled);
    /** The name in the last-account box; empty without one. */
    std::string lastAccountName() const;
    /** Shows an account in the last-account box: its name, and its way's icon when the icon is known. */
    void showAccount(const std::string& name, const std::string& icon);
    /** Empties the last-account box. */
    void clearLastAccount();
    /** What the account-login form's fields hold. */
    std::string typedName() const;
    std::string typedPassword() const;
    /** The arrow of the last-account box: opens the saved accounts under the box, or closes them. */
    void toggleSavedAccountList(sdk::Button& sender);
    /** The field after this one on the account-login form; none otherwise. */
    std::shared_ptr<sdk::TextField> nextField(const sdk::TextField& field) const;

private:
    void loginWaysTapped();
    void lastAccountTapped();
    void addLoginWayButtons();
    /** The show-password toggle of the account-login form. */
    void togglePasswordShown(sdk::Button& toggle);
    void closeAccountLogin();

    LoginController& m_owner;
    Views m_views;
};

} // namespace sdk
