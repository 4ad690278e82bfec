#pragma once
// The hand-written functions of module "gxexp".

struct lua_State;

/** Adds getTileGIDAt to gxexp.TMXLayer when the class is registered. 0. */
int register_experimental_manual(lua_State* L);
