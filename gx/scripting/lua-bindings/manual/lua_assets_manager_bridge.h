#pragma once
// The updater's script entry points until the generated "gx.AssetsManagerEx" class takes their place.

struct lua_State;

/** Registers gx.AssetsManagerEx with getInstance, getState, onLuaSuccess (the scripts' answer that the update is
 *  done) and onLuaError (their request that the updater keep stepping until it is); 1. */
int register_assets_manager_bridge(lua_State* L);
