#pragma once
// gx::test::BatchingList: the least list that asks for draw-order batching the way the widget list does — an inner
// protected container whose children are the items, prepared before each visit while the hint is not 0.

#include "gx/scene/draw_order_merger.h"
#include "gx/base/vector.h"
#include "gx/scene/node.h"
#include "gx/scene/protected_node.h"

namespace gx::test {

class BatchingList : public Node
{
public:
    static BatchingList* create()
    {
        auto* list = new BatchingList();
        list->init();
        list->autorelease();
        return list;
    }

    ~BatchingList() override
    {
        // The batching must never call back into a list that is gone.
        DrawOrderMerger::getInstance()->cancel(m_inner);
        if (m_inner)
            m_inner->release();
    }

    bool init() override
    {
        if (!Node::init())
            return false;
        m_inner = ProtectedNode::create();
        m_inner->retain();
        addChild(m_inner);
        return true;
    }

    /** Adds an item to the inner container; every item is visible. */
    void addItem(Node* item)
    {
        m_inner->addChild(item);
        m_items.pushBack(item);
        m_suspended = false;
    }
    /** Adds a child of the inner container that is not an item. */
    void addOther(Node* child, int z = 0) { m_inner->addChild(child, z); }

    void setRenderHint(int hint)
    {
        m_hint = hint;
        m_suspended = false;
    }
    bool isSuspended() const { return m_suspended; }
    ProtectedNode* inner() const { return m_inner; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override
    {
        if (!isVisible())
            return;
        if (!m_suspended && m_hint != 0 && m_items.size() >= 2) {
            DrawOrderMerger::getInstance()->prepare(renderer, m_hint, m_inner, m_items,
                                                            [this](bool replayed) { m_suspended = replayed; });
        }
        Node::visit(renderer, parentTransform, parentFlags);
    }

private:
    BatchingList() = default;

    ProtectedNode* m_inner = nullptr;
    Vector<Node*> m_items;
    int m_hint = 1;
    bool m_suspended = false;
};

} // namespace gx::test
