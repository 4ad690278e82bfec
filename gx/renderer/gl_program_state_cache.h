#pragma once
// gx::GLProgramStateCache: the process-wide cache of program states, one per GL program.

namespace gx {

/** Cache of program states by program; recreated on next use after destroyInstance. */
class GLProgramStateCache
{
public:
    /** Deletes the cache and releases its states. */
    static void destroyInstance();
};

} // namespace gx
