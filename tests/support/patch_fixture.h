#pragma once
// Patch fixtures: patch-list JSON built from files or a folder, enciphered the way the version service answers.

#include "tests/files/file_test_support.h"
#include "tests/files/resource_packer.h"

#include <dirent.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace gx::test {

/** The updater key of the tests; the real one is a setting and never appears in the repository. */
inline const std::string kTestUpdaterKey = "gxtestk_@updater";

/** Base64 of bytes, as the reply carries them. */
inline std::string base64Encode(const std::string& bytes)
{
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&text[0]),
                                       reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    text.resize(size_t(length));
    return text;
}

/** The reply format: XXTEA under key, then Base64, then optionally gzip. */
inline std::string encipherReply(const std::string& plain, const std::string& key, bool gzip = false)
{
    const std::string reply = base64Encode(packer::xxteaEncrypt(plain, key));
    return gzip ? packer::gzipStream(reply) : reply;
}

/** A JSON string literal of text. */
inline std::string jsonQuoted(const std::string& text)
{
    std::string quoted = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += char(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\u%04x", c);
            quoted += escape;
        } else {
            quoted += char(c);
        }
    }
    return quoted + "\"";
}

/** One "files" entry of a patch list; repo and offset are written only when set. */
struct PatchEntry
{
    std::string name;
    std::string md5;
    int64_t size = 0;
    int32_t patch = 0;
    std::optional<std::string> repo;
    std::optional<int32_t> offset;

    /** The entry as a JSON object. */
    std::string json() const
    {
        std::string text = "{\"name\":" + jsonQuoted(name) + ",\"md5\":" + jsonQuoted(md5) +
                           ",\"size\":" + std::to_string(size) + ",\"patch\":" + std::to_string(patch);
        if (repo)
            text += ",\"repo\":" + jsonQuoted(*repo);
        if (offset)
            text += ",\"offset\":" + std::to_string(*offset);
        return text + "}";
    }
};

/** Builds a patch list (the decoded reply of the version query) and its enciphered form. */
class PatchListBuilder
{
public:
    PatchListBuilder& patch(int32_t number) { m_patch = number; return *this; }
    PatchListBuilder& patchUrl(const std::string& url) { m_patchUrl = url; return *this; }
    PatchListBuilder& appVersion(const std::string& version) { m_appVersion = version; return *this; }
    PatchListBuilder& reviewVersion(const std::string& folder) { m_reviewVersion = folder; return *this; }
    PatchListBuilder& updateClose(bool closed) { m_updateClose = closed; return *this; }

    /** An entry for bytes stored under name: their MD5 and size. */
    PatchListBuilder& file(const std::string& name, const std::string& bytes, int32_t patch = 0)
    {
        return entry({name, md5Hex(bytes), int64_t(bytes.size()), patch, std::nullopt, std::nullopt});
    }
    PatchListBuilder& entry(const PatchEntry& entry)
    {
        m_entries.push_back(entry.json());
        return *this;
    }
    /** Any JSON text as one element of "files" (for malformed entries). */
    PatchListBuilder& rawEntry(const std::string& json)
    {
        m_entries.push_back(json);
        return *this;
    }
    /** An entry for every file below folder (a path ending with "/"), named by relative path, in name order. */
    PatchListBuilder& folder(const std::string& folder, int32_t patch)
    {
        std::vector<std::string> names;
        listFiles(folder, std::string(), names);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            file(name, TempDir::read(folder + name).value_or(std::string()), patch);
        return *this;
    }

    /** The patch-list JSON. */
    std::string json() const
    {
        std::string text = "{\"patch_url\":" + jsonQuoted(m_patchUrl) + ",\"app_version\":" + jsonQuoted(m_appVersion) +
                           ",\"patch\":" + std::to_string(m_patch) +
                           ",\"update_close\":" + (m_updateClose ? "true" : "false");
        if (m_reviewVersion)
            text += ",\"shenhe_version\":" + jsonQuoted(*m_reviewVersion);
        text += ",\"files\":[";
        for (size_t i = 0; i < m_entries.size(); ++i)
            text += (i == 0 ? "" : ",") + m_entries[i];
        return text + "]}";
    }
    /** The list as the version service sends it. */
    std::string reply(const std::string& key = kTestUpdaterKey, bool gzip = false) const
    {
        return encipherReply(json(), key, gzip);
    }

private:
    static void listFiles(const std::string& root, const std::string& relative, std::vector<std::string>& outNames)
    {
        DIR* dir = ::opendir((root + relative).c_str());
        if (!dir)
            return;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            if (isDirectory(root + relative + name))
                listFiles(root, relative + name + "/", outNames);
            else
                outNames.push_back(relative + name);
        }
        ::closedir(dir);
    }

    int32_t m_patch = 0;
    std::string m_patchUrl;
    std::string m_appVersion;
    std::optional<std::string> m_reviewVersion;
    bool m_updateClose = false;
    std::vector<std::string> m_entries;
};

} // namespace gx::test
