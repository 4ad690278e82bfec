/*
 * Finds a group's property or object by name and hands back copies, so changing a result leaves
 * the group as it was.
 */
#include "gx/tilemap/tmx_object_group.h"

namespace gx {

Value TMXObjectGroup::getProperty(const std::string& propertyName) const
{
    const auto found = m_properties.find(propertyName);
    return found != m_properties.end() ? found->second : Value();
}

ValueMap TMXObjectGroup::getObject(const std::string& objectName) const
{
    for (const Value& object : m_objects) {
        // Entries that are not maps, or have no name, are passed over without ending the search.
        if (object.getType() != Value::Type::MAP)
            continue;
        const ValueMap& map = object.asValueMap();
        const auto name = map.find("name");
        if (name != map.end() && name->second.asString() == objectName)
            return map;
    }
    return ValueMap();
}

} // namespace gx
