#include "gx/ui/widget.h"

#include "gx/events/event_dispatcher.h"
#include "gx/events/event_focus.h"
#include "gx/runtime/base/create_ref.h"
#include "gx/runtime/director.h"

#include <new>

namespace gx::ui {

Widget* Widget::create()
{
    return detail::finishCreate(new (std::nothrow) Widget(), &Widget::init);
}

void Widget::dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus)
{
    EventFocus event(widgetLoseFocus, widgetGetFocus);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

} // namespace gx::ui
