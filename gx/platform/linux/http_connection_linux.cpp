/*
 * Runs one HTTP exchange from a request to a filled result, blocking the calling thread until it
 * ends. runHttpConnection refuses unsuitable URLs, passes the hold, looks at the cancel flag, sets
 * up curl and performs the transfer. During the transfer curl calls onHeader and onBody, which
 * fill the result through a shared Exchange. Only a successful transfer gets a status and parsed
 * cookies; a failed one gets an error text and no headers or body. The hold is the one state
 * shared between threads: its mutex guards the flag and the count that the StandInControl
 * functions at the end set and read.
 */
#include "gx/network/http_connection.h"

#include "gx/network/uri.h"
#include "gx/platform/linux/curl_support_linux.h"
#include "gx/platform/linux/stand_in_control.h"

#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

// The Linux stand-in for the platform's URL connection: one libcurl easy handle on the calling worker thread. It
// follows redirects over http and https (https only when asked), keeps only the last response's status, headers
// and body, checks certificates and host names always, and turns the last response's Set-Cookie fields into cookie
// records the way the platform's cookie storage would.

namespace gx::network::detail {

namespace {

// A long because curl_easy_setopt is variadic and reads this option as a long; an int would be
// passed with the wrong type. An eleventh redirect makes the transfer fail.
constexpr long kMaxRedirects = 10;

// StandInControl's hold: exchanges that start while it is on wait here, deaf to their cancel.
struct ExchangeHold
{
    // Guards held and waiting; changed is notified whenever either gains something a waiter may be
    // looking for.
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    size_t waiting = 0;
};

// Built on first use; the language makes that initialisation safe when several workers arrive
// together.
ExchangeHold& exchangeHold()
{
    static ExchangeHold s_hold;
    return s_hold;
}

// Returns at once when the hold is off. Otherwise the thread counts itself in before it sleeps,
// and the notification wakes waitForHeldHttpExchanges, which shares the condition variable. That
// waiter can only recheck once wait has released the mutex, so a thread it counts is already
// parked.
void waitWhileHeld()
{
    ExchangeHold& hold = exchangeHold();
    std::unique_lock<std::mutex> lock(hold.mutex);
    if (!hold.held)
        return;
    ++hold.waiting;
    hold.changed.notify_all();
    // The predicate is needed because other arriving exchanges notify the same variable, and
    // wakeups may also be spurious.
    hold.changed.wait(lock, [&] { return !hold.held; });
    --hold.waiting;
}

// What the two curl callbacks work on, handed to them as their user pointer. The request and
// result belong to runHttpConnection and its caller, so an Exchange must not outlive that call.
struct Exchange
{
    const HttpConnectionRequest* request = nullptr;
    HttpConnectionResult* result = nullptr;
    // Raw Set-Cookie values of the current response, one entry per field. The joined header value
    // can't be split again reliably, since an Expires date contains a comma itself.
    std::vector<std::string> setCookies;
    // Set by onBody when it refuses a chunk, so that the write error curl then reports can be told
    // from other failures.
    bool tooLarge = false;
};

std::string lowered(std::string text)
{
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which bytes above 127 would be as a signed char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Strips blanks and line ends on both sides, including the CR LF that curl leaves on header lines.
// For " a b " first is 1 and the last kept index is 3, so substr(1, 3) gives "a b". Text with
// nothing but blanks gives an empty string.
std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The phrase comes from the code alone, not from the server's status line. A code without its own
// entry falls back to its class: 418 gives "Client Error", 299 gives "Success", and anything
// outside 100 to 599 gives "Unknown". The result is never null.
const char* reasonPhrase(long status)
{
    switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 422: return "Unprocessable Entity";
    case 426: return "Upgrade Required";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    default: break;
    }
    if (status >= 100 && status < 200)
        return "Informational";
    if (status >= 200 && status < 300)
        return "Success";
    if (status >= 300 && status < 400)
        return "Redirection";
    if (status >= 400 && status < 500)
        return "Client Error";
    if (status >= 500 && status < 600)
        return "Server Error";
    return "Unknown";
}

// Called by curl once per header line, status lines included. It returns the full length even for
// lines it ignores, because any other count makes curl abort the transfer.
size_t onHeader(char* text, size_t size, size_t count, void* user)
{
    auto* exchange = static_cast<Exchange*>(user);
    const size_t length = size * count;
    // The text curl passes is not null-terminated, so the length must be given.
    const std::string line(text, length);
    if (line.compare(0, 5, "HTTP/") == 0) {
        // A new response (a redirect or an interim answer came before): only the last one is kept.
        exchange->result->headers.clear();
        exchange->result->body.clear();
        exchange->setCookies.clear();
        return length;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return length;
    std::string name = trimmed(line.substr(0, colon));
    std::string value = trimmed(line.substr(colon + 1));
    if (name.empty())
        return length;
    if (::strcasecmp(name.c_str(), "Set-Cookie") == 0)
        exchange->setCookies.push_back(value);
    auto& headers = exchange->result->headers;
    // Repeated fields are merged without regard to case, under the first spelling: "Vary: a" then
    // "vary: b" is kept as "Vary" with "a, b". The list therefore holds one entry per name.
    auto same = std::find_if(headers.begin(), headers.end(),
                             [&](const auto& field) { return ::strcasecmp(field.first.c_str(), name.c_str()) == 0; });
    if (same != headers.end())
        same->second += ", " + value;
    else
        headers.emplace_back(std::move(name), std::move(value));
    return length;
}

// Appends a chunk unless it would push the body past maxBodyBytes; a limit of 0 or less means
// none. With a limit of 10 and 8 bytes stored, a chunk of 2 is kept and a chunk of 3 is refused
// whole. Returning 0 for a non-empty chunk makes curl stop with a write error.
size_t onBody(char* bytes, size_t size, size_t count, void* user)
{
    auto* exchange = static_cast<Exchange*>(user);
    const size_t length = size * count;
    std::vector<char>& body = exchange->result->body;
    const int64_t limit = exchange->request->maxBodyBytes;
    if (limit > 0 && static_cast<int64_t>(body.size() + length) > limit) {
        exchange->tooLarge = true;
        return 0;
    }
    body.insert(body.end(), bytes, bytes + length);
    return length;
}

// The DER anchor as PEM, the form curl takes; empty when the bytes are no certificate.
std::string pemOf(const std::vector<unsigned char>& der)
{
    // d2i_X509 advances the pointer it is given, so it gets a separate cursor.
    const unsigned char* cursor = der.data();
    std::unique_ptr<X509, decltype(&X509_free)> certificate(
        d2i_X509(nullptr, &cursor, static_cast<long>(der.size())), &X509_free);
    if (!certificate)
        return std::string();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio || PEM_write_bio_X509(bio.get(), certificate.get()) != 1)
        return std::string();
    char* data = nullptr;
    // The data still belongs to the BIO, so it is copied into the string before the BIO is freed
    // on return.
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(length));
}

bool isIpLiteral(const std::string& host)
{
    return host.find(':') != std::string::npos || host.find_first_not_of("0123456789.") == std::string::npos;
}

// One Set-Cookie value as the platform's cookie storage would take it for the URL; false when it would refuse it.
bool parseSetCookie(const std::string& text, const Uri& uri, CookieRecord& out)
{
    // Host names compare without regard to case, so both this and the Domain attribute are lowered
    // first.
    const std::string host = lowered(uri.getHostName());
    const bool secureScheme = uri.isSecure();
    size_t end = text.find(';');
    const std::string pair = text.substr(0, end);
    // Only the first "=" separates, so a value may contain further ones: "a=b=c" is name "a" with
    // value "b=c".
    const size_t equals = pair.find('=');
    if (equals == std::string::npos)
        return false;
    // The record is reset here and may be partly filled when a later check returns false, so
    // callers must use it only on true.
    out = CookieRecord();
    out.name = trimmed(pair.substr(0, equals));
    out.value = trimmed(pair.substr(equals + 1));
    if (out.name.empty())
        return false;

    std::string domain;
    std::string path;
    bool hasMaxAge = false;
    long long maxAge = 0;
    time_t expires = 0;
    // Each turn takes the text between two semicolons. In "id=7; Path=/; Secure" end starts at 4,
    // the turns see " Path=/" and " Secure", and the search then finds no semicolon and ends the
    // loop. Unknown attributes are skipped, and a repeated one overrides the earlier.
    while (end != std::string::npos) {
        const size_t start = end + 1;
        end = text.find(';', start);
        const std::string attribute = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const size_t attrEquals = attribute.find('=');
        const std::string name = lowered(trimmed(attribute.substr(0, attrEquals)));
        const std::string value = attrEquals == std::string::npos ? std::string()
                                                                  : trimmed(attribute.substr(attrEquals + 1));
        if (name == "domain") {
            domain = lowered(!value.empty() && value.front() == '.' ? value.substr(1) : value);
        } else if (name == "path") {
            path = value;
        } else if (name == "secure") {
            out.secure = true;
        } else if (name == "max-age") {
            char* numberEnd = nullptr;
            const long long parsed = std::strtoll(value.c_str(), &numberEnd, 10);
            // The whole value must be a number: "60" counts, while "60s" or an empty value is
            // ignored as if the attribute were absent.
            if (!value.empty() && numberEnd && *numberEnd == '\0') {
                hasMaxAge = true;
                maxAge = parsed;
            }
        } else if (name == "expires") {
            const time_t parsed = curl_getdate(value.c_str(), nullptr);
            if (parsed != -1)
                expires = parsed;
        }
    }

    if (!domain.empty()) {
        // A Domain attribute may widen a cookie to the host's own domain, never to another one.
        const bool coversHost = host == domain ||
                                (!isIpLiteral(host) && host.size() > domain.size() &&
                                 host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
                                 host[host.size() - domain.size() - 1] == '.');
        // A domain without a dot, such as "test", is refused even when it equals the host.
        if (!coversHost || domain.find('.') == std::string::npos)
            return false;
        out.domain = "." + domain;
        out.tailmatch = true;
    } else {
        out.domain = host;
        out.tailmatch = false;
    }
    if (path.empty() || path.front() != '/') {
        // The default path: the request path up to its last "/".
        const std::string& requestPath = uri.getPath();
        // "/a/b/c" gives "/a/b"; "/a" and a path without a slash give "/".
        const size_t slash = requestPath.rfind('/');
        path = slash == std::string::npos || slash == 0 ? "/" : requestPath.substr(0, slash);
    }
    out.path = path;
    // A secure cookie set over plain http could overwrite one the secure site relies on.
    if (out.secure && !secureScheme)
        return false;
    const long long now = static_cast<long long>(std::time(nullptr));
    // Max-Age takes precedence over Expires in whichever order they came. Zero or a negative age
    // becomes 1, a moment long past, rather than 0, which a cookie with neither attribute gets.
    if (hasMaxAge)
        out.expires = std::to_string(maxAge <= 0 ? 1 : now + maxAge);
    else
        out.expires = std::to_string(static_cast<long long>(expires));
    return true;
}

bool isWebUrl(const std::string& url, bool httpsOnly)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return false;
    const std::string name = lowered(url.substr(0, scheme));
    return name == "https" || (!httpsOnly && name == "http");
}

} // namespace

HttpConnectionResult runHttpConnection(const HttpConnectionRequest& request)
{
    HttpConnectionResult result;
    // curl would guess "http://" for a URL without a scheme; the platform refuses it.
    if (!isWebUrl(request.url, request.httpsOnly)) {
        result.errorText = request.httpsOnly ? "unsupported URL (https only)" : "unsupported URL (http and https only)";
        return result;
    }
    // The hold comes before the cancel check, so a cancel raised while the exchange was parked
    // takes effect on release, before curl is started.
    waitWhileHeld();
    if (request.cancel && request.cancel->load()) {
        result.errorText = "cancelled";
        return result;
    }
    gx::detail::initCurlOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
    if (!easy) {
        result.errorText = "libcurl could not start";
        return result;
    }
    CURL* handle = easy.get();
    Exchange exchange;
    exchange.request = &request;
    exchange.result = &result;
    char errorText[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    const char* protocols = request.httpsOnly ? "https" : "http,https";
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, protocols);
    // The same list applies to redirect targets; otherwise an https-only request could be led on
    // to http.
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    // Keeps curl from using signals for its timeouts, which are process-wide and unsuitable on
    // worker threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &exchange);
    // A connect limit, and the same limit on silence once connected, never on the whole exchange.
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.timeoutSeconds));
    // Less than 1 byte per second throughout timeoutSeconds ends the exchange, so a slow but
    // steady download may run for any length of time.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.timeoutSeconds));
    gx::detail::stopWhenCancelled(handle, request.cancel);

    std::string anchor;
    if (!request.anchorCertificate.empty()) {
        anchor = pemOf(request.anchorCertificate);
        if (anchor.empty()) {
            result.errorText = "the configured CA certificate is not a DER certificate";
            return result;
        }
        curl_blob blob{};
        blob.data = anchor.data();
        blob.len = anchor.size();
        // curl takes its own copy of the PEM text, so the handle doesn't depend on the local
        // string.
        blob.flags = CURL_BLOB_COPY;
        // The configured certificate is the only anchor: no system file or folder is consulted.
        curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
    }

    // GET is curl's default and needs no option. A POST without a body goes as a custom verb,
    // because with CURLOPT_POST and no data curl would try to read the body from its read
    // callback, by default standard input.
    if (request.method == "POST" && !request.body.empty()) {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
    } else if (request.method != "GET") {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (!request.body.empty()) {
        // The size is given explicitly because the body may contain zero bytes. curl doesn't copy
        // the data, so request.body must stay unchanged until the transfer ends.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
    }

    curl_slist* headers = nullptr;
    // No "Expect: 100-continue" round trip before a body.
    headers = curl_slist_append(headers, "Expect:");
    for (const auto& field : request.headers) {
        // "Name;" is curl's way of sending a field with an empty value.
        const std::string line = field.second.empty() ? field.first + ";" : field.first + ":" + field.second;
        // curl_slist_append copies the string, so the temporary line may go.
        headers = curl_slist_append(headers, line.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);

    const CURLcode code = curl_easy_perform(handle);
    // curl only borrows the list, so it can't be freed before the transfer has finished.
    curl_slist_free_all(headers);

    if (code != CURLE_OK) {
        result.headers.clear();
        result.body.clear();
        // The size limit is examined before the curl code, since curl knows the refusal only as a
        // write error and its own text would not mention the limit.
        result.bodyTooLarge = exchange.tooLarge;
        if (exchange.tooLarge)
            result.errorText = "the response body is larger than the limit of " +
                               std::to_string(request.maxBodyBytes) + " bytes";
        else if (code == CURLE_ABORTED_BY_CALLBACK)
            result.errorText = "cancelled";
        else
            result.errorText = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
        return result;
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // Completed means that an HTTP response arrived, whatever its status: a 404 or 500 ends up
    // here too, with its headers and body kept.
    result.completed = true;
    result.status = status;
    result.statusText = reasonPhrase(status);
    if (request.wantCookies) {
        const Uri uri = Uri::parse(request.url);
        // A refused cookie is dropped on its own; the exchange and the other cookies are
        // unaffected.
        for (const std::string& text : exchange.setCookies) {
            CookieRecord cookie;
            if (parseSetCookie(text, uri, cookie))
                result.cookies.push_back(std::move(cookie));
        }
    }
    return result;
}

} // namespace gx::network::detail

namespace gx {

// Turning the hold off wakes the parked exchanges; turning it on affects only those that have yet
// to reach waitWhileHeld.
void StandInControl::holdHttpExchanges(bool held)
{
    network::detail::ExchangeHold& hold = network::detail::exchangeHold();
    std::lock_guard<std::mutex> lock(hold.mutex);
    hold.held = held;
    hold.changed.notify_all();
}

// True as soon as at least count exchanges are parked, which for 0 is at once; false if the
// timeout passes first. Exchanges leave the count as they resume, so it tells how many are parked
// now, not how many ever were.
bool StandInControl::waitForHeldHttpExchanges(size_t count, std::chrono::milliseconds timeout)
{
    network::detail::ExchangeHold& hold = network::detail::exchangeHold();
    std::unique_lock<std::mutex> lock(hold.mutex);
    return hold.changed.wait_for(lock, timeout, [&] { return hold.waiting >= count; });
}

} // namespace gx
