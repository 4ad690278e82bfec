#pragma once
// The count of the process's script errors, which the client's summary reports.

namespace gx {

/** Script errors so far, on every Lua stack: failed calls (whether a script's "__G__TRACKBACK__" or the log
 *  reported them) and chunks that did not compile. */
int luaErrorCount();
/** Counts one script error. */
void countLuaError();

} // namespace gx
