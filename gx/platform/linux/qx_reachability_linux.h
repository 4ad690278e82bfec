#pragma once
// QXReachability: whether the internet can be reached; on this target it answers a status that tests set.

#include <cstdint>
#include <memory>

namespace gx {

/** The reachability of the internet connection. The device reports only NOT_REACHABLE and REACHABLE. */
class QXReachability
{
public:
    /** Reachability statuses; a stand-in status set by a test may be any value. */
    enum class NetworkStatus : std::int32_t
    {
        NOT_REACHABLE = 0,
        REACHABLE = 1,
    };

    /** A reachability object for the default route. */
    static std::unique_ptr<QXReachability> reachabilityForInternetConnection();

    /** The status every reachability object answers on this target (REACHABLE until set). */
    static void setStandInStatus(NetworkStatus status);

    /** The current status. */
    NetworkStatus currentReachabilityStatus() const;

private:
    QXReachability() = default;
};

} // namespace gx
