#pragma once
// Lookups by name and key shared by the classic and the buffer-drawn tile maps.

#include "gx/base/value.h"
#include "gx/tilemap/tmx_object_group.h"

#include <string>

namespace gx::detail {

/** The first child of type Layer named layerName, or null. */
template <typename Layer, typename Children>
Layer* tmxLayerNamed(const Children& children, const std::string& layerName)
{
    for (auto* child : children) {
        if (auto* layer = dynamic_cast<Layer*>(child)) {
            if (layer->getLayerName() == layerName)
                return layer;
        }
    }
    return nullptr;
}

/** The first object group named groupName, or null. */
template <typename Groups>
TMXObjectGroup* tmxObjectGroupNamed(const Groups& groups, const std::string& groupName)
{
    for (TMXObjectGroup* group : groups) {
        if (group->getGroupName() == groupName)
            return group;
    }
    return nullptr;
}

/** The value under key, or a null value. */
template <typename Map, typename Key>
Value tmxValueAt(const Map& map, const Key& key)
{
    const auto found = map.find(key);
    return found != map.end() ? found->second : Value();
}

} // namespace gx::detail
