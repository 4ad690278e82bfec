#pragma once
// QXReachability: whether the internet (or a host) can be reached; on this target it answers flags that tests set.

#include <cstdint>
#include <memory>
#include <string>

struct sockaddr;

namespace gx {

/**
 * The reachability of the network. Every object answers the stand-in's flags, reachable until a test sets others;
 * the flags-to-status mapping and its log line are the device's. Main thread only, except the status queries.
 */
class QXReachability
{
public:
    /** Reachability statuses; the device reports only these two (a status forced by a test may be any value). */
    enum class NetworkStatus : std::int32_t
    {
        NOT_REACHABLE = 0,
        REACHABLE = 1,
    };

    /** The platform's reachability flags, with its bit values. */
    static constexpr std::uint32_t kFlagTransientConnection = 1u << 0;
    static constexpr std::uint32_t kFlagReachable = 1u << 1;
    static constexpr std::uint32_t kFlagConnectionRequired = 1u << 2;
    static constexpr std::uint32_t kFlagConnectionOnTraffic = 1u << 3;
    static constexpr std::uint32_t kFlagInterventionRequired = 1u << 4;
    static constexpr std::uint32_t kFlagConnectionOnDemand = 1u << 5;
    static constexpr std::uint32_t kFlagIsLocalAddress = 1u << 16;
    static constexpr std::uint32_t kFlagIsDirect = 1u << 17;

    /** The name of the custom event a started notifier sends on every change; its user data is the object. */
    static constexpr const char* kChangedNotification = "kQXNetworkReachabilityChangedNotification";

    /** An object for a host name; null for an empty name. */
    static std::unique_ptr<QXReachability> reachabilityWithHostName(const std::string& hostName);
    /** An object for a socket address; null without one. */
    static std::unique_ptr<QXReachability> reachabilityWithAddress(const sockaddr* address);
    /** An object for the zero IPv4 address: the internet in general. */
    static std::unique_ptr<QXReachability> reachabilityForInternetConnection();

    /** Stops the notifier. */
    ~QXReachability();
    QXReachability(const QXReachability&) = delete;
    QXReachability& operator=(const QXReachability&) = delete;

    /** The status of the current flags (one log line), or NOT_REACHABLE when the flags cannot be read. */
    NetworkStatus currentReachabilityStatus() const;
    /** True when the flags can be read and say that a connection must first be made. */
    bool connectionRequired() const;
    /** Sends kChangedNotification through the director's event dispatcher, on the main thread, whenever the flags
     *  change; true once started. */
    bool startNotifier();
    void stopNotifier();

    /** The status that flags give; writes "Reachability Flag Status: ..." to the log. */
    static NetworkStatus networkStatusForFlags(std::uint32_t flags);

    // ---- Stand-in (tests; main thread)

    /** The flags every object reads (kFlagReachable until set); clears a forced status. */
    static void setStandInFlags(std::uint32_t flags);
    /** Whether the flags can be read at all. */
    static void setStandInFlagsReadable(bool readable);
    /** A status answered whatever the flags say, for values the device never gives. */
    static void setStandInStatus(NetworkStatus status);
    /** Reachable flags, readable, nothing forced. */
    static void resetStandIn();

private:
    QXReachability();

    std::uint64_t m_id;
    bool m_notifying = false;
};

} // namespace gx
