/*
 * Loads scripts of frame-stamped input lines into a list of events, then has deliver() send out
 * whatever is due by the frame it is given. The load tests look at the parsed list and the log,
 * because a refusal shows as a false result, an empty list and a logged reason. The delivery tests
 * watch the far end instead: event listeners, a registered control, or the log where there is no
 * view or edit box. A script is loaded before anything is delivered, and frames are asked for in
 * rising order.
 */
#include "gx/platform/linux/input_replay_linux.h"

#include "gx/events/event_dispatcher.h"
#include "gx/events/event_keyboard.h"
#include "gx/events/event_listener_keyboard.h"
#include "gx/events/event_listener_touch.h"
#include "gx/events/touch.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"
#include "tests/support/held_gl_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::LogCapture;

// One replay object takes the good list and then the bad ones, so the refusals also show that a
// failed load clears the events of an earlier successful one.
TEST(InputReplay, ReadsEventsAndRefusesAWholeListOverOneBadLine)
{
    InputReplay replay;
    // Two lines may share a frame, as at 0, 7, 12 and 13; only a step backwards is refused. The
    // comment line and the blank line yield no event, which leaves nine events from eleven lines.
    ASSERT_TRUE(replay.load("# a comment line\n"
                            "\n"
                            "0 touch-began 3 10 20%   # trailing comment\n"
                            "0 touch-moved 3 11.5 20\n"
                            "7 touch-ended 3 100% 0%\n"
                            "7 touch-cancelled 9 1 1\n"
                            "9 key-down RIGHT_ARROW\n"
                            "12 key-up 1234\n"
                            "12 key-up DPAD_DOWN\n"
                            "13 text-typed Ada   Lovelace # her name\n"
                            "13 text-return\n",
                            "good"));
    const std::vector<InputReplay::Event>& events = replay.getEvents();
    ASSERT_EQ(9u, events.size());
    EXPECT_EQ(InputReplay::Kind::TouchBegan, events[0].kind);
    EXPECT_EQ(3, events[0].touchId);
    EXPECT_EQ(10.0f, events[0].x);
    // Percent is recorded for each axis by itself: "10 20%" keeps x as a plain 10 and y as 20 with
    // its flag set. The number is stored as written and not yet turned into a position.
    EXPECT_FALSE(events[0].xInPercent);
    EXPECT_EQ(20.0f, events[0].y);
    EXPECT_TRUE(events[0].yInPercent);
    EXPECT_EQ(11.5f, events[1].x);
    EXPECT_EQ(7, events[2].frame);
    EXPECT_EQ(InputReplay::Kind::TouchCancelled, events[3].kind);
    EXPECT_EQ(InputReplay::Kind::KeyDown, events[4].kind);
    EXPECT_EQ(static_cast<int32_t>(EventKeyboard::KeyCode::KEY_RIGHT_ARROW), events[4].keyCode);
    // A key can be given as a number as well as by name: 1234 is taken as the key code itself.
    EXPECT_EQ(1234, events[5].keyCode);
    EXPECT_EQ(162, events[6].keyCode);
    EXPECT_EQ(InputReplay::Kind::TextTyped, events[7].kind);
    // A run of spaces between words becomes one space, and the trailing comment is cut off before
    // the text is taken.
    EXPECT_EQ("Ada Lovelace", events[7].text);
    EXPECT_EQ(InputReplay::Kind::TextReturn, events[8].kind);

    const struct
    {
        const char* text;
        const char* logged;
    } refused[] = {
        {"5 touch-began 1 10 10\n3 touch-ended 1 10 10\n", "line 3: the frame comes before"},
        {"-1 key-down BACK\n", "line 2: the frame is not a whole number"},
        {"x key-down BACK\n", "the frame is not"},
        {"1e3 key-down BACK\n", "the frame is not"},
        {"999999999999 key-down BACK\n", "the frame is not"},
        {"4\n", "no event"},
        {"4 tap 1 2 3\n", "unknown event \"tap\""},
        {"4 touch-began 1 2\n", "a touch takes a finger id, x and y"},
        {"4 touch-began 1 2 3 4\n", "a touch takes"},
        {"4 touch-began -1 2 3\n", "the finger id"},
        {"4 touch-began 99999999999 2 3\n", "the finger id"},
        {"4 touch-began 1 nan 3\n", "a coordinate"},
        {"4 touch-began 1 inf 3\n", "a coordinate"},
        {"4 touch-began 1 2 101%\n", "a coordinate"},
        {"4 touch-began 1 2 -1%\n", "a coordinate"},
        {"4 touch-began 1 % 3\n", "a coordinate"},
        {"4 touch-began 1 1e9 3\n", "a coordinate"},
        {"4 key-down\n", "a key event takes one key"},
        {"4 key-down SPACEBAR\n", "unknown key \"SPACEBAR\""},
        {"4 key-up 99999999999\n", "unknown key"},
        {"4 text-typed\n", "text-typed takes the words typed"},
        {"4 text-typed # only a comment\n", "text-typed takes"},
        {"4 text-return now\n", "text-return takes nothing"},
    };
    // Numbers are checked for form and range: 1e3 is not accepted as a whole number, 999999999999
    // does not fit in 32 bits, nan and inf are words that ordinary float parsers accept, and 101%
    // and -1% lie just outside the 0% and 100% taken in the good list.
    for (const auto& c : refused) {
        LogCapture log;
        // The leading line is valid by itself, so an empty list afterwards proves that the whole
        // script is refused and not just the bad line.
        EXPECT_FALSE(replay.load(std::string("1 key-down BACK\n") + c.text, "bad")) << c.text;
        EXPECT_TRUE(replay.getEvents().empty()) << c.text;
        EXPECT_NE(std::string::npos, log.text().find(c.logged)) << c.text << log.text();
        EXPECT_NE(std::string::npos, log.text().find("nothing is replayed")) << c.text;
    }

    LogCapture log;
    std::string tooMany;
    // The <= makes one line more than kMaxEvents, so the list is over the limit by the smallest
    // possible amount.
    for (size_t i = 0; i <= InputReplay::kMaxEvents; ++i)
        tooMany += "1 key-down BACK\n";
    EXPECT_FALSE(replay.load(tooMany, "long"));
    EXPECT_NE(std::string::npos, log.text().find("more than"));
    // A missing file is reported like a bad list, with false and a log line, which here names the
    // path.
    EXPECT_FALSE(replay.loadFile("no/such/replay.txt"));
    EXPECT_NE(std::string::npos, log.text().find("no file \"no/such/replay.txt\""));
}

// Touches reach a listener through the platform view in the GL view's coordinates (origin at the bottom left),
// keys reach keyboard listeners; each event at its frame, late frames catching up.
TEST(InputReplay, DeliversTouchesThroughTheViewAndKeysThroughTheDispatcher)
{
    // A screen of 200 × 100 at scale 1 keeps the sums easy: 50% of the width is 100, and y 25
    // counted from the top is 75 from the bottom. In the same way 150 and 100% come out as 150,0.
    test::ScopedMainScreen screen(200, 100, 1);
    test::HeldGLView view(true);
    GX_REQUIRE_GL(view.get()->isOpenGLReady());
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // Set here so that the test does not depend on the state in which earlier tests left the
    // shared dispatcher.
    dispatcher->setEnabled(true);

    // The touch and key callbacks append to this one list, so it records their order as well as
    // what arrived.
    std::vector<std::string> seen;
    auto* touches = EventListenerTouchOneByOne::create();
    touches->onTouchBegan = [&](Touch* touch, Event*) {
        const Vec2 at = touch->getLocation();
        // Rounding to whole numbers lets positions be compared as text, without float noise from
        // the conversion.
        seen.push_back("began " + std::to_string(std::lround(at.x)) + "," + std::to_string(std::lround(at.y)));
        // Returning true claims the touch, which is what lets this listener also be given its end.
        return true;
    };
    touches->onTouchEnded = [&](Touch* touch, Event*) {
        const Vec2 at = touch->getLocation();
        seen.push_back("ended " + std::to_string(std::lround(at.x)) + "," + std::to_string(std::lround(at.y)));
    };
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [&](EventKeyboard::KeyCode code, Event*) {
        seen.push_back("down " + std::to_string(static_cast<int>(code)));
    };
    keys->onKeyReleased = [&](EventKeyboard::KeyCode code, Event*) {
        seen.push_back("up " + std::to_string(static_cast<int>(code)));
    };
    dispatcher->addEventListenerWithFixedPriority(touches, 1);
    dispatcher->addEventListenerWithFixedPriority(keys, 1);

    InputReplay replay;
    ASSERT_TRUE(replay.load("2 touch-began 1 50% 25\n"
                            "4 touch-ended 1 150 100%\n"
                            "4 key-down BACK\n"
                            "9 key-up BACK\n",
                            "script"));
    const struct
    {
        int frame;
        // Holds everything seen since the start, not just the news of this frame. The seen list is
        // not cleared between rounds, so an event delivered twice would show up as an extra entry,
        // for instance at frame 3.
        std::vector<std::string> expected;
    } frames[] = {
        {0, {}},
        {1, {}},
        {2, {"began 100,75"}},
        {3, {"began 100,75"}},
        // Frames 4 to 7 skipped: frame 8 delivers what was due, not what comes later.
        {8, {"began 100,75", "ended 150,0", "down 6"}},
        {9, {"began 100,75", "ended 150,0", "down 6", "up 6"}},
    };
    for (const auto& f : frames) {
        replay.deliver(f.frame);
        EXPECT_EQ(f.expected, seen) << "frame " << f.frame;
    }
    // Four script lines make four deliveries: catching up at frame 8 neither lost nor repeated
    // one.
    EXPECT_EQ(4u, replay.getDeliveredCount());

    // The callbacks refer to seen, a local of this test, so the listeners must leave the shared
    // dispatcher before it is destroyed.
    dispatcher->removeEventListener(touches);
    dispatcher->removeEventListener(keys);
    // Lets go of objects autoreleased during this test now, not in the middle of a later one.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(InputReplay, TouchesWithoutAViewAreDroppedWithOneLogLine)
{
    // The director is shared between tests, so this makes sure that no view is left from an
    // earlier one; with a view the touches would take another path.
    ASSERT_EQ(nullptr, Director::getInstance()->getOpenGLView());
    InputReplay replay;
    ASSERT_TRUE(replay.load("0 touch-began 1 5 5\n0 touch-ended 1 5 5\n", "script"));
    LogCapture log;
    replay.deliver(0);
    // A dropped touch still counts as delivered: the count tells how far the replay has come, not
    // what was received.
    EXPECT_EQ(2u, replay.getDeliveredCount());
    const std::string text = log.text();
    EXPECT_NE(std::string::npos, text.find("no view to touch"));
    // The first and the last match are at the same place, so there is exactly one message although
    // two touches were dropped.
    EXPECT_EQ(text.find("no view to touch"), text.rfind("no view to touch")) << text;
}

// Scripted text needs an edit box being edited; without one each line is dropped with its own log line.
TEST(InputReplay, TextWithoutAnEditBoxIsDroppedWithALogLine)
{
    ASSERT_EQ(nullptr, Director::getInstance()->getOpenGLView());
    InputReplay replay;
    ASSERT_TRUE(replay.load("3 text-typed Ada\n4 text-return\n", "script"));
    LogCapture log;
    // Frame 4 is the first one asked for, so the line of frame 3 is caught up in the same call.
    replay.deliver(4);
    EXPECT_EQ(2u, replay.getDeliveredCount());
    const std::string text = log.text();
    EXPECT_NE(std::string::npos, text.find("no edit box is being edited at frame 4")) << text;
    // Here the first and the last match differ, so the message was logged at least twice, unlike
    // the one for touches.
    EXPECT_NE(text.find("no edit box is being edited"), text.rfind("no edit box is being edited")) << text;
}

} // namespace
} // namespace gx

namespace gx {
namespace {

// A registered control's lines are checked at load (a refusal refuses the list) and run in order at their frames,
// with the words after the name; a failing run is logged with its line and the replay goes on.
TEST(InputReplay, ControlLinesReachTheirControlInOrder)
{
    // Filled by the control below through a reference. The control is registered with the class
    // and not with one replay, so it has to be removed before this list goes away.
    std::vector<std::string> ran;
    // The first function checks a line at load, the second runs it when it is due. Both answer
    // with an empty string for success and with the reason otherwise.
    InputReplay::setControl("probe", {[](const std::vector<std::string>& words) {
                                          return words.empty() ? std::string("no words") : std::string();
                                      },
                                      [&ran](const std::vector<std::string>& words) {
                                          std::string line;
                                          // Joining with single spaces shows how the line was
                                          // split: "tap  Agree", written with two spaces, arrives
                                          // as the two words tap and Agree.
                                          for (const std::string& word : words)
                                              line += (line.empty() ? "" : " ") + word;
                                          ran.push_back(line);
                                          // Reading words[0] relies on the check above: a line
                                          // without words is refused at load and so never gets
                                          // here.
                                          return words[0] == "fail" ? std::string("it failed") : std::string();
                                      }});
    InputReplay replay;
    {
        LogCapture log;
        // The first line passes the check and the second does not. The log puts the line number
        // and the control's name before the reason the check returned.
        EXPECT_FALSE(replay.load("1 probe a\n2 probe\n", "bad"));
        EXPECT_NE(std::string::npos, log.text().find("line 2: probe: no words")) << log.text();
    }
    ASSERT_TRUE(replay.load("1 probe tap  Agree   # comment\n3 probe fail now\n3 probe page pay {}\n", "good"));
    ASSERT_EQ(3u, replay.getEvents().size());
    EXPECT_EQ(InputReplay::Kind::Control, replay.getEvents()[0].kind);
    // Nothing is due at frame 0, and the empty list also shows that loading checked the lines
    // without running them.
    replay.deliver(0);
    EXPECT_TRUE(ran.empty());
    LogCapture log;
    // Frame 5 makes all three lines due at once. The second one fails, yet the third still runs
    // after it.
    replay.deliver(5);
    EXPECT_EQ((std::vector<std::string>{"tap Agree", "fail now", "page pay {}"}), ran);
    EXPECT_NE(std::string::npos, log.text().find("line 2 (probe): it failed")) << log.text();

    // Once removed, the name is an unknown event again.
    InputReplay::setControl("probe", {});
    LogCapture removed;
    EXPECT_FALSE(replay.load("1 probe a\n", "after"));
    EXPECT_NE(std::string::npos, removed.text().find("unknown event \"probe\""));
}

} // namespace
} // namespace gx
