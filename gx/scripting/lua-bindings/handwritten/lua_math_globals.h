#pragma once
// The math globals: mat4_* matrix helpers, vec3_cross, vec2_isLineIntersect and gx_mathutils_random, over tables.

struct lua_State;

/** Sets the twelve global functions. 0 (also for a null state). */
int register_math_globals(lua_State* L);
