#include "gx/network/http_client.h"

#include "gx/files/file_utils.h"
#include "gx/network/http_connection.h"
#include "gx/network/http_cookie.h"
#include "gx/network/http_request.h"
#include "gx/network/http_response.h"
#include "gx/network/network_end.h"
#include "gx/base/log.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>

// Hand-off: sendImmediate (main thread) retains the request, makes its response, lists it with a cancel of its own
// and starts a thread of the client's workers, which only the end (endRequests) waits for. The thread reads the
// client's settings under their locks, runs the exchange through the target's connection, fills the response and
// posts the delivery to the scheduler's queue; the delivery (main thread) calls the callback and releases the response
// and the request.
// Reference counts are therefore only ever touched on the main thread.

namespace gx::network {

namespace {

// Error texts are cut to what a 256-byte buffer holds.
constexpr size_t kMaxErrorText = 255;
constexpr int kDefaultTimeout = 60;

const char* methodName(HttpRequest::Type type)
{
    switch (type) {
    case HttpRequest::Type::POST:
        return "POST";
    case HttpRequest::Type::PUT:
        return "PUT";
    case HttpRequest::Type::DELETE:
        return "DELETE";
    default:
        // GET, and the unknown type, for which no method is named.
        return "GET";
    }
}

bool isTokenChar(unsigned char c)
{
    return std::isalnum(c) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool equalsNoCase(const std::string& a, const char* b)
{
    return ::strcasecmp(a.c_str(), b) == 0;
}

// The request's header texts as fields: split at the first ':', a later field of a name replacing the value of an
// earlier one. Texts that would break the request are refused, each with a log line.
std::vector<std::pair<std::string, std::string>> headerFields(const HttpRequest& request)
{
    std::vector<std::pair<std::string, std::string>> fields;
    for (const std::string& text : request.getHeaders()) {
        if (text.find_first_of("\r\n") != std::string::npos) {
            // A line break would let the text add headers or a body of its own.
            gx::log("HttpClient: header \"%s\" holds a line break; not sent",
                    text.substr(0, text.find_first_of("\r\n")).c_str());
            continue;
        }
        const size_t colon = text.find(':');
        std::string name = colon == std::string::npos ? text : text.substr(0, colon);
        std::string value = colon == std::string::npos ? text : text.substr(colon + 1);
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return isTokenChar(c); })) {
            gx::log("HttpClient: header \"%s\" has no valid name; not sent", text.c_str());
            continue;
        }
        if (equalsNoCase(name, "Content-Length") || equalsNoCase(name, "Transfer-Encoding")) {
            // The body's framing is the connection's to set; a wrong one would corrupt the exchange.
            gx::log("HttpClient: header %s is set by the client; not sent", name.c_str());
            continue;
        }
        auto same = std::find_if(fields.begin(), fields.end(),
                                 [&](const auto& field) { return equalsNoCase(field.first, name.c_str()); });
        if (same != fields.end())
            same->second = std::move(value);
        else
            fields.emplace_back(std::move(name), std::move(value));
    }
    return fields;
}

std::string cut(std::string text)
{
    if (text.size() > kMaxErrorText)
        text.resize(kMaxErrorText);
    return text;
}

// Set once the client is made, so its end never makes one.
std::atomic<HttpClient*> s_made{nullptr};

} // namespace

HttpClient* HttpClient::getInstance()
{
    // Never destroyed: a worker whose end nobody waited for may still be finishing when the process ends.
    static HttpClient* s_client = [] {
        auto* client = new HttpClient();
        s_made.store(client);
        return client;
    }();
    return s_client;
}

bool HttpClient::endRequests(std::chrono::milliseconds limit)
{
    // A client first made later refuses too once the network has ended: its list asks at every request.
    HttpClient* client = s_made.load();
    if (!client)
        return true;
    client->m_transfers.setRefusing(true);
    const bool ended =
        client->m_transfers.cancelAndWait(std::chrono::milliseconds(0), limit) && client->m_workers.join(limit);
    client->m_transfers.setRefusing(false);
    return ended;
}

HttpClient::HttpClient()
{
    m_scheduler = Director::getInstance()->getScheduler();
    if (m_scheduler)
        m_scheduler->retain();
}

HttpClient::~HttpClient()
{
    std::lock_guard<std::mutex> fileLock(m_cookieFileMutex);
    std::lock_guard<std::mutex> lock(m_cookieMutex);
    if (!m_cookieFilename.empty() && m_cookie)
        m_cookie->writeFile();
    m_cookie.reset();
    if (m_scheduler)
        m_scheduler->release();
}

void HttpClient::setTimeoutForConnect(int seconds)
{
    std::lock_guard<std::mutex> lock(m_timeoutMutex);
    m_timeoutForConnect = seconds;
}

int HttpClient::getTimeoutForConnect()
{
    std::lock_guard<std::mutex> lock(m_timeoutMutex);
    return m_timeoutForConnect;
}

void HttpClient::setCookieFilename(const std::string& fileName)
{
    std::lock_guard<std::mutex> fileLock(m_cookieFileMutex);
    std::lock_guard<std::mutex> lock(m_cookieMutex);
    m_cookieFilename = fileName;
    if (fileName.empty()) {
        m_cookie.reset();
        return;
    }
    if (!m_cookie)
        m_cookie = std::make_unique<HttpCookie>();
    m_cookie->setCookieFileName(fileName);
}

std::string HttpClient::getCookieFilename()
{
    std::lock_guard<std::mutex> lock(m_cookieFileMutex);
    return m_cookieFilename;
}

void HttpClient::setSSLVerification(const std::string& caFile)
{
    // Looked up here, on the main thread: the file layer's lookups are not for worker threads.
    std::vector<unsigned char> anchor;
    if (!caFile.empty()) {
        const size_t dot = caFile.rfind('.');
        const std::string name = (dot == std::string::npos ? caFile : caFile.substr(0, dot)) + ".der";
        FileUtils* files = FileUtils::getInstance();
        const Data data = files->isFileExist(name) ? files->getDataFromFile(name) : Data();
        if (data.isNull())
            gx::log("HttpClient: CA certificate %s not found; the system's certificate authorities apply",
                    name.c_str());
        else
            anchor.assign(data.getBytes(), data.getBytes() + data.getSize());
    }
    std::lock_guard<std::mutex> lock(m_sslCaFileMutex);
    m_sslCaFilename = caFile;
    m_anchorCertificate = std::move(anchor);
}

std::string HttpClient::getSSLVerification()
{
    std::lock_guard<std::mutex> lock(m_sslCaFileMutex);
    return m_sslCaFilename;
}

void HttpClient::setMaxResponseBytes(int64_t bytes)
{
    m_maxResponseBytes.store(bytes < 0 ? 0 : bytes);
}

int64_t HttpClient::getMaxResponseBytes()
{
    return m_maxResponseBytes.load();
}

int HttpClient::getRunningRequestCount()
{
    return static_cast<int>(m_workers.running());
}

void HttpClient::sendImmediate(HttpRequest* request)
{
    if (!request)
        return;
    {
        // Follow a director that was replaced since the client was made.
        Scheduler* current = Director::getInstance()->getScheduler();
        std::lock_guard<std::mutex> lock(m_schedulerMutex);
        if (current != m_scheduler) {
            if (current)
                current->retain();
            if (m_scheduler)
                m_scheduler->release();
            m_scheduler = current;
        }
    }
    request->retain();
    auto* response = new HttpResponse(request);
    std::shared_ptr<TransferList::Transfer> transfer = m_transfers.begin(
        std::string(methodName(request->getRequestType())) + " " + detail::urlForLog(request->getUrl()));
    if (transfer->isRefused()) {
        m_transfers.finish(transfer);
        fail(request, response, "refused: the client's requests have ended");
        return;
    }
    std::string reason;
    if (!m_workers.start(
            [this, request, response, transfer] {
                networkThreadAlone(request, response, *transfer);
                m_transfers.finish(transfer);
            },
            &reason)) {
        m_transfers.finish(transfer);
        fail(request, response, "cannot start a thread: " + reason);
    }
}

void HttpClient::fail(HttpRequest* request, HttpResponse* response, const std::string& text)
{
    gx::log("HttpClient: %s %s: %s", methodName(request->getRequestType()),
            detail::urlForLog(request->getUrl()).c_str(), text.c_str());
    response->setResponseCode(-1);
    response->setErrorBuffer(cut(text));
    post(request, response);
}

void HttpClient::networkThreadAlone(HttpRequest* request, HttpResponse* response,
                                    const TransferList::Transfer& transfer)
{
    // The request is not changed while it is in flight; reading it here is the hand-off's contract.
    HttpConnectionRequest exchange;
    exchange.method = methodName(request->getRequestType());
    exchange.url = request->getUrl();
    exchange.headers = headerFields(*request);
    const HttpRequest::Type type = request->getRequestType();
    if (type == HttpRequest::Type::POST || type == HttpRequest::Type::PUT)
        exchange.body.assign(request->getRequestData(), request->getRequestData() + request->getRequestDataSize());
    {
        std::lock_guard<std::mutex> lock(m_timeoutMutex);
        exchange.timeoutSeconds = m_timeoutForConnect > 0 ? m_timeoutForConnect : kDefaultTimeout;
    }
    {
        std::lock_guard<std::mutex> lock(m_sslCaFileMutex);
        exchange.anchorCertificate = m_anchorCertificate;
    }
    exchange.maxBodyBytes = m_maxResponseBytes.load();
    exchange.cancel = transfer.cancel();
    {
        std::lock_guard<std::mutex> lock(m_cookieMutex);
        if (m_cookie) {
            exchange.wantCookies = true;
            const bool scriptSetsCookies = std::any_of(exchange.headers.begin(), exchange.headers.end(),
                                                       [](const auto& f) { return equalsNoCase(f.first, "Cookie"); });
            const std::string header = scriptSetsCookies ? std::string() : m_cookie->cookieHeaderFor(exchange.url);
            if (!header.empty())
                exchange.headers.emplace_back("Cookie", header);
        }
    }

    HttpConnectionResult result = detail::runHttpConnection(exchange);

    if (!result.completed) {
        gx::log("HttpClient: %s %s failed: %s", exchange.method.c_str(), detail::urlForLog(exchange.url).c_str(),
                result.errorText.c_str());
        response->setResponseCode(-1);
        response->setSucceed(false);
        response->setErrorBuffer(cut(result.errorText));
    } else {
        if (!result.cookies.empty()) {
            std::lock_guard<std::mutex> lock(m_cookieMutex);
            if (m_cookie) {
                for (const CookieRecord& cookie : result.cookies)
                    m_cookie->updateOrAddCookie(cookie);
                // The client is never destroyed, so the file is kept current here rather than at the end.
                m_cookie->writeFile();
            }
        }
        std::string header = "HTTP/1.1 " + std::to_string(result.status) + " " + result.statusText + "\n";
        for (const auto& field : result.headers)
            header += field.first + ": " + field.second + "\n";
        header.pop_back();
        response->setResponseCode(result.status);
        response->setResponseHeader(std::vector<char>(header.begin(), header.end()));
        response->setResponseData(std::move(result.body));
        response->setSucceed(true);
    }

    post(request, response);
}

void HttpClient::post(HttpRequest* request, HttpResponse* response)
{
    std::lock_guard<std::mutex> lock(m_schedulerMutex);
    if (!m_scheduler) {
        // Nothing runs on the main thread without a scheduler; the records stay unreleased rather than be
        // released off the main thread.
        gx::log("HttpClient: no scheduler; the response to %s is dropped",
                detail::urlForLog(request->getUrl()).c_str());
        return;
    }
    // The records go with the last copy of the delivery: after it ran, or unrun when the scheduler drops it (the
    // director's purge), on the main thread either way.
    std::shared_ptr<void> records(nullptr, [request, response](void*) {
        response->release();
        request->release();
    });
    m_scheduler->performFunctionInGxThread([this, request, response, records] { deliver(request, response); });
}

void HttpClient::deliver(HttpRequest* request, HttpResponse* response)
{
    if (const HttpRequest::Callback& callback = request->getCallback())
        callback(this, response);
    else if (request->getTarget() && request->getSelector())
        (request->getTarget()->*request->getSelector())(this, response);
}

} // namespace gx::network
