#pragma once
// The script table "gl", the class gx.GLNode and the table gx.DrawPrimitives.

struct lua_State;

/** Registers gx.GLNode (create, setShaderProgram), gx.DrawPrimitives and the 128 functions of "gl". 1. */
int register_opengl_bindings(lua_State* L);
/** Adds registerScriptDrawHandler and unregisterScriptDrawHandler to gx.GLNode. 1. */
int register_glnode_manual(lua_State* L);
