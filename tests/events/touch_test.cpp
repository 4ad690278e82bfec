/*
 * Feeds hand-made reports to a Touch through setTouchInfo and checks what it remembers from one
 * report to the next. View-space getters are compared with literal points. GL-space getters are
 * compared with the Director's own conversion of the same points, so the expected values hold for
 * whatever view size the Director has.
 */
#include "gx/events/touch.h"

#include "gx/director/director.h"

#include <gtest/gtest.h>

namespace gx {
namespace {

TEST(Touch, FirstReportHasNoHistory)
{
    Touch touch;
    EXPECT_EQ(touch.getID(), 0);
    EXPECT_EQ(touch.getLocationInView(), Vec2::ZERO);

    touch.setTouchInfo(3, 10.0f, 20.0f);
    EXPECT_EQ(touch.getID(), 3);
    EXPECT_EQ(touch.getLocationInView(), Vec2(10.0f, 20.0f));
    // The first report also fills the previous and start points; if they stayed at ZERO, the first
    // delta would be a jump from the origin.
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(10.0f, 20.0f));
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10.0f, 20.0f));
    EXPECT_EQ(touch.getDelta(), Vec2::ZERO);
}

TEST(Touch, MovesKeepTheStartAndThePreviousPoint)
{
    struct Step
    {
        float x, y, force, maxForce;
        bool withForces;
    };
    // The report with forces sits between two without, so the last step sees 0.5 and 6 go back to
    // 0.
    const Step steps[] = {
        {10.0f, 10.0f, 0.0f, 0.0f, false},
        {15.0f, 12.0f, 0.5f, 6.0f, true},
        {18.0f, 30.0f, 0.0f, 0.0f, false},
    };
    Touch touch;
    // The first report is its own predecessor, so this starts at step one's point; step three then
    // expects (15, 12).
    Vec2 previous(steps[0].x, steps[0].y);
    for (const Step& step : steps) {
        if (step.withForces)
            touch.setTouchInfo(1, step.x, step.y, step.force, step.maxForce);
        else
            touch.setTouchInfo(1, step.x, step.y);
        EXPECT_EQ(touch.getLocationInView(), Vec2(step.x, step.y));
        EXPECT_EQ(touch.getPreviousLocationInView(), previous);
        EXPECT_EQ(touch.getStartLocationInView(), Vec2(10.0f, 10.0f));
        // The three-value form resets both forces.
        EXPECT_EQ(touch.getCurrentForce(), step.force);
        EXPECT_EQ(touch.getMaxForce(), step.maxForce);
        previous = Vec2(step.x, step.y);
    }
}

TEST(Touch, GlLocationsGoThroughTheDirector)
{
    Director* director = Director::getInstance();
    Touch touch;
    touch.setTouchInfo(0, 10.0f, 10.0f);
    touch.setTouchInfo(0, 15.0f, 12.0f);
    EXPECT_EQ(touch.getLocation(), director->convertToGL(Vec2(15.0f, 12.0f)));
    EXPECT_EQ(touch.getPreviousLocation(), director->convertToGL(Vec2(10.0f, 10.0f)));
    EXPECT_EQ(touch.getStartLocation(), director->convertToGL(Vec2(10.0f, 10.0f)));
    EXPECT_EQ(touch.getDelta(), touch.getLocation() - touch.getPreviousLocation());
}

} // namespace
} // namespace gx
