#pragma once
// Seams into the armature loader: a function called on the loading thread before it decodes a file, and the way the
// loading thread is started (so that a failed start can be shown).

#include <functional>
#include <string>
#include <thread>

namespace studio::detail {

/** Called on the loading thread with the path of the file it is about to decode. */
using ArmatureDecodeHook = std::function<void(const std::string& filePath)>;
/** Installs the hook (null removes it); safe while the loading thread runs. */
void setArmatureDecodeHook(ArmatureDecodeHook hook);

/** Starts a thread running the body; throws std::system_error when the system has no thread to give. */
using LoadingThreadStarter = std::thread (*)(std::function<void()> body);
/** Installs the starter (null restores the standard one). Main thread only. */
void setLoadingThreadStarter(LoadingThreadStarter starter);

} // namespace studio::detail
