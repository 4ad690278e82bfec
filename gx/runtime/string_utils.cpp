/*
 * Builds tab runs, testing depth first so a negative never reaches the unsigned cast.
 */
#include "gx/runtime/string_utils.h"

namespace gx {

std::string getTabs(int depth)
{
    return depth > 0 ? std::string(static_cast<std::size_t>(depth), '\t') : std::string();
}

} // namespace gx
