#pragma once
// The script module "lz4": LZ4 block compression of strings and of FFI buffers (framed with their size), safe
// decompression and the worst-case bound. Script-given sizes are checked against the data before LZ4 sees them.

#include <cstdint>

struct lua_State;

namespace gx {
/** decompress refuses an uncompressedSize above this (and at or below 0). */
constexpr int32_t kLz4MaxUncompressedSize = 256 * 1024 * 1024;
} // namespace gx

/** Opens "lz4" (global, package.loaded entry and table) with compress, compress_ffi, decompress and compressBound. 1. */
int luaopen_lz4(lua_State* L);
