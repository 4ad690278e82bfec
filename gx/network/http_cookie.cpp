/*
 * Picks the stored cookies that go with a URL and saves the store as tab-separated text. A lookup
 * parses the URL, lowers the host, tests each record with matches and sorts the hits; the header
 * text and the single-cookie lookup both build on that list. Lookups return pointers into
 * m_cookies, which may dangle after the next updateOrAddCookie. Expiry is judged against the clock
 * at each lookup, update and write, so a lapsed record can stay in memory unsent and unsaved.
 */
#include "gx/network/http_cookie.h"

#include "gx/network/uri.h"
#include "gx/base/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace gx::network {

namespace {

std::string lowered(std::string text)
{
    // tolower is undefined for negative values other than EOF, so bytes above 127 must arrive as
    // unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Drops one leading dot, so ".Example.com" and "example.com" both give "example.com" for host
// comparison.
std::string bareDomain(const std::string& domain)
{
    return lowered(!domain.empty() && domain.front() == '.' ? domain.substr(1) : domain);
}

bool isExpired(const CookieRecord& cookie, int64_t now)
{
    // Empty or non-numeric text parses as 0 and so counts as a session cookie; a time equal to now
    // has already expired.
    const long long expires = std::strtoll(cookie.expires.c_str(), nullptr, 10);
    return expires != 0 && expires <= now;
}

bool isIpLiteral(const std::string& host)
{
    // An empty host would also pass as a literal; matches turns it away before asking.
    return host.find(':') != std::string::npos || host.find_first_not_of("0123456789.") == std::string::npos;
}

// A request path is below a cookie path when it equals it or continues it at a "/".
bool pathMatches(const std::string& cookiePath, const std::string& requestPath)
{
    const std::string& path = cookiePath.empty() ? std::string("/") : cookiePath;
    if (requestPath.compare(0, path.size(), path) != 0)
        return false;
    // "/foo" covers "/foo" and "/foo/bar" but not "/foobar". The size test comes first, so the
    // index stays inside requestPath.
    return requestPath.size() == path.size() || path.back() == '/' || requestPath[path.size()] == '/';
}

bool holdsSeparator(const std::string& text)
{
    return text.find_first_of("\t\r\n") != std::string::npos;
}

bool writeAll(int fd, const std::string& text)
{
    const char* bytes = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, bytes, left);
        // A call interrupted by a signal is repeated from the same position; a short write only
        // advances it.
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

bool HttpCookie::matches(const CookieRecord& cookie, const std::string& scheme, const std::string& host,
                         const std::string& path, int64_t now) const
{
    const std::string domain = bareDomain(cookie.domain);
    // A cookie with no domain belongs to no host.
    if (domain.empty() || host.empty())
        return false;
    // With domain "example.com" (11 characters), "a.example.com" has its dot at 13 - 11 - 1 = 1
    // and matches, while "badexample.com" has "d" at index 2 and does not. IP addresses have no
    // sub-domains, so they must match whole.
    const bool hostMatches =
        host == domain || (cookie.tailmatch && !isIpLiteral(host) && host.size() > domain.size() &&
                           host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
                           host[host.size() - domain.size() - 1] == '.');
    if (!hostMatches || !pathMatches(cookie.path, path))
        return false;
    if (cookie.secure && scheme != "https" && scheme != "wss")
        return false;
    return !isExpired(cookie, now);
}

const CookieRecord* HttpCookie::getMatchCookie(const std::string& url) const
{
    const std::vector<const CookieRecord*> found = getMatchCookies(url);
    if (found.empty())
        return nullptr;
    // Arrival order, not the sending order.
    for (const CookieRecord& cookie : m_cookies) {
        // Compares addresses, which works because found points at the elements of m_cookies.
        if (std::find(found.begin(), found.end(), &cookie) != found.end())
            return &cookie;
    }
    return nullptr;
}

std::vector<const CookieRecord*> HttpCookie::getMatchCookies(const std::string& url) const
{
    std::vector<const CookieRecord*> found;
    const Uri uri = Uri::parse(url);
    const std::string& scheme = uri.getScheme();
    if (!uri.isValid() || !uri.hasAuthority() ||
        (scheme != "http" && scheme != "https" && scheme != "ws" && scheme != "wss"))
        return found;
    const std::string host = lowered(uri.getHostName());
    const std::string path = uri.getPath().empty() ? "/" : uri.getPath();
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    for (const CookieRecord& cookie : m_cookies) {
        if (matches(cookie, uri.getScheme(), host, path, now))
            found.push_back(&cookie);
    }
    // The sort must be stable to keep arrival order among paths of equal length.
    std::stable_sort(found.begin(), found.end(), [](const CookieRecord* a, const CookieRecord* b) {
        return a->path.size() > b->path.size();
    });
    return found;
}

std::string HttpCookie::cookieHeaderFor(const std::string& url) const
{
    std::string header;
    for (const CookieRecord* cookie : getMatchCookies(url)) {
        if (!header.empty())
            header += "; ";
        header += cookie->name + "=" + cookie->value;
    }
    return header;
}

void HttpCookie::updateOrAddCookie(const CookieRecord& cookie)
{
    // Tested before the search, so a refused record leaves a stored cookie of the same key
    // untouched.
    if (holdsSeparator(cookie.domain) || holdsSeparator(cookie.path) || holdsSeparator(cookie.name) ||
        holdsSeparator(cookie.value) || holdsSeparator(cookie.expires)) {
        gx::log("HttpCookie: cookie \"%s\" of %s holds a tab or a line break; not stored", cookie.name.c_str(),
                cookie.domain.c_str());
        return;
    }
    // The leading dot stays in the key: ".example.com" and "example.com" are two separate cookies.
    const std::string domain = lowered(cookie.domain);
    auto same = std::find_if(m_cookies.begin(), m_cookies.end(), [&](const CookieRecord& c) {
        return lowered(c.domain) == domain && c.path == cookie.path && c.name == cookie.name;
    });
    if (isExpired(cookie, static_cast<int64_t>(std::time(nullptr)))) {
        if (same != m_cookies.end())
            m_cookies.erase(same);
        return;
    }
    // A replaced cookie keeps its place in arrival order.
    if (same != m_cookies.end())
        *same = cookie;
    else
        m_cookies.push_back(cookie);
}

bool HttpCookie::writeFile() const
{
    if (m_cookieFileName.empty())
        return false;
    std::string text = "# Netscape HTTP Cookie File\n"
                       "# https://curl.se/docs/http-cookies.html\n"
                       "# This file was generated by gx.\n"
                       "# Edit at your own risk.\n"
                       "\n";
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    for (const CookieRecord& c : m_cookies) {
        if (isExpired(c, now))
            continue;
        text += c.domain + "\t" + (c.tailmatch ? "TRUE" : "FALSE") + "\t" + c.path + "\t" +
                (c.secure ? "TRUE" : "FALSE") + "\t" + c.expires + "\t" + c.name + "\t" + c.value + "\n";
    }

    // Written beside the file and renamed over it, so a failed write leaves the last good file; readable only by
    // the user, since cookies are credentials.
    const std::string temp = m_cookieFileName + ".part";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        gx::log("HttpCookie: cannot write %s: %s", m_cookieFileName.c_str(), std::strerror(errno));
        return false;
    }
    // The mode given to open applies only to a newly created file, so fchmod also restricts a
    // leftover ".part" file before the first byte is written.
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, text);
    // Closed even after a failed write, to free the descriptor; close can itself report a write
    // error, which must stop the rename.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.c_str(), m_cookieFileName.c_str()) != 0) {
        gx::log("HttpCookie: cannot write %s: %s", m_cookieFileName.c_str(), std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace gx::network
