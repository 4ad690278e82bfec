// The URL session stand-in: the fragment encoding, concurrent transfers with serial completions, and downloads.
#include "sdk/platform/url_session.h"

#include "tests/sdk/sdk_test_support.h"

#include <atomic>
#include <fstream>
#include <future>
#include <iterator>

namespace gx::test {
namespace {

using sdk::URLRequest;
using sdk::URLResponse;
using sdk::URLSession;

TEST(URLSession, PercentEncodesForAUrlFragment)
{
    // The text is a std::string with a given length so that a row can hold a zero byte, which
    // comes out as %00. Input that already looks encoded is encoded once more: the percent sign of
    // "%41" becomes %25, giving "%2541".
    const struct
    {
        std::string text;
        const char* encoded;
    } cases[] = {
        {"", ""},
        {"!$&'()*+,-./:;=?@_~AZaz09", "!$&'()*+,-./:;=?@_~AZaz09"},
        {"https://h/p?q=a b&r=1#frag", "https://h/p?q=a%20b&r=1%23frag"},
        {"%41", "%2541"},
        {"\"<>\\^`{|}[]", "%22%3C%3E%5C%5E%60%7B%7C%7D%5B%5D"},
        {"密", "%E5%AF%86"},
        {std::string("a\0b\n", 4), "a%00b%0A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(URLSession::percentEncodeForURLFragment(c.text), c.encoded) << c.text;
}

using URLSessionTest = SdkServerTest;

TEST_F(URLSessionTest, TransfersRunTogetherAndCompletionsOneAtATimeOnTheSessionQueue)
{
    m_server.setFile("/slow", "reply");
    // Holding every reply for 100 ms keeps the requests open together. Without the delay they
    // could finish one after another and the concurrency check below would depend on luck.
    HttpFault delay;
    delay.delay = std::chrono::milliseconds(100);
    m_server.setFault("/slow", delay);

    constexpr int kTasks = 8;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> offQueue{0};
    std::atomic<int> done{0};
    // Shared and captured by value, because the last completion may still be inside set_value when
    // the waiting test thread wakes and leaves this scope.
    auto all = std::make_shared<std::promise<void>>();
    for (int i = 0; i < kTasks; ++i) {
        URLRequest request;
        request.url = m_server.url("/slow");
        URLSession::dataTask(request, [&, all](const URLResponse& response) {
            // The counter rises on entry and falls before exit, so a value above 1 means that two
            // completions were running at once.
            if (++inside > 1)
                ++overlaps;
            if (!SdkStandInControl::isOnUrlSessionQueue() || response.body != "reply")
                ++offQueue;
            // A short stay widens the window in which a second completion could be caught
            // overlapping.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            --inside;
            // Counted last, after the other atomics were used: once the promise is set the test
            // may read them and return.
            if (++done == kTasks)
                all->set_value();
        });
    }
    ASSERT_EQ(all->get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(offQueue.load(), 0);
    EXPECT_GT(m_server.maxConcurrentRequests(), 1) << "the transfers themselves overlap";
    EXPECT_FALSE(SdkStandInControl::isOnUrlSessionQueue());
}

TEST_F(URLSessionTest, ADownloadIsAFileUntilItsCompletionReturns)
{
    m_server.setFile("/list", "downloaded bytes");
    auto result = std::make_shared<std::promise<std::pair<std::string, std::string>>>();
    URLRequest request;
    request.url = m_server.url("/list");
    URLSession::downloadTask(request, [result](const std::string& file, const URLResponse& response) {
        // The file has to be read in here, as it is gone after the completion returns. Its path
        // and bytes travel out through the promise so the test thread can check both.
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(response.completed);
        EXPECT_EQ(response.status, 200);
        result->set_value({file, bytes});
    });
    auto future = result->get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const auto [file, bytes] = future.get();
    EXPECT_EQ(bytes, "downloaded bytes");
    // Removed once the completion returned, on the session's queue: a blocking request after it sees it gone.
    URLRequest sentinel;
    sentinel.url = m_server.url("/list");
    auto passed = std::make_shared<std::promise<void>>();
    URLSession::dataTask(sentinel, [passed](const URLResponse&) { passed->set_value(); });
    ASSERT_EQ(passed->get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(std::ifstream(file).good());

    // A failed download hands over no file.
    m_server.setFault("/list", HttpFault::cutting(HttpFault::Cut::Reset, 0));
    // The request is the one that succeeded above, so only the fault differs. The completion must
    // still run, with an empty path and completed false.
    auto failed = std::make_shared<std::promise<std::string>>();
    URLSession::downloadTask(request, [failed](const std::string& path, const URLResponse& response) {
        EXPECT_FALSE(response.completed);
        failed->set_value(path);
    });
    auto failedFuture = failed->get_future();
    ASSERT_EQ(failedFuture.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(failedFuture.get().empty());
}

} // namespace
} // namespace gx::test
