#pragma once
// gx::MatrixStack, the director's stack of Mat4 (the kmGL* calls on the director's stack are in director.h).

#include "gx/base/math/mat4.h"

#include <cstddef>
#include <vector>

namespace gx {

/** A stack of matrices whose top is the current one; it never pops its last matrix. */
class MatrixStack
{
public:
    /** Pushes a copy of the given matrix. */
    void push(const Mat4& matrix) { m_matrices.push_back(matrix); }
    /** Pushes a copy of the top (the identity on an empty stack). */
    void pushTop();
    /** Removes the top; refused with an assertion when it is the last matrix. */
    void pop();
    /** The top matrix, or the identity when the stack is empty. */
    const Mat4& top() const;
    /** Replaces the top (pushes when the stack is empty). */
    void loadTop(const Mat4& matrix);
    /** top = top × matrix. */
    void multiplyTop(const Mat4& matrix);
    /** Removes every matrix. */
    void clear() { m_matrices.clear(); }
    /** Number of matrices held. */
    std::size_t size() const { return m_matrices.size(); }
    /** True before the first push. */
    bool empty() const { return m_matrices.empty(); }

private:
    std::vector<Mat4> m_matrices;
};

} // namespace gx
