#pragma once
// FileUtilsLinux: the Linux stand-in for the device's file layer: a resource root in place of the bundle, a per-user writable directory, POSIX calls.

#include "gx/files/file_utils.h"

#include <string>

namespace gx {

/** The platform subclass of FileUtils on Linux; relative lookups resolve inside the resource root directory. */
class FileUtilsLinux : public FileUtils {
public:
    /** Overrides the resource root ("GX_RESOURCE_ROOT", else the working directory); empty restores the default.
     *  An instance takes the root when it initialises, so set it before getInstance. */
    static void setResourceRoot(const std::string& path);
    /** The resource root as an absolute directory ending with "/". */
    static std::string getResourceRoot();

    ~FileUtilsLinux() override;

    // The asynchronous overloads of the operations overridden below stay visible.
    using FileUtils::createDirectory;
    using FileUtils::removeDirectory;
    using FileUtils::writeToFile;
    using FileUtils::writeValueMapToFile;
    using FileUtils::writeValueVectorToFile;

    /** Takes the resource root as the default root, then runs the base init. */
    bool init() override;
    /** The path set by setWritablePath, else "GX_WRITABLE_PATH", "$XDG_DATA_HOME/gx/" or "$HOME/.local/share/gx/"
     *  (created when missing), ending with "/". */
    std::string getWritablePath() const override;

    /** Reads the resource through getDataFromFile and parses it as a property list. */
    ValueMap getValueMapFromFile(const std::string& filename) override;
    /** The root dictionary of an XML or binary property list; empty for anything else. */
    ValueMap getValueMapFromData(const char* filedata, int filesize) override;
    /** Same as writeValueMapToFile. */
    bool writeToFile(ValueMap& dict, const std::string& fullPath) override;
    /** Compacts the caller's map, then writes it as an XML property list through a temporary file. */
    bool writeValueMapToFile(ValueMap& dict, const std::string& fullPath) override;
    /** Writes the vector as an XML property list through a temporary file; false when it holds NONE. */
    bool writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath) override;
    /** Reads the file found for the name as getContents does (no sections, no containers); its root must be an array. */
    ValueVector getValueVectorFromFile(const std::string& filename) override;

    /** Creates the directory with its missing parents ("/" separated). */
    bool createDirectory(const std::string& dirPath) override;
    /** Removes the tree depth first; logs "Fail to remove: %s " and stops at an entry that cannot go. */
    bool removeDirectory(const std::string& dirPath) override;

    /** Absolute paths: anything exists there; relative paths: inside the resource root. */
    bool isFileExistInternal(const std::string& filename) const override;
    /** directory + filename, or the resource root's file for a relative directory; empty when absent. */
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) const override;

    /** Removes NONE entries, recursing into maps and vectors. */
    void valueMapCompact(ValueMap& valueMap) override;
    /** Removes NONE elements in order, recursing into maps and vectors. */
    void valueVectorCompact(ValueVector& valueVector) override;

protected:
    FileUtilsLinux();
    friend FileUtils* detail::createPlatformFileUtils();

private:
    // Where relative lookups resolve, in place of the application bundle; absolute, ending with "/".
    std::string m_resourceRoot;
};

} // namespace gx
