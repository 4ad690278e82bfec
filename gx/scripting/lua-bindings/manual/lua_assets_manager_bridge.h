#pragma once
// The updater's script entry points until the generated "gx.AssetsManagerEx" class takes their place.

struct lua_State;

/** Registers gx.AssetsManagerEx with getInstance and onLuaSuccess (the updater's answer that it is done); 1. */
int register_assets_manager_bridge(lua_State* L);
