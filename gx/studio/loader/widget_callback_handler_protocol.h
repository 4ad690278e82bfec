#pragma once
// studio::WidgetCallBackHandlerProtocol: what a handler node offers StudioLoader::bindCallback (callbacks by name).

#include "gx/ui/widget.h"

#include <string>

namespace studio {

/** Implemented by script-side handler nodes; an empty callback means the handler has none of that name. */
class WidgetCallBackHandlerProtocol
{
public:
    virtual ~WidgetCallBackHandlerProtocol() = default;

    virtual gx::ui::Widget::ClickCallback findClickCallback(const std::string& name) = 0;
    virtual gx::ui::Widget::TouchCallback findTouchCallback(const std::string& name) = 0;
    virtual gx::ui::Widget::EventCallback findEventCallback(const std::string& name) = 0;
};

} // namespace studio
