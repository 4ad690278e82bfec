#pragma once
// gx::ui::Widget: the base node of the widget set.

#include "gx/scene/node.h"

namespace gx::ui {

/** Base of every widget; so far it carries focus changes to the event dispatcher. */
class Widget : public Node
{
public:
    /** An empty widget, autoreleased, or null. */
    static Widget* create();

    /** Announces that the focus moves from widgetLoseFocus to widgetGetFocus (either may be null). */
    void dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus);
};

} // namespace gx::ui
