#pragma once
// The "FileData" and "BlendFunc" children of a project element, as the particle and sprite readers read them, and
// the check the widget readers make before they load a stored image.

#include "gx/studio/loader/scene_file_generated.h"

#include <string>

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

/** True when the path names a file that exists; never for the empty path. */
bool fileExists(const std::string& path);

/** The kind to load a stored image with (0 a file, 1 a frame), or -1 when it cannot be found: kind 0 needs a file
 *  that exists, kind 1 a frame of the loaded sheets. With frameFallback, a kind-0 name that is no file but names a
 *  frame loads as that frame. */
int findStoredImage(const std::string& name, int kind, bool frameFallback);

/** Loads the image of a stored resource table with the widget's loader when findStoredImage finds it; nothing for
 *  an absent table or one without a path. */
template <typename Widget, typename Loader>
void loadStoredImage(Widget* widget, Loader load, const schema::ResourceRef* ref, bool frameFallback)
{
    if (!ref || !ref->path())
        return;
    const int kind = findStoredImage(ref->path()->str(), ref->resourceType(), frameFallback);
    if (kind >= 0)
        (widget->*load)(ref->path()->str(), static_cast<typename Widget::TextureResType>(kind));
}

} // namespace studio::detail
