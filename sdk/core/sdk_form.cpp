#include "sdk/core/sdk_form.h"

#include "gx/files/updater_codecs.h"
#include "gx/base/log.h"
#include "sdk/base/sdk_value.h"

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
        body += gx::urlEncode(field.first);
        body += '=';
        body += gx::urlEncode(field.second);
    }
    return body;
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
        out += gx::urlEncode(value);
        from = at + 2;
    }
    out.append(text, from, std::string::npos);
    return out;
}

} // namespace sdk
