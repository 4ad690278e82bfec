#include "gx/studio/loader/ui_file_directory.h"

namespace studio {
namespace {

std::string& directoryStorage()
{
    static std::string directory;
    return directory;
}

} // namespace

const std::string& uiFileDirectory()
{
    return directoryStorage();
}

void setUiFileDirectory(const std::string& directory)
{
    directoryStorage() = directory;
}

} // namespace studio
