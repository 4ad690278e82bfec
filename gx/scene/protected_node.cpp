/*
 * Keeps a second child list beside the ordinary one and carries the node's lifecycle, colour,
 * camera and draw passes over to it. Adding attaches a child and brings it up to the parent's
 * running state; removal makes the exit calls, cuts the parent link and drops the reference.
 * Lifecycle calls are offered to a script first, then go to Node, then to the protected children.
 * Adding and reordering only mark the list as unsorted. The next visit sorts it, because drawing
 * splits both lists at local z-order 0.
 */
#include "gx/scene/protected_node.h"

#include "gx/scene/draw_order_merger.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/script_event.h"
#include "gx/director/director.h"

#include <new>

namespace gx {

namespace {

// Calls f for every node of the list still attached to parent. The copy retains them: the calls reach callbacks
// and scripts, which may add or remove children under the walk.
template <class F>
void forEachAttached(Node* parent, const Vector<Node*>& list, F f)
{
    if (list.empty())
        return;
    const Vector<Node*> nodes = list;
    for (Node* node : nodes) {
        // A node that an earlier call of the walk detached is skipped. With A, B and C in the list
        // and A's callback removing B, f runs for A and C only.
        if (node->getParent() == parent)
            f(node);
    }
}

} // namespace

ProtectedNode* ProtectedNode::create()
{
    return detail::finishCreate(new (std::nothrow) ProtectedNode(), &ProtectedNode::init);
}

ProtectedNode::ProtectedNode() = default;

ProtectedNode::~ProtectedNode()
{
    // Done while the protected list still exists. A child that lives on through another owner is
    // left with a null parent instead of a pointer to this destroyed node.
    removeAllProtectedChildrenWithCleanup(true);
}

// ---- The protected list

void ProtectedNode::addProtectedChild(Node* child)
{
    // Tested here as well as in the full overload, because the child is read for its z-order and
    // tag before that overload is reached.
    if (!child) {
        log("ProtectedNode::addProtectedChild: no child");
        return;
    }
    addProtectedChild(child, child->getLocalZOrder(), child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder)
{
    if (!child) {
        log("ProtectedNode::addProtectedChild: no child");
        return;
    }
    addProtectedChild(child, localZOrder, child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder, int tag)
{
    // A node in two lists, or in its own subtree, would be released twice or visited forever.
    if (!child) {
        log("ProtectedNode::addProtectedChild: no child");
        return;
    }
    if (child->getParent()) {
        log("ProtectedNode::addProtectedChild: the child already has a parent");
        return;
    }
    // The root of this node's own tree has no parent, so it passes the test above; this one
    // catches it.
    if (isSelfOrAncestor(child)) {
        GX_ASSERT(false, "ProtectedNode::addProtectedChild: a node cannot be added to itself or its subtree");
        return;
    }
    // The last refusal. Nothing has been changed up to here, so a refused child keeps its z-order,
    // tag and parent.
    if (!hasRoomBelow(child, "ProtectedNode::addProtectedChild"))
        return;

    if (m_protectedChildren.empty())
        m_protectedChildren.reserve(4);
    // The child goes to the end whatever its z-order: adding -1 to a list of 0 and 5 gives 0, 5,
    // -1 until the next sort, which this flag requests.
    m_reorderProtectedChildDirty = true;
    m_protectedChildren.pushBack(child);
    child->setLocalZOrder(localZOrder);
    child->setTag(tag);
    child->setGlobalZOrder(getGlobalZOrder());
    // Set before the enter calls below, so that callbacks already find the child attached.
    child->setParent(this);
    noteChildJoined(child);
    // The sort uses the arrival number to order children of equal z-order, so a new child ends up
    // behind its equals.
    child->updateOrderOfArrival();

    // A child joining a running node has missed the enter calls and gets them now. While the
    // transition is still going on, the second one is left to onEnterTransitionDidFinish, which
    // reaches the child through the list.
    if (m_running) {
        child->onEnter();
        if (m_transitionFinished)
            child->onEnterTransitionDidFinish();
    }
    if (m_cascadeColorEnabled)
        updateCascadeColor();
    if (m_cascadeOpacityEnabled)
        updateCascadeOpacity();
}

void ProtectedNode::appendTreeChildren(std::vector<Node*>& out) const
{
    Node::appendTreeChildren(out);
    out.insert(out.end(), m_protectedChildren.begin(), m_protectedChildren.end());
}

bool ProtectedNode::holdsChild(const Node* child) const
{
    return Node::holdsChild(child) || (child && m_protectedChildren.contains(child));
}

// The search follows the list, so among children with the same tag the winner can change when the
// list is sorted.
Node* ProtectedNode::getProtectedChildByTag(int tag)
{
    for (Node* child : m_protectedChildren) {
        if (child && child->getTag() == tag)
            return child;
    }
    return nullptr;
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup)
{
    if (!child || m_protectedChildren.empty() || !m_protectedChildren.contains(child))
        return;
    // Exit calls reach scripts, which may change this list: the child is found again before it is erased.
    child->retain();
    // The parent link is cut only after these calls, so exit and cleanup callbacks still see the
    // child's parent.
    if (m_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup)
        child->cleanup();
    child->setParent(nullptr);
    // The index is negative when a callback has already removed the child; then only the extra
    // reference taken above is left to drop.
    const std::ptrdiff_t index = m_protectedChildren.getIndex(child);
    if (index >= 0)
        m_protectedChildren.erase(static_cast<size_t>(index));
    // May destroy the child, so it has to stay the last use of the pointer.
    child->release();
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup)
{
    if (Node* child = getProtectedChildByTag(tag))
        removeProtectedChild(child, cleanup);
}

void ProtectedNode::removeAllProtectedChildren()
{
    removeAllProtectedChildrenWithCleanup(true);
}

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup)
{
    if (m_protectedChildren.empty())
        return;
    forEachAttached(this, m_protectedChildren, [this, cleanup](Node* child) {
        if (m_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup)
            child->cleanup();
        // Cut one by one, each after its own callbacks. Children whose turn has not come keep
        // their parent and so pass the walk's test.
        child->setParent(nullptr);
    });
    // Children added by those calls leave too, without a parent pointer into this node.
    for (Node* child : m_protectedChildren) {
        if (child->getParent() == this)
            child->setParent(nullptr);
    }
    // Dropping the list's references may destroy children, which is why their parent pointers are
    // dealt with first.
    m_protectedChildren.clear();
}

void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder)
{
    if (!child)
        return;
    // Only the flag and the child change here; the list keeps its order until the sort.
    m_reorderProtectedChildDirty = true;
    child->updateOrderOfArrival();
    child->setLocalZOrder(localZOrder);
}

void ProtectedNode::sortAllProtectedChildren()
{
    // Called on each visit, so an unchanged list costs only this test.
    if (!m_reorderProtectedChildDirty)
        return;
    sortNodes(m_protectedChildren);
    m_reorderProtectedChildDirty = false;
    markFrameDirty();
}

// ---- Node operations over both lists

void ProtectedNode::setGlobalZOrder(float globalZOrder)
{
    Node::setGlobalZOrder(globalZOrder);
    for (Node* child : m_protectedChildren)
        child->setGlobalZOrder(globalZOrder);
}

void ProtectedNode::setCameraMask(uint16_t mask, bool applyChildren)
{
    Node::setCameraMask(mask, applyChildren);
    if (applyChildren) {
        for (Node* child : m_protectedChildren)
            child->setCameraMask(mask, true);
    }
}

bool ProtectedNode::scriptHandledFirst(int action)
{
    // The type test comes first, so under another engine no event is sent from here.
    return s_scriptType == 2 && ScriptEngineManager::sendNodeEventChecked(this, action);
}

void ProtectedNode::onEnter()
{
    // A handled event ends the call: neither Node's part nor the protected children's calls run.
    // The other four lifecycle methods follow the same rule.
    if (scriptHandledFirst(kNodeOnEnter))
        return;
    Node::onEnter();
    forEachAttached(this, m_protectedChildren, [](Node* child) { child->onEnter(); });
}

void ProtectedNode::onEnterTransitionDidFinish()
{
    if (scriptHandledFirst(kNodeOnEnterTransitionDidFinish))
        return;
    Node::onEnterTransitionDidFinish();
    forEachAttached(this, m_protectedChildren, [](Node* child) { child->onEnterTransitionDidFinish(); });
}

void ProtectedNode::onExitTransitionDidStart()
{
    if (scriptHandledFirst(kNodeOnExitTransitionDidStart))
        return;
    Node::onExitTransitionDidStart();
    forEachAttached(this, m_protectedChildren, [](Node* child) { child->onExitTransitionDidStart(); });
}

void ProtectedNode::onExit()
{
    if (scriptHandledFirst(kNodeOnExit))
        return;
    Node::onExit();
    forEachAttached(this, m_protectedChildren, [](Node* child) { child->onExit(); });
}

void ProtectedNode::cleanup()
{
    if (scriptHandledFirst(kNodeOnCleanup))
        return;
    Node::cleanup();
    forEachAttached(this, m_protectedChildren, [](Node* child) { child->cleanup(); });
}

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Returns before beginVisit and pushMatrix, so both stay paired with their closing calls.
    if (!m_visible)
        return;

    DrawOrderMerger* batching = DrawOrderMerger::getInstance();
    batching->beginVisit(this);
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    m_director->pushMatrix(Director::MATRIX_STACK_TYPE::kModelView, m_modelViewTransform);

    visitAllChildrenAround(batching, renderer, flags);

    m_director->popMatrix(Director::MATRIX_STACK_TYPE::kModelView);
    batching->endVisit(this);
}

// ---- Colour and opacity

void ProtectedNode::updateDisplayedOpacity(uint8_t parentOpacity)
{
    // Must run first: the loop hands on m_displayedOpacity, which this call brings up to date. The
    // colour version below works the same way.
    Node::updateDisplayedOpacity(parentOpacity);
    for (size_t i = 0; i < m_protectedChildren.size(); ++i)
        m_protectedChildren.at(i)->updateDisplayedOpacity(m_displayedOpacity);
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor)
{
    Node::updateDisplayedColor(parentColor);
    for (size_t i = 0; i < m_protectedChildren.size(); ++i)
        m_protectedChildren.at(i)->updateDisplayedColor(m_displayedColor);
}

void ProtectedNode::disableCascadeOpacity()
{
    m_displayedOpacity = m_realOpacity;
    // 255 is full opacity, so the children are shown as if this node were opaque. White plays that
    // part in disableCascadeColor.
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children.at(i)->updateDisplayedOpacity(255);
    for (size_t i = 0; i < m_protectedChildren.size(); ++i)
        m_protectedChildren.at(i)->updateDisplayedOpacity(255);
}

void ProtectedNode::disableCascadeColor()
{
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children.at(i)->updateDisplayedColor(Color3B::WHITE);
    for (size_t i = 0; i < m_protectedChildren.size(); ++i)
        m_protectedChildren.at(i)->updateDisplayedColor(Color3B::WHITE);
}

void ProtectedNode::visitAllChildrenAround(DrawOrderMerger* batching, Renderer* renderer, uint32_t flags)
{
    sortAllChildren();
    sortAllProtectedChildren();

    auto visitChild = [&](Node* child) {
        batching->selectList(child);
        child->visit(renderer, m_modelViewTransform, flags);
    };
    // Indexes, not iterators: a visit may reach code that changes the lists.
    size_t i = 0;
    // Relies on the sort above: the first child at 0 or more ends the negative ones. Ordinary
    // children at -1 and 2 with protected ones at -3 and 0 give the order ordinary -1, protected
    // -3, the node, protected 0, ordinary 2.
    for (; i < m_children.size(); ++i) {
        Node* child = m_children.at(i);
        if (!child || child->getLocalZOrder() >= 0)
            break;
        visitChild(child);
    }
    size_t j = 0;
    for (; j < m_protectedChildren.size(); ++j) {
        Node* child = m_protectedChildren.at(j);
        if (!child || child->getLocalZOrder() >= 0)
            break;
        visitChild(child);
    }

    // The camera test covers only the node's own drawing; the children are visited either way.
    if (isVisitableByVisitingCamera())
        drawOrRecord(batching, renderer, flags);

    // Both loops go on from where the negative parts stopped, so no child is visited twice. The
    // ordinary children come last and lie on top.
    for (; j < m_protectedChildren.size(); ++j)
        visitChild(m_protectedChildren.at(j));
    for (; i < m_children.size(); ++i)
        visitChild(m_children.at(i));
}

} // namespace gx
