#include "gx/update/event_listener_assets_manager_ex.h"

#include "gx/events/event_custom.h"
#include "gx/events/event_dispatcher.h"
#include "gx/update/assets_manager_ex.h"
#include "gx/update/event_assets_manager_ex.h"
#include "tests/update/updater_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gx::update {
namespace {

using Code = EventAssetsManagerEx::EventCode;

// Every field of an event, in one text.
std::string describe(const EventAssetsManagerEx& event)
{
    return std::to_string(int(event.getEventCode())) + "|" + event.getAssetId() + "|" + event.getMessage() + "|" +
           std::to_string(event.getCURLECode()) + "|" + std::to_string(event.getCURLMCode()) + "|" +
           std::to_string(event.getPercent()) + "|" + std::to_string(event.getPercentByFile()) + "|" +
           std::to_string(event.getTotalBytes()) + "|" + std::to_string(event.getTotalFiles());
}

class UpdaterEventTest : public test::UpdaterTest
{
protected:
    void SetUp() override
    {
        UpdaterTest::SetUp();
        m_a.reset(new AssetsManagerEx(m_writable.at("a/")));
        m_b.reset(new AssetsManagerEx(m_writable.at("b/")));
        m_dispatcher.setEnabled(true);
    }

    // Sends one event from updater, as the updater does: on the stack, synchronously.
    void send(AssetsManagerEx* updater, Code code, const std::string& assetId)
    {
        EventAssetsManagerEx event(EventListenerAssetsManagerEx::listenerIdFor(updater), updater, code, assetId,
                                   "message", 6, 28, 12.5f, 50.0f);
        event.setExtraInfo(4096, 3);
        m_dispatcher.dispatchEvent(&event);
    }

    struct Releaser
    {
        void operator()(AssetsManagerEx* updater) const { updater->release(); }
    };
    std::unique_ptr<AssetsManagerEx, Releaser> m_a;
    std::unique_ptr<AssetsManagerEx, Releaser> m_b;
    EventDispatcher m_dispatcher;
};

TEST_F(UpdaterEventTest, ListenersReceiveOnlyTheirUpdatersEventsWithEveryField)
{
    std::vector<std::string> received;
    std::vector<AssetsManagerEx*> senders;
    auto* listener = EventListenerAssetsManagerEx::create(m_a.get(), [&](EventAssetsManagerEx* event) {
        received.push_back(describe(*event));
        senders.push_back(event->getAssetsManagerEx());
    });
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(listener->getListenerID(), EventListenerAssetsManagerEx::listenerIdFor(m_a.get()));
    EXPECT_EQ(listener->getListenerID().rfind("__gx_assets_manager_", 0), 0u);
    m_dispatcher.addEventListenerWithFixedPriority(listener, 1);
    EventListenerAssetsManagerEx* copy = listener->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, listener);
    m_dispatcher.addEventListenerWithFixedPriority(copy, 2);

    send(m_b.get(), Code::FILE_FAILED, "b.lua");
    send(m_a.get(), Code::STATUS_TEXT, "@check");
    // Anything may dispatch a plain custom event under the same name; the callback sees updater events only.
    EventCustom impostor(EventListenerAssetsManagerEx::listenerIdFor(m_a.get()));
    m_dispatcher.dispatchEvent(&impostor);

    const std::string expected = "4|@check|message|6|28|12.500000|50.000000|4096|3";
    EXPECT_EQ(received, (std::vector<std::string>{expected, expected})) << "the listener and its clone, A only";
    EXPECT_EQ(senders, (std::vector<AssetsManagerEx*>{m_a.get(), m_a.get()}));

    // Events made without extra information carry zero totals.
    EventAssetsManagerEx bare("name", m_a.get(), Code::NO_PATCH, "", "", 0, 0, 0.0f, 0.0f);
    EXPECT_EQ(describe(bare), "3|||0|0|0.000000|0.000000|0|0");
}

TEST_F(UpdaterEventTest, ListenersWithoutUpdaterOrCallbackAreNotRegistered)
{
    const auto callback = [](EventAssetsManagerEx*) {};
    auto* uninitialised = new EventListenerAssetsManagerEx();
    uninitialised->autorelease();
    const struct
    {
        const char* what;
        EventListenerAssetsManagerEx* listener;
        bool available;
    } cases[] = {
        {"updater and callback", EventListenerAssetsManagerEx::create(m_a.get(), callback), true},
        {"no callback", EventListenerAssetsManagerEx::create(m_a.get(), nullptr), false},
        {"no updater", EventListenerAssetsManagerEx::create(nullptr, callback), false},
        {"never initialised", uninitialised, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.listener, nullptr);
        EXPECT_EQ(c.listener->checkAvailable(), c.available);
        m_dispatcher.addEventListenerWithFixedPriority(c.listener, 1);
        EXPECT_EQ(c.listener->isRegistered(), c.available);
        EventListenerAssetsManagerEx* copy = c.listener->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->checkAvailable(), c.available);
    }
}

} // namespace
} // namespace gx::update
