#pragma once
// LargestAllocation: the largest single block allocated while one lives, where the allocator reports its blocks
// (the AddressSanitizer tree); elsewhere nothing is watched.

#include <cstddef>

namespace gx::test {

/** Starts watching at construction; one at a time. */
class LargestAllocation
{
public:
    LargestAllocation();
    ~LargestAllocation();
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    /** Whether this build reports its blocks; without it bytes() stays 0. */
    static bool watched();
    /** The largest block allocated on any thread since construction. */
    size_t bytes() const;
};

} // namespace gx::test
