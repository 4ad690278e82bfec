// The reachability stand-in: the device's flags-to-status mapping with its log line, and change notices.
#include "gx/platform/linux/qx_reachability_linux.h"

#include "gx/events/event_custom.h"
#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_custom.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

using Status = QXReachability::NetworkStatus;

class QXReachabilityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        m_wasEnabled = dispatcher->isEnabled();
        dispatcher->setEnabled(true);
    }
    void TearDown() override
    {
        // The reset may itself change the flags and queue a notice. Draining right after it keeps
        // that notice from turning up in a later test.
        StandInControl::resetDevice();
        drain();
        Director::getInstance()->getEventDispatcher()->setEnabled(m_wasEnabled);
    }
    // An update of zero seconds runs what is queued for the main thread without letting time pass.
    static void drain() { Director::getInstance()->getScheduler()->update(0.0f); }

    bool m_wasEnabled = false;
};

TEST_F(QXReachabilityTest, FlagsGiveTheDevicesStatusWithOneLogLinePerQuery)
{
    using R = QXReachability;
    struct Case
    {
        std::uint32_t flags;
        Status status;
        // The flags as the log prints them: a letter for a flag that is set, a dash for one that
        // is not. The first place stays a dash even with all bits set.
        const char* shown;
        bool connectionRequired;
    };
    // The reachable flag is needed in any case. A required connection then means not reachable,
    // unless it can be opened on demand or on traffic, and required intervention cancels that
    // exception. With all bits set it is intervention that decides, so the result is
    // NOT_REACHABLE.
    const Case cases[] = {
        {R::kFlagReachable, Status::REACHABLE, "-R -------", false},
        {0, Status::NOT_REACHABLE, "-- -------", false},
        {R::kFlagReachable | R::kFlagConnectionRequired, Status::NOT_REACHABLE, "-R -c-----", true},
        {R::kFlagReachable | R::kFlagConnectionRequired | R::kFlagConnectionOnDemand, Status::REACHABLE,
         "-R -c--D--", true},
        {R::kFlagReachable | R::kFlagConnectionRequired | R::kFlagConnectionOnTraffic, Status::REACHABLE,
         "-R -cC----", true},
        {R::kFlagReachable | R::kFlagConnectionRequired | R::kFlagConnectionOnDemand | R::kFlagInterventionRequired,
         Status::NOT_REACHABLE, "-R -c-iD--", true},
        {R::kFlagTransientConnection | R::kFlagIsLocalAddress | R::kFlagIsDirect, Status::NOT_REACHABLE,
         "-- t----ld", false},
        {0xFFFFFFFFu, Status::NOT_REACHABLE, "-R tcCiDld", true},
    };
    auto reachability = QXReachability::reachabilityForInternetConnection();
    ASSERT_TRUE(reachability);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        StandInControl::setReachabilityFlags(c.flags);
        // A new capture for each case, compared as a whole below, so a second line for one query
        // would fail the test.
        test::LogCapture log;
        EXPECT_EQ(reachability->currentReachabilityStatus(), c.status);
        EXPECT_EQ(log.text(), std::string("Reachability Flag Status: ") + c.shown + " networkStatusForFlags\n");
        // Follows the flag and not the status: the on-demand case is REACHABLE and still requires
        // a connection.
        EXPECT_EQ(reachability->connectionRequired(), c.connectionRequired);
    }

    // Flags that cannot be read: not reachable, no connection required, and nothing to log.
    StandInControl::setReachabilityFlagsReadable(false);
    test::LogCapture log;
    EXPECT_EQ(reachability->currentReachabilityStatus(), Status::NOT_REACHABLE);
    EXPECT_FALSE(reachability->connectionRequired());
    EXPECT_TRUE(log.text().empty());

    // An empty host name or a null address gives no object at all, so a caller has to test the
    // result before using it.
    EXPECT_FALSE(QXReachability::reachabilityWithHostName(""));
    EXPECT_FALSE(QXReachability::reachabilityWithAddress(nullptr));
    EXPECT_TRUE(QXReachability::reachabilityWithHostName("example.com"));
}

TEST_F(QXReachabilityTest, AStartedNotifierAnnouncesEachChangeOnTheMainThread)
{
    // The user data is the object whose notifier spoke, kept as a bare address that is compared
    // but never followed, since the object may be freed later.
    std::vector<void*> heard;
    EventListenerCustom* listener = Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        "kQXNetworkReachabilityChangedNotification",
        [&heard](EventCustom* event) { heard.push_back(event->getUserData()); });

    auto watched = QXReachability::reachabilityForInternetConnection();
    // Sees the same flags but is never started, so the single entry expected below also shows that
    // it stays silent.
    auto quiet = QXReachability::reachabilityForInternetConnection();
    ASSERT_TRUE(watched->startNotifier());
    EXPECT_TRUE(watched->startNotifier()) << "starting twice still announces once";

    StandInControl::setReachabilityFlags(0);
    EXPECT_TRUE(heard.empty()) << "announced later, from the main thread's queue";
    drain();
    EXPECT_EQ(heard, std::vector<void*>{watched.get()});

    StandInControl::setReachabilityFlags(0);
    drain();
    EXPECT_EQ(heard.size(), 1u) << "the same flags are no change";

    // The flags were 0, so this is a real change and a notice is queued for watched before it is
    // freed.
    StandInControl::setReachabilityFlags(QXReachability::kFlagReachable);
    watched.reset(); // freed with its notice still queued
    drain();
    // Still one entry: the waiting notice is dropped with its object instead of reaching for freed
    // memory.
    EXPECT_EQ(heard.size(), 1u);

    auto stopped = QXReachability::reachabilityForInternetConnection();
    stopped->startNotifier();
    stopped->stopNotifier();
    // Goes from reachable to 0, a change that a running notifier would announce.
    StandInControl::setReachabilityFlags(0);
    drain();
    EXPECT_EQ(heard.size(), 1u);

    // The listener writes to the local heard, so it has to leave the shared dispatcher before the
    // test returns.
    Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}

} // namespace
} // namespace gx
