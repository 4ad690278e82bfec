#include "gx/files/unusable_file_report.h"

#include "gx/files/file_utils.h"
#include "gx/base/problem_log.h"

#include <mutex>
#include <unordered_set>

namespace gx {

namespace {

std::mutex s_reportedMutex;
std::unordered_set<std::string> s_reported;

} // namespace

void reportUnusableFile(const std::string& filename, const std::string& why)
{
    FileUtils* files = FileUtils::getInstance();
    if (!files || !files->isPopupNotify())
        return;
    {
        // Loads run on worker threads too.
        std::lock_guard<std::mutex> lock(s_reportedMutex);
        if (!s_reported.insert(filename).second)
            return;
    }
    if (!why.empty()) {
        logProblem("unusable file \"%s\": %s", filename.c_str(), why.c_str());
        return;
    }
    if (files->isAbsolutePath(filename)) {
        logProblem("missing file \"%s\": no such file; check the path", filename.c_str());
        return;
    }
    std::string tried;
    for (const std::string& path : files->getSearchPaths())
        tried += (tried.empty() ? "" : ", ") + path;
    logProblem("missing file \"%s\": not found in the search paths (%s); add it to the game folder or correct the "
               "name",
               filename.c_str(), tried.empty() ? "none" : tried.c_str());
}

namespace detail {

void forgetReportedFiles()
{
    std::lock_guard<std::mutex> lock(s_reportedMutex);
    s_reported.clear();
}

} // namespace detail

} // namespace gx
