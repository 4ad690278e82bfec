#pragma once
// The hand-written part of module "sn": skeleton animations made from scripts, their animation-state events as Lua
// tables, and addAnimation, setAnimation and findAnimation in forms that answer plain values.

#include "gx/sinew/skeleton_animation.h"

#include <string>

struct lua_State;

namespace gx {

/** The skeleton animation sn.SkeletonAnimation:create makes: it drops its script handlers when it dies. */
class LuaSkeletonAnimation : public sinew::SkeletonAnimation
{
public:
    /** A node over the skeleton file (JSON when its name holds ".json", else binary) and the atlas; autoreleased,
     *  null only when memory runs out. A file that does not load leaves the node without a skeleton (logged). */
    static LuaSkeletonAnimation* createWithFile(const std::string& skeletonFile, const std::string& atlasFile,
                                                float scale = 1.0f);
    ~LuaSkeletonAnimation() override;
};

/**
 * Calls the node's handler with the event table {type, trackIndex, animation, loopCount[, eventData]}. Raised inside
 * the node's worker task, the call is kept for the main thread at the end of the task and made only while the node
 * still runs; the worker never reaches Lua. 0 without a node, a handler or an engine.
 */
int executeSinewEvent(sinew::SkeletonAnimation* node, int handler, int eventType, snTrackEntry* entry,
                      snEvent* event);

} // namespace gx

/** Lays create, the event handlers, setBlendFunc and the animation calls over sn.SkeletonAnimation. 1, or 0
 *  without a state. */
int register_sinew_manual(lua_State* L);
