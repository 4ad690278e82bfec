#pragma once
// The extension by which the studio loaders pick a file's reader.

#include <string>

namespace studio::detail {

/** The text after the last ".", or the whole name when there is none; callers compare it case-sensitively. */
inline std::string fileExtension(const std::string& filename)
{
    const size_t dot = filename.rfind('.');
    return dot == std::string::npos ? filename : filename.substr(dot + 1);
}

} // namespace studio::detail
