// The notification centre stand-in: observers by name in order, tokens, and posts from any thread.
#include "sdk/platform/notification_center.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace sdk {
namespace {

// Order, removal and moving of observers are all checked through one vector that the callbacks
// append to, cleared before each new phase.
TEST(NotificationCenter, ObserversRunInOrderWhileTheirTokensLive)
{
    std::vector<std::string> seen;
    // The tokens are declared after the vector the callbacks write to, so on leaving the test they
    // are destroyed, and their observers removed, before that vector goes.
    NotificationCenter::Token first = NotificationCenter::addObserver("Login_Sccuess", [&](const Notification& n) {
        seen.push_back("first " + SdkValue::textForm(n.userInfo ? n.userInfo->find("passport") : nullptr));
    });
    NotificationCenter::Token second =
        NotificationCenter::addObserver("Login_Sccuess", [&](const Notification&) { seen.push_back("second"); });
    NotificationCenter::Token other =
        NotificationCenter::addObserver("APPSTROE_fAILED", [&](const Notification&) { seen.push_back("other"); });

    SdkValue info = SdkValue::dictionary();
    info.set("passport", SdkValue::text("p1"));
    NotificationCenter::post("Login_Sccuess", info);
    // The observer of the other name must add nothing here, so the exact comparison checks both
    // the order of registration and the match by name.
    EXPECT_EQ(seen, (std::vector<std::string>{"first p1", "second"}));

    seen.clear();
    // Moving hands the registration over: the old token turns inactive, yet the observer stays and
    // still runs at the next post.
    NotificationCenter::Token moved = std::move(first);
    EXPECT_FALSE(first.isActive());
    second.reset();
    // A post without a dictionary leaves userInfo null, so the callback passes a null pointer to
    // textForm, which gives "(null)".
    NotificationCenter::post("Login_Sccuess");
    EXPECT_EQ(seen, (std::vector<std::string>{"first (null)"}));

    seen.clear();
    { NotificationCenter::Token gone = std::move(moved); }
    NotificationCenter::post("Login_Sccuess");
    EXPECT_TRUE(seen.empty());
    other.reset();
}

TEST(NotificationCenter, ObserversMayPostAndChangeObserversAndRunOnThePostingThread)
{
    std::vector<std::string> seen;
    // This token lives outside the callback that fills it; a token local to the callback would
    // remove the new observer as soon as the callback returned.
    NotificationCenter::Token late;
    NotificationCenter::Token chain = NotificationCenter::addObserver("a", [&](const Notification&) {
        seen.push_back("a");
        // Added during a post: it hears only later posts.
        late = NotificationCenter::addObserver("a", [&](const Notification&) { seen.push_back("late"); });
        // The nested post runs its observer before it returns, so "b" is already in the list when
        // the outer post ends.
        NotificationCenter::post("b");
    });
    NotificationCenter::Token b = NotificationCenter::addObserver("b", [&](const Notification&) { seen.push_back("b"); });
    NotificationCenter::post("a");
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    chain.reset();
    b.reset();

    std::thread::id ranOn;
    NotificationCenter::Token thread =
        NotificationCenter::addObserver("t", [&](const Notification&) { ranOn = std::this_thread::get_id(); });
    std::thread poster([] { NotificationCenter::post("t"); });
    // The id has to be read before the join, because a joined std::thread no longer stands for a
    // thread and returns the default id.
    const std::thread::id posterId = poster.get_id();
    // The join also orders the callback's write of ranOn before the read below, so the variable
    // needs no lock.
    poster.join();
    EXPECT_EQ(ranOn, posterId);

    // A released token keeps its observer for the rest of the process.
    int kept = 0;
    NotificationCenter::Token keep =
        NotificationCenter::addObserver("release.test", [&kept](const Notification&) { ++kept; });
    keep.release();
    NotificationCenter::post("release.test");
    EXPECT_EQ(kept, 1);
    late.reset();
    thread.reset();
}

} // namespace
} // namespace sdk
