#include "sdk/sdk_impl.h"

#include "gx/runtime/base/log.h"
#include "sdk/linux/internal/sdk_stand_in_state.h"

void SDKImpl::notifyLogout()
{
    sdk_stand_in::record("notifyLogout");
    // Logout requests come from the scripts' SDK dispatcher, which this target does not run: none are pending.
    gx::log("SDKImpl::notifyLogout: no SDK requests on this target");
}
