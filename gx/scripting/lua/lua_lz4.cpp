#include "gx/scripting/lua/lua_lz4.h"

#include "gx/base/log.h"
#include "gx/base/memory_pool.h"

#include <lua.hpp>
#include <lz4.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace gx {

namespace {

// lua_type's answer for LuaJIT FFI data; lua.h has no name for it.
constexpr int kLuaTypeCdata = 10;
constexpr uint32_t kMaxInputSize = 0x7E000000u;

// Sizes: numbers and numeric texts truncated toward zero and saturated to 32 bits; anything else is 0.
int32_t sizeArg(lua_State* L, int index)
{
    if (!lua_isnumber(L, index))
        return 0;
    const double number = lua_tonumber(L, index);
    if (std::isnan(number))
        return 0;
    if (number >= 2147483647.0)
        return INT32_MAX;
    if (number <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(number);
}

uint32_t compressBoundOf(int32_t size)
{
    const uint32_t unsignedSize = static_cast<uint32_t>(size);
    if (unsignedSize > kMaxInputSize)
        return 0;
    return unsignedSize + unsignedSize / 255 + 16;
}

// The string at index and its length; null (length 0) for anything else.
const char* bytesArg(lua_State* L, int index, size_t* outLength)
{
    *outLength = 0;
    if (lua_type(L, index) != LUA_TSTRING)
        return nullptr;
    return lua_tolstring(L, index, outLength);
}

// Compresses size bytes into a bound-sized buffer from the pool, `prefix` bytes in; the compressed length, or -1
// when no buffer could be had (the caller frees *outBuffer).
int compressInto(const char* source, int32_t size, size_t prefix, char** outBuffer)
{
    const uint32_t bound = compressBoundOf(size);
    *outBuffer = static_cast<char*>(MemoryPool::allocate(prefix + bound + 1));
    if (!*outBuffer)
        return -1;
    if (size < 0 || bound == 0)
        return 0;
    return LZ4_compress_default(source, *outBuffer + prefix, size, static_cast<int>(bound));
}

int compress(lua_State* L)
{
    size_t length = 0;
    const char* data = bytesArg(L, 1, &length);
    const int32_t size = sizeArg(L, 2);
    // Never read past the string.
    if (size > 0 && static_cast<uint64_t>(size) > length) {
        lua_pushnil(L);
        return 1;
    }
    char* buffer = nullptr;
    const int compressed = compressInto(data ? data : "", size, 0, &buffer);
    if (compressed < 0)
        return 0;
    lua_pushlstring(L, buffer, static_cast<size_t>(compressed));
    MemoryPool::free(buffer);
    return 1;
}

// The type name LuaJIT gives the FFI value at index ("ctype<unsigned char *>"), or empty.
std::string ctypeName(lua_State* L, int index)
{
    const int top = lua_gettop(L);
    std::string name;
    lua_getglobal(L, "tostring");                      // stack: tostring
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");     // stack: tostring, loaded
    lua_getfield(L, -1, "ffi");                        // stack: tostring, loaded, ffi
    if (lua_isfunction(L, top + 1) && lua_istable(L, -1)) {
        lua_getfield(L, -1, "typeof");                 // stack: tostring, loaded, ffi, typeof
        if (lua_isfunction(L, -1)) {
            lua_pushvalue(L, index);                   // stack: ..., typeof, value
            if (lua_pcall(L, 1, 1, 0) == 0) {          // stack: ..., ctype
                lua_pushvalue(L, top + 1);             // stack: ..., ctype, tostring
                lua_insert(L, -2);                     // stack: ..., tostring, ctype
                if (lua_pcall(L, 1, 1, 0) == 0 && lua_type(L, -1) == LUA_TSTRING)
                    name = lua_tostring(L, -1);
            }
        }
    }
    lua_settop(L, top);
    return name;
}

int compressFfi(lua_State* L)
{
    // Only a pointer holds the address to read: an array or a struct would have its bytes taken as one.
    const std::string type = lua_type(L, 1) == kLuaTypeCdata ? ctypeName(L, 1) : std::string();
    if (type.size() < 2 || type.compare(type.size() - 2, 2, "*>") != 0) {
        gx::log("lz4.compress_ffi: argument 1 is not an FFI pointer");
        lua_pushnil(L);
        return 1;
    }
    const auto* holder = static_cast<const char* const*>(lua_topointer(L, 1));
    const char* source = holder ? *holder : nullptr;
    const int32_t size = sizeArg(L, 2);
    // A negative size would read as a huge room for the frame to be written back into.
    if (size < 0 || (!source && size > 0)) {
        lua_pushnil(L);
        return 1;
    }
    char* buffer = nullptr;
    const int compressed = compressInto(source ? source : "", size, 4, &buffer);
    if (compressed < 0)
        return 0;
    const uint32_t unsignedSize = static_cast<uint32_t>(size);
    for (int i = 0; i < 4; ++i)
        buffer[i] = static_cast<char>(unsignedSize >> (8 * i));
    const uint32_t total = static_cast<uint32_t>(compressed) + 4;
    // Written back only when the frame fits where the input was.
    if (total <= unsignedSize) {
        std::memcpy(const_cast<char*>(source), buffer, total);
        lua_pushnumber(L, total);
    } else {
        lua_pushlstring(L, buffer, total);
    }
    MemoryPool::free(buffer);
    return 1;
}

int decompress(lua_State* L)
{
    const int32_t uncompressedSize = sizeArg(L, 1);
    size_t length = 0;
    const char* data = bytesArg(L, 2, &length);
    const int32_t compressedSize = sizeArg(L, 3);
    if (compressedSize < 0 || static_cast<uint64_t>(compressedSize) > length || uncompressedSize <= 0 ||
        uncompressedSize > kLz4MaxUncompressedSize) {
        lua_pushnil(L);
        return 1;
    }
    // A block cannot grow more than 255-fold, so a larger room would only be allocated, never filled.
    const uint64_t reachable = static_cast<uint64_t>(compressedSize) * 255 + 255;
    const int capacity = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(uncompressedSize), reachable));
    auto* buffer = static_cast<char*>(MemoryPool::allocate(static_cast<size_t>(capacity)));
    if (!buffer)
        return 0;
    const int produced = LZ4_decompress_safe(data ? data : "", buffer, compressedSize, capacity);
    if (produced <= 0)
        lua_pushnil(L);
    else
        lua_pushlstring(L, buffer, static_cast<size_t>(produced));
    MemoryPool::free(buffer);
    return 1;
}

int compressBound(lua_State* L)
{
    lua_pushnumber(L, compressBoundOf(sizeArg(L, 1)));
    return 1;
}

constexpr luaL_Reg kFunctions[] = {
    {"compress", compress},
    {"compress_ffi", compressFfi},
    {"decompress", decompress},
    {"compressBound", compressBound},
    {nullptr, nullptr},
};

} // namespace

} // namespace gx

int luaopen_lz4(lua_State* L)
{
    luaL_register(L, "lz4", gx::kFunctions); // stack: lz4
    lua_pushliteral(L, "LuaLZ4 1.0");
    lua_setfield(L, -2, "_VERSION");
    lua_pushliteral(L, "Copyright (C) the gx developers");
    lua_setfield(L, -2, "_COPYRIGHT");
    lua_pushliteral(L, "the gx developers");
    lua_setfield(L, -2, "_AUTHORS");
    return 1;
}
