#pragma once
// The account screens over the login panel: account management, bind types, the account forms and deletion.

#include "sdk/platform/ui_view.h"

#include <memory>
#include <string>

namespace sdk {

class LoginController;

/** The values typed into an account form, taken when its button is tapped. */
struct AccountFormValues
{
    std::string name;
    std::string password;
    std::string repeated;
    std::string email;
};

/** Each opening builds a fresh panel over the login panel; its back button removes only that panel. The forms'
 *  buttons hand their typed values to the controller's requests. Main thread. */
class AccountScreens
{
public:
    /** The account screens' views and fields; empty until their screen is built. */
    struct Views
    {
        std::shared_ptr<sdk::View> m_accountManagementView;
        std::shared_ptr<sdk::View> m_bindTypeView;
        std::shared_ptr<sdk::View> m_resetOrBindView;
        std::shared_ptr<sdk::View> m_deleteChooserView;
        std::shared_ptr<sdk::View> m_deleteFormView;
        std::shared_ptr<sdk::View> m_forgotPasswordView;
        std::shared_ptr<sdk::View> m_registrationView;
        /** The fields of the reset-password / bind, forgot-password and registration forms (the latest built). */
        std::shared_ptr<sdk::TextField> m_formNameField;
        std::shared_ptr<sdk::TextField> m_formPasswordField;
        std::shared_ptr<sdk::TextField> m_formRepeatField;
        std::shared_ptr<sdk::TextField> m_formEmailField;
        /** The delete-account form's own fields. */
        std::shared_ptr<sdk::TextField> m_deleteNameField;
        std::shared_ptr<sdk::TextField> m_deletePasswordField;
    };

    explicit AccountScreens(LoginController& owner);

    /** The views, open to whoever checks or stands in for a screen. */
    Views& views() { return m_views; }
    const Views& views() const { return m_views; }

    void showAccountManagement();
    void showForgotPassword();
    void showRegistration();
    /** The reset-password / bind form in the mode of the sender's tag. */
    void showResetOrBind(sdk::Button& sender);
    void showDeleteChooser();
    void closeResetOrBind();

    /** The form's typed values as they stand now (blank for a form never built). */
    AccountFormValues formValues() const;
    /** The field after this one on an account form; none when it is not one of theirs or is the last. */
    std::shared_ptr<sdk::TextField> nextField(const sdk::TextField& field) const;

    /** The registration form's agreement flag, true at start; one for the process. */
    static bool registrationAgreed();
    /** Sets the flag; the registration form sets it to agreed each time it is built, as its checkbox starts clear. */
    static void setRegistrationAgreed(bool agreed);

private:
    void closeAccountManagement();
    void showBindTypes();
    void closeBindTypes();
    void closeForgotPassword();
    void closeRegistration();
    void closeDeleteChooser();
    void showDeleteForm();
    void closeDeleteForm();
    /** The registration form's agreement checkbox. */
    void toggleRegistrationAgreement(sdk::Button& checkbox);
    /** The confirm button of the reset-password / bind form and the register button: acts on the mode tag. */
    void formConfirmed(sdk::Button& sender);
    /** "Get password back" of the forgot-password form. */
    void forgotPasswordTapped();
    std::shared_ptr<sdk::TextField> textField(long tag, const std::string& placeholder, bool hidden) const;

    LoginController& m_owner;
    Views m_views;
};

} // namespace sdk
