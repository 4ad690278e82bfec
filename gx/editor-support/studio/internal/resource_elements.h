#pragma once
// The "FileData" and "BlendFunc" children of a project element, as the particle and sprite readers read them.

namespace tinyxml2 {
class XMLElement;
}

namespace studio::detail {

struct ResourceElements
{
    const tinyxml2::XMLElement* fileData = nullptr;
    const tinyxml2::XMLElement* blendFunc = nullptr;
};

/** The last "FileData" and "BlendFunc" children of the element (null where there is none). */
ResourceElements findResourceElements(const tinyxml2::XMLElement* element);

} // namespace studio::detail
