#include "gx/ui/widget.h"

#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_focus.h"
#include "gx/runtime/base/autorelease_pool.h"
#include "gx/runtime/director.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace gx {
namespace {

TEST(Widget, FocusEventReachesListenersWithBothWidgets)
{
    auto* dispatcher = Director::getInstance()->getEventDispatcher();
    // The director enables delivery when a view is installed; there is none here.
    dispatcher->setEnabled(true);
    auto* lose = ui::Widget::create();
    auto* get = ui::Widget::create();
    ASSERT_TRUE(lose && get);

    std::vector<std::pair<ui::Widget*, ui::Widget*>> seen;
    auto* listener = EventListenerFocus::create();
    listener->onFocusChanged = [&](ui::Widget* a, ui::Widget* b) { seen.emplace_back(a, b); };
    dispatcher->addEventListenerWithFixedPriority(listener, 1);

    lose->dispatchFocusEvent(lose, get);
    get->dispatchFocusEvent(get, nullptr);

    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(std::make_pair(lose, get), seen[0]);
    EXPECT_EQ(std::make_pair(get, static_cast<ui::Widget*>(nullptr)), seen[1]);

    dispatcher->removeEventListener(listener);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
} // namespace gx
