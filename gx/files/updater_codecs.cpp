#include "gx/files/updater_codecs.h"

#include "gx/files/file_utils.h"
#include "gx/files/xxtea.h"
#include "gx/base/base64.h"
#include "gx/base/data.h"
#include "gx/base/memory_pool.h"
#include "gx/base/string_utils.h"
#include "gx/base/utils.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <unordered_set>

namespace gx {

namespace {

// XXTEA reads at most 16 key bytes, so a longer key never needs its full length passed on.
uint32_t usableKeyLength(const std::string& key)
{
    return static_cast<uint32_t>(std::min<size_t>(key.size(), 16));
}

const unsigned char* bytesOf(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Reads the leading number as the C library does (spaces, sign, digits), but saturates at the 32-bit range
// instead of leaving an overflow undefined.
int32_t leadingNumber(const std::string& text)
{
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

} // namespace

std::string encodeTextWithKey(const std::string& text, const std::string& key)
{
    if (text.size() > UINT32_MAX)
        return std::string();
    uint32_t cipherLength = 0;
    unsigned char* cipher = xxtea_encrypt(bytesOf(text), static_cast<uint32_t>(text.size()), bytesOf(key),
                                          usableKeyLength(key), &cipherLength);
    if (cipher == nullptr)
        return std::string();
    char* base64 = nullptr;
    const uint32_t base64Length = base64Encode(cipher, cipherLength, &base64);
    MemoryPool::free(cipher);
    if (base64 == nullptr)
        return std::string();
    std::string encoded = urlEncode(std::string_view(base64, base64Length));
    MemoryPool::free(base64);
    return encoded;
}

bool decodeTextWithKey(Data& data, const std::string& key, bool release, int64_t maxInflatedLength)
{
    if (data.isNull())
        return false;
    const unsigned char* bytes = data.getBytes();
    int64_t size = data.getSize();
    // The inflated block is the codec's own, so it is released when replaced whatever the caller's flag says.
    bool ownsBytes = release;

    if (ZipUtils::isGZipBuffer(bytes, size)) {
        // Replies come from the network: a stream that inflates past the cap is refused, not followed.
        const int64_t limit = std::min(maxInflatedLength, ZipUtils::kDefaultInflateLimit);
        const int64_t hint = std::min(ZipUtils::kDefaultInflateHint, limit);
        unsigned char* inflated = nullptr;
        const int64_t inflatedLength = ZipUtils::inflateMemoryWithHint(bytes, size, &inflated, hint, limit);
        if (inflatedLength <= 0 || inflated == nullptr) {
            MemoryPool::free(inflated);
            return false;
        }
        if (release)
            data.clear();
        data.fastSet(inflated, inflatedLength);
        bytes = inflated;
        size = inflatedLength;
        ownsBytes = true;
    }

    if (size > UINT32_MAX)
        return false;
    unsigned char* decoded = nullptr;
    const int32_t decodedLength = base64DecodeAlloc(bytes, static_cast<uint32_t>(size), &decoded);
    if (decodedLength <= 0 || decoded == nullptr) {
        MemoryPool::free(decoded);
        return false;
    }

    uint32_t plainLength = 0;
    unsigned char* plain = xxtea_decrypt(decoded, static_cast<uint32_t>(decodedLength), bytesOf(key),
                                         usableKeyLength(key), &plainLength);
    MemoryPool::free(decoded);
    if (plain == nullptr || plainLength == 0) {
        MemoryPool::free(plain);
        return false;
    }

    if (ownsBytes)
        data.clear();
    data.fastSet(plain, plainLength);
    return true;
}

std::string urlEncode(std::string_view text)
{
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            encoded.push_back(ch);
        } else if (c == ' ') {
            encoded.push_back('+');
        } else {
            encoded.push_back('%');
            encoded.push_back(kHexDigits[c >> 4]);
            encoded.push_back(kHexDigits[c & 0x0F]);
        }
    }
    return encoded;
}

std::string formatHex(int32_t value, int width)
{
    // A negative printf width would pad with spaces on the right.
    return StringUtils::format("%0*x", std::max(width, 0), static_cast<unsigned>(value));
}

std::string patchNumberName(const std::string& text)
{
    const int32_t number = leadingNumber(text);
    if (number < 0)
        return text;
    if (number == 0)
        return text == "0" ? text : std::string();
    const std::string hex = formatHex(number, 2);
    return utils::getMD5Hex(hex.data(), hex.size());
}

std::string patchFolderName(int32_t patch, int32_t attempt)
{
    const std::string seed = formatHex(patch, 6) + formatHex(attempt, 2);
    return utils::getMD5Hex(seed.data(), seed.size()).substr(0, 6);
}

std::unordered_map<int32_t, std::string> patchFolderNames(int32_t highest)
{
    std::unordered_map<int32_t, std::string> names;
    if (highest < 0 || highest > kMaxPatchFolderIndex)
        return names;
    std::unordered_set<std::string> taken;
    names.reserve(static_cast<size_t>(highest) + 1);
    taken.reserve(static_cast<size_t>(highest) + 1);
    for (int32_t patch = 0; patch <= highest; ++patch) {
        // A name already given to a lower index is drawn again with the next attempt number.
        for (int32_t attempt = 0;; ++attempt) {
            std::string name = patchFolderName(patch, attempt);
            if (name.empty())
                return {};
            if (taken.insert(name).second) {
                names.emplace(patch, std::move(name));
                break;
            }
        }
    }
    return names;
}

int64_t findFourCharPattern(std::string_view text, int64_t start, std::string_view pattern, int64_t limit)
{
    if (pattern.size() < 4 || start < 0)
        return -1;
    // The text ends at its first NUL, as a C text would.
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    const auto length = static_cast<int64_t>(text.size());
    for (int64_t i = start; i + 4 <= length; ++i) {
        if (limit >= 0 && i + 3 >= limit)
            return -1;
        if (text.compare(static_cast<size_t>(i), 4, pattern.substr(0, 4)) == 0)
            return i;
    }
    return -1;
}

int64_t findCharBackward(std::string_view text, int64_t position, char character)
{
    if (position < 0 || text.empty())
        return -1;
    // Positions past the end hold no byte; the search starts at the last one.
    int64_t i = std::min(position, static_cast<int64_t>(text.size()) - 1);
    for (; i >= 0; --i) {
        if (text[static_cast<size_t>(i)] == character)
            return i;
    }
    return -1;
}

std::string FileUtils::encodeTextWithKey(const std::string& text, const std::string& key)
{
    return gx::encodeTextWithKey(text, key);
}

bool FileUtils::decodeTextWithKey(Data& data, const std::string& key, bool release)
{
    return gx::decodeTextWithKey(data, key, release);
}

} // namespace gx
