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
    /** The focus leaves widgetLoseFocus for widgetGetFocus (each a ui::Widget* or null). A template so that the
     *  holds go through the widgets' Ref base where the widget type is complete, which it is not in this layer. */
    template <class Losing, class Getting>
    EventFocus(Losing widgetLoseFocus, Getting widgetGetFocus)
        : EventFocus(static_cast<ui::Widget*>(widgetLoseFocus), static_cast<ui::Widget*>(widgetGetFocus),
                     static_cast<Ref*>(widgetLoseFocus), static_cast<Ref*>(widgetGetFocus))
    {
    }
    ~EventFocus() override;

    /** The widget losing the focus, or null. */
    ui::Widget* getWidgetLoseFocus() const { return m_widgetLoseFocus; }
    /** The widget getting the focus, or null. */
    ui::Widget* getWidgetGetFocus() const { return m_widgetGetFocus; }

private:
    EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus, Ref* holdLose, Ref* holdGet);

    ui::Widget* m_widgetGetFocus;
    ui::Widget* m_widgetLoseFocus;
    // The same widgets as Refs, held while the event lives: a script may build one and keep it.
    Ref* m_holdGet;
    Ref* m_holdLose;
};

} // namespace gx
