#pragma once
// BareFileUtils: the portable base forms of the file operations, without the platform subclass's replacements.

#include "gx/files/file_utils.h"

#include <sys/stat.h>

#include <string>

namespace gx::test {

/** A FileUtils without a platform layer: any path on disk exists, and "/tmp/" is writable. */
class BareFileUtils : public FileUtils {
public:
    BareFileUtils() { init(); }
    std::string getWritablePath() const override { return "/tmp/"; }
    bool isFileExistInternal(const std::string& path) const override
    {
        struct stat info;
        return !path.empty() && ::stat(path.c_str(), &info) == 0;
    }
};

} // namespace gx::test
