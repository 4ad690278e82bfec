#pragma once
// gx::GLProgramCache: the process-wide cache of compiled GL programs.

namespace gx {

/** Cache of GL programs by key; recreated on next use after destroyInstance. */
class GLProgramCache
{
public:
    /** Deletes the cache and its programs. */
    static void destroyInstance();
};

} // namespace gx
