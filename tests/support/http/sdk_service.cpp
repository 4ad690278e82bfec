#include "tests/support/http/sdk_service.h"

#include "tests/support/http/loopback_http_server.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace gx::test {

namespace {

// "sample/gxsample/com.example.gxsample/en/0": site, game, package, language and the IP-game flag, Base64.
constexpr const char kProjectFields[] = "c2FtcGxlL2d4c2FtcGxlL2NvbS5leGFtcGxlLmd4c2FtcGxlL2VuLzA=";

// The endpoint keys the guest login and the shop use, and their routes. "hn_9" is the order template (eleven
// values); "hn_17" the agreement page's (three); "hn_24" gets the shop's query appended.
const std::vector<std::pair<const char*, const char*>> kEndpoints = {
    {"hn_2", "/session"},  {"hn_3", "/guest"},   {"hn_6", "/notice"},  {"hn_26", "/steps"},
    {"ht_32", "/events"},  {"hn_11", "/receipt"}, {"hn_25", "/queue"},  {"hn_24", "/shop?"},
    {"hn_17", "/agreement?g=%@&l=%@&p=%@"},
    {"hn_9", "/order?p=%@&i=%@&s=%@&g=%@&v=%@&k=%@&l=%@&r=%@&d=%@&o=%@&t=%@"},
};

std::string plistEntries(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string xml = "<dict>";
    for (const auto& entry : entries)
        xml += "<key>" + entry.first + "</key><string>" + entry.second + "</string>";
    return xml + "</dict>";
}

std::string plistDocument(const std::string& root)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + root + "</plist>\n";
}

HttpResponse reply(std::string body, const char* type = "application/json")
{
    HttpResponse response;
    response.headers.emplace_back("Content-Type", type);
    response.body = std::move(body);
    return response;
}

} // namespace

struct SdkService::State
{
    LoopbackHttpServer* server = nullptr;
    std::string prefix;
    std::atomic<int> guests{0};
    std::atomic<int> orders{0};
    std::atomic<int> deliveries{0};
    std::mutex mutex;
    std::function<void(const std::string&)> observer;

    std::string url(const std::string& route) const { return server->url(prefix + route); }

    void tell(const std::string& line)
    {
        std::function<void(const std::string&)> copy;
        {
            std::lock_guard<std::mutex> lock(mutex);
            copy = observer;
        }
        if (copy)
            copy(line);
    }

    std::vector<std::string> routes() const
    {
        std::vector<std::string> out = {"/config", "/urls.plist"};
        for (const auto& endpoint : kEndpoints) {
            std::string route = endpoint.second;
            out.push_back(route.substr(0, route.find('?')));
        }
        return out;
    }

    HttpResponse answer(const std::string& route)
    {
        if (route == "/config")
            return reply("{\"status\":\"1\"}");
        if (route == "/urls.plist") {
            std::vector<std::pair<std::string, std::string>> list;
            for (const auto& endpoint : kEndpoints)
                list.emplace_back(endpoint.first, url(endpoint.second));
            return reply(plistDocument(plistEntries(list)), "application/xml");
        }
        if (route == "/notice")
            return reply("{\"code\":\"1000\"}");
        if (route == "/guest") {
            const int n = ++guests;
            tell("guest login " + std::to_string(n));
            return reply("{\"code\":\"1400\",\"sessionID\":\"session-" + std::to_string(n) +
                         "\",\"type\":\"0\",\"id\":\"guest-" + std::to_string(n) + "\",\"ps\":\"pass-" +
                         std::to_string(n) + "\",\"siteCode\":\"sample\",\"t\":\"t" + std::to_string(n) + "\"}");
        }
        if (route == "/session") {
            const std::string passport = std::to_string(7000 + guests.load());
            const std::string game = "\"ck\":\"ck-" + passport + "\",\"passport\":" + passport +
                                     ",\"t\":\"t-" + passport + "\",\"sitecode\":\"sample\"";
            return reply("{\"code\":\"1406\",\"toGameInfo\":{\"version\":\"1.0\"," + game +
                         "},\"toCacheInfo\":{\"username\":\"Guest " + passport + "\",\"passport\":\"" + passport +
                         "\",\"ck\":\"ck-" + passport + "\",\"t\":\"t-" + passport + "\",\"sitecode\":\"sample\"}}");
        }
        if (route == "/order") {
            const int n = ++orders;
            tell("order " + std::to_string(n));
            return reply("{\"code\":\"9\",\"orvastaOrderId\":\"order-" + std::to_string(n) +
                         "\",\"successFulCountry\":[\"null\"]}");
        }
        if (route == "/receipt") {
            const int n = ++deliveries;
            tell("purchase " + std::to_string(n) + " delivered");
            // The sample sells one item, at this price.
            return reply("{\"code\":1001,\"money\":\"0.99\"}");
        }
        if (route == "/agreement" || route == "/shop")
            return reply("<html><body>gx sample</body></html>", "text/html");
        return reply("{}");
    }
};

SdkService::SdkService(LoopbackHttpServer& server, std::string prefix) : m_state(std::make_shared<State>())
{
    m_state->server = &server;
    m_state->prefix = std::move(prefix);
    for (const std::string& route : m_state->routes()) {
        server.setHandler(m_state->prefix + route,
                          [state = m_state, route](const HttpRequest&) { return state->answer(route); });
    }
}

SdkService::~SdkService()
{
    for (const std::string& route : m_state->routes())
        m_state->server->setHandler(m_state->prefix + route, nullptr);
}

std::string SdkService::configurationList() const
{
    const std::string builtIn = plistEntries({{"hn_6", m_state->url("/notice")}, {"hn_26", m_state->url("/steps")}});
    const std::string project = plistEntries(
        {{"sgpli", kProjectFields}, {"url", m_state->url("/config")}, {"download", m_state->url("/urls.plist")}});
    return plistDocument("<dict><key>pzx</key><array>" + project + "</array><key>sdk</key>" + builtIn + "</dict>");
}

int SdkService::guestLogins() const
{
    return m_state->guests.load();
}

int SdkService::orders() const
{
    return m_state->orders.load();
}

int SdkService::deliveries() const
{
    return m_state->deliveries.load();
}

void SdkService::setObserver(std::function<void(const std::string&)> observer)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->observer = std::move(observer);
}

} // namespace gx::test
