#pragma once
// The factory names of the studio readers and components, and the mapping of stored class names.

#include <string>

namespace studio {

/**
 * Registers the reader and component names of this folder with the object factory again, with the widget
 * names they build on (the first registration of a name stays). A director purge empties the factory.
 */
void registerObjectTypes();

/** The class name an entry's stored name stands for ("Panel" is "Layout"); others pass unchanged. */
std::string mapStudioClassName(const std::string& name);

} // namespace studio
