#pragma once
// The listener callback that widgets and the video player share: a script function called with (sender, event).

#include "gx/base/ref.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_stack.h"

#include <functional>

namespace gx::detail {

/** Calls the handler with the sender (as gx.Ref) and the event's number. It holds only the id: the stack is the
 *  engine's at the time of the event. */
template <typename Event>
std::function<void(Ref*, Event)> luaSenderAndType(int handler)
{
    return [handler](Ref* sender, Event type) {
        luaCallHandler(handler, [sender, type](LuaStack& stack) {
            stack.pushObject(sender, "gx.Ref");
            stack.pushInt(static_cast<int>(type));
            return 2;
        });
    };
}

} // namespace gx::detail
