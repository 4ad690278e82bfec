#pragma once
// gx::EventFocus: the focus moving from one widget to another.

#include "gx/events/event.h"

namespace gx {

namespace ui {
class Widget;
}

/** A focus change (type FOCUS) between two widgets, each held while the event lives; either may be null. */
class EventFocus : public Event
{
public:
    /** The focus leaves widgetLoseFocus for widgetGetFocus. */
    EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus);
    ~EventFocus() override;

    /** The widget losing the focus, or null. */
    ui::Widget* getWidgetLoseFocus() const { return m_widgetLoseFocus; }
    /** The widget getting the focus, or null. */
    ui::Widget* getWidgetGetFocus() const { return m_widgetGetFocus; }

private:
    ui::Widget* m_widgetGetFocus;
    ui::Widget* m_widgetLoseFocus;
};

} // namespace gx
