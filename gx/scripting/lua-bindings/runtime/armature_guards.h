#pragma once
// Guards of the armature entries: links the armature runtime keeps uncounted take only nil or the object that already
// holds the receiver, so none outlives its target. Apart from binding_runtime.h so that only the armature bindings
// depend on them.

#include "gx/scripting/lua-bindings/runtime/binding_runtime.h"

namespace gxb::guards {

/** The bone argument is nil or lists the receiver (a bone) among its child bones: a bone keeps its parent uncounted. */
bool parentOfReceiverBone(const Call& call, int slot);
/** The armature argument is nil or holds the receiver (a bone) under its name: a bone keeps its armature
 *  uncounted. */
bool armatureOfReceiverBone(const Call& call, int slot);
/** The animation argument is nil or plays the receiver (an armature), which clears that link when it ends. */
bool animationOfReceiverArmature(const Call& call, int slot);
/** The bone argument is nil or shows the receiver (an armature) as its child armature: an armature keeps its
 *  parent bone uncounted. */
bool boneOfReceiverArmature(const Call& call, int slot);
/** The batch-node argument is nil or the receiver's (an armature's) parent, which sets it when it adopts the
 *  armature: an armature keeps its batch node uncounted. */
bool batchOfReceiverArmature(const Call& call, int slot);
/** The bone argument is nil or holds the receiver (a skin) among its displays: a skin keeps its bone uncounted. */
bool boneOfReceiverSkin(const Call& call, int slot);
/** The animation argument is nil or that of the armature of the receiver's (a tween's) bone: a tween keeps its
 *  animation uncounted. */
bool animationOfReceiverTween(const Call& call, int slot);

} // namespace gxb::guards
