/*
 * Settles the scripts' waiting "logout" requests in one pass over a snapshot of the pending
 * handles, ending them through SDKDelegate.
 */
#include "sdk/bridge/sdk_impl.h"

#include "sdk/bridge/sdk_delegate.h"

#include <optional>

void SDKImpl::notifyLogout()
{
    std::vector<SDKRequestHandle> pending = SDKDelegate::getProxyCallbackByName("logout");
    if (pending.empty())
        return;
    auto chosen = pending.begin();
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        const std::optional<SDKProxyRequest> request = SDKDelegate::getRequest(*it);
        if (request && request->bundle == "game") {
            chosen = it;
            break;
        }
    }
    // A callback run here may add a new logout request; the snapshot leaves it pending.
    SDKDelegate::proxyCallback(*chosen, "ok");
    pending.erase(chosen);
    for (const SDKRequestHandle handle : pending)
        SDKDelegate::proxyCallbackDelete(handle);
}
