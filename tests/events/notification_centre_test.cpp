// NotificationCentre: the first observer of a name answers, names match byte for byte, removal and the empty cases.
#include "gx/events/notification_centre.h"

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

TEST(NotificationCentreTest, TheFirstObserverOfTheNameAnswers)
{
    NotificationCentre centre;
    EXPECT_EQ(centre.findScriptHandlerByName("a"), 0) << "no observers";
    centre.addObserver("a", 1);
    centre.addObserver("b", 2);
    centre.addObserver("a", 3);
    centre.addObserver(std::string("a\0x", 3), 4);
    centre.addObserver("", 5);

    const struct
    {
        std::string name;
        int handler;
    } rows[] = {
        {"a", 1}, {"b", 2}, {std::string("a\0x", 3), 4}, {"A", 0}, {"a ", 0}, {"", 0}, {"c", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(centre.findScriptHandlerByName(row.name), row.handler);
    }

    // Removing takes every observer of that pair, and only those.
    centre.addObserver("a", 1);
    centre.removeObserver("a", 1);
    EXPECT_EQ(centre.findScriptHandlerByName("a"), 3);
    centre.removeObserver("a", 2);
    EXPECT_EQ(centre.findScriptHandlerByName("a"), 3);
    EXPECT_EQ(centre.findScriptHandlerByName("b"), 2);
    centre.removeObserver("a", 3);
    EXPECT_EQ(centre.findScriptHandlerByName("a"), 0);
}

} // namespace
} // namespace gx
