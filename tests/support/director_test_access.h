#pragma once
// gx::detail::DirectorTestAccess: what tests read of the director's private state.

#include "gx/director/director.h"

#include <cstdint>
#include <vector>

namespace gx::detail {

struct DirectorTestAccess
{
    // In field order: FPS, draw calls, vertices, texture memory, attached nodes, memory pool, Lua memory.
    static std::vector<LabelAtlas*> labels(const Director* director)
    {
        return {director->m_FPSLabel,           director->m_drawnBatchesLabel, director->m_drawnVerticesLabel,
                director->m_textureMemoryLabel, director->m_attachedNodesLabel, director->m_memoryPoolLabel,
                director->m_luaMemoryLabel};
    }

    /** How many times the frame was marked dirty so far (setDirtyDraw calls, plus the initial mark). */
    static int32_t dirtyDrawCount(const Director* director) { return director->m_dirtyCounter; }

    /** Whether a restart waits for the next main-loop pass. */
    static bool restartAsked(const Director* director) { return director->m_restartDirectorInNextLoop; }

    /** Whether every scene change asked so far has applied and switched: nothing pending, waiting or held back, and
     *  no transition running. */
    static bool sceneChangesSettled(const Director* director)
    {
        return !director->m_nextScene && director->m_waitingSceneChanges.empty() &&
               director->m_heldBackSceneChanges.empty() && !director->transitionRuns();
    }
};

} // namespace gx::detail
