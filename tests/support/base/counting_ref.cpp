/*
 * Adds each destroyed object's name to one shared list before running its callback, which
 * therefore finds the death recorded.
 */
#include "tests/support/base/counting_ref.h"

#include <utility>

namespace gx::test {

std::vector<std::string>& CountingRef::deaths()
{
    static std::vector<std::string> s_deaths;
    return s_deaths;
}

CountingRef::CountingRef(std::string name) : m_name(std::move(name)) {}

CountingRef::~CountingRef()
{
    deaths().push_back(m_name);
    if (onDeath)
        onDeath();
}

} // namespace gx::test
