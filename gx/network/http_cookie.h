#pragma once
// gx::network::HttpCookie: the HTTP client's cookie store and its Netscape cookie-file writer.

#include <cstdint>
#include <string>
#include <vector>

namespace gx::network {

/** One cookie. A cookie is known by its domain (compared without case), path and name. */
struct CookieRecord
{
    /** The host it came from, or "." and the domain its Domain attribute named. */
    std::string domain;
    /** Also sent to the domain's sub-domains (a cookie with a Domain attribute); false for a host-only cookie. */
    bool tailmatch = false;
    std::string path;
    /** Sent only over https. */
    bool secure = false;
    std::string name;
    std::string value;
    /** Whole seconds since 1970 in decimal; "0" for a cookie that lasts the session. */
    std::string expires;
};

/**
 * The cookies collected from responses, in order of arrival. A cookie goes only where a browser would send it: to
 * its host (or, with tailmatch, the host's sub-domains), below its path, over https when secure, and not once it has
 * expired. Not thread-safe: the client serialises its workers around it.
 */
class HttpCookie
{
public:
    /** Where writeFile puts the file. */
    void setCookieFileName(const std::string& fileName) { m_cookieFileName = fileName; }
    const std::string& getCookieFileName() const { return m_cookieFileName; }

    const std::vector<CookieRecord>* getCookies() const { return &m_cookies; }

    /** The first cookie, in arrival order, that goes with a request for url; null when none. */
    const CookieRecord* getMatchCookie(const std::string& url) const;
    /** Every cookie that goes with a request for url, longer paths first, then in arrival order. */
    std::vector<const CookieRecord*> getMatchCookies(const std::string& url) const;
    /** The "Cookie" header value for url ("a=1; b=2"); empty when no cookie goes with it. */
    std::string cookieHeaderFor(const std::string& url) const;

    /**
     * Replaces the fields of the cookie with the same domain, path and name, else appends the record. A record that
     * has already expired removes that cookie instead. A field holding a tab or a line break is refused (logged):
     * it would break the file's columns.
     */
    void updateOrAddCookie(const CookieRecord& cookie);

    /** Writes every cookie that has not expired, replacing the file whole (mode 0600); false when it cannot. */
    bool writeFile() const;

private:
    bool matches(const CookieRecord& cookie, const std::string& scheme, const std::string& host,
                 const std::string& path, int64_t now) const;

    std::string m_cookieFileName;
    std::vector<CookieRecord> m_cookies;
};

} // namespace gx::network
