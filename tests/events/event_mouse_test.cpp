/*
 * Checks what a mouse event holds when new, how successive cursor positions shift its current,
 * previous and start points, and how the GL getters relate to the view ones. The events are built
 * on the stack and read back directly, so no dispatcher or listener takes part.
 */
#include "gx/events/event_mouse.h"

#include "gx/director/director.h"

#include <gtest/gtest.h>

namespace gx {
namespace {

using MouseEventType = EventMouse::MouseEventType;
using MouseButton = EventMouse::MouseButton;

TEST(EventMouse, NewEventHasNoButtonAndEverythingAtZero)
{
    EventMouse event(static_cast<MouseEventType>(5));
    EXPECT_EQ(event.getType(), Event::Type::MOUSE);
    EXPECT_EQ(static_cast<int>(event.getMouseEventType()), 5) << "unknown kinds are carried";
    // An unset button reads as -1, which keeps it apart from a button numbered 0.
    EXPECT_EQ(static_cast<int>(event.getMouseButton()), -1);
    EXPECT_EQ(event.getCursorX(), 0.0f);
    EXPECT_EQ(event.getCursorY(), 0.0f);
    EXPECT_EQ(event.getScrollX(), 0.0f);
    EXPECT_EQ(event.getScrollY(), 0.0f);
    EXPECT_EQ(event.getLocationInView(), Vec2::ZERO);
    EXPECT_EQ(event.getPreviousLocationInView(), Vec2::ZERO);
    EXPECT_EQ(event.getStartLocationInView(), Vec2::ZERO);

    event.setScrollData(1.5f, -2.0f);
    event.setMouseButton(static_cast<MouseButton>(2));
    EXPECT_EQ(event.getScrollX(), 1.5f);
    EXPECT_EQ(event.getScrollY(), -2.0f);
    EXPECT_EQ(static_cast<int>(event.getMouseButton()), 2);
}

TEST(EventMouse, FirstCursorPositionCapturesTheStartButLeavesThePreviousPoint)
{
    struct Step
    {
        float x, y;
        Vec2 start, previous;
    };
    // The rows run in order on one event, so each expectation rests on the rows before it. After
    // (-1, 9.5) the previous point is (5, 6), taken from the second row, while the start is still
    // (3, 4) from the first.
    const Step steps[] = {
        // Unlike a touch, the first move keeps (0, 0) as the previous point.
        {3.0f, 4.0f, Vec2(3.0f, 4.0f), Vec2::ZERO},
        {5.0f, 6.0f, Vec2(3.0f, 4.0f), Vec2(3.0f, 4.0f)},
        {-1.0f, 9.5f, Vec2(3.0f, 4.0f), Vec2(5.0f, 6.0f)},
    };
    EventMouse event(MouseEventType::MOVE);
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "(" << step.x << ", " << step.y << ")");
        event.setCursorPosition(step.x, step.y);
        EXPECT_EQ(event.getCursorX(), step.x);
        EXPECT_EQ(event.getCursorY(), step.y);
        EXPECT_EQ(event.getLocationInView(), Vec2(step.x, step.y));
        EXPECT_EQ(event.getPreviousLocationInView(), step.previous);
        EXPECT_EQ(event.getStartLocationInView(), step.start);
    }
}

TEST(EventMouse, GlLocationsGoThroughTheDirector)
{
    Director* director = Director::getInstance();
    EventMouse event(MouseEventType::MOVE);
    event.setCursorPosition(3.0f, 4.0f);
    // A second position is needed here: after only one, the previous point would still be (0, 0).
    event.setCursorPosition(5.0f, 6.0f);
    EXPECT_EQ(event.getLocation(), director->convertToGL(Vec2(5.0f, 6.0f)));
    EXPECT_EQ(event.getPreviousLocation(), director->convertToGL(Vec2(3.0f, 4.0f)));
    EXPECT_EQ(event.getStartLocation(), director->convertToGL(Vec2(3.0f, 4.0f)));
    // The delta is taken between the converted points, not the view ones, whose difference would
    // be (2, 2).
    EXPECT_EQ(event.getDelta(), event.getLocation() - event.getPreviousLocation());
}

} // namespace
} // namespace gx
