#pragma once
// The hand-written functions of gx.StudioLoader.

struct lua_State;

/** Adds createTimeline and createNode (with its optional per-node function) to gx.StudioLoader, which
 *  register_studioloader_bindings made (nothing when it is absent). 1. */
int register_studioloader_manual(lua_State* L);
