/*
 * Moves each child by its own fraction of the node's absolute position, by rewriting the child's
 * local position. addChild() pairs the child with a PointObject record, and visit() runs through
 * the records when the absolute position has changed. A record does not retain its child, so the
 * array and the child list must change together: both removal methods drop the record before the
 * child.
 */
#include "gx/scene/parallax_node.h"

#include "gx/base/create_ref.h"
#include "gx/base/gx_array.h"
#include "gx/base/log.h"

#include <cstdio>
#include <new>

namespace gx {

// ---- PointObject

PointObject* PointObject::create(const Vec2& ratio, const Vec2& offset)
{
    return detail::finishCreate(new (std::nothrow) PointObject(), &PointObject::initWithPoint, ratio, offset);
}

bool PointObject::initWithPoint(const Vec2& ratio, const Vec2& offset)
{
    m_ratio = ratio;
    m_offset = offset;
    m_child = nullptr;
    return true;
}

// ---- ParallaxNode

namespace {

PointObject* pointAt(const gxArray* array, int64_t index)
{
    return static_cast<PointObject*>(array->arr[index]);
}

// Subtracts the node's own movement, which the child inherits as a child. On one axis with
// position 100, ratio 0.5 and offset 10, the child gets 10 + 50 - 100 = -40 and appears at 60. At
// position 120 it gets -50 and appears at 70: the node moved 20, the child 10.
void placeChild(const PointObject* point, const Vec2& position)
{
    const Vec2& ratio = point->getRatio();
    const Vec2& offset = point->getOffset();
    point->getChild()->setPosition(Vec2(offset.x + position.x * ratio.x - position.x,
                                        offset.y + position.y * ratio.y - position.y));
}

} // namespace

ParallaxNode* ParallaxNode::create()
{
    return detail::finishCreate(new (std::nothrow) ParallaxNode(), &ParallaxNode::init);
}

ParallaxNode::ParallaxNode() : m_parallaxArray(gxArrayNew(5)) {}

ParallaxNode::~ParallaxNode()
{
    if (m_parallaxArray)
        gxArrayFree(m_parallaxArray);
}

std::string ParallaxNode::getDescription() const
{
    char text[64];
    std::snprintf(text, sizeof text, "<ParallaxNode | Tag = %d>", m_tag);
    return text;
}

void ParallaxNode::addChild(Node* /*child*/, int /*localZOrder*/, int /*tag*/)
{
    log("ParallaxNode::addChild: ignored; use addChild(child, z, ratio, offset)");
}

void ParallaxNode::addChild(Node* /*child*/, int /*localZOrder*/, const std::string& /*name*/)
{
    log("ParallaxNode::addChild: ignored; use addChild(child, z, ratio, offset)");
}

// Every check comes before the record is appended, so a refused child leaves no record behind.
void ParallaxNode::addChild(Node* child, int z, const Vec2& ratio, const Vec2& offset)
{
    // The ratio record points at the child without holding it: only a child this node really holds may get one.
    if (!child || child->getParent() || isSelfOrAncestor(child)) {
        GX_ASSERT(false,
                  "ParallaxNode::addChild: the child must exist, have no parent and not be this node or above it");
        return;
    }
    if (!hasRoomBelow(child, "ParallaxNode::addChild"))
        return;
    if (!m_parallaxArray)
        return;
    PointObject* point = PointObject::create(ratio, offset);
    if (!point)
        return;
    point->setChild(child);
    gxArrayAppendObjectWithResize(m_parallaxArray, point);

    const Vec2 position = absolutePosition();
    placeChild(point, position);
    // The qualified call matters: this class's own override of the name form just logs and ignores
    // the child.
    Node::addChild(child, z, child->getName());
}

void ParallaxNode::removeChild(Node* child, bool cleanup)
{
    if (m_parallaxArray) {
        for (int64_t i = 0; i < m_parallaxArray->num; ++i) {
            // Stopping at the first match is enough, because addChild() refuses a child that
            // already has a parent and so gives it one record.
            if (pointAt(m_parallaxArray, i)->getChild() == child) {
                gxArrayRemoveObjectAtIndex(m_parallaxArray, i, true);
                break;
            }
        }
    }
    Node::removeChild(child, cleanup);
}

void ParallaxNode::removeAllChildrenWithCleanup(bool cleanup)
{
    if (m_parallaxArray)
        gxArrayRemoveAllObjects(m_parallaxArray);
    Node::removeAllChildrenWithCleanup(cleanup);
}

// A plain sum of positions: scale and rotation of the ancestors do not enter into it.
Vec2 ParallaxNode::absolutePosition() const
{
    Vec2 position = getPosition();
    for (const Node* node = getParent(); node; node = node->getParent())
        position += node->getPosition();
    return position;
}

void ParallaxNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Placement comes before Node::visit(), so the children are visited with their new positions
    // in the same frame.
    const Vec2 position = absolutePosition();
    if (!position.equals(m_lastPosition) && m_parallaxArray) {
        for (int64_t i = 0; i < m_parallaxArray->num; ++i)
            placeChild(pointAt(m_parallaxArray, i), position);
        m_lastPosition = position;
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

} // namespace gx
