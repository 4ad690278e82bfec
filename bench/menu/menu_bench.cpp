// A touch moving back and forth over a menu of 20 items while the menu tracks it, beside the same moves going to a
// plain one-by-one listener that claimed the touch. per_move is the time per moved event; pool_bytes is the change of
// the memory pool's bytes in use over all timed moves (0: tracking allocates nothing).

#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_touch.h"
#include "gx/events/event_touch.h"
#include "gx/events/touch.h"
#include "gx/menu/menu.h"
#include "gx/menu/menu_item.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/memory_pool.h"
#include "gx/director/director.h"
#include "gx/scene/scene.h"
#include "tests/support/screen_director.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kItems = 20;

size_t poolBytes()
{
    return gx::MemoryPool::smallBytesInUse() + gx::MemoryPool::buddyBytesInUse() + gx::MemoryPool::largeBytesInUse();
}

void send(gx::EventDispatcher* dispatcher, gx::Touch& touch, gx::EventTouch::EventCode code, float x, float y)
{
    touch.setTouchInfo(1, x, y);
    gx::EventTouch event;
    event.setEventCode(code);
    event.addTouch(&touch);
    dispatcher->dispatchEvent(&event);
}

// A running scene holding either a menu of items in a row across the window's centre or a plain claiming listener.
struct Stage
{
    gx::test::ScreenDirector screen{480.0f, 320.0f};
    gx::Director* director = gx::Director::getInstance();
    gx::EventDispatcher* dispatcher = director->getEventDispatcher();
    gx::EventListenerTouchOneByOne* plain = nullptr;
    gx::Vector<gx::MenuItem*> items;
    gx::Touch touch;
    // Touches arrive in view coordinates, y down.
    float y = 0.0f;
    float left = 0.0f;
    float step = 0.0f;

    explicit Stage(bool withMenu)
    {
        dispatcher->setEnabled(true);
        gx::Scene* scene = gx::Scene::create();
        if (withMenu) {
            gx::Menu* menu = gx::Menu::create();
            for (int i = 0; i < kItems; ++i) {
                gx::MenuItem* item = gx::MenuItem::create();
                item->setContentSize(gx::Size(20.0f, 20.0f));
                menu->addChild(item);
                items.pushBack(item);
            }
            menu->alignItemsHorizontallyWithPadding(2.0f);
            scene->addChild(menu);
        } else {
            plain = gx::EventListenerTouchOneByOne::create();
            plain->setSwallowTouches(true);
            plain->onTouchBegan = [](gx::Touch*, gx::Event*) { return true; };
            plain->onTouchMoved = [](gx::Touch*, gx::Event*) {};
            dispatcher->addEventListenerWithSceneGraphPriority(plain, scene);
        }
        screen.run(scene);
        const gx::Size win = director->getWinSize();
        // The touch starts on the first item; moves cross every item of the row.
        y = win.height / 2.0f; // the centre row is the same both ways
        step = 22.0f;
        left = win.width / 2.0f - (kItems * step - 2.0f) / 2.0f + 10.0f;
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        send(dispatcher, touch, gx::EventTouch::EventCode::BEGAN, left, y);
    }

    ~Stage()
    {
        send(dispatcher, touch, gx::EventTouch::EventCode::CANCELLED, left, y);
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

void run(benchmark::State& state, bool withMenu)
{
    Stage stage(withMenu);
    int i = 0;
    // Warm the dispatcher's buffers before measuring.
    for (int k = 0; k < 2 * kItems; ++k)
        send(stage.dispatcher, stage.touch, gx::EventTouch::EventCode::MOVED, stage.left + (k % kItems) * stage.step,
             stage.y);
    const size_t before = poolBytes();
    for (auto _ : state) {
        send(stage.dispatcher, stage.touch, gx::EventTouch::EventCode::MOVED, stage.left + (i % kItems) * stage.step,
             stage.y);
        ++i;
    }
    state.counters["per_move"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["pool_bytes"] = static_cast<double>(poolBytes()) - static_cast<double>(before);
    // 1 while the menu tracks the touch: one item is pressed.
    int pressed = 0;
    for (gx::MenuItem* item : stage.items)
        pressed += item->isSelected() ? 1 : 0;
    if (withMenu)
        state.counters["pressed"] = pressed;
}

void BM_MenuTrackingMove(benchmark::State& state)
{
    run(state, true);
}

void BM_PlainListenerMove(benchmark::State& state)
{
    run(state, false);
}

} // namespace

BENCHMARK(BM_MenuTrackingMove);
BENCHMARK(BM_PlainListenerMove);
BENCHMARK_MAIN();
