#include "sdk/core/input_rules.h"

#include "sdk/base/sdk_value.h"

#include <cstring>

namespace sdk {

namespace {

bool isBlankText(const std::string& text)
{
    if (text == "<null>" || text == "(null)")
        return true;
    return text.find_first_not_of(" \t") == std::string::npos;
}

bool isAsciiAlnum(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isAsciiLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whole text of min..max characters, each alphanumeric or in extra. The length is checked first, so long input
// costs nothing.
bool matchesClass(const std::string& text, size_t min, size_t max, const char* extra)
{
    if (text.size() < min || text.size() > max)
        return false;
    for (const unsigned char c : text) {
        if (!isAsciiAlnum(c) && (c == '\0' || !std::strchr(extra, c)))
            return false;
    }
    return true;
}

} // namespace

bool InputRules::isBlank(const SdkValue* value)
{
    if (!value || value->isNull())
        return true;
    return value->isText() && isBlankText(value->textValue());
}

bool InputRules::isBlank(const std::string& text)
{
    return isBlankText(text);
}

bool InputRules::isUserName(const std::string& text)
{
    return matchesClass(text, 3, 32, "_@.");
}

bool InputRules::isPassword(const std::string& text)
{
    return matchesClass(text, 6, 20, "._%@+-");
}

bool InputRules::isEmail(const std::string& text)
{
    // Neither part may hold "@", so the address splits at its only one.
    const size_t at = text.find('@');
    if (at == std::string::npos || at == 0 || text.find('@', at + 1) != std::string::npos)
        return false;
    for (size_t i = 0; i < at; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!isAsciiAlnum(c) && c != '.' && c != '_' && c != '%' && c != '+' && c != '-')
            return false;
    }
    const std::string domain = text.substr(at + 1);
    for (const unsigned char c : domain) {
        if (!isAsciiAlnum(c) && c != '.' && c != '-')
            return false;
    }
    // Only the last dot can start the ending: anything after another dot holds a dot, which is no letter.
    const size_t dot = domain.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    const size_t ending = domain.size() - dot - 1;
    if (ending < 2 || ending > 10)
        return false;
    for (size_t i = dot + 1; i < domain.size(); ++i) {
        if (!isAsciiLetter(static_cast<unsigned char>(domain[i])))
            return false;
    }
    return true;
}

} // namespace sdk
