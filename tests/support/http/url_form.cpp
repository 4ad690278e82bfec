#include "tests/support/http/url_form.h"

#include <cctype>
#include <cstdlib>

namespace gx::test {

std::string urlDecode(const std::string& text)
{
    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            plain += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            plain += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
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
