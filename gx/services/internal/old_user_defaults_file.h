#pragma once
// Frame hook of the user-defaults store: how often it looks again for an old XML file it found missing.

namespace gx::detail {

/** Lets the next user-defaults lookup look for "UserDefault.xml" again; the director calls it once per frame. */
void lookAgainForOldUserDefaultsFile();

} // namespace gx::detail
