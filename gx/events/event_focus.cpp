/*
 * Pairs one retain per non-null widget in the constructor with one release in the destructor.
 */
#include "gx/events/event_focus.h"

namespace gx {

EventFocus::EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus, Ref* holdLose, Ref* holdGet)
    : Event(Type::FOCUS), m_widgetGetFocus(widgetGetFocus), m_widgetLoseFocus(widgetLoseFocus), m_holdGet(holdGet),
      m_holdLose(holdLose)
{
    for (Ref* widget : {m_holdGet, m_holdLose})
        if (widget)
            widget->retain();
}

EventFocus::~EventFocus()
{
    // A widget given in both roles was retained twice, so it is released twice.
    for (Ref* widget : {m_holdGet, m_holdLose})
        if (widget)
            widget->release();
}

} // namespace gx
