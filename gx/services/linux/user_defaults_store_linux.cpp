#include "gx/services/linux/user_defaults_store_linux.h"

#include "gx/files/linux/user_directories_linux.h"
#include "gx/base/data.h"
#include "gx/base/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

namespace gx {

namespace {

using Kind = UserDefaultsStoreLinux::Entry::Kind;

constexpr std::string_view kHeader = "gx-user-defaults ";
constexpr std::string_view kEndLine = "end ";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Without a home directory the folders go to the system's temporary folder.
constexpr const char* kHomeFallback = "/tmp";

// ---- Conversions between kinds, as the device's number and string objects make them

int32_t saturateToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Leading white space, a sign and decimal digits; anything else ends the number. No digits give 0.
int32_t textIntegerValue(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t magnitude = 0;
    constexpr int64_t kLimit = int64_t{1} << 32;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (magnitude < kLimit)
            magnitude = magnitude * 10 + (text[i] - '0');
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

double textDoubleValue(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

// True when, after white space, a sign and leading zeros, the text starts with Y, y, T, t or a digit 1 to 9.
bool textBoolValue(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    while (i < text.size() && text[i] == '0')
        ++i;
    if (i == text.size())
        return false;
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

template <typename T>
std::string shortestText(T value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

std::string numberText(const UserDefaultsStoreLinux::Entry& entry)
{
    switch (entry.kind) {
    case Kind::Bool:
        return entry.number != 0.0 ? "1" : "0";
    case Kind::Integer:
        return shortestText(static_cast<int32_t>(entry.number));
    case Kind::Float:
        return shortestText(static_cast<float>(entry.number));
    default:
        return shortestText(entry.number);
    }
}

bool isNumber(Kind kind)
{
    return kind == Kind::Bool || kind == Kind::Integer || kind == Kind::Float || kind == Kind::Double;
}

// ---- File format

void appendEscaped(std::string& out, const std::string& bytes)
{
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > ' ' && byte <= '~' && byte != '%') {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHexDigits[byte >> 4]);
            out.push_back(kHexDigits[byte & 0x0F]);
        }
    }
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool unescape(std::string_view field, std::string& out)
{
    out.clear();
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        const auto byte = static_cast<unsigned char>(field[i]);
        if (byte <= ' ' || byte > '~')
            return false;
        if (byte != '%') {
            out.push_back(field[i]);
            continue;
        }
        if (i + 2 >= field.size())
            return false;
        const int high = hexValue(field[i + 1]);
        const int low = hexValue(field[i + 2]);
        if (high < 0 || low < 0)
            return false;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return true;
}

// Parses the whole field as a number of type T; nothing before or after it.
template <typename T>
bool parseWhole(std::string_view field, T& out)
{
    if (field.empty())
        return false;
    const auto result = std::from_chars(field.data(), field.data() + field.size(), out);
    return result.ec == std::errc() && result.ptr == field.data() + field.size();
}

bool parseEntryLine(std::string_view line, std::string& outKey, UserDefaultsStoreLinux::Entry& outEntry)
{
    if (line.size() < 3 || line[1] != ' ')
        return false;
    const size_t separator = line.find(' ', 2);
    if (separator == std::string_view::npos)
        return false;
    if (!unescape(line.substr(2, separator - 2), outKey))
        return false;
    const std::string_view value = line.substr(separator + 1);
    outEntry.bytes.clear();
    outEntry.number = 0.0;
    switch (line[0]) {
    case 'b':
        outEntry.kind = Kind::Bool;
        if (value != "0" && value != "1")
            return false;
        outEntry.number = value == "1" ? 1.0 : 0.0;
        return true;
    case 'i': {
        outEntry.kind = Kind::Integer;
        int32_t number = 0;
        if (!parseWhole(value, number))
            return false;
        outEntry.number = number;
        return true;
    }
    case 'f': {
        outEntry.kind = Kind::Float;
        float number = 0.0f;
        if (!parseWhole(value, number))
            return false;
        outEntry.number = number;
        return true;
    }
    case 'd':
        outEntry.kind = Kind::Double;
        return parseWhole(value, outEntry.number);
    case 's':
        outEntry.kind = Kind::String;
        return unescape(value, outEntry.bytes);
    case 'x':
        outEntry.kind = Kind::Data;
        return unescape(value, outEntry.bytes);
    default:
        return false;
    }
}

// Reads the file into outEntries; 0 when it parsed, else the number of the first line that did not (1-based).
int parseStoreText(const std::string& text, std::map<std::string, UserDefaultsStoreLinux::Entry>& outEntries)
{
    outEntries.clear();
    const std::string header = std::string(kHeader) + std::to_string(UserDefaultsStoreLinux::kFormatVersion);
    size_t begin = 0;
    int lineNumber = 0;
    bool ended = false;
    while (begin < text.size()) {
        ++lineNumber;
        const size_t end = text.find('\n', begin);
        // Only a cut-off write leaves a last line without its line feed.
        if (end == std::string::npos || ended)
            return lineNumber;
        const std::string_view line(text.data() + begin, end - begin);
        begin = end + 1;
        if (lineNumber == 1) {
            if (line != header)
                return lineNumber;
            continue;
        }
        if (line.substr(0, kEndLine.size()) == kEndLine) {
            size_t count = 0;
            if (!parseWhole(line.substr(kEndLine.size()), count) || count != outEntries.size())
                return lineNumber;
            ended = true;
            continue;
        }
        std::string key;
        UserDefaultsStoreLinux::Entry entry;
        // Keys come sorted and once each; anything else was not written by this store.
        if (!parseEntryLine(line, key, entry) || (!outEntries.empty() && outEntries.rbegin()->first >= key))
            return lineNumber;
        outEntries.emplace_hint(outEntries.end(), std::move(key), std::move(entry));
    }
    return ended ? 0 : lineNumber + 1;
}

std::string storeText(const std::map<std::string, UserDefaultsStoreLinux::Entry>& entries)
{
    std::string text(kHeader);
    text += std::to_string(UserDefaultsStoreLinux::kFormatVersion);
    text.push_back('\n');
    for (const auto& [key, entry] : entries) {
        text.push_back(static_cast<char>(entry.kind));
        text.push_back(' ');
        appendEscaped(text, key);
        text.push_back(' ');
        if (isNumber(entry.kind))
            text += numberText(entry);
        else
            appendEscaped(text, entry.bytes);
        text.push_back('\n');
    }
    text += kEndLine;
    text += std::to_string(entries.size());
    text.push_back('\n');
    return text;
}

// Replaces the store file whole, making its folders first.
bool writeStoreFile(const std::string& path, const std::string& text)
{
    const size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    // The folders are the user's own, so they are created private.
    if (slash != 0 && slash != std::string::npos && !detail::makeDirectories(directory, 0700)) {
        log("UserDefaultsStore: can not create %s: %s", directory.c_str(), std::strerror(errno));
        return false;
    }
    // Readable by its owner only, which suits values kept in clear.
    if (!detail::replaceFileAtomically(path, text.data(), text.size(), 0600)) {
        log("UserDefaultsStore: can not write %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    // The rename itself lasts once the directory is on disk.
    const int directoryFd = ::open(directory.empty() ? "/" : directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (directoryFd >= 0) {
        ::fsync(directoryFd);
        ::close(directoryFd);
    }
    return true;
}

enum class ReadResult
{
    Ok,
    Missing,
    Failed,
};

ReadResult readStoreFile(const std::string& path, std::string& outText)
{
    if (detail::readWholeFile(path, outText))
        return ReadResult::Ok;
    return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
}

} // namespace

// ---- Public interface

std::string UserDefaultsStoreLinux::getConfigDirectory()
{
    return detail::userDirectoryPath({"GX_CONFIG_PATH", "XDG_CONFIG_HOME", ".config/gx/", true}, kHomeFallback);
}

std::string getUserCachesDirectory()
{
    std::string directory =
        detail::userDirectoryPath({"GX_CACHE_PATH", "XDG_CACHE_HOME", ".cache/gx/", true}, kHomeFallback);
    while (directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    return directory;
}

UserDefaultsStore* UserDefaultsStore::getStandard()
{
    // Never deleted: code running while the process exits may still read settings. What was set but not
    // synchronised is written at exit, as the device's database does.
    static UserDefaultsStoreLinux* const s_standard = [] {
        auto* store = new UserDefaultsStoreLinux(UserDefaultsStoreLinux::getConfigDirectory() +
                                                 UserDefaultsStoreLinux::kFileName);
        std::atexit([] { UserDefaultsStore::getStandard()->synchronize(); });
        return store;
    }();
    return s_standard;
}

UserDefaultsStoreLinux::UserDefaultsStoreLinux(std::string filePath) : m_filePath(std::move(filePath))
{
    std::lock_guard<std::mutex> lock(m_mutex);
    loadLocked();
}

UserDefaultsStoreLinux::~UserDefaultsStoreLinux() = default;

void UserDefaultsStoreLinux::reload()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    loadLocked();
}

bool UserDefaultsStoreLinux::isLoadFailed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loadFailed;
}

void UserDefaultsStoreLinux::loadLocked()
{
    m_entries.clear();
    m_dirty = false;
    m_loadFailed = false;
    std::string text;
    const ReadResult read = readStoreFile(m_filePath, text);
    if (read == ReadResult::Missing)
        return;
    if (read == ReadResult::Failed) {
        log("UserDefaultsStore: can not read %s: %s; starting empty", m_filePath.c_str(), std::strerror(errno));
        m_loadFailed = true;
        return;
    }
    if (const int badLine = parseStoreText(text, m_entries)) {
        log("UserDefaultsStore: %s is not a version %d store (line %d); starting empty, the file is kept until "
            "the next write",
            m_filePath.c_str(), kFormatVersion, badLine);
        m_entries.clear();
        m_loadFailed = true;
    }
}

void UserDefaultsStoreLinux::storeLocked(const std::string& key, Entry entry)
{
    m_entries[key] = std::move(entry);
    m_dirty = true;
}

bool UserDefaultsStoreLinux::hasKey(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.count(key) != 0;
}

UserDefaultsStore::StoredKind UserDefaultsStoreLinux::getKind(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return StoredKind::None;
    switch (it->second.kind) {
    case Kind::Bool: return StoredKind::Bool;
    case Kind::Integer: return StoredKind::Integer;
    case Kind::Float: return StoredKind::Float;
    case Kind::Double: return StoredKind::Double;
    case Kind::String: return StoredKind::String;
    case Kind::Data: return StoredKind::Data;
    }
    return StoredKind::None;
}

bool UserDefaultsStoreLinux::getBool(const std::string& key, bool* outValue) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(key);
    if (it == m_entries.end() || it->second.kind == Kind::Data)
        return false;
    const Entry& entry = it->second;
    const bool value = entry.kind == Kind::String ? textBoolValue(entry.bytes) : entry.number != 0.0;
    if (outValue)
        *outValue = value;
    return true;
}

bool UserDefaultsStoreLinux::getInteger(const std::string& key, int32_t* outValue) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(key);
    if (it == m_entries.end() || it->second.kind == Kind::Data)
        return false;
    const Entry& entry = it->second;
    const int32_t value = entry.kind == Kind::String ? textIntegerValue(entry.bytes) : saturateToInt32(entry.number);
    if (outValue)
        *outValue = value;
    return true;
}

bool UserDefaultsStoreLinux::getFloat(const std::string& key, float* outValue) const
{
    double value = 0.0;
    if (!getDouble(key, &value))
        return false;
    if (outValue)
        *outValue = static_cast<float>(value);
    return true;
}

bool UserDefaultsStoreLinux::getDouble(const std::string& key, double* outValue) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(key);
    if (it == m_entries.end() || it->second.kind == Kind::Data)
        return false;
    const Entry& entry = it->second;
    const double value = entry.kind == Kind::String ? textDoubleValue(entry.bytes) : entry.number;
    if (outValue)
        *outValue = value;
    return true;
}

bool UserDefaultsStoreLinux::getString(const std::string& key, std::string* outValue) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(key);
    if (it == m_entries.end() || it->second.kind == Kind::Data)
        return false;
    if (outValue)
        *outValue = it->second.kind == Kind::String ? it->second.bytes : numberText(it->second);
    return true;
}

bool UserDefaultsStoreLinux::getData(const std::string& key, Data* outValue) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(key);
    if (it == m_entries.end() || it->second.kind != Kind::Data)
        return false;
    if (outValue) {
        const std::string& bytes = it->second.bytes;
        outValue->clear();
        outValue->copy(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int64_t>(bytes.size()));
    }
    return true;
}

void UserDefaultsStoreLinux::setBool(const std::string& key, bool value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    storeLocked(key, Entry{Kind::Bool, value ? 1.0 : 0.0, {}});
}

void UserDefaultsStoreLinux::setInteger(const std::string& key, int32_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    storeLocked(key, Entry{Kind::Integer, static_cast<double>(value), {}});
}

void UserDefaultsStoreLinux::setFloat(const std::string& key, float value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    storeLocked(key, Entry{Kind::Float, static_cast<double>(value), {}});
}

void UserDefaultsStoreLinux::setDouble(const std::string& key, double value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    storeLocked(key, Entry{Kind::Double, value, {}});
}

void UserDefaultsStoreLinux::setString(const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    storeLocked(key, Entry{Kind::String, 0.0, value});
}

void UserDefaultsStoreLinux::setData(const std::string& key, const unsigned char* bytes, int64_t size)
{
    std::string copy;
    if (bytes != nullptr && size > 0)
        copy.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    std::lock_guard<std::mutex> lock(m_mutex);
    storeLocked(key, Entry{Kind::Data, 0.0, std::move(copy)});
}

void UserDefaultsStoreLinux::removeKey(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_entries.erase(key) != 0)
        m_dirty = true;
}

bool UserDefaultsStoreLinux::synchronize()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Without changes nothing is written, so an unusable file stays on disk for a closer look.
    if (!m_dirty)
        return true;
    if (!writeStoreFile(m_filePath, storeText(m_entries)))
        return false;
    m_dirty = false;
    m_loadFailed = false;
    return true;
}

} // namespace gx
