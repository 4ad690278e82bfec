#pragma once
// Guards of the protected-child entries: the widgets, their scroll bars and page indicators keep their protected
// children as their own parts, by plain pointer. Apart from binding_runtime.h so that only the bindings that take
// protected children depend on it.

#include "gx/scripting/lua-bindings/runtime/binding_runtime.h"

namespace gxb::guards {

/** The receiver is a plain gx::ProtectedNode. Every subclass (the widgets, a scroll view's bars, a page view's
 *  indicator) keeps its protected children as its parts, uncounted, and reads them at the next draw or call: a
 *  script removing one would leave it a freed part. */
bool plainProtectedNode(const Call& call, int slot);

} // namespace gxb::guards
