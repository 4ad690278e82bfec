#include "gx/platform/application_protocol.h"

#include "gx/runtime/autorelease_pool.h"

namespace gx {

ApplicationProtocol::~ApplicationProtocol()
{
    PoolManager::destroyInstance();
}

namespace utils {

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

} // namespace utils

} // namespace gx
