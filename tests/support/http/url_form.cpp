#include "tests/support/http/url_form.h"

namespace gx::test {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string urlDecode(const std::string& text)
{
    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            plain += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            plain += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

std::vector<std::pair<std::string, std::string>> decodeForm(const std::string& body)
{
    std::vector<std::pair<std::string, std::string>> fields;
    size_t from = 0;
    while (from <= body.size()) {
        size_t end = body.find('&', from);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(from, end - from);
        if (!pair.empty()) {
            const size_t equals = pair.find('=');
            if (equals == std::string::npos)
                fields.emplace_back(urlDecode(pair), std::string());
            else
                fields.emplace_back(urlDecode(pair.substr(0, equals)), urlDecode(pair.substr(equals + 1)));
        }
        from = end + 1;
    }
    return fields;
}

} // namespace gx::test
