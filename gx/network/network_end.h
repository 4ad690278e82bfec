#pragma once
// The process's network end: once the client's end has ended the network, no connection of any kind starts again.

#include <chrono>
#include <string>

namespace gx::network {

/**
 * True once endNetwork has run, for the rest of the process. Every kind of connection asks it at its start (an HTTP
 * request, a downloader task, a web socket, a transfer of the URL session) and, once true, is refused on its own
 * failure road with one log line, however old or new its client, downloader or socket. Any thread.
 */
bool hasNetworkEnded();

/**
 * Ends the network for good, the first step of the client's end: from here no connection starts. The web sockets
 * close (each reports onClose once, as a closed socket does) and their network thread ends; every downloader's
 * transfers stop as at its destruction (nothing is reported, file tasks keep their partial files) and their threads
 * end; then the HTTP client's requests still running are cancelled and their threads joined
 * (HttpClient::endRequests, waiting up to limit). False when a request was left past the limit. Main thread.
 */
bool endNetwork(std::chrono::milliseconds limit = std::chrono::seconds(10));

namespace detail {

// Each service's part of endNetwork, defined beside the service.
void endWebSockets();
void endDownloaders();

/** The URL without its query, fragment and user information, for log lines: any of them may carry a token. */
std::string urlForLog(const std::string& url);

} // namespace detail

} // namespace gx::network
