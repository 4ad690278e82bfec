// The endpoint list: installed from the download, kept when the download is no list, and the built-in list as the
// fallback only while none is stored.
#include "sdk/core/endpoint_list.h"

#include "sdk/base/sdk_value.h"
#include "sdk/platform/foundation.h"
#include "sdk/platform/url_session.h"
#include "tests/sdk/sdk_test_support.h"
#include "tests/support/base/log_capture.h"

#include <filesystem>
#include <future>

namespace gx::test {
namespace {

using sdk::EndpointList;
using sdk::SdkValue;

class EndpointListTest : public SdkServerTest
{
protected:
    void SetUp() override
    {
        SdkServerTest::SetUp();
        writeConfiguration();
        m_server.setFile("/sentinel", "{}");
    }

    // The address stored for the key, or "" when none is.
    std::string stored(const std::string& key)
    {
        const std::optional<SdkValue> list = EndpointList::stored();
        const SdkValue* value = list ? list->find(key) : nullptr;
        return value ? value->textValue() : std::string();
    }

    void serveList(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        m_server.setFile("/urls.plist", plistDocument(plistEntries(entries)));
    }

    // Waits for the log line that ends the download's transfer or reading, then for the session's queue to pass it
    // and for the main queue to run what it posted.
    void settle(LogCapture& log, const std::string& line)
    {
        ASSERT_TRUE(pumpMainQueueUntil([&] { return log.text().find(line) != std::string::npos; })) << log.text();
        auto done = std::make_shared<std::promise<void>>();
        sdk::URLRequest request;
        request.url = m_server.url("/sentinel");
        sdk::URLSession::dataTask(request, [done](const sdk::URLResponse&) { done->set_value(); });
        ASSERT_EQ(done->get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
        StandInControl::drainMainQueue();
    }

    // Files the downloads left in the caches folder.
    static size_t cachedFiles()
    {
        size_t count = 0;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(sdk::cachesDirectory(), error)) {
            if (entry.path().filename().string().rfind(EndpointList::kCacheFile, 0) == 0)
                ++count;
        }
        return count;
    }
};

TEST_F(EndpointListTest, ADownloadedDictionaryReplacesTheStoredList)
{
    serveList({{"hn_5", "https://a.example/login"}, {"hn_2", "https://a.example/session"}});
    EndpointList::download(true);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !stored("hn_5").empty(); }));
    EXPECT_EQ(stored("hn_5"), "https://a.example/login");
    EXPECT_EQ(EndpointList::url("hn_2"), std::optional<std::string>("https://a.example/session"));
    EXPECT_EQ(cachedFiles(), 0u) << "the file goes after reading";
    ASSERT_EQ(m_server.requestsFor("/urls.plist").size(), 1u);
}

TEST_F(EndpointListTest, AFileThatIsNoListChangesNothingAndBlocksNoLaterDownload)
{
    serveList({{"hn_5", "https://first/"}});
    EndpointList::download(true);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return stored("hn_5") == "https://first/"; }));

    // A file left by an earlier build stands in nobody's way.
    std::filesystem::create_directories(sdk::cachesDirectory());
    std::ofstream(sdk::cachesDirectory() + "/" + EndpointList::kCacheFile) << "left over";

    LogCapture log;
    m_server.setFile("/urls.plist", "<html>not a list</html>");
    EndpointList::download(true);
    settle(log, "is no property-list dictionary");
    EXPECT_EQ(stored("hn_5"), "https://first/") << "the stored list stays";
    EXPECT_EQ(cachedFiles(), 0u);

    m_server.setFile("/urls.plist", plistDocument("<array><string>x</string></array>"));
    log.restart();
    EndpointList::download(true);
    settle(log, "is no property-list dictionary");
    EXPECT_EQ(stored("hn_5"), "https://first/");

    // The next launch's good list installs.
    serveList({{"hn_5", "https://second/"}});
    EndpointList::download(true);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return stored("hn_5") == "https://second/"; }));
}

TEST_F(EndpointListTest, AFailedDownloadInstallsTheBuiltInListOnlyWhenNoneIsStored)
{
    m_server.setFault("/urls.plist", HttpFault::cutting(HttpFault::Cut::Reset, 0));
    LogCapture log;
    EndpointList::download(false);
    settle(log, "/urls.plist failed");
    EXPECT_FALSE(EndpointList::stored().has_value()) << "no fallback asked for";

    log.restart();
    EndpointList::download(true);
    settle(log, "/urls.plist failed");
    EXPECT_EQ(stored("hn_5"), m_server.url("/builtin")) << "empty: the built-in list";

    SdkValue list = SdkValue::dictionary();
    list.set("hn_5", SdkValue::text("https://kept/"));
    EndpointList::install(list);
    log.restart();
    EndpointList::download(true);
    settle(log, "/urls.plist failed");
    EXPECT_EQ(stored("hn_5"), "https://kept/") << "a stored list stays";

    // An empty stored list counts as none; so does a missing "download" entry.
    EndpointList::install(SdkValue::dictionary());
    bundleFile("List.plist", configurationList({{"sgpli", kProjectFields}}, {{"hn_5", "https://builtin/"}}));
    EndpointList::download(true);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return stored("hn_5") == "https://builtin/"; }));
}

TEST_F(EndpointListTest, OnlyHttpsAddressesAreDownloaded)
{
    bundleFile("List.plist", configurationList({{"sgpli", kProjectFields}, {"download", "http://127.0.0.1:1/u"}},
                                               {{"hn_5", "https://builtin/"}}));
    EndpointList::download(true);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return stored("hn_5") == "https://builtin/"; }));
}

} // namespace
} // namespace gx::test
