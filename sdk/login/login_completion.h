#pragma once
// The completion of a login and the saved accounts' drop-down.

#include "sdk/base/sdk_value.h"
#include "sdk/platform/ui_view.h"

#include <memory>
#include <string>

namespace sdk {

class LoginController;
class SavedAccountList;

/** Saves what a login leaves (SavedLogins keeps it) and tells the game, or shows the blocking notice instead; keeps
 *  the saved accounts' list (the panel opens it under its box) and deletes one. Main thread. */
class LoginCompletion
{
public:
    explicit LoginCompletion(LoginController& owner);
    ~LoginCompletion();

    /** Saves the account, the last-login keys and the user-verification record (SavedLogins), and tells the game
     *  (or shows a blocking notice instead). User name and password come plain. */
    void completeLogin(const sdk::SdkValue& reply, const std::string& userName, const std::string& password,
                       const std::string& userType);
    /** "Confirm" of the delete confirmation: removes the saved account by value, wherever it stands by now. */
    void deleteSavedAccount(const sdk::SdkValue& record);
    SavedAccountList& savedAccountList();
    /** A row's delete button (its tag is the row): asks for confirmation. */
    void deleteSavedAccountTapped(sdk::Button& sender);

private:
    LoginController& m_owner;
    std::shared_ptr<SavedAccountList> m_savedAccountList;
};

} // namespace sdk
