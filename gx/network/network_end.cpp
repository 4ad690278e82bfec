/*
 * Latches a process-wide flag that refuses new connections, then ends the web sockets, the
 * downloaders and the HTTP requests in that order.
 */
#include "gx/network/network_end.h"

#include "gx/base/log.h"
#include "gx/network/http_client.h"

#include <atomic>

namespace gx::network {

namespace {

std::atomic<bool> s_ended{false};

} // namespace

bool hasNetworkEnded()
{
    return s_ended.load();
}

bool endNetwork(std::chrono::milliseconds limit)
{
    // The exchange logs on the first call only; a later call still runs the three ends again.
    if (!s_ended.exchange(true))
        gx::log("network: ended; no connection of any kind starts from here");
    detail::endWebSockets();
    detail::endDownloaders();
    return HttpClient::endRequests(limit);
}

std::string detail::urlForLog(const std::string& url)
{
    std::string shown = url.substr(0, url.find_first_of("?#"));
    const size_t scheme = shown.find("://");
    const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t at = shown.find('@', hostStart);
    if (at != std::string::npos && at < shown.find('/', hostStart))
        shown.erase(hostStart, at + 1 - hostStart);
    return shown;
}

} // namespace gx::network
