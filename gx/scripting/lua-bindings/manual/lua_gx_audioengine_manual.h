#pragma once
// The hand-written part of module "gxexp"'s audio engine: the fields of gxexp.AudioProfile.

struct lua_State;

/** Adds name, maxInstances and minDelay to gxexp.AudioProfile when the class is registered. 1, or 0 without a state. */
int register_audioengine_manual(lua_State* L);
