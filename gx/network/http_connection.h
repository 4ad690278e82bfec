#pragma once
// The one HTTP exchange that a target runs for HttpClient on the client's worker thread (gx/platform/<target>).

#include "gx/network/http_cookie.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gx::network {

/** What to send. Headers are checked already: names are tokens and no text holds a line break. */
struct HttpConnectionRequest
{
    /** "GET", "POST", "PUT" or "DELETE". */
    std::string method;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    /** Sent when not empty (the client leaves it empty for GET and DELETE). */
    std::vector<char> body;
    /** Seconds to connect, and seconds the exchange may go without receiving a byte. */
    int timeoutSeconds = 30;
    /** A DER certificate that becomes the only trust anchor; empty for the system's authorities. */
    std::vector<unsigned char> anchorCertificate;
    /** A larger body fails the exchange. */
    int64_t maxBodyBytes = 0;
    /** Collect the response's cookies for the URL. */
    bool wantCookies = false;
    /** Only https, for the URL and for every redirect (exchanges that carry secrets); else http and https. */
    bool httpsOnly = false;
    /** Once this is set, the exchange stops within about a second and fails as "cancelled"; null: never. */
    const std::atomic<bool>* cancel = nullptr;
};

/** What came back. */
struct HttpConnectionResult
{
    /** An HTTP exchange completed (whatever its status); else errorText says why not. */
    bool completed = false;
    std::string errorText;
    int64_t status = 0;
    /** The reason phrase of the status ("OK" for 200). */
    std::string statusText;
    /** The last response's header fields in arrival order; a repeated name is joined with ", ". */
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<char> body;
    /** The exchange failed because the body went over maxBodyBytes (body and headers are then empty). */
    bool bodyTooLarge = false;
    /** The cookies the response set for the URL, when asked for. */
    std::vector<CookieRecord> cookies;
};

namespace detail {

/** Defined by the target: runs one exchange on the calling thread, following redirects; TLS checks stay on. */
HttpConnectionResult runHttpConnection(const HttpConnectionRequest& request);

} // namespace detail

} // namespace gx::network
