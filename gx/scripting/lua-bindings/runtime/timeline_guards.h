#pragma once
// Guards of the timeline entries: links the timeline runtime keeps uncounted take only nil or an object that really
// holds the receiver, so none outlives its target. Apart from binding_runtime.h so that only the timeline bindings
// depend on them.

#include "gx/scripting/lua-bindings/runtime/binding_runtime.h"

namespace gxb::guards {

/** The node argument is nil or one of the receiver's (an action timeline node's) children: the node keeps its root
 *  uncounted, as a child only. */
bool rootOfReceiverTimelineNode(const Call& call, int slot);
/** The action argument is nil or lists the receiver (a timeline) among its timelines: a timeline keeps its action
 *  uncounted. */
bool actionOfReceiverTimeline(const Call& call, int slot);
/** The timeline argument is nil or lists the receiver (a key frame) among its frames: a frame keeps its timeline
 *  uncounted. */
bool timelineOfReceiverFrame(const Call& call, int slot);

} // namespace gxb::guards
