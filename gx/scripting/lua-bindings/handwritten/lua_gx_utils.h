#pragma once
// The table gx.utils: screen and node capture, child search, bounding box, file digest and clock readings.

struct lua_State;

/** Creates gx.utils (and gx when missing) with its functions. 0 (also for a null state). */
int register_utils_module(lua_State* L);
