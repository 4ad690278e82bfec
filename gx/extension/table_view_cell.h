#pragma once
// gx::extension::TableViewCell: the node of one table view row, carrying the index it is placed at.

#include "gx/scene/node.h"

#include <cstdint>

namespace gx::extension {

/** A table view sets the index of every cell it places; −1 means none. */
class TableViewCell : public Node
{
public:
    /** An autoreleased cell without an index, or null. */
    static TableViewCell* create();

    /** Forgets the index. */
    void reset() { m_idx = -1; }
    int64_t getIdx() const { return m_idx; }
    void setIdx(int64_t idx) { m_idx = idx; }

    TableViewCell() = default;

private:
    int64_t m_idx = -1;
};

} // namespace gx::extension
