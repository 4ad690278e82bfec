#pragma once
// Fixtures of the older studio scene files in binary studio data: roots and game objects laid out with the child
// positions the scene reader reads by index (root: objects 11, triggers 13, components 15; game object: class 1,
// objects 12, components 13).

#include "tests/studio/gx_data_writer.h"

#include <string>

namespace gx::test {

/** The count leading members, then props (one member per colon) and padding members up to the position. */
inline std::string paddedMembers(std::string members, int count, const std::string& props, int upTo)
{
    if (!props.empty()) {
        members += ", " + props;
        for (char c : props)
            count += c == ':' ? 1 : 0;
    }
    for (; count < upTo; ++count)
        members += ", \"pad" + std::to_string(count) + "\": 0";
    return members;
}

/** A game object of a binary scene; props are extra JSON members ("x": 1, ...) placed before the fixed ones. */
inline std::string oldSceneObject(const std::string& props, const std::string& objects = "[]",
                                  const std::string& components = "[]", const std::string& className = "GXNode")
{
    // Members 2..10 hold the properties and padding, so that objects and components land on 12 and 13.
    const std::string members = paddedMembers("\"p0\": 0, \"classname\": \"" + className + "\"", 2, props, 12);
    return "{" + members + ", \"gameobjects\": " + objects + ", \"components\": " + components + "}";
}

/** A binary scene root: root properties (at most 11 members), objects, triggers and components at their places. */
inline std::string oldSceneRoot(const std::string& props, const std::string& objects,
                                const std::string& triggers = "[]", const std::string& components = "[]")
{
    const std::string members = paddedMembers("\"classname\": \"GXNode\"", 1, props, 11);
    return "{" + members + ", \"gameobjects\": " + objects + ", \"pad12\": 0, \"Triggers\": " + triggers +
           ", \"pad14\": 0, \"components\": " + components + "}";
}

/** The binary file of a JSON tree, stored uncompressed. */
inline std::string oldSceneFile(const std::string& json)
{
    return gxFile(encodeGxBody(json), false);
}

} // namespace gx::test
