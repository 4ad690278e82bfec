#pragma once
// gx::test::CountingProgramState: a private state of a built-in program that counts how often it is applied.

#include "gx/renderer/gl_program_state.h"

namespace gx::test {

/** A state of its own over the program cache's built-in program under the key (a GL context must be current);
 *  apply counts, then applies as usual. */
class CountingProgramState : public GLProgramState
{
public:
    explicit CountingProgramState(const char* key);

    void apply(const Mat4& modelView) override;

    /** Whether the key named a usable program. */
    bool isValid() const;
    /** How many times apply ran. */
    int getApplyCount() const { return m_applyCount; }

private:
    int m_applyCount = 0;
};

} // namespace gx::test
