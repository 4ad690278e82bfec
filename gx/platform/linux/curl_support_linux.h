#pragma once
// Shared libcurl set-up of the Linux stand-ins that make HTTP requests.

#include <atomic>

namespace gx::detail {

/** Initialises libcurl once per process, before the first handle is made. */
void initCurlOnce();

/** Stops the easy handle's transfer once the flag is set: curl ends it with CURLE_ABORTED_BY_CALLBACK within about a
 *  second, also while it connects. Nothing for a null flag. */
void stopWhenCancelled(void* easy, const std::atomic<bool>* cancel);

} // namespace gx::detail
