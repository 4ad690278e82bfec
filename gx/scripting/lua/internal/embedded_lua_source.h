#pragma once
// Lua source files compiled into the program by a build step (cmake/GxEmbedLuaSources.cmake).

#include <cstddef>

namespace gx::detail {

struct EmbeddedLuaSource
{
    /** Module name, as scripts require it ("socket.http"). */
    const char* name;
    const unsigned char* bytes;
    size_t size;
};

/** LuaSocket's Lua modules, in the order they go into package.preload. */
extern const EmbeddedLuaSource kLuaSocketSources[];
extern const size_t kLuaSocketSourcesCount;

} // namespace gx::detail
