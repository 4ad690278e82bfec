#pragma once
// The hand-written functions of the studio classes in module "gxs".

#include "gx/base/ref.h"

struct lua_State;

namespace gx {

struct ArmatureScriptEventData;

/** The object a script's armature listener or loading-progress function is registered under (handler type
 *  ARMATURE_EVENT); the animation's listener or the loader holds it, and its end unregisters the function. */
class LuaArmatureWrapper : public Ref
{
public:
    ~LuaArmatureWrapper() override;
    /** The loader's progress, handed to the function. */
    virtual void asyncLoadCallback(float percent);
    /** Hands the event record to the function, if one is registered. */
    void dispatch(ArmatureScriptEventData* record);
};

} // namespace gx


/** Adds the armature listeners and asynchronous loading, the bone's ignore-movement flag,
 *  gxs.ActionTimelineCache:getInstance and gxs.ActionTimeline:setFrameEventCallFunc to the class tables that
 *  register_studio_bindings made (absent ones are skipped). 1. */
int register_studio_manual_extensions(lua_State* L);

/** Declares the class gxs.CustomGUIReader (base gx.Ref) with its function create, by which scripts define widget
 *  classes that older studio UI files can name. 1. */
int register_custom_gui_reader(lua_State* L);
