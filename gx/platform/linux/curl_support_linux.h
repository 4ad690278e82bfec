#pragma once
// Shared libcurl set-up of the Linux stand-ins that make HTTP requests.

namespace gx::detail {

/** Initialises libcurl once per process, before the first handle is made. */
void initCurlOnce();

} // namespace gx::detail
