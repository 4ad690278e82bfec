#pragma once
// The rules typed texts keep to, and the blank test the SDK applies to every value.

#include <string>

namespace sdk {

class SdkValue;

/** Stateless checks of values and typed texts. */
class InputRules
{
public:
    /** True for a missing value, a null, "<null>", "(null)", and texts of only spaces and tabs (line breaks
     *  count). */
    bool isBlank(const SdkValue* value);
    /** isBlank for a text. */
    bool isBlank(const std::string& text);
    /** 3 to 32 of ASCII letters, digits, "_", "@" and ".". */
    bool isUserName(const std::string& text);
    /** 6 to 20 of ASCII letters, digits, ".", "_", "%", "@", "+" and "-". */
    bool isPassword(const std::string& text);
    /** A local part of ASCII letters, digits and "._%+-", "@", a domain of letters, digits, "." and "-", a dot,
     *  then 2 to 10 letters. */
    bool isEmail(const std::string& text);
};

} // namespace sdk
