// Managing accounts from the login controller: the saved-account drop-down and its deletes, the account requests
// (registration, bind, password change and recovery) with their checks, the account menus and forms, and deleting an
// account on the server after logging in with it.
#include "tests/sdk/login_road_support.h"

namespace gx::test {
namespace {

using Alert = SdkAlertRecord;
using Self = sdk::LoginController;

// Drives a login controller through its own views against a local server and checks what it sends,
// shows and stores. The fixture's helpers do the work: a test sets the server's answers, taps
// buttons found by title or image, types into the fields, and runs the main queue until a request
// or an alert turns up. Most checks then compare request bodies, alert records and the saved
// entries in the defaults. Alerts and request counts pile up within a test, so loops clear the
// alerts or count from a starting value. The list's open flag and the registration agreement are
// static, so they outlast a controller and have to be put back.
constexpr const char kLoginOk[] =
    "{\"code\":\"1400\",\"msg\":\"ok\",\"sessionID\":\"sid-9\",\"type\":\"5\",\"id\":\"g-1\",\"ps\":\"guest-pw\","
    "\"siteCode\":\"gs\",\"t\":\"gt\"}";
// The code is a number here and a string in the guest reply above. The delete-form test logs in
// with this one and still reaches the delete question, so both spellings have to count as success.
constexpr const char kAccountOk[] = "{\"code\":1000,\"sessionID\":\"sid-a\",\"type\":\"1\"}";

// Adds to the login fixture what these tests share: two ready-made starting screens, helpers that
// act on views, and helpers that wait for alerts or requests. The waiting helpers all run the main
// queue, so work the controller queued there happens inside them and not at the tap.
class AccountManagementTest : public LoginRoadTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first. The images come next because the tests find buttons
        // without a title, such as "hn_fh" and "hn_jz", by image name, and compare the icons of
        // rows and of the header by name too.
        LoginRoadTest::SetUp();
        for (const char* image : {"hn_applelogin", "hn_sw", "hn_zhlogin", "hn_fb", "hn_gC", "hn_xiala", "hn_sc",
                                  "hn_fh", "hn_zh", "hn_mm", "hn_rmm", "hn_youxiang", "hn_jz", "hn_bjz"})
            bundleFile(std::string("Image.bundle/") + image + ".png", "png");
    }
    void TearDown() override
    {
        // The list's open flag outlives controllers: leave it closed for the next test.
        if (m_controller && sdk::SavedAccountList::isOpen()) {
            // Toggling needs some button as its argument, and a throwaway one will do. This has to
            // happen before the base class tears down, while there is still a controller whose
            // panel can close the list.
            sdk::Button arrow;
            m_controller->panel().toggleSavedAccountList(arrow);
        }
        // The agreement is static as well, and a test that ticks the box can end with it false.
        // Back at true, the next test starts from a player who agrees.
        sdk::AccountScreens::setRegistrationAgreed(true);
        LoginRoadTest::TearDown();
    }

    /** A controller showing the last-account panel, "alice" its last account. */
    Self& lastAccountPanel()
    {
        // The order matters: the last account is stored before the panel is shown, because
        // showLastAccount fills its label from that record. The deletion test relies on the label
        // reading "alice" straight after this call.
        Self& controller = ready();
        lastAccount("alice", "pw-alice", "1");
        controller.panel().showPanel();
        controller.panel().showLastAccount();
        return controller;
    }

    /** A controller showing the account-login form. */
    Self& accountForm()
    {
        Self& controller = ready();
        controller.panel().showAccountLogin();
        return controller;
    }

    // ASSERT_NE leaves only this helper. A missing button is reported with the title or image
    // looked for, and the caller then carries on with its next line, so the first failure in a
    // test is the one to read.
    static void tap(sdk::View& root, const std::string& titleOrImage)
    {
        sdk::Button* button = findButton(root, titleOrImage);
        ASSERT_NE(button, nullptr) << titleOrImage;
        button->sendTouchUpInside();
    }

    /** The titles of the buttons under the view that have one, in order. */
    static std::vector<std::string> titles(sdk::View& root)
    {
        // Buttons that show only an image, such as the back button, have an empty title and are
        // left out. The result is the list of choices a menu offers, and an empty vector means
        // that it offers none.
        std::vector<std::string> out;
        for (sdk::Button* button : viewsOf<sdk::Button>(root)) {
            if (!button->title().empty())
                out.push_back(button->title());
        }
        return out;
    }

    // Typing replaces the range from 0 to the current length, so old text goes and a form can be
    // filled twice without leftovers. It goes through typeText and not through an assignment to
    // the text. The pointers are read when the call is made, so the form must already be open. A
    // null field stops the rest from being filled.
    static void fill(const std::vector<std::pair<std::shared_ptr<sdk::TextField>, std::string>>& fields)
    {
        for (const auto& entry : fields) {
            ASSERT_NE(entry.first, nullptr);
            entry.first->typeText(0, entry.first->text.size(), entry.second);
        }
    }

    /** The alert on screen once one shows; an empty record when none does. */
    Alert nextAlert()
    {
        // The first alert that is shown and not dismissed wins, so one left over from an earlier
        // step would be returned again. That is why loops call clearAlerts before each row. If the
        // wait runs out, the record stays empty and the caller's comparison of the message fails.
        Alert shown;
        pumpMainQueueUntil([&shown] {
            for (const Alert& alert : SdkStandInControl::alerts()) {
                if (alert.shown && !alert.dismissed) {
                    shown = alert;
                    return true;
                }
            }
            return false;
        });
        return shown;
    }

    /** How many requests to the path the server saw. */
    size_t count(const std::string& path) const
    {
        // The path must match in full, and the count covers every request since the server
        // started, not just those since the last call.
        size_t n = 0;
        for (const std::string& p : paths())
            n += p == path ? 1 : 0;
        return n;
    }

    /** Runs the main queue until the server saw the n-th request to the path, then lets it take the replies. */
    bool waitForCount(const std::string& path, size_t n = 1)
    {
        // The n is a total, so a loop has to pass its earlier count plus one. Settling the server
        // and then draining the queue lets the controller handle the replies before the caller
        // looks at its state. The result says only that the request arrived, not what the
        // controller did with the reply.
        const bool seen = pumpMainQueueUntil([&] { return count(path) >= n; });
        m_server.settle();
        StandInControl::drainMainQueue();
        return seen;
    }

    /** Closes every alert and forgets them. */
    void clearAlerts()
    {
        SdkStandInControl::reset();
        SdkStandInControl::setTrustAnchor(trustAnchor());
    }


    // A missing key and an empty stored list both come back as an empty vector, so callers can't
    // tell them apart here.
    static std::vector<SdkValue> saved()
    {
        const std::optional<SdkValue> list = sdk::SdkDefaults::objectForKey("OVZhangHaoXinXi");
        return list ? list->arrayValue() : std::vector<SdkValue>();
    }

    // Reads the first label of each cell, in row order. A cell without a label makes at(0) throw,
    // which fails the test.
    static std::vector<std::string> rowNames(const sdk::TableView& table)
    {
        std::vector<std::string> out;
        for (size_t row = 0; row < table.numberOfRows(); ++row)
            out.push_back(viewsOf<sdk::Label>(*table.cellForRow(row)).at(0)->text);
        return out;
    }
};

// The buttons expected on an alert, as pairs. A toast has none, which makes the empty list a real
// expectation; the recovery alerts have the single "Confirm".
const std::vector<std::pair<std::string, std::string>> kToast;
const std::vector<std::pair<std::string, std::string>> kConfirmOnly = {{"Confirm", "cancel"}};

// ---- Drop-down

TEST_F(AccountManagementTest, TheListShowsTheSavedAccountsUnderTheBoxAndChoosingOneStartsNoLogin)
{
    // The entries differ in kind, the third argument. Kinds "1" and "9" are listed by user name,
    // so "alice" appears and not "Alice", while kind "4" is listed by its display name, "Apple
    // Name". Kind "9" stands for one the list has no icon for.
    const SdkValue alice = savedEntry("alice", "pw-alice", "1", "p1", "Alice");
    const SdkValue apple = savedEntry("apple-user", "apple-token", "4", "p4", "Apple Name");
    const SdkValue odd = savedEntry("bob", "pw-bob", "9", "p9", "Bob");
    sdk::SdkDefaults::setObject("OVZhangHaoXinXi", SdkValue::array({alice, apple, odd}));
    Self& controller = lastAccountPanel();
    ASSERT_FALSE(sdk::SavedAccountList::isOpen());
    sdk::Button* arrow = findAction(*controller.panel().views().m_lastAccountBox, "NB_LoginXlBtnAction:");
    ASSERT_NE(arrow, nullptr);
    // Building the panel may already have sent requests, so the paths are noted here and compared
    // at the end. Only a request caused by opening the list or choosing from it would make them
    // differ.
    const std::vector<std::string> before = loginPaths();

    arrow->sendTouchUpInside();
    ASSERT_TRUE(sdk::SavedAccountList::isOpen());
    const auto table = controller.completion().savedAccountList().table();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->superview(), controller.panel().views().m_panelView.get());
    // The table hangs from the lower edge of the box, has its width and is three times its height,
    // however many entries there are. The rows keep their own fixed height of 50.
    const sdk::Rect box = controller.panel().views().m_lastAccountBox->frame();
    const sdk::Rect frame = table->frame();
    EXPECT_EQ((std::vector<double>{frame.x, frame.y, frame.width, frame.height}),
              (std::vector<double>{box.x, box.maxY(), box.width, 3.0 * box.height}));
    EXPECT_EQ(rowNames(*table), (std::vector<std::string>{"alice", "Apple Name", "bob"}));
    std::vector<std::string> icons;
    for (size_t row = 0; row < 3; ++row) {
        EXPECT_EQ(table->heightOfRow(row), 50.0);
        icons.push_back(viewsOf<sdk::ImageView>(*table->cellForRow(row)).at(0)->image);
        sdk::Button* remove = findAction(*table->cellForRow(row), "NB_LoginDelegateBtnAction:");
        ASSERT_NE(remove, nullptr);
        // The tag is how a delete button tells its handler which row it belongs to, so it has to
        // equal the row index.
        EXPECT_EQ(remove->tag, static_cast<long>(row));
        EXPECT_EQ(remove->image(), "hn_sc");
    }
    EXPECT_EQ(icons, (std::vector<std::string>{"hn_zhlogin", "hn_applelogin", ""}));

    // An Apple entry shows its name and icon; the list closes.
    table->selectRow(1);
    EXPECT_EQ(controller.panel().views().m_lastAccountLabel->text, "Apple Name");
    EXPECT_EQ(controller.panel().views().m_headerImage->image, "hn_applelogin");
    EXPECT_FALSE(sdk::SavedAccountList::isOpen());
    EXPECT_EQ(table->superview(), nullptr);

    // An unknown kind changes the name and keeps the icon.
    arrow->sendTouchUpInside();
    // The table is asked for again after reopening, because the one held in the variable was taken
    // off the panel when the list closed.
    controller.completion().savedAccountList().table()->selectRow(2);
    EXPECT_EQ(controller.panel().views().m_lastAccountLabel->text, "bob");
    EXPECT_EQ(controller.panel().views().m_headerImage->image, "hn_applelogin");

    // Anything the choices had queued gets its chance to run and reach the server first. Without
    // these two lines the comparison could pass simply because it came too early.
    StandInControl::drainMainQueue();
    m_server.settle();
    EXPECT_EQ(loginPaths(), before) << "choosing sends nothing";
    EXPECT_TRUE(m_gameInfo.empty());
    EXPECT_TRUE(SdkStandInControl::alerts().empty());

    // Entries that are not dictionaries, or lack keys, give empty rows rather than a crash.
    sdk::SdkDefaults::setObject("OVZhangHaoXinXi", SdkValue::array({SdkValue::text("junk"), SdkValue::dictionary()}));
    arrow->sendTouchUpInside();
    EXPECT_EQ(controller.completion().savedAccountList().table()->numberOfRows(), 2u);
    // Choosing the row made from plain text must still close the list, though there is no account
    // behind it to show.
    controller.completion().savedAccountList().table()->selectRow(0);
    EXPECT_FALSE(sdk::SavedAccountList::isOpen());

    // Nothing saved: the list opens empty at its full height.
    sdk::SdkDefaults::removeObject("OVZhangHaoXinXi");
    arrow->sendTouchUpInside();
    EXPECT_EQ(controller.completion().savedAccountList().table()->numberOfRows(), 0u);
    EXPECT_EQ(controller.completion().savedAccountList().table()->frame().height, 3.0 * box.height);
    arrow->sendTouchUpInside();
    EXPECT_FALSE(sdk::SavedAccountList::isOpen());
}

TEST_F(AccountManagementTest, RebuiltScreensFindTheListOpenSoTheFirstTapOnlyCloses)
{
    // The open flag belongs to the class, not to a screen. The first tap opens the list, the
    // rebuild leaves the flag set, the second tap therefore closes, and only the third opens a
    // list in the new panel.
    sdk::SdkDefaults::setObject("OVZhangHaoXinXi", SdkValue::array({savedEntry("alice", "pw", "1", "p1", "A")}));
    Self& controller = lastAccountPanel();
    findAction(*controller.panel().views().m_lastAccountBox, "NB_LoginXlBtnAction:")->sendTouchUpInside();
    // Holding on to the old table shows that the closing tap really takes it off its view, even
    // though the panel it was opened in has been rebuilt since.
    const auto oldTable = controller.completion().savedAccountList().table();
    controller.panel().showPanel();
    controller.panel().showLastAccount();
    sdk::Button* arrow = findAction(*controller.panel().views().m_lastAccountBox, "NB_LoginXlBtnAction:");
    arrow->sendTouchUpInside();
    EXPECT_FALSE(sdk::SavedAccountList::isOpen());
    EXPECT_EQ(oldTable->superview(), nullptr);
    arrow->sendTouchUpInside();
    EXPECT_TRUE(sdk::SavedAccountList::isOpen());
    EXPECT_EQ(controller.completion().savedAccountList().table()->superview(),
              controller.panel().views().m_panelView.get());
}

TEST_F(AccountManagementTest, DeletingFromTheListRemovesTheRecordShown)
{
    const SdkValue alice = savedEntry("alice", "pw-alice", "1", "p1", "Alice");
    const SdkValue other = savedEntry("carol", "pw-carol", "1", "p2", "Carol");
    const SdkValue face = savedEntry("face", "fb-token", "2", "p3", "Face");
    const SdkValue apple = savedEntry("apple-user", "apple-token", "4", "p4", "Apple");
    // One deletion: the list stored before, the row tapped, the answer given, the list expected
    // afterwards, and which of the three separate login records must survive.
    struct Row
    {
        const char* name;
        std::vector<SdkValue> stored;
        size_t row;
        size_t button; // 0 "Confirm", 1 "Cancel"
        std::vector<SdkValue> after;
        bool lastKept;
        bool facebookKept;
        bool appleKept;
    };
    // Deletion goes by the entry's value, not its position: with carol, alice, carol stored,
    // deleting row 0 removes both equal entries and leaves alice alone. Deleting alice, the last
    // login, also drops "last_username" and blanks the label and icon. Deleting an Apple entry
    // removes the keychain record, whereas deleting a Facebook entry leaves its token in the
    // defaults.
    const std::vector<Row> rows = {
        {"the last login", {alice, other}, 0, 0, {other}, false, true, true},
        {"another account", {alice, other}, 1, 0, {alice}, true, true, true},
        {"a Facebook entry", {alice, face}, 1, 0, {alice}, true, true, true},
        {"an Apple entry", {alice, apple}, 1, 0, {alice}, true, true, false},
        {"two equal entries", {other, alice, other}, 0, 0, {alice}, true, true, true},
        {"cancel", {alice, other}, 0, 1, {alice, other}, true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each case starts from the same state. The list, the token and the Apple record are
        // written again, and lastAccountPanel stores alice as last account again, because earlier
        // cases delete some of these.
        sdk::SdkDefaults::setObject("OVZhangHaoXinXi", SdkValue::array(row.stored));
        sdk::SdkDefaults::setObject("NB_Facebook_token", SdkValue::text("fb-token"));
        SdkValue record = SdkValue::dictionary();
        record.set("userID", SdkValue::text("apple-user"));
        sdk::KeychainSlots::saveItem(Self::kAppleRecordItem, record);
        Self& controller = lastAccountPanel();
        ASSERT_EQ(controller.panel().views().m_lastAccountLabel->text, "alice");
        findAction(*controller.panel().views().m_lastAccountBox, "NB_LoginXlBtnAction:")->sendTouchUpInside();
        // Alerts from the case before are forgotten, so the alert read and the button pressed
        // below belong to this deletion.
        clearAlerts();
        findAction(*controller.completion().savedAccountList().table()->cellForRow(row.row),
                   "NB_LoginDelegateBtnAction:")
            ->sendTouchUpInside();
        const Alert alert = nextAlert();
        EXPECT_EQ(alert.title, "Tips");
        EXPECT_EQ(alert.message, "Confirm to delete?");
        ASSERT_TRUE(SdkStandInControl::pressAlertAction(row.button));
        EXPECT_EQ(saved(), row.after);
        EXPECT_EQ(controller.completion().savedAccountList().table()->numberOfRows(), row.after.size());
        EXPECT_TRUE(sdk::SavedAccountList::isOpen()) << "the list stays open";
        EXPECT_EQ(sdk::SdkDefaults::objectForKey("last_username").has_value(), row.lastKept);
        EXPECT_EQ(controller.panel().views().m_lastAccountLabel->text, row.lastKept ? "alice" : "");
        EXPECT_EQ(controller.panel().views().m_headerImage->image, row.lastKept ? "hn_zhlogin" : "");
        EXPECT_EQ(sdk::SdkDefaults::objectForKey("NB_Facebook_token").has_value(), row.facebookKept);
        EXPECT_EQ(sdk::KeychainSlots::loadItem(Self::kAppleRecordItem).has_value(), row.appleKept);
        // The list is still open after a deletion. If it stayed that way, the arrow tap of the
        // next case would close it instead of opening it, and there would be no row to delete.
        sdk::Button arrow;
        controller.panel().toggleSavedAccountList(arrow);
        dismiss();
        clearAlerts();
    }
    sdk::SdkDefaults::removeObject("NB_Facebook_token");
}

TEST_F(AccountManagementTest, AConfirmationOutlivingAChangeOfTheListDeletesWhatItShowed)
{
    // Follows one confirmation while the list changes under it. It is opened for dave at row 2;
    // then erin is stored and alice deleted, which leaves carol, dave, erin in the defaults. Row 2
    // is now erin, so a deletion by index would hit the wrong account. The confirmation has to
    // remember dave's entry itself.
    const SdkValue alice = savedEntry("alice", "pw-alice", "1", "p1", "Alice");
    const SdkValue carol = savedEntry("carol", "pw-carol", "1", "p2", "Carol");
    const SdkValue dave = savedEntry("dave", "pw-dave", "1", "p3", "Dave");
    sdk::SdkDefaults::setObject("OVZhangHaoXinXi", SdkValue::array({alice, carol, dave}));
    Self& controller = lastAccountPanel();
    findAction(*controller.panel().views().m_lastAccountBox, "NB_LoginXlBtnAction:")->sendTouchUpInside();
    const auto table = controller.completion().savedAccountList().table();
    findAction(*table->cellForRow(2), "NB_LoginDelegateBtnAction:")->sendTouchUpInside();
    // Only the wait matters here: the confirmation must be on screen before the list changes.
    nextAlert();
    // Meanwhile a completion rewrites the stored list and row 0 goes: "dave" now stands at row 1.
    const SdkValue erin = savedEntry("erin", "pw-erin", "1", "p4", "Erin");
    sdk::SdkDefaults::setObject("OVZhangHaoXinXi", SdkValue::array({alice, carol, dave, erin}));
    controller.completion().deleteSavedAccount(alice);
    ASSERT_TRUE(SdkStandInControl::pressAlertAction(0));
    EXPECT_EQ(saved(), (std::vector<SdkValue>{carol, erin})) << "the account added meanwhile stays";
    // The open list works on the rows it loaded when it opened, so erin, stored later, is missing
    // here although she is in the defaults. A deletion has to update both copies.
    EXPECT_EQ(controller.completion().savedAccountList().rows(), (std::vector<SdkValue>{carol}));

    // A row that no longer exists when the confirmation opens: "Confirm" does nothing.
    clearAlerts();
    LogCapture logs;
    sdk::Button stale;
    // One row is left, so 7 is out of range. The question still appears, and the index shows up as
    // invalid only in the log; nothing is removed from the stored list.
    stale.tag = 7;
    controller.completion().deleteSavedAccountTapped(stale);
    nextAlert();
    ASSERT_TRUE(SdkStandInControl::pressAlertAction(0));
    EXPECT_EQ(saved(), (std::vector<SdkValue>{carol, erin}));
    EXPECT_NE(logs.text().find("no row 7"), std::string::npos);
}

// ---- Account requests

TEST_F(AccountManagementTest, EachRequestStopsAtItsFirstFailingCheck)
{
    const std::string longText(100000, 'a');
    // One attempt. The four values fill the form from top to bottom; for a password change they
    // are the name, the old password, the new one and the new one repeated. Recovery uses just the
    // first and the last.
    struct Row
    {
        const char* request;
        std::vector<std::string> values; // name, first, second, last field
        bool disagree;
        std::string message;
    };
    const std::string nameRule = Self::kUserNameRuleMessage;
    const std::string passwordRule = Self::kPasswordRuleMessage;
    const std::string same = "The passwords need to be the same.";
    const std::string email = "email input error";
    const std::string agreement =
        "Please agree with the rules of member management, otherwise can not register account";
    // The values after the failing one are mostly wrong too, so the message shows the order of the
    // checks. The first row breaks every rule and must still report the name. For registration the
    // order is name, password, repeated password, equality, email, agreement. A password change
    // compares the new password with its repetition, so "secret-1" as the old one and "secret-2"
    // as the new one is no mismatch, but "secret-2" against "secret-3" is.
    const std::vector<Row> rows = {
        {"register", {"ab", "x", "y", "bad"}, true, nameRule},
        {"register", {"alice", "short", "y", "bad"}, true, passwordRule},
        {"register", {"alice", "secret-1", "short", "bad"}, true, passwordRule},
        {"register", {"alice", "secret-1", "secret-2", "bad"}, true, same},
        {"register", {"alice", "secret-1", "secret-1", "bad"}, true, email},
        {"register", {"alice", "secret-1", "secret-1", "a@b.com"}, true, agreement},
        {"register", {"ålice", "secret-1", "secret-1", "a@b.com"}, false, nameRule},
        {"register", {longText, "secret-1", "secret-1", "a@b.com"}, false, nameRule},
        {"change", {"alice", "short", "secret-2", "secret-2"}, false, passwordRule},
        {"change", {"alice", "secret-1", "secret-2", "short"}, false, passwordRule},
        {"change", {"alice", "secret-1", "secret-2", "secret-3"}, false, same},
        {"recover", {"a", "", "", "a@b.com"}, false, nameRule},
        {"recover", {"alice", "", "", "nope"}, false, email},
        {"bind", {"alice", "secret-1", "secret-2", "a@b.com"}, false, same},
        {"bind", {"alice", "secret-1", "secret-1", "a@"}, false, email},
    };
    // With the guest login answered, a bind that got past its checks would go on to "/bind" and be
    // noticed by the counts after the loop.
    answer("/guest", kLoginOk);
    Self& controller = accountForm();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.request) + " " + row.message);
        clearAlerts();
        if (row.request == std::string("register")) {
            tap(*controller.panel().views().m_accountLoginView, "Register");
            // The forms share these field slots, and opening a form points them at its own fields.
            // They must therefore be read after the tap that opens the form, never kept from the
            // row before.
            fill({{controller.accountScreens().views().m_formNameField, row.values[0]},
                  {controller.accountScreens().views().m_formPasswordField, row.values[1]},
                  {controller.accountScreens().views().m_formRepeatField, row.values[2]},
                  {controller.accountScreens().views().m_formEmailField, row.values[3]}});
            // A newly opened form has a clear box, which counts as agreeing. One tap on it
            // withdraws the agreement.
            if (row.disagree)
                tap(*controller.accountScreens().views().m_registrationView, "hn_jz");
            tap(*controller.accountScreens().views().m_registrationView, "Register");
        } else if (row.request == std::string("recover")) {
            tap(*controller.panel().views().m_accountLoginView, "Forgot password");
            fill({{controller.accountScreens().views().m_formNameField, row.values[0]},
                  {controller.accountScreens().views().m_formEmailField, row.values[3]}});
            tap(*controller.accountScreens().views().m_forgotPasswordView, "Get password back");
        } else {
            tap(*controller.panel().views().m_accountLoginView, "Account Management");
            if (row.request == std::string("bind")) {
                tap(*controller.accountScreens().views().m_accountManagementView, "Account Bind");
                // The button title has two blanks, while the title of the form it opens has one.
                // The text has to match the button.
                tap(*controller.accountScreens().views().m_bindTypeView, "Guest  bind");
            } else {
                tap(*controller.accountScreens().views().m_accountManagementView, "Reset password");
            }
            fill({{controller.accountScreens().views().m_formNameField, row.values[0]},
                  {controller.accountScreens().views().m_formPasswordField, row.values[1]},
                  {controller.accountScreens().views().m_formRepeatField, row.values[2]},
                  {controller.accountScreens().views().m_formEmailField, row.values[3]}});
            tap(*controller.accountScreens().views().m_resetOrBindView, "Confirm");
        }
        const Alert alert = nextAlert();
        EXPECT_EQ(alert.message, row.message);
        EXPECT_EQ(alert.actions, row.request == std::string("recover") ? kConfirmOnly : kToast);
    }
    for (const char* path : {"/register", "/change", "/recover", "/bind"})
        EXPECT_EQ(count(path), 0u) << path;
}

TEST_F(AccountManagementTest, ABindLogsInWithTheTypedAccount)
{
    // The steps run in a chain: guest login, then the bind with that login's session, then an
    // account login with the new name. The refusal prepared for "/account" ends the chain there,
    // so no session request follows. The password contains "+" and "%", which have a meaning of
    // their own in form encoding, so the body comparison also shows that they arrive unchanged.
    answer("/guest", kLoginOk);
    answer("/bind", "{\"code\":\"1110\",\"msg\":\"bound\"}");
    answer("/account", "{\"code\":\"1401\",\"msg\":\"stop here\"}");
    Self& controller = accountForm();
    LogCapture logs;

    // Bind: the guest login answers, then the bind request carries the typed values and the session.
    tap(*controller.panel().views().m_accountLoginView, "Account Management");
    tap(*controller.accountScreens().views().m_accountManagementView, "Account Bind");
    tap(*controller.accountScreens().views().m_bindTypeView, "Guest  bind");
    fill({{controller.accountScreens().views().m_formNameField, "newbie"},
          {controller.accountScreens().views().m_formPasswordField, "pa+ss%1"},
          {controller.accountScreens().views().m_formRepeatField, "pa+ss%1"},
          {controller.accountScreens().views().m_formEmailField, "n@b.io"}});
    tap(*controller.accountScreens().views().m_resetOrBindView, "Confirm");
    // The tap itself sets the marker, before any reply is handled. It stays set while the guest
    // login is under way and must be empty again once the bind has succeeded.
    EXPECT_EQ(controller.state().m_bindMarker, "ssss");
    ASSERT_TRUE(waitForCount("/account"));
    EXPECT_EQ(bodyOf("/bind"),
              (Fields{{"username", "newbie"}, {"password", "pa+ss%1"}, {"repassword", "pa+ss%1"},
                      {"email", "n@b.io"}, {"SessionID_OV", "sid-9"}, {"language", "en"}, {"gameCode", "game"},
                      {"packageName", "com.example.game"}, {"os", "ios"}}));
    EXPECT_EQ(controller.state().m_bindMarker, "");
    // The fields keep their order, so the position is part of the check: name at index 4, password
    // at index 5.
    EXPECT_EQ(bodyOf("/account").at(4), (std::pair<std::string, std::string>{"username", "newbie"}));
    EXPECT_EQ(bodyOf("/account").at(5), (std::pair<std::string, std::string>{"password", "pa+ss%1"}));
    // The first alert is the bind's own message; whatever the refused login shows comes after it.
    EXPECT_EQ(SdkStandInControl::alerts().at(0).message, "bound");
    EXPECT_EQ(logs.text().find("pa+ss%1"), std::string::npos) << "a password reached the log";
}

TEST_F(AccountManagementTest, APasswordChangeLogsInWithTheNewPassword)
{
    answer("/change", "{\"code\":\"1009\",\"msg\":\"changed\"}");
    answer("/account", "{\"code\":\"1401\",\"msg\":\"stop here\"}");
    LogCapture logs;
    Self& controller = accountForm();
    tap(*controller.panel().views().m_accountLoginView, "Account Management");
    tap(*controller.accountScreens().views().m_accountManagementView, "Reset password");
    // In this form the shared slots have other roles: the repeat slot takes the new password and
    // the email slot takes its repetition. The body shows the mapping: "password" is the old one,
    // "newpassword" and "renewpassword" are the new one twice.
    fill({{controller.accountScreens().views().m_formNameField, "newbie"},
          {controller.accountScreens().views().m_formPasswordField, "old-pass"},
          {controller.accountScreens().views().m_formRepeatField, "new-pass"},
          {controller.accountScreens().views().m_formEmailField, "new-pass"}});
    tap(*controller.accountScreens().views().m_resetOrBindView, "Confirm");
    ASSERT_TRUE(waitForCount("/change"));
    ASSERT_TRUE(waitForCount("/account"));
    EXPECT_EQ(bodyOf("/change"), (Fields{{"username", "newbie"}, {"password", "old-pass"}, {"newpassword", "new-pass"},
                                         {"renewpassword", "new-pass"}, {"language", "en"}, {"gameCode", "game"},
                                         {"packageName", "com.example.game"}, {"os", "ios"}}));
    EXPECT_EQ(bodyOf("/account").at(5), (std::pair<std::string, std::string>{"password", "new-pass"}));
    StandInControl::drainMainQueue();
    EXPECT_EQ(SdkStandInControl::alerts().at(0).message, "changed");
    // Both passwords are searched for, because the change sends both and the login that follows
    // sends the new one again.
    for (const char* secret : {"old-pass", "new-pass"})
        EXPECT_EQ(logs.text().find(secret), std::string::npos) << "a password reached the log";
}

TEST_F(AccountManagementTest, RegistrationCompletesALoginWithTheTypedAccount)
{
    // The reply's session and type must travel on into the session request: "sid-r" and "3" both
    // appear there. Only after that reply does the game receive its info, which is why the test
    // waits for m_gameInfo.
    answer("/register", "{\"code\":\"1100\",\"sessionID\":\"sid-r\",\"type\":\"3\"}");
    answer("/session", kSessionOk);
    Self& controller = accountForm();
    // Counts the requests sent so far, so that the search at the end looks only at those from
    // opening the form onwards.
    const size_t events = m_server.requests().size();
    tap(*controller.panel().views().m_accountLoginView, "Register");
    fill({{controller.accountScreens().views().m_formNameField, "newbie"},
          {controller.accountScreens().views().m_formPasswordField, "secret-1"},
          {controller.accountScreens().views().m_formRepeatField, "secret-1"},
          {controller.accountScreens().views().m_formEmailField, "n@b.io"}});
    tap(*controller.accountScreens().views().m_registrationView, "Register");
    ASSERT_TRUE(pumpMainQueueUntil([this] { return !m_gameInfo.empty(); }));
    EXPECT_EQ(bodyOf("/register"), (Fields{{"os", "ios"}, {"username", "newbie"}, {"password", "secret-1"},
                                           {"repassword", "secret-1"}, {"email", "n@b.io"}, {"language", "en"},
                                           {"gameCode", "game"}, {"packageName", "com.example.game"}}));
    EXPECT_EQ(bodyOf("/session"), (Fields{{"sitecode", "site"}, {"os", "ios"}, {"type", "3"},
                                          {"SessionID_OV", "sid-r"}, {"language", "en"}, {"gameCode", "game"},
                                          {"packageName", "com.example.game"}, {"packageVersion", "2.3"},
                                          {"onid", ""}}));
    const std::vector<SdkValue> list = saved();
    ASSERT_FALSE(list.empty());
    // The entry is saved as kind "1" although the reply said type "3": the saved kind tells how
    // the player logs in, and here that is by name and password. Both are stored encrypted.
    EXPECT_EQ(list.back().find("usertype")->textValue(), "1");
    EXPECT_EQ(list.back().find("username")->textValue(), encryptedName("newbie"));
    EXPECT_EQ(list.back().find("password")->textValue(), encryptedSecret("secret-1"));
    // Opening the form reported "gc_register".
    bool reported = false;
    const std::vector<HttpRequest> requests = m_server.requests();
    for (size_t i = events; i < requests.size(); ++i)
        reported = reported || requests[i].body.find("gc_register") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST_F(AccountManagementTest, RepliesShowTheirMessages)
{
    struct Row
    {
        const char* request;
        const char* reply;
        std::string message;
        std::vector<std::pair<std::string, std::string>> actions;
    };
    // Recovery shows the bare message for success and refusal alike, and shows nothing when the
    // reply can't be parsed. Registration puts code and message into one toast, and an unreadable
    // reply gives "(null)" for both. The row with no message and no actions stands for "no alert".
    const std::vector<Row> rows = {
        {"recover", "{\"code\":\"1020\",\"msg\":\"mail sent\"}", "mail sent", kConfirmOnly},
        {"recover", "{\"code\":\"1500\",\"msg\":\"no such account\"}", "no such account", kConfirmOnly},
        {"recover", "not json", "", {}},
        {"register", "{\"code\":\"1101\",\"msg\":\"taken\"}", "code:1101,msg:taken", kToast},
        {"register", "<html>", "code:(null),msg:(null)", kToast},
    };
    Self& controller = accountForm();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.request) + " " + row.reply);
        clearAlerts();
        answer("/recover", row.reply);
        answer("/register", row.reply);
        const std::string path = std::string("/") + (row.request == std::string("recover") ? "recover" : "register");
        // The server keeps its requests from row to row, so the third recovery has to wait for a
        // count of 3. Waiting for 1 would return at once, before the reply of this row.
        const size_t before = count(path);
        if (row.request == std::string("recover")) {
            tap(*controller.panel().views().m_accountLoginView, "Forgot password");
            fill({{controller.accountScreens().views().m_formNameField, "alice"},
                  {controller.accountScreens().views().m_formEmailField, "a@b.com"}});
            tap(*controller.accountScreens().views().m_forgotPasswordView, "Get password back");
        } else {
            tap(*controller.panel().views().m_accountLoginView, "Register");
            fill({{controller.accountScreens().views().m_formNameField, "alice"},
                  {controller.accountScreens().views().m_formPasswordField, "secret-1"},
                  {controller.accountScreens().views().m_formRepeatField, "secret-1"},
                  {controller.accountScreens().views().m_formEmailField, "a@b.com"}});
            tap(*controller.accountScreens().views().m_registrationView, "Register");
        }
        ASSERT_TRUE(waitForCount(path, before + 1));
        // waitForCount has already settled the server and drained the queue, so an alert for this
        // reply would be there by now and its absence means something.
        if (row.actions.empty() && row.message.empty()) {
            EXPECT_TRUE(SdkStandInControl::alerts().empty());
            continue;
        }
        const Alert alert = nextAlert();
        EXPECT_EQ(alert.message, row.message);
        EXPECT_EQ(alert.actions, row.actions);
    }
    EXPECT_EQ(bodyOf("/recover"), (Fields{{"username", "alice"}, {"email", "a@b.com"},
                                          {"isIPGame", controller.state().m_isIPGame}, {"language", "en"},
                                          {"gameCode", "game"}, {"packageName", "com.example.game"}, {"os", "ios"}}));
}

TEST_F(AccountManagementTest, ABindSendsTheValuesConfirmedEvenAfterTheFormsChanged)
{
    // The typed values have to be taken when "Confirm" is tapped, since the bind request is sent
    // only after the guest login has answered and the fields may belong to another form by then.
    answer("/guest", kLoginOk);
    answer("/bind", "{\"code\":\"1111\",\"msg\":\"refused\"}");
    Self& controller = accountForm();
    tap(*controller.panel().views().m_accountLoginView, "Account Management");
    tap(*controller.accountScreens().views().m_accountManagementView, "Account Bind");
    tap(*controller.accountScreens().views().m_bindTypeView, "Guest  bind");
    fill({{controller.accountScreens().views().m_formNameField, "newbie"},
          {controller.accountScreens().views().m_formPasswordField, "secret-1"},
          {controller.accountScreens().views().m_formRepeatField, "secret-1"},
          {controller.accountScreens().views().m_formEmailField, "n@b.io"}});
    tap(*controller.accountScreens().views().m_resetOrBindView, "Confirm");
    // Before the guest reply is taken, the player opens another form over the shared slots.
    controller.accountScreens().closeResetOrBind();
    controller.accountScreens().showForgotPassword();
    ASSERT_TRUE(waitForCount("/bind"));
    EXPECT_EQ(bodyOf("/bind").at(0), (std::pair<std::string, std::string>{"username", "newbie"}));
    EXPECT_EQ(bodyOf("/bind").at(3), (std::pair<std::string, std::string>{"email", "n@b.io"}));
    // A refused bind shows code and message together, unlike the bare message of a successful one,
    // and no account login follows from this reply in the checks.
    EXPECT_EQ(nextAlert().message, "code:1111,msg:refused");
}

TEST_F(AccountManagementTest, TheAgreementFlagFollowsTheCheckboxOfTheFormOnScreen)
{
    // The reply is a refusal because the test needs only the request to go out; no login has to
    // follow.
    answer("/register", "{\"code\":\"1101\",\"msg\":\"taken\"}");
    Self& controller = accountForm();
    tap(*controller.panel().views().m_accountLoginView, "Register");
    sdk::Button* box = findButton(*controller.accountScreens().views().m_registrationView, "hn_jz");
    ASSERT_NE(box, nullptr);
    // The box works the other way round from the flag: clear means agreed, selected means not
    // agreed. One tap therefore turns the selection on and the agreement off.
    EXPECT_FALSE(box->selected);
    box->sendTouchUpInside();
    EXPECT_TRUE(box->selected);
    EXPECT_FALSE(sdk::AccountScreens::registrationAgreed());
    tap(*controller.accountScreens().views().m_registrationView, "hn_fh");
    EXPECT_EQ(controller.accountScreens().views().m_registrationView->superview(), nullptr);

    // Reopened, the box starts clear again, and so registration is allowed.
    tap(*controller.panel().views().m_accountLoginView, "Register");
    EXPECT_FALSE(findButton(*controller.accountScreens().views().m_registrationView, "hn_jz")->selected);
    fill({{controller.accountScreens().views().m_formNameField, "alice"},
          {controller.accountScreens().views().m_formPasswordField, "secret-1"},
          {controller.accountScreens().views().m_formRepeatField, "secret-1"},
          {controller.accountScreens().views().m_formEmailField, "a@b.com"}});
    tap(*controller.accountScreens().views().m_registrationView, "Register");
    EXPECT_TRUE(waitForCount("/register"));
}

// ---- Menus and forms

TEST_F(AccountManagementTest, MenusShowTheirButtonsByTheSwitches)
{
    struct Row
    {
        std::optional<std::string> facebook;
        std::optional<std::string> guest;
        std::vector<std::string> titles;
    };
    // A switch that is not set counts as on; only "0" hides a button. The Facebook switch governs
    // the Apple button too, so "0" for Facebook and "1" for guests leaves just the guest bind, and
    // "0" for both leaves an empty menu.
    const std::vector<Row> rows = {
        {std::nullopt, std::nullopt, {"Guest  bind", "Facebook  bind", "Apple Login  bind"}},
        {std::string("1"), std::string("1"), {"Guest  bind", "Facebook  bind", "Apple Login  bind"}},
        {std::string("0"), std::string("1"), {"Guest  bind"}},
        {std::string("0"), std::string("0"), {}},
        {std::string("1"), std::string("0"), {"Facebook  bind", "Apple Login  bind"}},
    };
    Self& controller = accountForm();
    tap(*controller.panel().views().m_accountLoginView, "Account Management");
    EXPECT_EQ(titles(*controller.accountScreens().views().m_accountManagementView),
              (std::vector<std::string>{"Reset password", "Delete Account", "Account Bind"}));
    // The tag decides which form showResetOrBind builds, so this button must carry the one for the
    // reset form.
    EXPECT_EQ(findButton(*controller.accountScreens().views().m_accountManagementView, "Reset password")->tag,
              Self::kResetPasswordTag);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.facebook.value_or("unset") + "/" + row.guest.value_or("unset"));
        // The switches are set before the tap, because the menu is built from them when it opens.
        controller.state().m_showFacebookButton = row.facebook;
        controller.state().m_showGuestButton = row.guest;
        tap(*controller.accountScreens().views().m_accountManagementView, "Account Bind");
        EXPECT_EQ(titles(*controller.accountScreens().views().m_bindTypeView), row.titles);
        // Of these rows, only the one with guests off has two titles, and there the Facebook
        // button must stand above the Apple button, so its y is smaller.
        if (row.titles.size() == 2u) {
            EXPECT_LT(findButton(*controller.accountScreens().views().m_bindTypeView, "Facebook  bind")->frame().y,
                      findButton(*controller.accountScreens().views().m_bindTypeView, "Apple Login  bind")->frame().y);
        }
        tap(*controller.accountScreens().views().m_bindTypeView, "hn_fh");
        EXPECT_EQ(controller.accountScreens().views().m_bindTypeView->superview(), nullptr);
    }

    // The forms' titles have one blank; reset mode hides its fourth field.
    const struct
    {
        long tag;
        const char* title;
        const char* last;
        bool hidden;
    } forms[] = {
        {Self::kGuestBindTag, "Guest bind", "Email(You can get password back)", false},
        {Self::kFacebookBindTag, "Facebook bind", "Email(You can get password back)", false},
        {Self::kAppleBindTag, "Apple Login bind", "Email(You can get password back)", false},
        {Self::kResetPasswordTag, "Reset password", "Confirm new password", true},
    };
    for (const auto& form : forms) {
        // The form is chosen by the tag of the button passed in, so a bare button with a tag is
        // enough.
        sdk::Button opener;
        opener.tag = form.tag;
        controller.accountScreens().showResetOrBind(opener);
        std::vector<std::string> labels;
        for (sdk::Label* label : viewsOf<sdk::Label>(*controller.accountScreens().views().m_resetOrBindView))
            labels.push_back(label->text);
        EXPECT_EQ(labels.at(0), form.title);
        EXPECT_EQ(controller.accountScreens().views().m_formEmailField->placeholder, form.last);
        EXPECT_EQ(controller.accountScreens().views().m_formEmailField->secureTextEntry, form.hidden);
        // "Confirm" takes over the tag of the opener, which is how the kind of form is still known
        // when it is tapped.
        EXPECT_EQ(findButton(*controller.accountScreens().views().m_resetOrBindView, "Confirm")->tag, form.tag);
        // The forms before this one were not closed. The slots must belong to the newest form, and
        // that form must be the last subview, on top of the others.
        EXPECT_TRUE(isUnder(controller.accountScreens().views().m_formNameField.get(),
                            *controller.accountScreens().views().m_resetOrBindView));
        EXPECT_EQ(controller.panel().views().m_panelView->subviews().back(),
                  controller.accountScreens().views().m_resetOrBindView);
    }
}

// ---- Deletion

TEST_F(AccountManagementTest, DeletingAnAccountLogsInThenAsksThenSends)
{
    answer("/guest", kLoginOk);
    answer("/delete", "{\"code\":\"1000\",\"msg\":\"deleted\"}");
    sdk::SdkDefaults::setObject("OVZhangHaoXinXi", SdkValue::array({savedEntry("alice", "pw", "1", "p1", "A")}));
    Self& controller = accountForm();
    lastAccount("alice", "pw", "1");
    // Both switches are off, and the chooser must still offer all four logins: they decide about
    // the bind menu, not about deletion.
    controller.state().m_showFacebookButton = std::string("0");
    controller.state().m_showGuestButton = std::string("0");
    tap(*controller.panel().views().m_accountLoginView, "Account Management");
    tap(*controller.accountScreens().views().m_accountManagementView, "Delete Account");
    // While this marker is set, a successful login leads to the delete question instead of handing
    // its info to the game, which is why m_gameInfo is still empty at the end.
    EXPECT_EQ(controller.state().m_deleteMarker, "ShanChu");
    EXPECT_EQ(titles(*controller.accountScreens().views().m_deleteChooserView),
              (std::vector<std::string>{"Account", "Guest", "Facebook", "Apple"}));

    struct Row
    {
        size_t button; // 0 "Confirm", 1 "Cancel"
        bool sends;
    };
    // Cancel comes first on purpose. It sends nothing, so in the second round the first "/delete"
    // seen is the confirmed one and waiting for a total of 1 is enough.
    for (const Row row : {Row{1, false}, Row{0, true}}) {
        SCOPED_TRACE(row.sends ? "confirm" : "cancel");
        clearAlerts();
        const size_t before = count("/delete");
        tap(*controller.accountScreens().views().m_deleteChooserView, "Guest");
        const Alert ask = nextAlert();
        EXPECT_EQ(ask.message, Self::kDeleteAccountQuestion);
        ASSERT_TRUE(SdkStandInControl::pressAlertAction(row.button));
        if (row.sends) {
            ASSERT_TRUE(waitForCount("/delete"));
            EXPECT_EQ(nextAlert().message, "deleted");
        }
        // Done for the cancelled round as well, so that a request sent by mistake would arrive
        // before the count is compared.
        m_server.settle();
        StandInControl::drainMainQueue();
        EXPECT_EQ(count("/delete"), before + (row.sends ? 1 : 0));
    }
    EXPECT_EQ(bodyOf("/delete"), (Fields{{"SessionID_OV", "sid-9"}, {"gameCode", "game"},
                                         {"packageName", "com.example.game"}, {"packageVersion", "2.3"},
                                         {"onid", ""}, {"os", "ios"}, {"language", "en"}}));
    EXPECT_EQ(controller.state().m_deleteMarker, "ShanChu") << "the marker stays after a deletion";
    // Deleting on the server leaves the device's own records alone: the saved entry and the last
    // user name both remain.
    EXPECT_EQ(saved().size(), 1u);
    EXPECT_TRUE(sdk::SdkDefaults::objectForKey("last_username").has_value());
    EXPECT_TRUE(m_gameInfo.empty());

    tap(*controller.accountScreens().views().m_deleteChooserView, "hn_fh");
    EXPECT_EQ(controller.state().m_deleteMarker, "");
    EXPECT_EQ(controller.accountScreens().views().m_deleteChooserView->superview(), nullptr);
}

TEST_F(AccountManagementTest, TheDeleteFormUsesOnlyItsOwnFields)
{
    answer("/account", kAccountOk);
    answer("/delete", "not json");
    Self& controller = accountForm();
    fill({{controller.panel().views().m_accountField, "kept-name"},
          {controller.panel().views().m_passwordField, "kept-pass"}});
    // Keeps the login form's field so that the end of the test can show the slot still points to
    // the same object, not just to one with equal text.
    const auto loginName = controller.panel().views().m_accountField;
    controller.accountScreens().showAccountManagement();
    controller.accountScreens().showDeleteChooser();
    tap(*controller.accountScreens().views().m_deleteChooserView, "Account");
    ASSERT_NE(controller.accountScreens().views().m_deleteNameField, nullptr);
    EXPECT_EQ(controller.accountScreens().views().m_deleteNameField->tag, Self::kAccountFieldTag);
    fill({{controller.accountScreens().views().m_deleteNameField, "gone_user"},
          {controller.accountScreens().views().m_deletePasswordField, "gone-pass"}});
    // Return in its account field goes to its own password field.
    controller.accountScreens().views().m_deleteNameField->becomeFirstResponder();
    // The delete form's name field carries kAccountFieldTag, so the Return handler has to go by
    // which field it was given. The focus must move to the delete form's password field and leave
    // the login form's alone.
    controller.textFieldShouldReturn(*controller.accountScreens().views().m_deleteNameField);
    EXPECT_TRUE(controller.accountScreens().views().m_deletePasswordField->isFirstResponder());
    EXPECT_FALSE(controller.panel().views().m_passwordField->isFirstResponder());

    tap(*controller.accountScreens().views().m_deleteFormView, "Delete Account");
    ASSERT_TRUE(waitForCount("/account"));
    EXPECT_EQ(bodyOf("/account").at(4), (std::pair<std::string, std::string>{"username", "gone_user"}));
    EXPECT_EQ(bodyOf("/account").at(5), (std::pair<std::string, std::string>{"password", "gone-pass"}));
    ASSERT_EQ(nextAlert().message, Self::kDeleteAccountQuestion);
    ASSERT_TRUE(SdkStandInControl::pressAlertAction(0));
    ASSERT_TRUE(waitForCount("/delete"));
    // The reply can't be parsed, so there is no message to show. Deletion still puts up an alert,
    // with "(null)" as its text, where recovery would stay silent.
    EXPECT_EQ(nextAlert().message, "(null)");
    EXPECT_EQ(controller.panel().views().m_accountField, loginName);
    EXPECT_EQ(controller.panel().views().m_accountField->text, "kept-name");
    EXPECT_EQ(controller.panel().views().m_passwordField->text, "kept-pass");

    // The form's back button keeps the marker; the chooser's clears it.
    tap(*controller.accountScreens().views().m_deleteFormView, "hn_fh");
    EXPECT_EQ(controller.state().m_deleteMarker, "ShanChu");
}

} // namespace
} // namespace gx::test
