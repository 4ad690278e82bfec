#include "gx/platform/device.h"

#include "gx/events/acceleration.h"
#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_acceleration.h"
#include "gx/platform/linux/gc_controller_connection_event_handler_linux.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"
#include "tests/support/held_gl_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gx {
namespace {

struct Sample
{
    double x, y, z, timestamp;

    // Exact comparison is fine here: the turn only swaps and negates values, and those used, such
    // as 0.5 and -0.25, have exact binary forms.
    bool operator==(const Sample& other) const
    {
        return x == other.x && y == other.y && z == other.z && timestamp == other.timestamp;
    }
};

// The test framework finds this by argument type, so it has to stay in the namespace of Sample;
// failed comparisons then print coordinates instead of raw bytes.
void PrintTo(const Sample& s, std::ostream* os)
{
    *os << "(" << s.x << ", " << s.y << ", " << s.z << " at " << s.timestamp << ")";
}

// Every device stand-in at its default, the director's dispatcher on, and the log captured, for each test.
class DeviceTest : public ::testing::Test
{
protected:
    // The log capture comes last so that messages from the resets do not enter the counts.
    void SetUp() override
    {
        StandInControl::resetDevice();
        m_pool = std::make_unique<AutoreleasePool>("device test");
        m_dispatcher = Director::getInstance()->getEventDispatcher();
        // The dispatcher belongs to the director and outlives the test, so its earlier state is
        // kept for TearDown to put back.
        m_wasEnabled = m_dispatcher->isEnabled();
        m_dispatcher->setEnabled(true);
        m_log.emplace();
    }

    // Undoes SetUp in reverse. The listener has to leave the dispatcher before the fixture dies,
    // since its callback holds a pointer to the fixture.
    void TearDown() override
    {
        m_log.reset();
        if (m_listener) {
            m_dispatcher->removeEventListener(m_listener);
            m_dispatcher->updateListeners();
        }
        m_dispatcher->setEnabled(m_wasEnabled);
        m_pool.reset();
        StandInControl::resetDevice();
    }

    /** Files a listener that records every acceleration it hears. */
    void listen()
    {
        m_listener = EventListenerAcceleration::create([this](Acceleration* acc, Event*) {
            // Copies the numbers out, so nothing recorded depends on how long the event's
            // acceleration object lives.
            m_heard.push_back({acc->x, acc->y, acc->z, acc->timestamp});
        });
        m_dispatcher->addEventListenerWithFixedPriority(m_listener, 1);
    }

    /** The lines logged since the test started that contain the text. */
    int loggedLinesWith(const std::string& text)
    {
        const std::string logged = m_log->text();
        int count = 0;
        for (size_t start = 0, end = 0; start < logged.size(); start = end + 1) {
            // When no newline is left, find returns the largest size and the clamp turns it into
            // the end of the text, so an unterminated last line still counts. For "a\nb" the lines
            // are 0 to 1 and 2 to 3, and then start becomes 4 and the loop ends.
            end = std::min(logged.find('\n', start), logged.size());
            count += logged.substr(start, end - start).find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    std::unique_ptr<AutoreleasePool> m_pool;
    EventDispatcher* m_dispatcher = nullptr;
    bool m_wasEnabled = false;
    // Only what the test itself logs: captured after SetUp's resets, released before TearDown's.
    std::optional<test::LogCapture> m_log;
    // Null until listen() is called; TearDown uses this to know whether there is a listener to
    // remove.
    EventListenerAcceleration* m_listener = nullptr;
    std::vector<Sample> m_heard;
};

// ---- Motion input

TEST_F(DeviceTest, SamplesAreTurnedToTheInterfaceOrientation)
{
    struct Case
    {
        int orientation;
        // With x = 0.5 and y = -0.25, orientation 2 negates both, 3 delivers (-y, x) = (0.25, 0.5)
        // and 4 delivers (y, -x) = (-0.25, -0.5). z and the timestamp pass through unchanged.
        Sample delivered;
    };
    const Case cases[] = {
        {1, {0.5, -0.25, -1.0, 42.5}},
        {2, {-0.5, 0.25, -1.0, 42.5}},
        {3, {0.25, 0.5, -1.0, 42.5}},
        {4, {-0.25, -0.5, -1.0, 42.5}},
    };
    listen();
    Device::setAccelerometerEnabled(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation);
        // Changed while the accelerometer is already on: the orientation that counts is the one at
        // the time of the sample.
        StandInControl::setInterfaceOrientation(c.orientation);
        m_heard.clear();
        StandInControl::injectAcceleration(0.5, -0.25, -1.0, 42.5);
        EXPECT_EQ(m_heard, std::vector<Sample>{c.delivered});
    }
}

TEST_F(DeviceTest, SamplesInAnUnknownOrientationAreDroppedAndLoggedOncePerSpell)
{
    listen();
    Device::setAccelerometerEnabled(true);
    // Six samples under three different unknown values still form one spell, so moving from one
    // unknown value to another does not log again.
    for (int orientation : {0, 5, -1}) {
        SCOPED_TRACE(testing::Message() << "orientation " << orientation);
        StandInControl::setInterfaceOrientation(orientation);
        StandInControl::injectAcceleration(0.5, -0.25, -1.0, 1.0);
        StandInControl::injectAcceleration(0.5, -0.25, -1.0, 2.0);
    }
    EXPECT_TRUE(m_heard.empty());
    EXPECT_EQ(loggedLinesWith("unknown orientation"), 1);

    // A known orientation ends the spell; the next unknown one is reported again.
    StandInControl::setInterfaceOrientation(1);
    StandInControl::injectAcceleration(0.5, -0.25, -1.0, 3.0);
    StandInControl::setInterfaceOrientation(0);
    StandInControl::injectAcceleration(0.5, -0.25, -1.0, 4.0);
    EXPECT_EQ(m_heard, (std::vector<Sample>{{0.5, -0.25, -1.0, 3.0}}));
    EXPECT_EQ(loggedLinesWith("unknown orientation"), 2);
}

TEST_F(DeviceTest, SamplesFlowOnlyWhileTheAccelerometerIsEnabled)
{
    listen();
    StandInControl::setInterfaceOrientation(1);
    // Injected before the accelerometer is enabled. It must be lost and not kept for later, which
    // the final comparison shows by holding sample 2 alone.
    StandInControl::injectAcceleration(1, 0, 0, 1);
    EXPECT_FALSE(StandInControl::isAccelerometerActive());

    Device::setAccelerometerEnabled(true);
    EXPECT_TRUE(StandInControl::isAccelerometerActive());
    StandInControl::injectAcceleration(2, 0, 0, 2);
    // Input switched off at the dispatcher drops samples there, not at the sensor.
    m_dispatcher->setInputEnabled(false);
    // The sensor is still active here; the dispatcher is what swallows this sample.
    StandInControl::injectAcceleration(3, 0, 0, 3);
    m_dispatcher->setInputEnabled(true);

    Device::setAccelerometerEnabled(false);
    EXPECT_FALSE(StandInControl::isAccelerometerActive());
    StandInControl::injectAcceleration(4, 0, 0, 4);
    EXPECT_EQ(m_heard, (std::vector<Sample>{{2, 0, 0, 2}}));
}

TEST_F(DeviceTest, IntervalStartsAtFiftySamplesASecondAndRefusesNonsense)
{
    EXPECT_DOUBLE_EQ(StandInControl::getAccelerometerInterval(), 0.02);
    Device::setAccelerometerInterval(0.1f);
    // The expected value is the float 0.1f widened to double, which is not the same number as the
    // double 0.1.
    EXPECT_DOUBLE_EQ(StandInControl::getAccelerometerInterval(), static_cast<double>(0.1f));
    for (float bad : {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(bad);
        Device::setAccelerometerInterval(bad);
        // A refused value leaves the last accepted interval in place; it does not go back to the
        // default of 0.02.
        EXPECT_DOUBLE_EQ(StandInControl::getAccelerometerInterval(), static_cast<double>(0.1f));
    }
    // Zero is accepted, so the lower bound is inclusive.
    Device::setAccelerometerInterval(0.0f);
    EXPECT_EQ(StandInControl::getAccelerometerInterval(), 0.0);
}

TEST_F(DeviceTest, ListenerWithAnEmptyCallbackIgnoresSamples)
{
    auto* silent = EventListenerAcceleration::create(nullptr);
    m_dispatcher->addEventListenerWithFixedPriority(silent, 1);
    ASSERT_TRUE(silent->isRegistered());
    // A second listener at the same priority shows that dispatch carries on past the one without a
    // callback.
    listen();
    Device::setAccelerometerEnabled(true);
    StandInControl::setInterfaceOrientation(1);
    StandInControl::injectAcceleration(0, 0, -1, 5);
    EXPECT_EQ(m_heard, (std::vector<Sample>{{0, 0, -1, 5}}));
    // TearDown removes only m_listener, so this extra one has to be taken out by hand.
    m_dispatcher->removeEventListener(silent);
}

// ---- Device services

TEST_F(DeviceTest, DensityIsScaleTimesTheIdiomsBaseAndIsKept)
{
    struct Case
    {
        const char* name;
        int idiom;
        float scale;
        // The base is 132 for a pad, 163 for a phone and 160 for other idioms: 163 × 3 = 489 for
        // the phone at scale 3, and 160 × 2 = 320 for the unspecified idiom at scale 2.
        int dpi;
    };
    const Case cases[] = {
        {"pad, scale 1", 1, 1.0f, 132}, {"pad, scale 2", 1, 2.0f, 264},   {"phone, scale 2", 0, 2.0f, 326},
        {"phone, scale 3", 0, 3.0f, 489}, {"TV, scale 1", 2, 1.0f, 160}, {"unspecified, scale 2", -1, 2.0f, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first result is kept for the life of the process, so without forgetting it every
        // later row would read the first row's 132.
        StandInControl::forgetDPI();
        StandInControl::setInterfaceIdiom(c.idiom);
        StandInControl::setScreenScale(c.scale);
        EXPECT_EQ(Device::getDPI(), c.dpi);
    }

    StandInControl::forgetDPI();
    StandInControl::setInterfaceIdiom(1);
    StandInControl::setScreenScale(1.0f);
    ASSERT_EQ(Device::getDPI(), 132);
    // A new computation would now give 163 × 3 = 489; the check below expects the old 132.
    StandInControl::setScreenScale(3.0f);
    StandInControl::setInterfaceIdiom(0);
    EXPECT_EQ(Device::getDPI(), 132) << "computed once per process";
}

TEST_F(DeviceTest, VibrationSoundDependsOnTheExactModelName)
{
    struct Case
    {
        // The name is compared exactly: a lower-case first letter or a trailing space is enough to
        // get the alert sound instead of the system one.
        const char* model;
        GXPlayedSound::Kind kind;
        std::uint32_t soundID;
    };
    const Case cases[] = {
        {"iPhone", GXPlayedSound::Kind::SYSTEM, 1352}, {"iPod touch", GXPlayedSound::Kind::ALERT, 4095},
        {"iPad", GXPlayedSound::Kind::ALERT, 4095},    {"iphone", GXPlayedSound::Kind::ALERT, 4095},
        {"iPhone ", GXPlayedSound::Kind::ALERT, 4095}, {"", GXPlayedSound::Kind::ALERT, 4095},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.model + "\"");
        // Also empties the list of played sounds, which is why each row may expect exactly one.
        StandInControl::resetDevice();
        StandInControl::setDeviceModel(c.model);
        Device::vibrate(0.5f);
        const std::vector<GXPlayedSound>& played = StandInControl::getPlayedSounds();
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].kind, c.kind);
        EXPECT_EQ(played[0].soundID, c.soundID);
    }
}

TEST_F(DeviceTest, NetworkTypeFollowsTheReachabilityStatus)
{
    EXPECT_EQ(Device::getNetworkType(), 4) << "reachable by default";
    struct Case
    {
        int status;
        int networkType;
    };
    // Statuses 1 and 2 map to types 4 and 3; 0 and values outside the known range all read as 0,
    // no network.
    const Case cases[] = {{0, 0}, {1, 4}, {2, 3}, {3, 0}, {-1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status);
        StandInControl::setReachabilityStatus(c.status);
        EXPECT_EQ(Device::getNetworkType(), c.networkType);
    }
}

TEST_F(DeviceTest, KeepScreenOnSwitchesTheIdleTimerOff)
{
    EXPECT_FALSE(StandInControl::isIdleTimerDisabled());
    Device::setKeepScreenOn(true);
    EXPECT_TRUE(StandInControl::isIdleTimerDisabled());
    Device::setKeepScreenOn(false);
    EXPECT_FALSE(StandInControl::isIdleTimerDisabled());
}

TEST_F(DeviceTest, MultipleTouchIsSetOnTheGLViewsPlatformView)
{
    // Relies on earlier tests having taken their view away from the director again.
    ASSERT_EQ(Director::getInstance()->getOpenGLView(), nullptr);
    Device::setMultipleTouchEnabled(true);
    EXPECT_EQ(loggedLinesWith("setMultipleTouchEnabled"), 1) << "no view: logged, nothing else";

    // The screen has to be set up before the view, which takes its size from it.
    test::ScopedMainScreen screen(64, 32, 1);
    test::HeldGLView view(true);
    GX_REQUIRE_GL(view.get()->isOpenGLReady());
    // Starts with false because a new view already has multiple touch on; starting with true would
    // not show that the call does anything.
    for (bool enabled : {false, true, false}) {
        Device::setMultipleTouchEnabled(enabled);
        EXPECT_EQ(view.platform()->isMultipleTouchEnabled(), enabled);
    }
}

// ---- Game controllers

TEST(GCControllerConnectionEventHandler, KeepsBothCallbacksUntilDestroyed)
{
    GCControllerConnectionEventHandler* handler = GCControllerConnectionEventHandler::getInstance();
    EXPECT_EQ(handler, GCControllerConnectionEventHandler::getInstance());
    EXPECT_FALSE(handler->isObserving());

    std::vector<std::string> log;
    // Not a real object. Only the address is compared, so the handler must pass it on without
    // reading through it.
    auto* controller = reinterpret_cast<Controller*>(0x1234);
    // The callbacks refer to locals of this test, so the handler that keeps them must be destroyed
    // before the test returns.
    handler->observerConnection([&](Controller* c) { log.push_back(c == controller ? "connected" : "?"); },
                                [&](Controller* c) { log.push_back(c == controller ? "disconnected" : "?"); });
    EXPECT_TRUE(handler->isObserving());
    EXPECT_TRUE(log.empty()) << "this target never sees a controller by itself";
    handler->onControllerConnected(controller);
    handler->onControllerDisconnected(controller);
    EXPECT_EQ(log, (std::vector<std::string>{"connected", "disconnected"}));

    GCControllerConnectionEventHandler::destroyInstance();
    // The old pointer is dangling after destroyInstance, so the instance has to be fetched again.
    handler = GCControllerConnectionEventHandler::getInstance();
    EXPECT_FALSE(handler->isObserving());
    // With no callbacks stored this must do nothing, and the log stays at two entries.
    handler->onControllerConnected(controller);
    EXPECT_EQ(log.size(), 2u);
    GCControllerConnectionEventHandler::destroyInstance();
}

} // namespace
} // namespace gx
