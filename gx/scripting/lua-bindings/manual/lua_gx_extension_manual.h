#pragma once
// The hand-written functions of the extension classes in module "gx".

struct lua_State;

/** Adds the hand-written functions to the extension class tables registered before it (absent ones are skipped);
 *  gx.EventListenerAssetsManagerEx gets create. 1. */
int register_extension_manual(lua_State* L);
