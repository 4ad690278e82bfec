#pragma once
// SdkForm: the body of the SDK's form requests, and the filling of address templates from configuration.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sdk {

class SdkValue;

/**
 * key=value pairs joined by "&" in the order added, every key and value encoded as application/x-www-form-urlencoded
 * bodies are (letters, digits and "-._~" kept, a space as "+", any other byte as "%XX"), so that "+", "%", "&" and "=" in a password or receipt reach the
 * server as they were typed.
 */
class SdkForm
{
public:
    static constexpr const char kContentType[] = "application/x-www-form-urlencoded";

    /** Appends a pair. */
    SdkForm& add(const std::string& key, const std::string& value);
    /** Appends a pair with the value's text form ("(null)" for a missing value). */
    SdkForm& add(const std::string& key, const SdkValue* value);

    /** The encoded body. */
    std::string encoded() const;
    /** The pairs as added, not encoded. */
    const std::vector<std::pair<std::string, std::string>>& fields() const { return m_fields; }

    /**
     * The template with each of its "%@" markers replaced, in order, by the percent-encoded values; nothing else of
     * the template is read. Nothing (and a log line naming `what`) when the template holds another number of
     * markers than there are values.
     */
    static std::optional<std::string> fillTemplate(const std::string& text, const std::vector<std::string>& values,
                                                   const char* what);

private:
    std::vector<std::pair<std::string, std::string>> m_fields;
};

} // namespace sdk
