#include "gx/base/matrix_stack.h"

#include "gx/base/log.h"

namespace gx {

void MatrixStack::pushTop()
{
    m_matrices.push_back(top());
}

void MatrixStack::pop()
{
    // The last matrix stays: an empty stack has no current matrix to draw with.
    if (m_matrices.size() <= 1) {
        GX_ASSERT(false, "MatrixStack::pop: unbalanced pop of the last matrix");
        return;
    }
    m_matrices.pop_back();
}

const Mat4& MatrixStack::top() const
{
    return m_matrices.empty() ? Mat4::IDENTITY : m_matrices.back();
}

void MatrixStack::loadTop(const Mat4& matrix)
{
    if (m_matrices.empty())
        m_matrices.push_back(matrix);
    else
        m_matrices.back() = matrix;
}

void MatrixStack::multiplyTop(const Mat4& matrix)
{
    loadTop(top() * matrix);
}

} // namespace gx
