#pragma once
// gx::test::LayoutElements: what a layout manager sees of a layout, a content size and an element list, so the
// managers can be run without a layout widget.

#include "gx/scene/node.h"
#include "gx/ui/layout_manager.h"

namespace gx::test {

class LayoutElements : public ui::LayoutProtocol
{
public:
    explicit LayoutElements(const Size& size) : m_size(size) {}

    /** None: the caller picks the manager. */
    ui::LayoutManager* createLayoutManager() override { return nullptr; }
    Size getLayoutContentSize() const override { return m_size; }
    const Vector<Node*>& getLayoutElements() const override { return m_elements; }
    void doLayout() override {}

    /** Appends the node (retained). */
    void add(Node* node) { m_elements.pushBack(node); }

private:
    Size m_size;
    Vector<Node*> m_elements;
};

} // namespace gx::test
