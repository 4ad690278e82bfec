#include "gx/events/event_custom.h"
#include "gx/events/event_dispatcher.h"
#include "gx/events/event_keyboard.h"
#include "gx/events/event_listener_custom.h"
#include "gx/events/event_listener_keyboard.h"
#include "gx/events/event_listener_mouse.h"
#include "gx/events/event_listener_touch.h"
#include "gx/events/event_mouse.h"
#include "gx/events/event_touch.h"
#include "gx/events/touch.h"
#include "gx/scene/camera.h"
#include "tests/events/event_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace gx {
namespace {

using Regression = test::SceneEventTest;

enum class Kind { Touch, Mouse };

// Files a listener of that kind on node whose touch-began or mouse-down callback runs body.
void listen(EventDispatcher* dispatcher, Kind kind, Node* node, std::function<void()> body)
{
    if (kind == Kind::Touch) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [body](Touch*, Event*) {
            body();
            return false;
        };
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    } else {
        auto* listener = EventListenerMouse::create();
        listener->onMouseDown = [body](EventMouse*) { body(); };
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    }
}

void dispatch(EventDispatcher* dispatcher, Kind kind)
{
    if (kind == Kind::Touch) {
        auto* touch = new Touch();
        EventTouch event;
        event.setEventCode(EventTouch::EventCode::BEGAN);
        event.addTouch(touch);
        dispatcher->dispatchEvent(&event);
        touch->release();
    } else {
        EventMouse event(EventMouse::MouseEventType::DOWN);
        dispatcher->dispatchEvent(&event);
    }
}

// A touch or mouse dispatch nested in a callback leaves the outer pass's camera to the listeners after it.
TEST_F(Regression, NestedDispatchKeepsTheVisitingCamera)
{
    struct Case {
        const char* name;
        Kind outer;
        Kind nested;
    };
    const Case cases[] = {
        {"touch in touch", Kind::Touch, Kind::Touch},
        {"mouse in touch", Kind::Touch, Kind::Mouse},
        {"touch in mouse", Kind::Mouse, Kind::Touch},
        {"mouse in mouse", Kind::Mouse, Kind::Mouse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* back = Node::create();
        Node* front = Node::create();
        Node* other = Node::create();
        m_scene->addChild(back, 0);
        m_scene->addChild(front, 1);
        m_scene->addChild(other, 2);
        bool nesting = false;
        std::vector<Camera*> cameras;
        listen(m_dispatcher, c.outer, front, [&] {
            // With kinds alike the nested dispatch comes here too.
            if (nesting)
                return;
            nesting = true;
            dispatch(m_dispatcher, c.nested);
            nesting = false;
        });
        listen(m_dispatcher, c.outer, back, [&] {
            if (!nesting)
                cameras.push_back(Camera::getVisitingCamera());
        });
        if (c.nested != c.outer)
            listen(m_dispatcher, c.nested, other, [] {});
        drawFrame();
        dispatch(m_dispatcher, c.outer);
        EXPECT_EQ(cameras, std::vector<Camera*>{m_scene->getDefaultCamera()});
        EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
        resetScene();
    }
}

// A node bound to a listener of a dispatcher other than its own left that dispatcher a freed pointer when it died.
TEST_F(Regression, NodeBoundListenerStaysWithTheNodesDispatcher)
{
    auto* apart = new EventDispatcher();
    apart->setEnabled(true);
    int calls = 0;
    auto* listener = EventListenerCustom::create("x", [&calls](EventCustom*) { ++calls; });
    auto* node = new Node();
    m_scene->addChild(node);
    node->release();
    const size_t assertsBefore = asserts().size();
    apart->addEventListenerWithSceneGraphPriority(listener, node);
    EXPECT_GT(asserts().size(), assertsBefore);
    EXPECT_FALSE(listener->isRegistered());
    // The last reference: the node dies here.
    node->removeFromParent();
    apart->dispatchCustomEvent("x");
    EXPECT_EQ(calls, 0);

    // A node moved to that dispatcher is its own again.
    Node* moved = Node::create();
    moved->setEventDispatcher(apart);
    m_scene->addChild(moved);
    apart->addEventListenerWithSceneGraphPriority(listener, moved);
    drawFrame();
    apart->dispatchCustomEvent("x");
    EXPECT_EQ(calls, 1);
    moved->removeFromParent();
    apart->release();
}

// Init of a listener a dispatcher held cleared its node and registration behind the dispatcher's back: the node's
// entry kept the listener after its release.
TEST_F(Regression, InitOfAHeldListenerIsRefused)
{
    auto* listener = EventListenerKeyboard::create();
    int presses = 0;
    listener->onKeyPressed = [&presses](EventKeyboard::KeyCode, Event*) { ++presses; };
    auto* node = new Node();
    m_scene->addChild(node);
    node->release();
    m_dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    const size_t assertsBefore = asserts().size();
    EXPECT_FALSE(listener->init());
    EXPECT_GT(asserts().size(), assertsBefore);
    EXPECT_TRUE(listener->isRegistered());
    EXPECT_EQ(listener->getAssociatedNode(), node);

    m_dispatcher->removeEventListener(listener);
    m_dispatcher->updateListeners();
    // Out of the dispatcher's hands, it may start afresh.
    EXPECT_TRUE(listener->init());
    node->pause();
    node->removeFromParent();
    drawFrame();
    EventKeyboard press(EventKeyboard::KeyCode::KEY_BACK, true);
    m_dispatcher->dispatchEvent(&press);
    EXPECT_EQ(presses, 0);
}

// An event kept its last listener's node as its current target after the delivery, so a script holding the event
// could reach the node after it died.
TEST_F(Regression, DeliveredEventNamesNoTargetAfterwards)
{
    auto* node = new Node();
    m_scene->addChild(node);
    node->release();
    EventCustom event("x");
    std::vector<Node*> targets;
    m_dispatcher->addEventListenerWithSceneGraphPriority(
        EventListenerCustom::create("x", [&](EventCustom* delivered) {
            targets.push_back(delivered->getCurrentTarget());
            // A nested delivery of the same event leaves the outer one's target in place.
            if (targets.size() == 1) {
                m_dispatcher->dispatchEvent(delivered);
                targets.push_back(delivered->getCurrentTarget());
            }
        }),
        node);
    drawFrame();
    m_dispatcher->dispatchEvent(&event);
    EXPECT_EQ(targets, (std::vector<Node*>{node, node, node}));
    EXPECT_EQ(event.getCurrentTarget(), nullptr);
    node->removeFromParent();
}

// A listener that let go of the dispatcher delivering to it (the last reference) left the delivery walking the
// freed dispatcher's lists. The dispatcher holds itself until the delivery is over.
TEST_F(Regression, Issue164_ADispatcherReleasedByItsOwnListenerFinishesTheDelivery)
{
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "from a nested delivery" : "from the delivery");
        auto* dispatcher = new EventDispatcher();
        dispatcher->setEnabled(true);
        int calls = 0;
        dispatcher->addCustomEventListener("go", [&](EventCustom*) {
            ++calls;
            if (nested && calls == 1)
                dispatcher->dispatchCustomEvent("go");
            else if (calls == (nested ? 2 : 1))
                dispatcher->release();
        });
        // A second listener after it: the walk goes on past the release.
        dispatcher->addCustomEventListener("go", [&](EventCustom*) { ++calls; });
        dispatcher->dispatchCustomEvent("go");
        EXPECT_EQ(calls, nested ? 4 : 2);
    }
}

// Two nodes added to the scene, and a keyboard listener filed for the first that counts the keys it hears; the
// listener is kept by its owner (the caller releases it), as a script keeps it across a move.
struct ListenerOnTwoNodes
{
    EventListenerKeyboard* listener;
    Node* first;
    Node* second;
};
ListenerOnTwoNodes listenerOnTheFirstOfTwoNodes(Scene* scene, EventDispatcher* dispatcher, int* heard)
{
    Node* first = Node::create();
    Node* second = Node::create();
    scene->addChild(first);
    scene->addChild(second);
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyPressed = [heard](EventKeyboard::KeyCode, Event*) { ++*heard; };
    listener->retain();
    dispatcher->addEventListenerWithSceneGraphPriority(listener, first);
    return {listener, first, second};
}

// A listener filed with scene-graph priority for a running node, after its first node had left the scene, kept the
// pause that node's exit gave it: registered and enabled, it never heard an event again. A listener now takes the
// state of the node it is filed for.
TEST_F(Regression, Issue174_AListenerMovedToARunningNodeIsDelivered)
{
    using Move = std::function<void(EventDispatcher*, EventListener*, Node* first, Node* second)>;
    const struct
    {
        const char* what;
        // Takes the first node out of the scene and files the listener for the second.
        Move move;
    } cases[] = {
        {"after the removal was applied",
         [](EventDispatcher* dispatcher, EventListener* listener, Node* first, Node* second) {
             first->removeFromParent();
             dispatcher->updateListeners();
             dispatcher->addEventListenerWithSceneGraphPriority(listener, second);
         }},
        {"before the removal was applied",
         [](EventDispatcher* dispatcher, EventListener* listener, Node* first, Node* second) {
             first->removeFromParent();
             dispatcher->addEventListenerWithSceneGraphPriority(listener, second);
         }},
        {"from a node that left without cleanup",
         [](EventDispatcher* dispatcher, EventListener* listener, Node* first, Node* second) {
             first->removeFromParentAndCleanup(false);
             dispatcher->addEventListenerWithSceneGraphPriority(listener, second);
         }},
        {"from inside a delivery",
         [](EventDispatcher* dispatcher, EventListener* listener, Node* first, Node* second) {
             first->removeFromParent();
             auto* mover = EventListenerCustom::create("move", [=](EventCustom*) {
                 dispatcher->addEventListenerWithSceneGraphPriority(listener, second);
             });
             dispatcher->addEventListenerWithFixedPriority(mover, 1);
             dispatcher->dispatchCustomEvent("move");
             dispatcher->removeEventListener(mover);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int heard = 0;
        auto [listener, first, second] = listenerOnTheFirstOfTwoNodes(m_scene, m_dispatcher, &heard);

        c.move(m_dispatcher, listener, first, second);
        // The end of the drawn frame applies what waited.
        m_dispatcher->updateListeners();
        drawFrame();
        EventKeyboard press(EventKeyboard::KeyCode::KEY_BACK, true);
        m_dispatcher->dispatchEvent(&press);
        EXPECT_EQ(heard, 1);
        EXPECT_EQ(listener->getAssociatedNode(), second);

        // Filed for a node that does not run, it waits for the node to enter.
        Node* later = Node::create();
        m_dispatcher->addEventListenerWithSceneGraphPriority(listener, later);
        m_dispatcher->dispatchEvent(&press);
        EXPECT_EQ(heard, 1);
        m_scene->addChild(later);
        m_dispatcher->dispatchEvent(&press);
        EXPECT_EQ(heard, 2);
        listener->release();
        resetScene();
    }
}

// Since #174 a listener filed with scene-graph priority took only its node's running state: filed again for a node the
// script had paused (a game layer under a pause menu), or moved to one, it was delivered while the node stayed paused.
// It now waits until that node resumes, however the node was paused; moved to a running node that is not paused, it
// is delivered at once.
TEST_F(Regression, Issue179_AListenerFiledForAPausedNodeWaitsUntilTheNodeResumes)
{
    using File = std::function<Node*(EventDispatcher*, EventListener*, Node* first, Node* second)>;
    const struct
    {
        const char* what;
        // Files the listener (first filed for the first node); returns the node whose resume it waits for, or null
        // when it is to be delivered at once.
        File file;
    } cases[] = {
        {"new, for a paused node",
         [](EventDispatcher* dispatcher, EventListener* listener, Node* first, Node*) {
             dispatcher->removeEventListener(listener);
             first->pause();
             dispatcher->addEventListenerWithSceneGraphPriority(listener, first);
             return first;
         }},
        {"filed again for its paused node",
         [](EventDispatcher* dispatcher, EventListener* listener, Node* first, Node*) {
             first->pause();
             dispatcher->addEventListenerWithSceneGraphPriority(listener, first);
             return first;
         }},
        {"filed again for its node paused by the dispatcher",
         [](EventDispatcher* dispatcher, EventListener* listener, Node* first, Node*) {
             dispatcher->pauseEventListenersForTarget(first);
             dispatcher->addEventListenerWithSceneGraphPriority(listener, first);
             return first;
         }},
        {"moved to a paused node",
         [](EventDispatcher* dispatcher, EventListener* listener, Node*, Node* second) {
             second->pause();
             dispatcher->addEventListenerWithSceneGraphPriority(listener, second);
             return second;
         }},
        {"moved from a paused node to a running one",
         [](EventDispatcher* dispatcher, EventListener* listener, Node* first, Node* second) -> Node* {
             first->pause();
             dispatcher->addEventListenerWithSceneGraphPriority(listener, second);
             return nullptr;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int heard = 0;
        auto [listener, first, second] = listenerOnTheFirstOfTwoNodes(m_scene, m_dispatcher, &heard);
        m_dispatcher->updateListeners();
        drawFrame();

        Node* paused = c.file(m_dispatcher, listener, first, second);
        m_dispatcher->updateListeners();
        drawFrame();
        EventKeyboard press(EventKeyboard::KeyCode::KEY_BACK, true);
        m_dispatcher->dispatchEvent(&press);
        EXPECT_EQ(heard, paused ? 0 : 1);
        if (paused) {
            paused->resume();
            m_dispatcher->dispatchEvent(&press);
            EXPECT_EQ(heard, 1) << "heard once its node resumed";
        }
        listener->release();
        resetScene();
    }
}

} // namespace
} // namespace gx
