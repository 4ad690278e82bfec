#pragma once
// The children of one node of binary studio data, with every position checked against the node's child count.

#include "gx/studio/format/binary_document.h"

#include <cstring>

namespace studio::detail {

/**
 * The children of one node, in stored order; empty when the loader does not hold them. Readers walk children only
 * through this range, so no position they compute can leave the node table.
 */
class BinaryChildren
{
public:
    BinaryChildren() = default;
    BinaryChildren(const BinaryNode& node, const BinaryDocument& loader) : m_first(node.getChildArray(&loader))
    {
        m_count = m_first ? node.getChildNum() : 0;
    }
    /** The children of node; none when node or loader is null. */
    static BinaryChildren of(const BinaryNode* node, const BinaryDocument* loader)
    {
        return node && loader ? BinaryChildren(*node, *loader) : BinaryChildren();
    }
    int size() const { return m_count; }
    const BinaryNode* begin() const { return m_first; }
    const BinaryNode* end() const { return m_first + m_count; }
    /** The child at the position; past the last child, a record no loader holds, which reads as empty. */
    const BinaryNode& operator[](int i) const
    {
        static const BinaryNode kNone{};
        const BinaryNode* child = at(i);
        return child ? *child : kNone;
    }
    /** The child at the position, or null past the last child. */
    const BinaryNode* at(int i) const { return i >= 0 && i < m_count ? m_first + i : nullptr; }

private:
    const BinaryNode* m_first = nullptr;
    int m_count = 0;
};

/** True when the node's key is the name. */
inline bool gxKeyIs(const BinaryNode& node, const BinaryDocument& loader, const char* name)
{
    return std::strcmp(node.getName(&loader), name) == 0;
}

} // namespace studio::detail
