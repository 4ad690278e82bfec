#pragma once
// The common fields of a studio component entry, read alike from its JSON object or its binary children.

#include <string>

namespace studio {
struct ComponentSerialData;
}

namespace studio::detail {

/** What an entry holds; a has* flag is false where the entry lacks the key or position. */
struct ComponentEntry
{
    bool binary = false;
    std::string className;
    bool hasName = false;
    std::string name;
    bool hasPath = false;
    std::string path;
    bool hasPlist = false;
    std::string plistFile;
    /** -1 when a JSON entry gives none. */
    int resourceType = -1;
    /** False for a binary entry without position 5. */
    bool hasLoop = false;
    int loop = 0;
    bool hasAnimation = false;
    std::string animation;

    /** The name, or the class name when the entry has none. */
    const std::string& componentName() const { return hasName ? name : className; }
};

/**
 * Reads an entry; false when the record is null or holds no road, the class name is missing, or there is no file
 * data (JSON: absent or null; binary: fewer than 5 children, or a child 4 with fewer than 3). A binary entry reads
 * its loop only with at least 6 children and its animation name with at least 7.
 */
bool readComponentEntry(const ComponentSerialData* record, ComponentEntry& out);

/** The full path of a file found through the search paths; the name unchanged when none is found. */
std::string resolvedPath(const std::string& name);

} // namespace studio::detail
