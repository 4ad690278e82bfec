#pragma once
// gx::GLProgramStateCache: the process-wide cache of program states, one shared state per GL program.

#include "gx/base/cache_purges.h"

#include <unordered_map>

namespace gx {

class GLProgram;
class GLProgramState;

/** One shared state per program, for every drawer that asks for the program's state. */
class GLProgramStateCache
{
public:
    /** The cache, created empty on first use. */
    static GLProgramStateCache* getInstance();
    /** Releases every state held and deletes the cache; the next getInstance makes a new one. */
    static void destroyInstance();

    /** The state shared for the program, made on first demand (held by the cache alone, not autoreleased); null
     *  for a null program. */
    GLProgramState* getGLProgramState(GLProgram* program);
    /** Drops the states nobody but the cache holds. */
    void removeUnusedGLProgramState();
    /** Drops every state; holders keep theirs, but they are no longer shared. */
    void removeAllGLProgramState();

private:
    GLProgramStateCache() = default;
    ~GLProgramStateCache();
    GLProgramStateCache(const GLProgramStateCache&) = delete;
    GLProgramStateCache& operator=(const GLProgramStateCache&) = delete;

    // The states are retained; each retains its program, which keeps the key alive.
    std::unordered_map<GLProgram*, GLProgramState*> m_glProgramStates;
    CachePurges m_purges;
};

} // namespace gx
