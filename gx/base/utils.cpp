#include "gx/base/utils.h"

#include "gx/base/data.h"

#include <openssl/evp.h>

#include <langinfo.h>
#include <sys/time.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace gx {

int gxNextPOT(int x)
{
    constexpr int kLargestPOT = 1 << 30;
    // Above 2^30 the next power of two does not fit the result; 0 reads as "no size" to every caller.
    if (x <= 0 || x > kLargestPOT)
        return 0;
    uint32_t v = static_cast<uint32_t>(x) - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int>(v + 1);
}

const char* getEngineVersion()
{
    return "gx-3.17";
}

} // namespace gx

namespace gx::utils {

namespace {

ClockSource& clockSource()
{
    static ClockSource s_source;
    return s_source;
}

} // namespace

void setClockSource(ClockSource source)
{
    clockSource() = std::move(source);
}

double gettime()
{
    if (const ClockSource& source = clockSource())
        return source();
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1000000.0;
}

int64_t getTimeInMilliseconds()
{
    if (const ClockSource& source = clockSource()) {
        const double seconds = source();
        return std::isfinite(seconds) ? static_cast<int64_t>(std::llround(seconds * 1000.0)) : 0;
    }
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) * 1000 + static_cast<int64_t>(now.tv_usec) / 1000;
}

namespace {

constexpr std::size_t kMaxTextLength = 255;
// A "." at this index or before leaves room for 7 digits behind it in the copy.
constexpr std::size_t kLastCutDot = 247;
constexpr std::size_t kDigitsAfterDot = 7;
// Room for a multi-byte radix put in place of the ".".
constexpr std::size_t kMaxRadixLength = 16;

// strtod reads the radix of the current locale, so under a locale with a "," it would stop at the ".".
// Put that radix in place of the first "." and cut the text at any radix already in it: the text then
// reads exactly as it would in the "C" locale.
double parseDoubleAsInCLocale(char* text, std::size_t length)
{
    const char* radix = nl_langinfo(RADIXCHAR);
    const std::size_t radixLength = radix ? std::strlen(radix) : 0;
    if (radixLength == 0 || radixLength > kMaxRadixLength || std::strcmp(radix, ".") == 0)
        return std::strtod(text, nullptr);

    // A radix never belongs to a number's syntax in the "C" locale, so the number ends before it.
    if (char* foreign = std::strstr(text, radix)) {
        *foreign = '\0';
        length = static_cast<std::size_t>(foreign - text);
    }
    char* dot = static_cast<char*>(std::memchr(text, '.', length));
    if (dot != nullptr) {
        char* rest = dot + 1;
        std::memmove(dot + radixLength, rest, length - static_cast<std::size_t>(rest - text) + 1);
        std::memcpy(dot, radix, radixLength);
    }
    return std::strtod(text, nullptr);
}

} // namespace

double atof(const char* str)
{
    if (str == nullptr)
        return 0.0;

    char buffer[kMaxTextLength + 1 + kMaxRadixLength];
    std::size_t length = strnlen(str, kMaxTextLength);
    std::memcpy(buffer, str, length);
    buffer[length] = '\0';

    if (const void* dot = std::memchr(buffer, '.', length)) {
        const std::size_t dotIndex = static_cast<std::size_t>(static_cast<const char*>(dot) - buffer);
        if (dotIndex <= kLastCutDot && dotIndex + 1 + kDigitsAfterDot < length) {
            length = dotIndex + 1 + kDigitsAfterDot;
            buffer[length] = '\0';
        }
    }
    return parseDoubleAsInCLocale(buffer, length);
}

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void writeHex(const unsigned char* data, size_t length, char* out)
{
    for (size_t i = 0; i < length; ++i) {
        out[2 * i] = kHexDigits[data[i] >> 4];
        out[2 * i + 1] = kHexDigits[data[i] & 0x0F];
    }
}

} // namespace

std::string getMD5Hex(const void* data, size_t length)
{
    if (data == nullptr && length != 0)
        return std::string();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    static const unsigned char kNothing = 0;
    if (EVP_Digest(data != nullptr ? data : &kNothing, length, digest, &digestLength, EVP_md5(), nullptr) != 1)
        return std::string();
    std::string hex(size_t(digestLength) * 2, '0');
    writeHex(digest, digestLength, &hex[0]);
    return hex;
}

char* bytesToHex(const unsigned char* data, size_t length)
{
    if (data == nullptr)
        length = 0;
    char* hex = new (std::nothrow) char[2 * length + 1];
    if (hex == nullptr)
        return nullptr;
    writeHex(data, length, hex);
    hex[2 * length] = '\0';
    return hex;
}

std::string getDataMD5Hash(const Data& data)
{
    if (data.isNull())
        return std::string();
    return getMD5Hex(data.getBytes(), static_cast<size_t>(data.getSize()));
}

Language getLanguageTypeByISO2(const char* code)
{
    struct Entry
    {
        const char* code;
        Language language;
    };
    // Compared in this order; only the first two characters of the code count.
    static const Entry kLanguages[] = {
        {"zh", Language::CHINESE},   {"ja", Language::JAPANESE},  {"fr", Language::FRENCH},
        {"it", Language::ITALIAN},   {"de", Language::GERMAN},    {"es", Language::SPANISH},
        {"nl", Language::DUTCH},     {"ru", Language::RUSSIAN},   {"hu", Language::HUNGARIAN},
        {"pt", Language::PORTUGUESE}, {"ko", Language::KOREAN},   {"ar", Language::ARABIC},
        {"nb", Language::NORWEGIAN}, {"pl", Language::POLISH},    {"tr", Language::TURKISH},
        {"uk", Language::UKRAINIAN}, {"ro", Language::ROMANIAN},  {"bg", Language::BULGARIAN},
        {"be", Language::BELARUSIAN},
    };
    if (!code || code[0] == '\0' || code[1] == '\0')
        return Language::ENGLISH;
    for (const Entry& entry : kLanguages) {
        if (code[0] == entry.code[0] && code[1] == entry.code[1])
            return entry.language;
    }
    return Language::ENGLISH;
}

} // namespace gx::utils
