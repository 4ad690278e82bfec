#pragma once
// The hand-written part of module "gxexp"'s audio engine: the finish callback of gxexp.AudioEngine and the fields
// of gxexp.AudioProfile.

struct lua_State;

/** Adds setFinishCallback to gxexp.AudioEngine and name, maxInstances and minDelay to gxexp.AudioProfile, where the
 *  classes are registered. 1, or 0 without a state. */
int register_audioengine_manual(lua_State* L);
