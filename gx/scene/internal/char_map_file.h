#pragma once
// The property list of a character map, read the same way by the char-map font and the atlas label.

#include <string>

namespace gx::detail {

struct CharMapFile
{
    std::string directory; // the list's folder, with a trailing slash
    std::string textureName; // "textureFilename", relative to directory
    int itemWidth = 0;
    int itemHeight = 0;
    int firstChar = 0;
};

/** Reads plistFile into out; false, logged under who, when its image name is missing or leaves its folder. */
bool readCharMapFile(const char* who, const std::string& plistFile, CharMapFile* out);

} // namespace gx::detail
