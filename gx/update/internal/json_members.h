#pragma once
// Typed reads of JSON object members with the defaults the updater's formats give absent or mistyped members.

#include <rapidjson/document.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

namespace gx::update::detail {

/** The member's string, or fallback when it is absent or not a string. */
inline std::string stringMember(const rapidjson::Value& object, const char* key, const std::string& fallback = {})
{
    const auto member = object.FindMember(key);
    if (member == object.MemberEnd() || !member->value.IsString())
        return fallback;
    return std::string(member->value.GetString(), member->value.GetStringLength());
}

/** Whether the member is present and a string. */
inline bool hasStringMember(const rapidjson::Value& object, const char* key)
{
    const auto member = object.FindMember(key);
    return member != object.MemberEnd() && member->value.IsString();
}

/** The member's 32-bit integer, or fallback when it is absent, not an integer or out of range. */
inline int32_t intMember(const rapidjson::Value& object, const char* key, int32_t fallback = 0)
{
    const auto member = object.FindMember(key);
    return member != object.MemberEnd() && member->value.IsInt() ? member->value.GetInt() : fallback;
}

/** The member's 64-bit integer, or fallback. */
inline int64_t int64Member(const rapidjson::Value& object, const char* key, int64_t fallback = 0)
{
    const auto member = object.FindMember(key);
    return member != object.MemberEnd() && member->value.IsInt64() ? member->value.GetInt64() : fallback;
}

/** True only for the value true. */
inline bool isTrueMember(const rapidjson::Value& object, const char* key)
{
    const auto member = object.FindMember(key);
    return member != object.MemberEnd() && member->value.IsTrue();
}

/** Digest texts compare without regard to case, so they are kept in lower case. */
inline std::string lowerCaseDigest(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace gx::update::detail
