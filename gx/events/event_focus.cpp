#include "gx/events/event_focus.h"

#include "gx/ui/widget.h"

namespace gx {

EventFocus::EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)
    : Event(Type::FOCUS), m_widgetGetFocus(widgetGetFocus), m_widgetLoseFocus(widgetLoseFocus)
{
    // A script may build and keep an event of its own: the widgets it names must outlive it.
    for (ui::Widget* widget : {m_widgetGetFocus, m_widgetLoseFocus})
        if (widget)
            widget->retain();
}

EventFocus::~EventFocus()
{
    for (ui::Widget* widget : {m_widgetGetFocus, m_widgetLoseFocus})
        if (widget)
            widget->release();
}

} // namespace gx
