// The SDK's utility class: configuration and project fields, form requests and GETs against the loopback server,
// replies, the blank test, the validators and alerts.
#include "sdk/core/input_rules.h"
#include "sdk/core/project_config.h"
#include "sdk/core/sdk_alerts.h"
#include "sdk/core/sdk_requests.h"

#include "sdk/core/endpoint_list.h"
#include "sdk/core/sdk_form.h"
#include "sdk/platform/url_session.h"
#include "tests/sdk/sdk_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/http/url_form.h"

#include <future>
#include <memory>

namespace gx::test {
namespace {

using sdk::SdkForm;
using sdk::SdkValue;
using Fields = std::vector<std::pair<std::string, std::string>>;

// What one request's handlers saw.
struct Outcome
{
    // The defaults double as the outcome of a request that never finished: wait() returns
    // Outcome() when no handler ran, so succeeded reads false and status 0.
    bool succeeded = false;
    std::string reply;
    int status = 0;
    std::string error;
    bool onSessionQueue = false;
};

// Handlers that fulfil a future with the outcome.
struct Capture
{
    // Shared, because both handlers keep a copy of the pointer. A handler that runs after wait()
    // has given up still finds a live promise, even when the Capture itself has gone out of scope.
    std::shared_ptr<std::promise<Outcome>> promise = std::make_shared<std::promise<Outcome>>();
    // Must stay below promise: members are initialised in the order they are declared, and
    // get_future() may be called only once for a promise.
    std::future<Outcome> future = promise->get_future();

    sdk::SdkRequests::SuccessHandler success()
    {
        return [p = promise](const std::string& reply, const sdk::URLResponse& response) {
            // The queue is asked for inside the handler, since the test thread that later reads
            // the outcome could not tell where the handler ran. A promise takes one value, so a
            // second handler call would make set_value throw.
            p->set_value(Outcome{true, reply, response.status, std::string(), SdkStandInControl::isOnUrlSessionQueue()});
        };
    }
    sdk::SdkRequests::FailureHandler failure()
    {
        return [p = promise](const std::string& error) {
            p->set_value(Outcome{false, std::string(), 0, error, SdkStandInControl::isOnUrlSessionQueue()});
        };
    }
    // Call it once per Capture: get() takes the value out of the future and leaves the future
    // invalid.
    Outcome wait()
    {
        // The bound turns a lost handler into a test failure instead of a hang. It is well above
        // the request timeout that the tests set.
        if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "no handler ran";
            return Outcome();
        }
        return future.get();
    }
};

// An address where nothing listens.
std::string refusedUrl(const std::string& path)
{
    // A server is started just to learn a port number that the system hands out. The inner block
    // destroys it before the address is built, so a connection to that port is refused.
    uint16_t port = 0;
    {
        LoopbackHttpServer gone;
        port = gone.port();
    }
    return "https://127.0.0.1:" + std::to_string(port) + path;
}

// Encodes three bytes into four characters and pads with '='. For "a" (0x61) the block is
// 0x610000, its top six bits give 24 ('Y'), the next six give 16 ('Q'), and the result is "YQ==".
std::string base64(const std::string& text)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < text.size(); i += 3) {
        // Without the cast, a byte such as 0xff could be a negative char and would fill the upper
        // bits of the block. The "not UTF-8" case below encodes such bytes.
        uint32_t block = static_cast<unsigned char>(text[i]) << 16;
        if (i + 1 < text.size())
            block |= static_cast<unsigned char>(text[i + 1]) << 8;
        if (i + 2 < text.size())
            block |= static_cast<unsigned char>(text[i + 2]);
        // The shift binds tighter than the mask, so each expression moves its six bits down first
        // and then cuts them out.
        out += kAlphabet[block >> 18 & 63];
        out += kAlphabet[block >> 12 & 63];
        out += i + 1 < text.size() ? kAlphabet[block >> 6 & 63] : '=';
        out += i + 2 < text.size() ? kAlphabet[block & 63] : '=';
    }
    return out;
}

using SdkUtilityTest = SdkTest;

TEST_F(SdkUtilityTest, ProjectFieldsComeFromTheConfigurationList)
{
    bundleFile("List.plist", configurationList({{"sgpli", kProjectFields}, {"download", "https://x/y"}}, {}));
    const std::optional<sdk::SdkProjectFields> fields = sdk::ProjectConfig().projectFields();
    ASSERT_TRUE(fields.has_value());
    EXPECT_EQ(fields->siteCode, "site");
    EXPECT_EQ(fields->gameCode, "game");
    EXPECT_EQ(fields->packageName, "com.example.game");
    EXPECT_EQ(fields->language, "en");
    EXPECT_EQ(fields->isIPGame, "0");
    // Entries other than sgpli are read as plain text, without the Base64 step and the split into
    // fields.
    EXPECT_EQ(sdk::ProjectConfig().projectEntry("download"), std::optional<std::string>("https://x/y"));

    // Characters outside the Base64 alphabet are skipped; fields past the fifth are ignored.
    bundleFile("List.plist", configurationList({{"sgpli", "\n" + base64("a/b/c/d/1/extra") + "\n"}}, {}));
    // The new list replaces the first under the same name, so this also needs a new ProjectConfig
    // to read the file afresh. Split at the slashes, "a/b/c/d/1/extra" puts "1" fifth, which is
    // isIPGame.
    EXPECT_EQ(sdk::ProjectConfig().projectFields()->isIPGame, "1");
}

TEST_F(SdkUtilityTest, AnIncompleteConfigurationIsLoggedOnceAndReadsNothing)
{
    // The cases walk through the reading steps from the outside in: file, property list, pzx
    // array, its first element, the sgpli entry, Base64, the number of fields and the character
    // encoding. Each one breaks a single step and leaves the ones before it intact.
    const struct
    {
        const char* name;
        // No value means that the file is removed from the bundle rather than written.
        std::optional<std::string> list;
    } cases[] = {
        {"no List.plist", std::nullopt},
        {"not a property list", std::string("not a plist")},
        {"no pzx", plistDocument("<dict/>")},
        {"empty pzx", plistDocument("<dict><key>pzx</key><array/></dict>")},
        {"pzx of texts", plistDocument("<dict><key>pzx</key><array><string>x</string></array></dict>")},
        {"no sgpli", configurationList({{"url", "https://x"}}, {})},
        {"sgpli not Base64", configurationList({{"sgpli", "!!!!"}}, {})},
        {"four fields", configurationList({{"sgpli", base64("a/b/c/d")}}, {})},
        {"not UTF-8", configurationList({{"sgpli", base64("\xff\xfe/b/c/d/e")}}, {})},
    };
    LogCapture log;
    for (const auto& c : cases) {
        if (c.list)
            bundleFile("List.plist", *c.list);
        else
            std::remove(m_bundle.at("List.plist").c_str());
        // Restarting for each case keeps an earlier case's line from satisfying the checks below.
        log.restart();
        EXPECT_FALSE(sdk::ProjectConfig().projectFields().has_value()) << c.name;
        const std::string text = log.text();
        EXPECT_NE(text.find("SDK configuration incomplete"), std::string::npos) << c.name;
        // The first line break must also be the last character. On an empty log both sides would
        // be npos and compare equal, so it is the check above that proves a line was written at
        // all.
        EXPECT_EQ(text.find('\n'), text.size() - 1) << c.name << ": one line: " << text;
    }
    log.restart();
    // The last case's list is still in the bundle. An entry it lacks is reported with the same log
    // text as unusable fields.
    EXPECT_FALSE(sdk::ProjectConfig().projectEntry("you").has_value());
    EXPECT_NE(log.text().find("SDK configuration incomplete"), std::string::npos);
}

TEST_F(SdkUtilityTest, TextFormAndBlankTest)
{
    // A null value and a missing one differ: this one is an object whose text form is "<null>",
    // while a null pointer gives "(null)". Both count as blank.
    const SdkValue null;
    const SdkValue thousand = SdkValue::integer(1000);
    const SdkValue thousandDouble = SdkValue::number(1000.0);
    const SdkValue price = SdkValue::number(4.99);
    const SdkValue yes = SdkValue::boolean(true);
    const SdkValue spaces = SdkValue::text("   ");
    const SdkValue tabs = SdkValue::text(" \t ");
    const SdkValue empty = SdkValue::text("");
    const SdkValue lineBreak = SdkValue::text("\n");
    const SdkValue nullText = SdkValue::text("(null)");
    const SdkValue nullMarker = SdkValue::text("<null>");
    const SdkValue zero = SdkValue::text("0");
    // The table holds pointers so that a missing value can be a case of its own, which is why the
    // values above have names. Blank means empty, made of spaces and tabs, or one of the two null
    // texts, even when they arrive as ordinary text. A line break is not blank, and neither is
    // "0".
    const struct
    {
        const SdkValue* value;
        const char* text;
        bool blank;
    } cases[] = {
        {nullptr, "(null)", true},  {&null, "<null>", true},       {&thousand, "1000", false},
        {&thousandDouble, "1000", false}, {&price, "4.99", false}, {&yes, "1", false},
        {&spaces, "   ", true},     {&tabs, " \t ", true},         {&empty, "", true},
        {&lineBreak, "\n", false},  {&nullText, "(null)", true},   {&nullMarker, "<null>", true},
        {&zero, "0", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SdkValue::textForm(c.value), c.text);
        EXPECT_EQ(sdk::InputRules().isBlank(c.value), c.blank) << "\"" << c.text << "\"";
    }
    // A request field built from a missing value carries "(null)".
    EXPECT_EQ(SdkForm().add("roleid", static_cast<const SdkValue*>(nullptr)).encoded(), "roleid=%28null%29");
}

TEST_F(SdkUtilityTest, AddressTemplatesAreFilledLiterally)
{
    LogCapture log;
    // Three markers take the three values in order. Each value is form encoded, so its slash,
    // ampersand or percent sign cannot add a path segment, a parameter or a new marker. Only %@ is
    // a marker: the template's own %d and %s stay as they are.
    EXPECT_EQ(SdkForm::fillTemplate("https://h/p/%@?l=%@&b=%@&x=%d%s", {"a b/c", "%s%n", "x&y=z"}, "\"hn_17\""),
              std::optional<std::string>("https://h/p/a+b%2Fc?l=%25s%25n&b=x%26y%3Dz&x=%d%s"));
    EXPECT_EQ(SdkForm::fillTemplate("no markers", {}, "t"), std::optional<std::string>("no markers"));
    // Three values meet one, four and two markers. The counts must be equal: too few markers fail
    // just like too many, and no half-filled address comes back.
    for (const char* text : {"https://h/?a=%@", "https://h/?a=%@&b=%@&c=%@&d=%@", "%@%@"}) {
        log.restart();
        EXPECT_FALSE(SdkForm::fillTemplate(text, {"1", "2", "3"}, "\"hn_17\"").has_value()) << text;
        // The third argument is only a label for the log line, which names the entry whose
        // template did not fit.
        EXPECT_NE(log.text().find("\"hn_17\" holds"), std::string::npos) << log.text();
    }
}

TEST_F(SdkUtilityTest, ValidatorsMatchWholeTextsOnly)
{
    // At 100 KiB this goes far past the limits for user names and passwords. The mail rule sets no
    // limit on the part before the @, so the same text with a domain added is valid.
    const std::string huge(100 * 1024, 'a');
    enum Kind
    {
        // Three to 32 characters: ASCII letters and digits, and of the signs tried here the
        // underscore, the @ and the dot, but not the hyphen.
        User,
        // Six to 20 characters. Signs such as @, +, -, ., _ and % pass, while a space, # and
        // letters outside ASCII do not.
        Password,
        // One @, at least one character between it and the last dot, and a final label of two to
        // ten letters. Empty labels in the middle pass, as "a@x..co" shows.
        Mail,
    };
    // Texts with a NUL are built with an explicit length. From the bare literal "abc\0def" the
    // string would end at "abc", which is a valid user name, and the case would test nothing.
    const struct
    {
        Kind kind;
        std::string text;
        bool valid;
    } cases[] = {
        {User, "ab", false},
        {User, "abc", true},
        {User, std::string(32, 'x'), true},
        {User, std::string(33, 'x'), false},
        {User, "ab c", false},
        {User, "a_b@c.D9", true},
        {User, "ab-c", false},
        {User, "abcé", false},
        {User, std::string("abc\0def", 7), false},
        {User, huge, false},
        {Password, "12345", false},
        {Password, "123456", true},
        {Password, std::string(20, '9'), true},
        {Password, std::string(21, '9'), false},
        {Password, "abc 123", false},
        {Password, "Ab@+-xyz", true},
        {Password, "a.b_c%d", true},
        {Password, "abc#123", false},
        {Password, "pässwort", false},
        {Password, std::string("abcdef\0", 7), false},
        {Password, huge, false},
        {Mail, "a@b.co", true},
        {Mail, "first.last@example.org", true},
        {Mail, "A+B%c-d@EX-AMPLE.Com", true},
        {Mail, "a@bco", false},
        {Mail, "a@b.c", false},
        {Mail, "a@b.abcdefghij", true},
        {Mail, "a@b.abcdefghijk", false},
        {Mail, "a@.co", false},
        {Mail, "@b.co", false},
        {Mail, "a@b@c.co", false},
        {Mail, "a@b.c1", false},
        {Mail, "a@x..co", true},
        {Mail, "a b@c.co", false},
        {Mail, "é@b.co", false},
        {Mail, std::string("a@b.co\0", 7), false},
        {Mail, huge, false},
        {Mail, huge + "@b.co", true},
    };
    for (const auto& c : cases) {
        const bool valid = c.kind == User       ? sdk::InputRules().isUserName(c.text)
                           : c.kind == Password ? sdk::InputRules().isPassword(c.text)
                                                : sdk::InputRules().isEmail(c.text);
        // The text is cut to 40 characters so that a failure on the 100 KiB cases does not flood
        // the output.
        EXPECT_EQ(valid, c.valid) << c.kind << " \"" << c.text.substr(0, 40) << "\"";
    }
}

TEST_F(SdkUtilityTest, RepliesAreReadOnlyAsJsonObjects)
{
    EXPECT_TRUE(sdk::SdkRequests::replyObject(R"({"code":"1","msg":"ok"})").has_value());
    // "[1,2]" is JSON that SdkValue::fromJson would take as a container, but a reply has to be an
    // object. The fourth text holds a lone UTF-8 lead byte, which spoils the whole reply.
    for (const std::string reply : {"", "[1,2]", "<html>error</html>", "{\"msg\":\"\xc3\"}", "\"text\""})
        EXPECT_FALSE(sdk::SdkRequests::replyObject(reply).has_value()) << reply;
}

TEST_F(SdkUtilityTest, AlertButtonsFollowTheBlankTestAndAToastClosesItself)
{
    // Only "Confirm" and "pay.failed" have translations. "Cancel", "OK" and the message are looked
    // up without success and appear unchanged.
    bundleFile("Localizable.strings", plistDocument(plistEntries({{"Confirm", "确定"}, {"pay.failed", "Failed"}})));
    // Has to be on before the first alert, so that the toast's two seconds pass only when the test
    // advances the clock.
    StandInControl::setMainQueueFakeClock(true);
    using Actions = std::vector<std::pair<std::string, std::string>>;
    const struct
    {
        const char* cancel;
        const char* other;
        // The expected buttons in display order, as title and style. The other button comes first
        // and the cancel button last. A blank title, "(null)" included, drops its button, and when
        // both are blank the alert becomes a toast.
        Actions actions;
    } cases[] = {
        {"Cancel", "Confirm", {{"确定", "default"}, {"Cancel", "cancel"}}},
        {"Confirm", "", {{"确定", "cancel"}}},
        {"(null)", "OK", {{"OK", "default"}}},
        {" ", "", {}},
    };
    for (const auto& c : cases) {
        SdkStandInControl::reset();
        sdk::SdkAlerts().showAlert("pay.failed", "message text", c.cancel, c.other);
        // showAlert only queues its work, so nothing is recorded until the main queue is drained.
        EXPECT_TRUE(SdkStandInControl::alerts().empty()) << "shown from the main queue";
        StandInControl::drainMainQueue();
        // This is a snapshot. Later changes to the alert do not show in it, so the checks below
        // fetch the records again.
        std::vector<SdkAlertRecord> alerts = SdkStandInControl::alerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].title, "Failed");
        EXPECT_EQ(alerts[0].message, "message text") << "a key without translation shows as itself";
        EXPECT_EQ(alerts[0].actions, c.actions) << c.cancel << "/" << c.other;
        EXPECT_TRUE(alerts[0].shown);
        EXPECT_FALSE(alerts[0].presentedAnimated);
        if (c.actions.empty()) {
            // 1.9 s and then 0.1 s bring the clock to exactly 2 s, which pins the closing time
            // from both sides.
            StandInControl::advanceMainQueueClock(1.9);
            StandInControl::drainMainQueue();
            EXPECT_TRUE(SdkStandInControl::alerts()[0].shown) << "before 2 s";
            StandInControl::advanceMainQueueClock(0.1);
            StandInControl::drainMainQueue();
            alerts = SdkStandInControl::alerts();
            EXPECT_FALSE(alerts[0].shown) << "after 2 s";
            EXPECT_TRUE(alerts[0].dismissedAnimated);
        } else {
            // The number of buttons is the first index past the last one and presses nothing.
            // Index 0 is a real button and closes the alert.
            EXPECT_FALSE(SdkStandInControl::pressAlertAction(c.actions.size()));
            EXPECT_TRUE(SdkStandInControl::pressAlertAction(0));
            EXPECT_FALSE(SdkStandInControl::alerts()[0].shown);
        }
    }

    // Without a window nothing is shown.
    SdkStandInControl::reset();
    SdkStandInControl::setForegroundWindow(false);
    LogCapture log;
    sdk::SdkAlerts().showAlert("t", "m", "OK", "");
    StandInControl::drainMainQueue();
    EXPECT_TRUE(SdkStandInControl::alerts().empty());
    // The dropped alert has to leave a log line, as its caller gets no other sign of it.
    EXPECT_NE(log.text().find("no window"), std::string::npos);
}

class SdkRequestsTest : public SdkServerTest
{
protected:
    void SetUp() override
    {
        SdkServerTest::SetUp();
        m_server.setHandler("/form", [](const HttpRequest& request) {
            HttpResponse response;
            // The raw text is closed around the number: a body of "os=ios" has six bytes and
            // yields {"code":"1","echo":"6"}.
            response.body = R"({"code":"1","echo":")" + std::to_string(request.body.size()) + "\"}";
            return response;
        });
        m_server.setFile("/json", R"({"a": 1})");
        m_server.setFile("/text", "plain words");
    }
};

TEST_F(SdkRequestsTest, FormPostsArriveEncodedAndDecodeExactly)
{
    SdkValue record = SdkValue::dictionary();
    // The record has no roleid, so find() gives a null pointer and the field goes out as "(null)"
    // instead of being left out.
    record.set("serverCode", SdkValue::text("fkdjxen12"));
    SdkForm form;
    // The password holds the characters that structure a form body. Sent as they are, the plus
    // would decode to a space and the ampersand would start a new field.
    form.add("password", "a+b%c&d=e").add("name", "名 字").add("roleid", record.find("roleid"));
    form.add("serverCode", record.find("serverCode")).add("empty", "").add("os", "ios");
    Capture capture;
    sdk::SdkRequests().sendPost(m_server.url("/form"), form, capture.success(), capture.failure());
    // Sending is asynchronous, so the server's list of requests may be read only after the handler
    // has run.
    const Outcome outcome = capture.wait();
    EXPECT_TRUE(outcome.succeeded) << outcome.error;
    EXPECT_TRUE(outcome.onSessionQueue);
    EXPECT_EQ(outcome.status, 200);
    ASSERT_TRUE(sdk::SdkRequests::replyObject(outcome.reply).has_value());
    EXPECT_EQ(sdk::SdkRequests::replyObject(outcome.reply)->find("code")->textValue(), "1");

    const std::vector<HttpRequest> requests = m_server.requestsFor("/form");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("content-type"), "application/x-www-form-urlencoded");
    // Fields is a vector of pairs, so this compares the order of the fields as well as their
    // contents.
    EXPECT_EQ(decodeForm(requests[0].body), (Fields{{"password", "a+b%c&d=e"},
                                                   {"name", "名 字"},
                                                   {"roleid", "(null)"},
                                                   {"serverCode", "fkdjxen12"},
                                                   {"empty", ""},
                                                   {"os", "ios"}}));
}

TEST_F(SdkRequestsTest, StatusesFailuresAndTimeoutsReachTheRightHandler)
{
    m_server.setFault("/error", HttpFault::answering(500, "<html>server error</html>"));
    {
        Capture capture;
        sdk::SdkRequests().sendPost(m_server.url("/error"), SdkForm(), capture.success(), capture.failure());
        const Outcome outcome = capture.wait();
        // Success means only that a reply arrived. Callers must look at the status or at
        // replyObject() to tell an error page from an answer.
        EXPECT_TRUE(outcome.succeeded) << "every reply counts as success";
        EXPECT_EQ(outcome.status, 500);
        EXPECT_EQ(outcome.reply, "<html>server error</html>");
        EXPECT_FALSE(sdk::SdkRequests::replyObject(outcome.reply).has_value());
    }
    {
        LogCapture log;
        Capture capture;
        // One confidential text sits in the query and one in the form body, so the log checks
        // below cover both places.
        sdk::SdkRequests().sendPost(refusedUrl("/login?token=secret"), SdkForm().add("password", "hunter2"),
                                    capture.success(), capture.failure());
        const Outcome outcome = capture.wait();
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_TRUE(outcome.onSessionQueue);
        EXPECT_FALSE(outcome.error.empty());
        // Logged with the method, host and path only.
        EXPECT_NE(log.text().find("POST https://127.0.0.1:"), std::string::npos) << log.text();
        // The path is directly followed by " failed", which also shows that the query was cut off.
        EXPECT_NE(log.text().find("/login failed"), std::string::npos) << log.text();
        EXPECT_EQ(log.text().find("secret"), std::string::npos);
        EXPECT_EQ(log.text().find("hunter2"), std::string::npos);
    }
    {
        m_server.setFault("/silent", HttpFault::holding());
        // Shortens the request timeout to one second, so that the held request ends long before
        // wait() gives up.
        SdkStandInControl::setTimeoutOverride(1.0);
        Capture capture;
        const auto start = std::chrono::steady_clock::now();
        sdk::SdkRequests().sendPost(m_server.url("/silent"), SdkForm(), capture.success(), capture.failure());
        const Outcome outcome = capture.wait();
        EXPECT_FALSE(outcome.succeeded) << "a silent server times out";
        // Eight seconds leave room for a slow machine, yet stay below the 20 s of wait(), so an
        // ignored override is noticed.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
        SdkStandInControl::setTimeoutOverride(0.0);
        m_server.releaseAll();
    }
    // Secrets travel over https only: plain http is refused before anything is sent, also through a redirect.
    m_server.setFault("/moved", [] {
        HttpFault fault;
        fault.redirectTo = "http://127.0.0.1:1/form";
        return fault;
    }());
    for (const std::string& url : {std::string("http://127.0.0.1:1/form"), m_server.url("/moved")}) {
        Capture capture;
        sdk::SdkRequests().sendPost(url, SdkForm(), capture.success(), capture.failure());
        EXPECT_FALSE(capture.wait().succeeded) << url;
    }
    // A reply over the cap arrives without its body: the callers' "no JSON" road.
    m_server.setFile("/huge", "{\"a\":\"" + std::string(sdk::URLSession::kMaxReplyBytes, 'x') + "\"}");
    Capture capture;
    // The body is eight bytes longer than the cap: the filler alone reaches it and the JSON around
    // it adds the rest. The request still succeeds with status and headers, but the text is
    // emptied rather than cut, so no half object can be parsed.
    sdk::SdkRequests().sendGet("GET", m_server.url("/huge"), capture.success(), capture.failure());
    const Outcome huge = capture.wait();
    EXPECT_TRUE(huge.succeeded);
    EXPECT_TRUE(huge.reply.empty());
}

TEST_F(SdkRequestsTest, EndpointsMissingOrNotTextSendNothing)
{
    // Three kinds of entry: hn_5 is a usable address, hn_6 is a number and hn_7 is not in the
    // list.
    SdkValue list = SdkValue::dictionary();
    list.set("hn_5", SdkValue::text(m_server.url("/form")));
    list.set("hn_6", SdkValue::integer(6));
    sdk::EndpointList::install(list);
    {
        Capture capture;
        sdk::SdkRequests().postToEndpoint("hn_5", SdkForm().add("os", "ios"), capture.success(), capture.failure());
        EXPECT_TRUE(capture.wait().succeeded);
    }
    LogCapture log;
    for (const char* key : {"hn_6", "hn_7"}) {
        Capture capture;
        sdk::SdkRequests().postToEndpoint(key, SdkForm(), capture.success(), capture.failure());
        // Waiting zero seconds demands that the failure handler has already run when
        // postToEndpoint returns, with no trip through the network.
        ASSERT_EQ(capture.future.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "failed at once";
        const Outcome outcome = capture.future.get();
        EXPECT_FALSE(outcome.succeeded);
        // The log is not restarted between the keys, so the search includes the quoted key and one
        // key's line cannot stand in for the other's.
        EXPECT_NE(log.text().find(std::string("\"") + key + "\""), std::string::npos);
    }
    // The single request is the one that hn_5 sent above.
    EXPECT_EQ(m_server.requests().size(), 1u) << "nothing went to \"(null)\"";
}

TEST_F(SdkRequestsTest, GetsEncodeTheAddressForAFragment)
{
    Capture capture;
    sdk::SdkRequests().sendGet("GET", m_server.url("/json?q=a b\"c"), capture.success(), capture.failure());
    const Outcome outcome = capture.wait();
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_EQ(outcome.reply, R"({"a": 1})");
    ASSERT_EQ(m_server.requestsFor("/json").size(), 1u);
    // A space becomes %20 here, not the plus of a form body, and the ? and = that structure the
    // address stay as they are.
    EXPECT_EQ(m_server.requestsFor("/json")[0].target, "/json?q=a%20b%22c");

    // The blocking GET answers JSON, or nothing.
    const std::optional<SdkValue> json = sdk::SdkRequests().fetchJson(m_server.url("/json"));
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ(json->find("a")->integerValue(), 1);
    // Three roads to an empty result: a reply that is not JSON, a path the server was given no
    // content for, and a refused connection.
    for (const std::string& url : {m_server.url("/text"), m_server.url("/missing"), refusedUrl("/json")})
        EXPECT_FALSE(sdk::SdkRequests().fetchJson(url).has_value()) << url;
}

} // namespace
} // namespace gx::test
