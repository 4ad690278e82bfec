#pragma once
// gx::network::Uri: a URL split into scheme, user, password, host, port, path, query and fragment.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gx::network {

/** A parsed URL; a value type. A text that does not parse gives a cleared value (isValid() false). */
class Uri
{
public:
    /** Texts longer than this are refused before matching: the matcher recurses once per character. */
    static constexpr size_t kMaxLength = 8 * 1024;

    Uri() = default;

    /**
     * Splits text. Without "://" no scheme is recorded. The port is 0 when the text gives none (no default is filled
     * in); a port above 65535 fails the parse rather than wrap to another port.
     */
    static Uri parse(const std::string& text);

    bool isValid() const { return m_isValid; }
    /** The scheme is "https" or "wss". */
    bool isSecure() const { return m_isSecure; }
    /** Lower-cased; empty when the text has no "://". */
    const std::string& getScheme() const { return m_scheme; }
    const std::string& getUserName() const { return m_username; }
    const std::string& getPassword() const { return m_password; }
    /** As written, IPv6 brackets included. */
    const std::string& getHost() const { return m_host; }
    /** The host without the brackets of an IPv6 literal. */
    const std::string& getHostName() const { return m_hostName; }
    bool hasAuthority() const { return m_hasAuthority; }
    uint16_t getPort() const { return m_port; }
    /** "[user[:password]@]host[:port]", rebuilt from the parts. */
    const std::string& getAuthority() const { return m_authority; }
    /** The path, then "?query" and "#fragment" when they are not empty. */
    const std::string& getPathEtc() const { return m_pathEtc; }
    const std::string& getPath() const { return m_path; }
    /** Without "?". */
    const std::string& getQuery() const { return m_query; }
    /** Without "#". */
    const std::string& getFragment() const { return m_fragment; }
    /** Not filled by parse. */
    const std::vector<std::pair<std::string, std::string>>& getQueryParams() const { return m_queryParams; }

private:
    bool m_isValid = false;
    bool m_isSecure = false;
    std::string m_scheme;
    std::string m_username;
    std::string m_password;
    std::string m_host;
    std::string m_hostName;
    bool m_hasAuthority = false;
    uint16_t m_port = 0;
    std::string m_authority;
    std::string m_pathEtc;
    std::string m_path;
    std::string m_query;
    std::string m_fragment;
    std::vector<std::pair<std::string, std::string>> m_queryParams;
};

} // namespace gx::network
