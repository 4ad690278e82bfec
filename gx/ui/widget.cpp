#include "gx/ui/widget.h"

#include "gx/events/event_dispatcher.h"
#include "gx/events/event_focus.h"
#include "gx/runtime/director.h"

#include <new>

namespace gx::ui {

Widget* Widget::create()
{
    auto* widget = new (std::nothrow) Widget();
    if (widget && widget->init()) {
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

void Widget::dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus)
{
    EventFocus event(widgetLoseFocus, widgetGetFocus);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

} // namespace gx::ui
