#include "sdk/login/new_infection_ugly_currency.h"

#include "gx/runtime/base/log.h"

// What the login screens start beyond themselves: the login ways' requests, the saved-account list and the account
// screens. Until those are built, each says so in the log and the screen stays as it is.

namespace {

void notAvailable(const char* operation)
{
    gx::log("SDK login: %s is not available in this build", operation);
}

} // namespace

void NEW_InfectionUglyCurrency::NB_LoginSwBtn()
{
    notAvailable("the guest login");
}

void NEW_InfectionUglyCurrency::NB_LoginPtBtnAction(sdk::Button&)
{
    notAvailable("the account login");
}

void NEW_InfectionUglyCurrency::NB_FaceBookLoginMethod(const std::string&, const std::string&)
{
    notAvailable("the Facebook login");
}

void NEW_InfectionUglyCurrency::NB_AppleLoginWithSever(const std::string&, const std::string&)
{
    notAvailable("the Apple login");
}

void NEW_InfectionUglyCurrency::NB_AppleLogin()
{
    notAvailable("Sign in with Apple");
}

void NEW_InfectionUglyCurrency::LoginFbBtn()
{
    notAvailable("the Facebook login");
}

void NEW_InfectionUglyCurrency::NB_LoginXlBtnAction(sdk::Button&)
{
    notAvailable("the saved-account list");
}

void NEW_InfectionUglyCurrency::NB_LoginWjBtnActinView()
{
    notAvailable("the forgotten-password form");
}

void NEW_InfectionUglyCurrency::LoginZcViewBtnAction()
{
    notAvailable("the registration form");
}

void NEW_InfectionUglyCurrency::NB_LoginZhGLBtnActionView()
{
    notAvailable("account management");
}

void NEW_InfectionUglyCurrency::deleteSavedAccount(const std::string&)
{
    notAvailable("deleting a saved account");
}
