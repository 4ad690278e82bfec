#pragma once
// gx::TMXObjectGroup: one object group of a TMX map (named objects with positions, sizes and points).

#include "gx/base/math/vec2.h"
#include "gx/base/ref.h"
#include "gx/base/value.h"

#include <string>

namespace gx {

/** An object group: each object is a ValueMap ("name", "type", "x", "y", "width", "height", "rotation", "gid",
 *  "id", its properties, and "points" or "polylinePoints"), in file order. */
class TMXObjectGroup : public Ref
{
public:
    TMXObjectGroup() = default;
    ~TMXObjectGroup() override = default;

    const std::string& getGroupName() const { return m_groupName; }
    void setGroupName(const std::string& groupName) { m_groupName = groupName; }

    /** A copy of the property, or a null value. */
    Value getProperty(const std::string& propertyName) const;
    /** A copy of the first object whose "name" reads as this text; an empty map when none does. */
    ValueMap getObject(const std::string& objectName) const;

    /** In pixels. */
    const Vec2& getPositionOffset() const { return m_positionOffset; }
    void setPositionOffset(const Vec2& offset) { m_positionOffset = offset; }

    const ValueMap& getProperties() const { return m_properties; }
    ValueMap& getProperties() { return m_properties; }
    void setProperties(const ValueMap& properties) { m_properties = properties; }

    const ValueVector& getObjects() const { return m_objects; }
    ValueVector& getObjects() { return m_objects; }
    void setObjects(const ValueVector& objects) { m_objects = objects; }

protected:
    std::string m_groupName;
    Vec2 m_positionOffset;
    ValueMap m_properties;
    ValueVector m_objects;
};

} // namespace gx
