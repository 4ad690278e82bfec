/*
 * Turns a character map's property list into its folder, image name, item size and first
 * character, and refuses the list when the image name fails the folder check.
 */
#include "gx/scene/internal/char_map_file.h"

#include "gx/files/file_utils.h"
#include "gx/files/path_check.h"
#include "gx/base/log.h"
#include "gx/base/value.h"

namespace gx::detail {

bool readCharMapFile(const char* who, const std::string& plistFile, CharMapFile* out)
{
    const std::string path = FileUtils::getInstance()->fullPathForFilename(plistFile);
    const size_t slash = path.rfind('/');
    // "res/fonts/digits.plist" gives "res/fonts/", ready for the image name to be appended.
    out->directory = (slash == std::string::npos ? path : path.substr(0, slash)) + "/";
    const ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(path);
    out->textureName = valueAt(dictionary, "textureFilename").asString();
    // The map names its image next to itself; a name climbing out of that folder could read any file.
    if (!staysInsideFolder(out->textureName)) {
        log("%s: \"%s\" names the image \"%s\", missing or outside its folder", who, plistFile.c_str(),
            out->textureName.c_str());
        return false;
    }
    // Read only once the name has passed, so a refused list leaves the caller's sizes untouched,
    // though directory and textureName are already overwritten.
    out->itemWidth = valueAt(dictionary, "itemWidth").asInt();
    out->itemHeight = valueAt(dictionary, "itemHeight").asInt();
    out->firstChar = valueAt(dictionary, "firstChar").asInt();
    return true;
}

} // namespace gx::detail
