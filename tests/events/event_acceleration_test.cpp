#include "gx/events/event_acceleration.h"

#include "gx/events/acceleration.h"

#include <gtest/gtest.h>

namespace gx {
namespace {

TEST(EventAcceleration, HoldsItsOwnCopyOfTheSample)
{
    Acceleration sample;
    EXPECT_EQ(sample.x, 0.0);
    EXPECT_EQ(sample.timestamp, 0.0);
    sample.x = 0.25;
    sample.y = -0.5;
    sample.z = -1.0;
    sample.timestamp = 1234.0625;

    EventAcceleration event(sample);
    // The dispatcher reuses one sample object for every reading; an event must not follow it.
    sample.x = 9.0;
    sample.timestamp = 0.0;

    EXPECT_EQ(event.getType(), Event::Type::ACCELERATION);
    const Acceleration* held = event.getAcceleration();
    EXPECT_NE(held, &sample);
    EXPECT_EQ(held->x, 0.25);
    EXPECT_EQ(held->y, -0.5);
    EXPECT_EQ(held->z, -1.0);
    EXPECT_EQ(held->timestamp, 1234.0625);
}

} // namespace
} // namespace gx
