#pragma once
// The listener IDs of the input kinds that the dispatcher looks up by event type.

namespace gx::detail {

constexpr const char* kKeyboardListenerID = "__gx_keyboard";
constexpr const char* kAccelerationListenerID = "__gx_acceleration";
constexpr const char* kMouseListenerID = "__gx_mouse";
constexpr const char* kFocusListenerID = "__gx_focus_event";
constexpr const char* kControllerListenerID = "__gx_controller";
// Events whose type code is outside the known kinds.
constexpr const char* kInvalidListenerID = "__invalid";

} // namespace gx::detail
