#pragma once
// gx::ParallaxNode: a container whose children move by their own fractions of its absolute position.

#include "gx/base/math/vec2.h"
#include "gx/base/ref.h"
#include "gx/scene/node.h"

#include <string>

struct gxArray;

namespace gx {

/** A parallax child's ratio and offset; the child is not retained (the node holds it as a child). */
class PointObject : public Ref
{
public:
    /** Autoreleased, or null. */
    static PointObject* create(const Vec2& ratio, const Vec2& offset);

    bool initWithPoint(const Vec2& ratio, const Vec2& offset);

    const Vec2& getRatio() const { return m_ratio; }
    void setRatio(const Vec2& ratio) { m_ratio = ratio; }
    const Vec2& getOffset() const { return m_offset; }
    void setOffset(const Vec2& offset) { m_offset = offset; }
    Node* getChild() const { return m_child; }
    void setChild(Node* child) { m_child = child; }

private:
    Vec2 m_ratio;
    Vec2 m_offset;
    Node* m_child = nullptr;
};

/**
 * Children enter only with a ratio and an offset; whenever the node's absolute position P (its position plus every
 * ancestor's) changes, each child is placed at offset + P × ratio − P, so on screen it moves by P × ratio.
 */
class ParallaxNode : public Node
{
public:
    /** Autoreleased, or null. */
    static ParallaxNode* create();

    /** A node as its constructor leaves it; scripts' new() makes one. Prefer create(). */
    ParallaxNode();
    ~ParallaxNode() override;

    /** Adds the child placed for the current absolute position; refused (logged) for null or a child that
     *  already has a parent. */
    void addChild(Node* child, int z, const Vec2& ratio, const Vec2& offset);

    // Children enter only with a ratio and an offset: these two forms, and the shorter ones that end in them, do
    // nothing.
    using Node::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;

    /** Forgets the child's ratio and offset, then removes it. */
    void removeChild(Node* child, bool cleanup = true) override;
    /** Forgets every ratio and offset, then removes every child. */
    void removeAllChildrenWithCleanup(bool cleanup) override;

    /** Places the children when the absolute position changed since the last visit, then visits. */
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    /** "<ParallaxNode | Tag = %d>". */
    std::string getDescription() const override;

protected:
    /** The node's position plus the position of every ancestor. */
    Vec2 absolutePosition() const;

    // The absolute position the children were last placed for.
    Vec2 m_lastPosition{-100.0f, -100.0f};
    // PointObjects, retained.
    gxArray* m_parallaxArray = nullptr;

private:
    ParallaxNode(const ParallaxNode&) = delete;
    ParallaxNode& operator=(const ParallaxNode&) = delete;
};

} // namespace gx
