#include "gx/events/event_focus.h"

namespace gx {

EventFocus::EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)
    : Event(Type::FOCUS), m_widgetGetFocus(widgetGetFocus), m_widgetLoseFocus(widgetLoseFocus)
{
}

EventFocus::~EventFocus() = default;

} // namespace gx
