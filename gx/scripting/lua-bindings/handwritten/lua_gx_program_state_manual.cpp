// gx.GLProgramState:setVertexAttribPointer, whose last value a script gives as a number: an offset into the array
// buffer bound when the state is applied, never a client-memory address.
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"

#include "gx/renderer/gl_program_state.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"

#include <lua.hpp>

#include <cstdint>
#include <string>

namespace gx {

namespace {


} // namespace

namespace hand {

int gx_GLProgramState_setVertexAttribPointer(lua_State* L)
{
    GLProgramState* self =
        luaBindingSelf<GLProgramState>(L, "gx.GLProgramState", names::gx_GLProgramState_setVertexAttribPointer);
    const int argc = luaArgumentCount(L);
    if (argc != 6)
        return luaArgCountError(L, names::gx_GLProgramState_setVertexAttribPointer, argc);
    const char* context = names::gx_GLProgramState_setVertexAttribPointer.luaName;
    std::string name;
    int size = 0;
    unsigned int type = 0;
    bool normalized = false;
    int stride = 0;
    long offset = 0;
    const bool converted = luaval_to_std_string(L, 2, &name, context) && luaval_to_int32(L, 3, &size, context) &&
                           luaval_to_uint32(L, 4, &type, context) && luaval_to_boolean(L, 5, &normalized, context) &&
                           luaval_to_int32(L, 6, &stride, context) && luaval_to_long(L, 7, &offset, context);
    // A negative offset names no place in a buffer.
    if (!converted || offset < 0)
        return 0;
    self->setVertexAttribBufferOffset(name, size, type, normalized, stride, static_cast<uintptr_t>(offset));
    lua_settop(L, 1); // stack: self
    return 1;
}

} // namespace hand

} // namespace gx
