/*
 * Each factory starts from a nil object and sets its kind with the payload that kind uses;
 * description() later picks its format from the same tags. Dictionaries are held as shared
 * immutable snapshots, so copying an object never copies the entries.
 */
#include "gx/platform/platform_class_runtime.h"

#include <cstdio>
#include <utility>

namespace gx {

PlatformObject PlatformObject::boolean(bool value)
{
    PlatformObject object;
    object.m_kind = Kind::Number;
    object.m_numberType = 'B';
    object.m_number = value ? 1.0 : 0.0;
    return object;
}

PlatformObject PlatformObject::integer(int value)
{
    PlatformObject object;
    object.m_kind = Kind::Number;
    object.m_numberType = 'i';
    object.m_number = value;
    return object;
}

PlatformObject PlatformObject::floating(float value)
{
    PlatformObject object;
    object.m_kind = Kind::Number;
    object.m_numberType = 'f';
    // Widening to double is exact, but the type code must stay 'f': 0.1f would otherwise print as
    // 0.1000000014901161 instead of 0.1.
    object.m_number = value;
    return object;
}

PlatformObject PlatformObject::doubleNumber(double value)
{
    PlatformObject object;
    object.m_kind = Kind::Number;
    object.m_numberType = 'd';
    object.m_number = value;
    return object;
}

PlatformObject PlatformObject::text(std::string value)
{
    PlatformObject object;
    object.m_kind = Kind::Text;
    object.m_text = std::move(value);
    return object;
}

PlatformObject PlatformObject::dictionary(const PlatformDictionary& value)
{
    PlatformObject object;
    object.m_kind = Kind::Dictionary;
    // Later changes to the caller's dictionary don't reach this copy, so a dictionary can't come
    // to contain itself and description() always ends its recursion.
    object.m_dictionary = std::make_shared<const PlatformDictionary>(value);
    return object;
}

PlatformObject PlatformObject::other(std::string description)
{
    PlatformObject object;
    object.m_kind = Kind::Other;
    object.m_text = std::move(description);
    return object;
}

std::string PlatformObject::description() const
{
    switch (m_kind) {
    case Kind::Nil:
        return "(null)";
    case Kind::Number: {
        if (m_numberType == 'B' || m_numberType == 'i')
            return std::to_string(static_cast<long long>(m_number));
        // The platform prints floats with 7 significant digits and doubles with 16.
        char buffer[32];
        // The longest result is 23 characters, such as -1.234567890123456e-308, so the buffer has
        // room.
        std::snprintf(buffer, sizeof buffer, m_numberType == 'f' ? "%.7g" : "%.16g", m_number);
        return buffer;
    }
    case Kind::Text:
    case Kind::Other:
        return m_text;
    case Kind::Dictionary: {
        std::string text = "{\n";
        // A nested dictionary's lines keep their own four-space indent; it doesn't deepen with the
        // level.
        for (const auto& entry : m_dictionary->entries())
            text += "    " + entry.first + " = " + entry.second.description() + ";\n";
        return text + "}";
    }
    }
    return std::string();
}

void PlatformDictionary::setObject(const std::string& key, PlatformObject object)
{
    m_entries[key] = std::move(object);
}

const PlatformObject* PlatformDictionary::objectForKey(const std::string& key) const
{
    // Looking up with find adds no entry for a missing key; a stored nil still gives a non-null
    // pointer.
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? nullptr : &found->second;
}

} // namespace gx
