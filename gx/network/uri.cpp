/*
 * Splits a URL with three regular expressions, from the outside in: the whole text, then authority
 * and path, then the parts of the authority. The fields gather in a local value that is marked
 * valid only after the last check, and a failure returns a fresh cleared Uri, so a caller never
 * gets a half-filled one. The combined fields are then rebuilt from the parts. Nothing is
 * percent-decoded.
 */
#include "gx/network/uri.h"

#include "gx/base/log.h"

#include <algorithm>
#include <cctype>
#include <regex>

namespace gx::network {

namespace {

// Compiled once, on first use, and kept for the life of the process.
const std::regex& wholeUrl()
{
    static const std::regex s_regex("([a-zA-Z][a-zA-Z0-9+.-]*):([^?#]*)(?:\\?([^#]*))?(?:#(.*))?");
    return s_regex;
}

const std::regex& authorityAndPath()
{
    static const std::regex s_regex("//([^/]*)(/.*)?");
    return s_regex;
}

const std::regex& authorityParts()
{
    // The bracketed alternative lets a host hold colons: "u:p@[::1]:8080" gives "u", "p", "[::1]"
    // and "8080".
    static const std::regex s_regex("(?:([^@:]*)(?::([^@]*))?@)?(\\[[^\\]]*\\]|[^\\[:]*)(?::(\\d*))?");
    return s_regex;
}

} // namespace

Uri Uri::parse(const std::string& text)
{
    if (text.empty())
        return Uri();
    if (text.size() > kMaxLength) {
        gx::log("Uri::parse: a URL of %zu bytes is longer than %zu; refused", text.size(), kMaxLength);
        return Uri();
    }

    Uri uri;
    // Without the prefix added below, "host:8080/x" would match with "host" as its scheme.
    const bool hasScheme = text.find("://") != std::string::npos;
    // Expression A needs a scheme; the stand-in one is not recorded.
    const std::string working = hasScheme ? text : "abc://" + text;

    std::smatch whole;
    if (!std::regex_match(working, whole, wholeUrl()))
        return Uri();

    if (hasScheme) {
        uri.m_scheme = whole[1].str();
        std::transform(uri.m_scheme.begin(), uri.m_scheme.end(), uri.m_scheme.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        uri.m_isSecure = uri.m_scheme == "https" || uri.m_scheme == "wss";
    }

    const std::string rest = whole[2].str();
    std::smatch authorityPath;
    if (!std::regex_match(rest, authorityPath, authorityAndPath())) {
        uri.m_path = rest;
    } else {
        const std::string authority = authorityPath[1].str();
        std::smatch parts;
        if (!std::regex_match(authority, parts, authorityParts()))
            return Uri();
        const std::string portText = parts[4].str();
        // Digits only (the expression saw to that). Above 65535 fails rather than wrap to a port nobody asked for.
        uint32_t port = 0;
        for (char digit : portText) {
            port = port * 10 + static_cast<uint32_t>(digit - '0');
            // Checked at each digit, so a long run of digits stops here before the 32-bit value
            // can overflow.
            if (port > 65535) {
                gx::log("Uri::parse: port %s is out of range", portText.c_str());
                return Uri();
            }
        }
        uri.m_port = static_cast<uint16_t>(port);
        uri.m_hasAuthority = true;
        uri.m_username = parts[1].str();
        uri.m_password = parts[2].str();
        uri.m_host = parts[3].str();
        uri.m_path = authorityPath[2].str();
    }

    uri.m_query = whole[3].str();
    uri.m_fragment = whole[4].str();
    uri.m_isValid = true;

    if (!uri.m_username.empty() || !uri.m_password.empty()) {
        uri.m_authority = uri.m_username;
        if (!uri.m_password.empty())
            uri.m_authority += ":" + uri.m_password;
        uri.m_authority += "@";
    }
    uri.m_authority += uri.m_host;
    // A port written as ":0" or as a bare ":" is also 0, so it is dropped from the rebuilt
    // authority.
    if (uri.m_port != 0)
        uri.m_authority += ":" + std::to_string(uri.m_port);

    uri.m_pathEtc = uri.m_path;
    if (!uri.m_query.empty())
        uri.m_pathEtc += "?" + uri.m_query;
    if (!uri.m_fragment.empty())
        uri.m_pathEtc += "#" + uri.m_fragment;

    const std::string& host = uri.m_host;
    // Drops the first and last characters: "[::1]" has 5, so 3 are taken from index 1, giving
    // "::1".
    uri.m_hostName = !host.empty() && host.front() == '[' ? host.substr(1, host.size() >= 2 ? host.size() - 2 : 0)
                                                          : host;
    return uri;
}

} // namespace gx::network
