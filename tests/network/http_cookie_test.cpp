// HttpCookie: which cookies go with a URL, how records replace each other, and the cookie file as written.
#include "gx/network/http_cookie.h"

#include "tests/files/file_test_support.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace gx::network {
namespace {

// Expiry is text holding seconds since the epoch. The default "0" marks a cookie without an
// expiry: the rows below that use it expect it to be sent, whereas "1", one second after the
// epoch, counts as long expired.
CookieRecord cookie(const std::string& domain, bool tailmatch, const std::string& path, bool secure,
                    const std::string& name, const std::string& value, const std::string& expires = "0")
{
    return CookieRecord{domain, tailmatch, path, secure, name, value, expires};
}

// Reads in binary so that tabs and line breaks compare byte for byte. A file that cannot be opened
// gives an empty string, the same as an empty file, so callers check the size before slicing the
// result.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(HttpCookie, ACookieGoesOnlyToItsHostPathAndScheme)
{
    // An hour ahead of the clock, far longer than the test runs; a fixed date would lapse one day
    // and turn the expiry row around.
    const std::string future = std::to_string(std::time(nullptr) + 3600);
    struct Case
    {
        const char* name;
        CookieRecord record;
        std::string url;
        bool sent;
    };
    // Near misses stand beside the matches they resemble. "badexample.com" ends with the text
    // "example.com", but the character before it is "d" and not a dot, so the domain cookie stays
    // home. Likewise "/application" starts with "/app" but goes on with "l" where a slash or the
    // end is needed.
    const Case cases[] = {
        {"its own host", cookie("example.com", false, "/", false, "a", "1"), "http://example.com/x", true},
        {"host names compare without case", cookie("Example.COM", false, "/", false, "a", "1"),
         "http://EXAMPLE.com/", true},
        {"a host-only cookie stays off sub-domains", cookie("example.com", false, "/", false, "a", "1"),
         "http://www.example.com/", false},
        {"a domain cookie reaches sub-domains", cookie(".example.com", true, "/", false, "a", "1"),
         "http://www.example.com/", true},
        {"a domain cookie reaches the domain itself", cookie(".example.com", true, "/", false, "a", "1"),
         "http://example.com/", true},
        {"not a host that merely ends with the text", cookie(".example.com", true, "/", false, "a", "1"),
         "http://badexample.com/", false},
        {"not a domain in the query", cookie("example.com", true, "/", false, "a", "1"),
         "http://evil.test/?next=example.com", false},
        {"not a domain in the path", cookie("example.com", true, "/", false, "a", "1"),
         "http://evil.test/example.com/", false},
        {"not a longer host holding the domain", cookie("example.com", false, "/", false, "a", "1"),
         "http://example.com.evil.test/", false},
        {"an empty domain belongs to no host", cookie("", false, "/", false, "a", "1"), "http://example.com/", false},
        {"below its path", cookie("example.com", false, "/app", false, "a", "1"), "http://example.com/app/x", true},
        {"its path itself", cookie("example.com", false, "/app", false, "a", "1"), "http://example.com/app", true},
        {"not a path that merely starts with the text", cookie("example.com", false, "/app", false, "a", "1"),
         "http://example.com/application", false},
        {"a path ending with a slash", cookie("example.com", false, "/app/", false, "a", "1"),
         "http://example.com/app/x", true},
        {"no path in the URL is the root", cookie("example.com", false, "/", false, "a", "1"),
         "http://example.com", true},
        {"a secure cookie over https", cookie("example.com", false, "/", true, "a", "1"), "https://example.com/", true},
        {"a secure cookie never over http", cookie("example.com", false, "/", true, "a", "1"), "http://example.com/",
         false},
        {"before its expiry", cookie("example.com", false, "/", false, "a", "1", future), "http://example.com/", true},
        {"a domain cookie never reaches other addresses", cookie(".0.0.1", true, "/", false, "a", "1"),
         "http://127.0.0.1/", false},
        {"not a web URL", cookie("example.com", false, "/", false, "a", "1"), "example.com", false},
        {"not another scheme", cookie("example.com", false, "/", false, "a", "1"), "ftp://example.com/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store for each row: a record left from an earlier one could match this URL and
        // hide a wrong refusal.
        HttpCookie store;
        store.updateOrAddCookie(c.record);
        // Both lookups must agree on whether anything matches: a null pointer from one goes with
        // an empty header from the other.
        EXPECT_EQ(store.getMatchCookie(c.url) != nullptr, c.sent);
        EXPECT_EQ(store.cookieHeaderFor(c.url), c.sent ? "a=1" : "");
    }
}

TEST(HttpCookie, ACookieIsKnownByDomainPathAndName)
{
    HttpCookie store;
    store.updateOrAddCookie(cookie("example.com", false, "/", false, "a", "1"));
    store.updateOrAddCookie(cookie("example.com", false, "/", false, "b", "2"));
    store.updateOrAddCookie(cookie("example.com", false, "/app", false, "a", "3"));
    // Differs from the first record only in the case of its domain, so it takes that record's
    // place, secure flag included. From here on cookie "a" of "/" needs an https URL.
    store.updateOrAddCookie(cookie("EXAMPLE.com", false, "/", true, "a", "4"));
    ASSERT_EQ(store.getCookies()->size(), 3u) << "a second cookie of the same domain is kept beside the first";
    EXPECT_EQ((*store.getCookies())[0].value, "4") << "same domain, path and name: replaced in place";
    EXPECT_TRUE((*store.getCookies())[0].secure);
    // "/app" is longer than "/", so a=3 leads although it arrived third; the two cookies of "/"
    // keep their arrival order.
    EXPECT_EQ(store.cookieHeaderFor("https://example.com/app/x"), "a=3; a=4; b=2") << "longer paths first";
    // This lookup does not sort by path: it gives the record at index 0, not the one that leads
    // the header.
    EXPECT_EQ(store.getMatchCookie("https://example.com/app/x")->value, "4") << "the first in arrival order";

    // An expired record removes its cookie; a field that would break the file is refused.
    store.updateOrAddCookie(cookie("example.com", false, "/", false, "b", "", "1"));
    test::LogCapture log;
    // A tab separates the fields of the cookie file, so this value would be read back as two
    // fields.
    store.updateOrAddCookie(cookie("example.com", false, "/", false, "c", "x\ty"));
    // Three were held; "b" went with its expired record and "c" never came in.
    ASSERT_EQ(store.getCookies()->size(), 2u);
    // The "/app" cookie is still stored but does not cover "/".
    EXPECT_EQ(store.cookieHeaderFor("https://example.com/"), "a=4");
    EXPECT_NE(log.text().find("holds a tab or a line break"), std::string::npos);
}

TEST(HttpCookie, TheFileIsTheNetscapeFormatReadableOnlyByTheUser)
{
    test::TempDir dir;
    HttpCookie store;
    EXPECT_FALSE(store.writeFile()) << "no file name";
    store.setCookieFileName(dir.at("cookies.txt"));
    ASSERT_TRUE(store.writeFile());
    const std::string header = readFile(dir.at("cookies.txt"));
    // 28 is the length of the first line with its line break.
    EXPECT_EQ(header.compare(0, 28, "# Netscape HTTP Cookie File\n"), 0);
    // With fewer than two characters the subtraction below would wrap round and substr would
    // throw.
    ASSERT_GE(header.size(), 2u);
    EXPECT_EQ(header.substr(header.size() - 2), "\n\n") << "an empty store writes the header and an empty line";
    EXPECT_EQ(std::count(header.begin(), header.end(), '\n'), 5);

    store.updateOrAddCookie(cookie(".example.com", true, "/", true, "session", "abc", "2000000000"));
    store.updateOrAddCookie(cookie("host.test", false, "/p", false, "n", "v"));
    ::chmod(dir.at("cookies.txt").c_str(), 0644);
    // The mode was widened to 0644 just before, so the 0600 checked below must come from this
    // write and not from the file's first creation.
    ASSERT_TRUE(store.writeFile());
    // Each record is one line of seven fields, with the expiry ahead of the name, unlike the order
    // in CookieRecord. The header must come out the same on every write, as the first one is
    // reused here.
    EXPECT_EQ(readFile(dir.at("cookies.txt")), header + ".example.com\tTRUE\t/\tTRUE\t2000000000\tsession\tabc\n"
                                                        "host.test\tFALSE\t/p\tFALSE\t0\tn\tv\n");
    struct stat info{};
    ASSERT_EQ(::stat(dir.at("cookies.txt").c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A file that cannot be written leaves the last good one.
    store.setCookieFileName(dir.at("missing/cookies.txt"));
    test::LogCapture log;
    // The folder "missing" was never made, so no file can be created in it.
    EXPECT_FALSE(store.writeFile());
    EXPECT_NE(log.text().find("cannot write"), std::string::npos);
}

} // namespace
} // namespace gx::network
