#pragma once
// VersionService: the update tests' version service on the loopback server: it deciphers each "q=" query under the
// test key, records it and answers with the scenario under test.

#include "tests/files/resource_packer.h"
#include "tests/support/http/loopback_http_server.h"
#include "tests/support/http/url_form.h"
#include "tests/support/patch_fixture.h"

#include <openssl/evp.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace gx::test {

/** Base64 decoded; empty for text that is not Base64. */
inline std::string base64Decode(const std::string& text)
{
    if (text.empty() || text.size() % 4 != 0)
        return std::string();
    std::string bytes(text.size() / 4 * 3, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&bytes[0]),
                                       reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (length < 0)
        return std::string();
    size_t padding = 0;
    while (padding < 2 && text[text.size() - 1 - padding] == '=')
        ++padding;
    bytes.resize(size_t(length) - padding);
    return bytes;
}

/** Deciphers the byte-array framing of packer::xxteaEncrypt; false when the length word does not fit. */
inline bool xxteaDecrypt(const std::string& cipher, const std::string& key, std::string& outPlain)
{
    if (cipher.size() < 8 || cipher.size() % 4 != 0)
        return false;
    std::vector<uint32_t> words = packer::toWords(cipher);
    uint32_t k[4];
    packer::keyWords(key, k);
    packer::xxteaWords(words, k, false);
    const uint32_t length = words.back();
    words.pop_back();
    // The plain text fills all but the last three bytes of its words at most.
    if (length > words.size() * 4 || words.size() * 4 - length >= 4)
        return false;
    outPlain = packer::fromWords(words).substr(0, length);
    return true;
}

/**
 * Serves the version query at a path of a loopback server. Every request is recorded with its deciphered query
 * text (empty when "q=" is missing, is not the only parameter, or does not decipher under the key); the answer is
 * the scenario set last.
 */
class VersionService
{
public:
    enum class Answer
    {
        /** The reply set with answerWithList. */
        PatchList,
        /** A list without files. */
        EmptyList,
        /** A list with files and "update_close". */
        Closed,
        /** A captive portal's page with status 200. */
        HtmlPage,
        ServerError,
        /** The connection is reset before any byte of the answer. */
        Reset,
    };

    explicit VersionService(LoopbackHttpServer& server, std::string path = "/version",
                            const std::string& key = kTestUpdaterKey)
        : m_server(server), m_path(std::move(path)), m_state(std::make_shared<State>())
    {
        m_state->key = key;
        // The handler holds the state: the server's thread may still be answering when this object goes.
        m_server.setHandler(m_path, [state = m_state](const HttpRequest& request) { return state->answerTo(request); });
        answer(Answer::EmptyList);
    }
    ~VersionService() { m_server.setHandler(m_path, nullptr); }
    VersionService(const VersionService&) = delete;
    VersionService& operator=(const VersionService&) = delete;

    /** The service's address. */
    std::string url() const { return m_server.url(m_path); }

    /** Answers with the list, enciphered as the service sends it. */
    void answerWithList(const PatchListBuilder& list, bool gzip = false)
    {
        m_server.clearFault(m_path);
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->status = 200;
        m_state->body = list.reply(m_state->key, gzip);
    }

    /** Answers with exactly this status and body. */
    void answerWith(int status, std::string body)
    {
        m_server.clearFault(m_path);
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->status = status;
        m_state->body = std::move(body);
    }

    void answer(Answer what)
    {
        m_server.clearFault(m_path);
        std::lock_guard<std::mutex> lock(m_state->mutex);
        const std::string& key = m_state->key;
        m_state->status = 200;
        switch (what) {
        case Answer::PatchList:
            break;
        case Answer::EmptyList:
            m_state->body = PatchListBuilder().patch(1).reply(key);
            break;
        case Answer::Closed:
            m_state->body = PatchListBuilder().patch(1).updateClose(true).file("src/main.lua", "print(1)").reply(key);
            break;
        case Answer::HtmlPage:
            m_state->body = "<html><head><title>Sign in to the network</title></head><body>Welcome</body></html>";
            break;
        case Answer::ServerError:
            m_state->status = 500;
            m_state->body = "internal error";
            break;
        case Answer::Reset:
            m_server.setFault(m_path, HttpFault::cutting(HttpFault::Cut::Reset, 0));
            break;
        }
    }

    /** The deciphered query texts, in arrival order. */
    std::vector<std::string> queries() const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->queries;
    }

private:
    struct State
    {
        HttpResponse answerTo(const HttpRequest& request)
        {
            std::string text;
            if (request.query.compare(0, 2, "q=") == 0 && request.query.find('&') == std::string::npos)
                xxteaDecrypt(base64Decode(urlDecode(request.query.substr(2))), key, text);
            std::lock_guard<std::mutex> lock(mutex);
            queries.push_back(text);
            HttpResponse response;
            response.status = status;
            response.body = body;
            return response;
        }

        std::mutex mutex;
        std::string key;
        int status = 200;
        std::string body;
        std::vector<std::string> queries;
    };

    LoopbackHttpServer& m_server;
    std::string m_path;
    std::shared_ptr<State> m_state;
};

} // namespace gx::test
