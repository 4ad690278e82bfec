#include "sdk/core/sdk_form.h"

#include "gx/runtime/base/log.h"
#include "sdk/core/sdk_value.h"

namespace sdk {

namespace {

constexpr const char kMarker[] = "%@";

} // namespace

SdkForm& SdkForm::add(const std::string& key, const std::string& value)
{
    m_fields.emplace_back(key, value);
    return *this;
}

SdkForm& SdkForm::add(const std::string& key, const SdkValue* value)
{
    return add(key, SdkValue::textForm(value));
}

std::string SdkForm::encoded() const
{
    std::string body;
    for (const auto& field : m_fields) {
        if (!body.empty())
            body += '&';
        body += percentEncode(field.first);
        body += '=';
        body += percentEncode(field.second);
    }
    return body;
}

std::string SdkForm::percentEncode(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const unsigned char c : text) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::optional<std::string> SdkForm::fillTemplate(const std::string& text, const std::vector<std::string>& values,
                                                 const char* what)
{
    size_t markers = 0;
    for (size_t at = text.find(kMarker); at != std::string::npos; at = text.find(kMarker, at + 2))
        ++markers;
    if (markers != values.size()) {
        gx::log("SDK: the address template %s holds %zu markers, not %zu; nothing is sent", what ? what : "",
                markers, values.size());
        return std::nullopt;
    }
    std::string out;
    size_t from = 0;
    for (const std::string& value : values) {
        const size_t at = text.find(kMarker, from);
        out.append(text, from, at - from);
        out += percentEncode(value);
        from = at + 2;
    }
    out.append(text, from, std::string::npos);
    return out;
}

} // namespace sdk
