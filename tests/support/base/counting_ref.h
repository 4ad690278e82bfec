#pragma once
// CountingRef: a named gx::Ref for tests that records its destruction, to check what a container retains and releases.

#include "gx/base/ref.h"

#include <functional>
#include <string>
#include <vector>

namespace gx::test {

/** A named Ref that adds its name to deaths() when it is destroyed. */
class CountingRef : public Ref
{
public:
    /** The names of the CountingRefs destroyed so far, in order; fixtures clear it in SetUp. */
    static std::vector<std::string>& deaths();

    explicit CountingRef(std::string name);
    ~CountingRef() override;

    const std::string& name() const { return m_name; }

    /** Runs inside the destructor, after the death is recorded, to re-enter whatever held the object. */
    std::function<void()> onDeath;

private:
    std::string m_name;
};

} // namespace gx::test
