#pragma once
// The directory of the 1.x UI file being read: the 1.x UI reader sets it, the widget readers prefix names with it.

#include <string>

namespace studio {

/** The directory (with its trailing "/"), or empty. */
const std::string& uiFileDirectory();
void setUiFileDirectory(const std::string& directory);

} // namespace studio
