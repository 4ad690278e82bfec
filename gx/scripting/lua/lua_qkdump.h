#pragma once
// The script module "qkdump": scripts add report parameters, move the report server and send exception reports
// through the crash-report set-up.

struct lua_State;

/** Opens "qkdump" (global, package.loaded entry and table) with setUserInfo and sendException. 1. */
int luaopen_qkdump(lua_State* L);
