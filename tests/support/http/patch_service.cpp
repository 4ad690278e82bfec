#include "tests/support/http/patch_service.h"

#include "gx/files/updater_codecs.h"
#include "gx/files/xxtea.h"
#include "gx/base/base64.h"
#include "gx/base/data.h"
#include "gx/base/memory_pool.h"
#include "gx/base/utils.h"
#include "tests/support/http/loopback_http_server.h"
#include "tests/support/http/url_form.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

namespace gx::test {

namespace {

namespace fs = std::filesystem;

constexpr const char kVersionFile[] = "res/version.plist";

// One file of a patch folder.
struct PatchFile
{
    int32_t patch = 0;
    std::shared_ptr<const std::string> bytes;
};

std::string jsonQuoted(const std::string& text)
{
    std::string quoted = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\u%04x", c);
            quoted += escape;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}

// The parameters of a deciphered query ("arch=x64&…&patch=3&…").
std::map<std::string, std::string> queryParameters(const std::string& text)
{
    std::map<std::string, std::string> parameters;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string pair = text.substr(start, end - start);
        const size_t equals = pair.find('=');
        if (equals != std::string::npos)
            parameters[pair.substr(0, equals)] = pair.substr(equals + 1);
        start = end + 1;
    }
    return parameters;
}

// A patch number from a folder name made of digits only, or -1.
int32_t patchNumberOf(const std::string& name)
{
    if (name.empty() || name.size() > 6 || !std::all_of(name.begin(), name.end(), ::isdigit))
        return -1;
    const int32_t number = std::atoi(name.c_str());
    return number > 0 && number <= kMaxPatchFolderIndex ? number : -1;
}

// Every regular file of every patch folder, by patch and then by name. Links are not followed.
std::map<int32_t, std::map<std::string, std::shared_ptr<const std::string>>> readPatches(const std::string& root)
{
    std::map<int32_t, std::map<std::string, std::shared_ptr<const std::string>>> patches;
    std::error_code error;
    for (const fs::directory_entry& folder : fs::directory_iterator(root, error)) {
        const int32_t patch = patchNumberOf(folder.path().filename().string());
        if (patch < 0 || !folder.is_directory(error) || folder.is_symlink(error))
            continue;
        auto& files = patches[patch];
        for (auto it = fs::recursive_directory_iterator(folder.path(), error); !error && it != fs::end(it);
             it.increment(error)) {
            if (!it->is_regular_file(error) || it->is_symlink(error))
                continue;
            std::ifstream in(it->path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            files[fs::relative(it->path(), folder.path(), error).generic_string()] =
                std::make_shared<const std::string>(bytes.str());
        }
    }
    return patches;
}

// The reply format: XXTEA under the key, then Base64.
std::string encipher(const std::string& text, const std::string& key)
{
    uint32_t cipherLength = 0;
    unsigned char* cipher =
        xxtea_encrypt(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()),
                      reinterpret_cast<const unsigned char*>(key.data()),
                      static_cast<uint32_t>(std::min<size_t>(key.size(), 16)), &cipherLength);
    if (!cipher)
        return std::string();
    char* base64 = nullptr;
    const uint32_t length = base64Encode(cipher, cipherLength, &base64);
    MemoryPool::free(cipher);
    std::string reply = base64 ? std::string(base64, length) : std::string();
    MemoryPool::free(base64);
    return reply;
}

} // namespace

struct PatchService::State
{
    HttpResponse answerTo(const HttpRequest& request);
    std::string filePath(int32_t patch, const std::string& name) const
    {
        return prefix + "/files/" + patchNumberName(std::to_string(patch)) + "/" + name;
    }

    LoopbackHttpServer* server = nullptr;
    std::string root;
    std::string key;
    std::string prefix;
    std::mutex mutex;
    std::function<void(const Answer&)> observer;
    // What is registered with the server: changed files are registered again, files gone from the folder removed.
    std::map<std::string, std::shared_ptr<const std::string>> served;
};

HttpResponse PatchService::State::answerTo(const HttpRequest& request)
{
    std::lock_guard<std::mutex> lock(mutex);
    Answer answer;
    HttpResponse response;

    Data query;
    std::string text;
    if (request.query.compare(0, 2, "q=") == 0) {
        const std::string enciphered = urlDecode(request.query.substr(2));
        query.copy(reinterpret_cast<const unsigned char*>(enciphered.data()), static_cast<int64_t>(enciphered.size()));
        if (!query.isNull() && decodeTextWithKey(query, key, true))
            text.assign(reinterpret_cast<const char*>(query.getBytes()), static_cast<size_t>(query.getSize()));
    }
    if (text.empty()) {
        response.status = 400;
        response.body = "the query does not decipher under this service's key\n";
        if (observer)
            observer(answer);
        return response;
    }
    answer.deciphered = true;
    const std::map<std::string, std::string> parameters = queryParameters(text);
    const auto parameter = [&parameters](const char* name) {
        const auto found = parameters.find(name);
        return found == parameters.end() ? std::string() : found->second;
    };
    answer.appVersion = parameter("app");
    answer.clientPatch = std::atoi(parameter("patch").c_str());
    const int32_t bundled = std::atoi(parameter("min_patch").c_str());

    auto patches = readPatches(root);
    // The service's address changes with its port: a patch's version file names it by a placeholder.
    const std::string versionUrl = server->url(prefix + "/version");
    for (auto& [patch, files] : patches) {
        const auto found = files.find(kVersionFile);
        if (found == files.end() || found->second->find(kVersionUrlPlaceholder) == std::string::npos)
            continue;
        std::string text = *found->second;
        for (size_t at = text.find(kVersionUrlPlaceholder); at != std::string::npos;
             at = text.find(kVersionUrlPlaceholder, at + versionUrl.size()))
            text.replace(at, std::strlen(kVersionUrlPlaceholder), versionUrl);
        found->second = std::make_shared<const std::string>(std::move(text));
    }
    // Every file is served under its own patch's published folder, whichever list names it.
    std::map<std::string, std::shared_ptr<const std::string>> paths;
    for (const auto& [patch, files] : patches) {
        for (const auto& [name, bytes] : files) {
            const std::string path = filePath(patch, name);
            const auto known = served.find(path);
            if (known == served.end() || *known->second != *bytes)
                server->setFile(path, *bytes);
            paths.emplace(path, bytes);
        }
    }
    for (const auto& [path, bytes] : served) {
        if (paths.count(path) == 0)
            server->removeFile(path);
    }
    served = std::move(paths);

    const int32_t highest = patches.empty() ? 0 : patches.rbegin()->first;
    std::map<std::string, PatchFile> listed;
    if (highest > answer.clientPatch) {
        for (const auto& [patch, files] : patches) {
            if (patch <= bundled || patch > highest)
                continue;
            for (const auto& [name, bytes] : files)
                listed[name] = {patch, bytes};
        }
    }
    answer.patch = listed.empty() ? answer.clientPatch : highest;
    answer.files = listed.size();

    std::string json = "{\"patch_url\":" + jsonQuoted(server->url(prefix + "/files")) +
                       ",\"app_version\":" + jsonQuoted(answer.appVersion) +
                       ",\"patch\":" + std::to_string(answer.patch) + ",\"update_close\":false,\"files\":[";
    bool first = true;
    for (const auto& [name, file] : listed) {
        json += first ? "" : ",";
        first = false;
        json += "{\"name\":" + jsonQuoted(name) + ",\"md5\":\"" + utils::getMD5Hex(file.bytes->data(), file.bytes->size()) +
                "\",\"size\":" + std::to_string(file.bytes->size()) + ",\"patch\":" + std::to_string(file.patch) + "}";
    }
    json += "]}";
    response.body = encipher(json, key);
    if (observer)
        observer(answer);
    return response;
}

PatchService::PatchService(LoopbackHttpServer& server, std::string root, std::string key, std::string prefix)
    : m_state(std::make_shared<State>())
{
    m_state->server = &server;
    m_state->root = std::move(root);
    if (!m_state->root.empty() && m_state->root.back() != '/')
        m_state->root += '/';
    m_state->key = std::move(key);
    m_state->prefix = std::move(prefix);
    // The handler holds the state: the server's thread may still be answering when this object goes.
    server.setHandler(m_state->prefix + "/version",
                      [state = m_state](const HttpRequest& request) { return state->answerTo(request); });
}

PatchService::~PatchService()
{
    m_state->server->setHandler(m_state->prefix + "/version", nullptr);
}

std::string PatchService::versionUrl() const
{
    return m_state->server->url(m_state->prefix + "/version");
}

std::string PatchService::filePath(int32_t patch, const std::string& name) const
{
    return m_state->filePath(patch, name);
}

int32_t PatchService::highestPatch() const
{
    const auto patches = readPatches(m_state->root);
    return patches.empty() ? 0 : patches.rbegin()->first;
}

std::vector<int32_t> PatchService::patchesWithoutVersionFile() const
{
    std::vector<int32_t> missing;
    for (const auto& [patch, files] : readPatches(m_state->root)) {
        if (files.count(kVersionFile) == 0)
            missing.push_back(patch);
    }
    return missing;
}

void PatchService::setObserver(std::function<void(const Answer&)> observer)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->observer = std::move(observer);
}

} // namespace gx::test
