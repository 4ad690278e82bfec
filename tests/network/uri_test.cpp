// Uri::parse: the parts of a URL, the rebuilt authority and path, and the texts that must not parse.
#include "gx/network/uri.h"

#include <gtest/gtest.h>

#include <string>

namespace gx::network {
namespace {

// A port of 0 stands for a URL that names none. The authority is rebuilt from the parsed parts
// rather than copied, so "host:" comes back as "host" and "host:000080" as "host:80".
TEST(Uri, SplitsAUrlIntoItsParts)
{
    struct Case
    {
        std::string text;
        std::string scheme;
        bool secure;
        std::string user;
        std::string password;
        std::string host;
        // The host without the brackets of an IPv6 literal: "[::1]" in host is "::1" here. For the
        // other rows the two are equal.
        std::string hostName;
        uint16_t port;
        std::string authority;
        std::string path;
        std::string query;
        std::string fragment;
        // Path, then "?" and the query, then "#" and the fragment, each mark present only with its
        // part: "/chat", "x=1" and "f" give "/chat?x=1#f".
        std::string pathEtc;
    };
    const Case cases[] = {
        {"ws://host:8080/chat?x=1#f", "ws", false, "", "", "host", "host", 8080, "host:8080", "/chat", "x=1", "f",
         "/chat?x=1#f"},
        {"WSS://Host/", "wss", true, "", "", "Host", "Host", 0, "Host", "/", "", "", "/"},
        {"https://a.example", "https", true, "", "", "a.example", "a.example", 0, "a.example", "", "", "", ""},
        {"ws://[::1]:81/", "ws", false, "", "", "[::1]", "::1", 81, "[::1]:81", "/", "", "", "/"},
        // No "://": a stand-in scheme makes it parse, and none is recorded.
        {"user:pa:ss@host.example/p", "", false, "user", "pa:ss", "host.example", "host.example", 0,
         "user:pa:ss@host.example", "/p", "", "", "/p"},
        {"ws://user@host/", "ws", false, "user", "", "host", "host", 0, "user@host", "/", "", "", "/"},
        {"ws://host:/p", "ws", false, "", "", "host", "host", 0, "host", "/p", "", "", "/p"},
        {"ws://host:65535", "ws", false, "", "", "host", "host", 65535, "host:65535", "", "", "", ""},
        {"ws://host:000080/", "ws", false, "", "", "host", "host", 80, "host:80", "/", "", "", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Uri uri = Uri::parse(c.text);
        // Fatal, so a row that does not parse ends the test here instead of adding a failure for
        // each part below.
        ASSERT_TRUE(uri.isValid());
        EXPECT_EQ(uri.getScheme(), c.scheme);
        EXPECT_EQ(uri.isSecure(), c.secure);
        EXPECT_EQ(uri.getUserName(), c.user);
        EXPECT_EQ(uri.getPassword(), c.password);
        EXPECT_EQ(uri.getHost(), c.host);
        EXPECT_EQ(uri.getHostName(), c.hostName);
        EXPECT_EQ(uri.getPort(), c.port);
        EXPECT_EQ(uri.getAuthority(), c.authority);
        EXPECT_EQ(uri.getPath(), c.path);
        EXPECT_EQ(uri.getQuery(), c.query);
        EXPECT_EQ(uri.getFragment(), c.fragment);
        EXPECT_EQ(uri.getPathEtc(), c.pathEtc);
        EXPECT_TRUE(uri.hasAuthority());
    }
}

TEST(Uri, TextsThatDoNotParseGiveAClearedValue)
{
    const std::string cases[] = {
        "",
        "ws://host:ab/p",
        // Would wrap to 4464 on 16 bits: a port nobody asked for.
        "ws://host:70000/",
        "ws://host:65536/",
        "ws://host:99999999999999999999/",
        "ws://[::1/",
        "1ws://host/",
        "ws://host" + std::string(Uri::kMaxLength, 'a'),
    };
    for (const std::string& text : cases) {
        // Cut to 40 characters because the last row is longer than kMaxLength. The empty row is
        // fine too, since substr accepts a start equal to the size.
        SCOPED_TRACE(text.substr(0, 40));
        const Uri uri = Uri::parse(text);
        EXPECT_FALSE(uri.isValid());
        EXPECT_FALSE(uri.isSecure());
        EXPECT_FALSE(uri.hasAuthority());
        EXPECT_EQ(uri.getPort(), 0);
        EXPECT_TRUE(uri.getScheme().empty() && uri.getHost().empty() && uri.getPath().empty() &&
                    uri.getAuthority().empty() && uri.getPathEtc().empty());
    }
}

} // namespace
} // namespace gx::network
