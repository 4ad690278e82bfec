#pragma once
// The hand-written gxui entries: widget listeners that call script functions, their disable forms, the hit test,
// the layout margin as a table, the edit box's script handler and the rich text's link handler.

struct lua_State;

/** Widget, check box, radio button, slider, text field, page, scroll and list listeners; hitTest; the margin;
 *  the edit box handler. 0 for a null state. */
int register_ui_manual_extensions(lua_State* L);
/** gxui.RichText:setOpenUrlHandler; 0 for a null state. */
int register_richtext_manual(lua_State* L);
