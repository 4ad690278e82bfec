#include "gx/platform/linux/qx_reachability_linux.h"

#include <atomic>

namespace gx {

namespace {

// Read on whatever thread asks; written by tests.
std::atomic<std::int32_t> s_status{static_cast<std::int32_t>(QXReachability::NetworkStatus::REACHABLE)};

} // namespace

std::unique_ptr<QXReachability> QXReachability::reachabilityForInternetConnection()
{
    return std::unique_ptr<QXReachability>(new QXReachability());
}

void QXReachability::setStandInStatus(NetworkStatus status)
{
    s_status.store(static_cast<std::int32_t>(status));
}

QXReachability::NetworkStatus QXReachability::currentReachabilityStatus() const
{
    return static_cast<NetworkStatus>(s_status.load());
}

} // namespace gx
