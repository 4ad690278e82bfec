/*
 * Keeps the shared reader for older UI files and offers two text helpers, one turning a version
 * text into a comparable number and one cutting a file name down to its directory.
 */
#include "gx/editor-support/studio/gui_reader.h"

#include "gx/editor-support/studio/widget_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace studio {
namespace {

GUIReader* s_instance = nullptr;

} // namespace

GUIReader* GUIReader::getInstance()
{
    if (!s_instance)
        s_instance = new (std::nothrow) GUIReader();
    return s_instance;
}

void GUIReader::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

int GUIReader::getVersionInteger(const char* version)
{
    if (!version || std::strlen(version) < 7)
        return 0;
    std::string rest = version;
    int64_t result = 0;
    // Each round takes the text before the next dot. Once no dot is left, the rest loses its last
    // character before the next weight: "2.10.34" gives 2000 + 1000 + 340 + 3 = 3343.
    for (int64_t weight : {1000, 100, 10, 1}) {
        const size_t dot = rest.find('.');
        result += weight * WidgetReader::textToInt(rest.substr(0, dot).c_str());
        if (dot != std::string::npos)
            rest.erase(0, dot + 1);
        else if (!rest.empty())
            rest.pop_back();
    }
    // A long run of digits would overflow the weighted sum.
    result = std::clamp<int64_t>(result, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return static_cast<int>(result);
}

std::string GUIReader::directoryOf(const std::string& fileName)
{
    const size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

} // namespace studio
