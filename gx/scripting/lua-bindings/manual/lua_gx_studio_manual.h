#pragma once
// The hand-written functions of the studio classes in module "gxs".

struct lua_State;

/** Adds gxs.ActionTimelineCache:getInstance and gxs.ActionTimeline:setFrameEventCallFunc to the class tables that
 *  register_studio_bindings made (absent ones are skipped). 1. */
int register_studio_manual_extensions(lua_State* L);
