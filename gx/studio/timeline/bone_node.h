#pragma once
// studio::timeline::BoneNode: one bone of a timeline skeleton, holding child bones and skins, with a debug kite.

#include "gx/renderer/custom_command.h"
#include "gx/base/vector.h"
#include "gx/scene/blend_protocol.h"
#include "gx/scene/node.h"

#include <string>

namespace studio::timeline {

class SkeletonNode;

/**
 * Children route by type: a BoneNode child is a child bone, any other child a skin. Below a skeleton the bone
 * registers with it by name and leaves the drawing of its skins and of its kite to it; a bone in no skeleton draws
 * its own kite when debug drawing is on.
 */
class BoneNode : public gx::Node, public gx::BlendProtocol
{
public:
    /** A new autoreleased bone, or null. */
    static BoneNode* create();
    /** A new autoreleased bone with that debug length, or null. */
    static BoneNode* create(int length);

    /** A bone as its constructor leaves it: it draws nothing until init gives it a program. */
    BoneNode();
    ~BoneNode() override;

    bool init() override;

    using gx::Node::addChild;
    void addChild(gx::Node* child, int localZOrder, int tag) override;
    void addChild(gx::Node* child, int localZOrder, const std::string& name) override;
    void removeChild(gx::Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void sortAllChildren() override;

    void setLocalZOrder(int localZOrder) override;
    void setName(const std::string& name) override;
    void setVisible(bool visible) override;
    void setAnchorPoint(const gx::Vec2& anchorPoint) override;
    void setContentSize(const gx::Size& contentSize) override;

    void draw(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t flags) override;
    void visit(gx::Renderer* renderer, const gx::Mat4& parentTransform, uint32_t parentFlags) override;
    using gx::Node::draw;
    using gx::Node::visit;
    /** The visible skins' bounds in the parent's space. */
    gx::Rect getBoundingBox() const override;

    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const gx::Color3B& parentColor) override;
    void disableCascadeOpacity() override;
    void disableCascadeColor() override;
    /** The debug colour into every corner. */
    void updateColor() override;

    virtual gx::Vector<BoneNode*>& getChildBones() { return m_childBones; }
    virtual const gx::Vector<BoneNode*>& getChildBones() const { return m_childBones; }
    /** The skeleton the bone is registered with (a skeleton is its own); null outside any. */
    virtual SkeletonNode* getRootSkeletonNode() const { return m_rootSkeleton; }

    /** addSkin(skin, display, false). */
    virtual void addSkin(gx::Node* skin, bool display);
    /** Adds the skin as a child and shows it or not; hideOthers first hides every earlier skin. */
    virtual void addSkin(gx::Node* skin, bool display, bool hideOthers);
    /** Shows that skin; hideOthers hides every other. */
    virtual void displaySkin(gx::Node* skin, bool hideOthers);
    /** Shows every skin of that name; hideOthers hides every other. */
    virtual void displaySkin(const std::string& skinName, bool hideOthers);
    /** The visible skins, in list order. */
    virtual gx::Vector<gx::Node*> getVisibleSkins() const;
    virtual gx::Vector<gx::Node*>& getSkins() { return m_skins; }
    virtual const gx::Vector<gx::Node*>& getSkins() const { return m_skins; }

    /** Stores it and passes it on to every skin that blends. */
    void setBlendFunc(const gx::BlendFunc& blendFunc) override;
    const gx::BlendFunc& getBlendFunc() const override { return m_blendFunc; }

    virtual void setDebugDrawEnabled(bool enabled) { m_debugDrawEnabled = enabled; }
    virtual bool isDebugDrawEnabled() const { return m_debugDrawEnabled; }
    /** Truncated toward zero. */
    virtual void setDebugDrawLength(float length);
    virtual float getDebugDrawLength() const { return static_cast<float>(m_debugDrawLength); }
    /** Truncated toward zero. */
    virtual void setDebugDrawWidth(float width);
    virtual float getDebugDrawWidth() const { return static_cast<float>(m_debugDrawWidth); }
    virtual void setDebugDrawColor(const gx::Color4F& color);
    virtual const gx::Color4F& getDebugDrawColor() const { return m_debugDrawColor; }

    /** Bounds of the visible skins in the bone's own space; the zero rectangle without any. */
    virtual gx::Rect getVisibleSkinsRect() const;

    /** Every bone below this one, depth first, last child first. */
    gx::Vector<BoneNode*> getAllSubBones() const;
    /** The skins of getAllSubBones, bone by bone. */
    gx::Vector<gx::Node*> getAllSubSkins() const;

    /** The kite's corners in node space (four). */
    const gx::Vec2* getRackVertices() const { return m_rackVertices; }
    /** Their colours. */
    const gx::Color4F* getRackColors() const { return m_rackColors; }

protected:
    static constexpr int kRackCorners = 4;

    // Its passes reach the skins listed so far, which an add changes after the pass: they run at once.
    void cascadeIntoAddedChild(gx::Node* child) override;
    virtual void onChildAdded(gx::Node* child);
    virtual void onChildRemoved(gx::Node* child);
    virtual void addChildBone(BoneNode* bone);
    virtual void removeChildBone(BoneNode* bone);
    virtual void addToSkinList(gx::Node* skin);
    virtual void removeFromSkinList(gx::Node* skin);
    /** Recomputes the debug shape's corners from the anchor, length and width. */
    virtual void updateVertices();
    /** Draws the debug shape with the transformed corners. */
    virtual void onDraw(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t flags);

    /** A growing union of rectangles; zero rectangles are skipped. */
    struct Bounds
    {
        bool have = false;
        gx::Vec2 low;
        gx::Vec2 high;
        void take(const gx::Rect& box);
        /** From low to high; the zero rectangle when nothing was taken. */
        gx::Rect rect() const;
    };

    static void setRootSkeleton(BoneNode* bone, SkeletonNode* skeleton) { bone->m_rootSkeleton = skeleton; }
    /** Marks the bone order of every skeleton at or above this node for a rebuild (all) or a re-sort. */
    void markSkeletonsDirty(bool rebuild);
    /** Marks the transform dirty as a content-size change does, so the next visit redraws. */
    void markShapeDirty();
    /** The corners under the node's model-view transform. */
    void transformCorners(const gx::Vec2* corners, gx::Vec3* out, int count) const;
    /** Uses the node's program with the transform, points the attributes at the arrays and sets the blending;
     *  false without a program (a node made by new that never ran init). */
    bool beginDebugDraw(const gx::Mat4& transform, const gx::Vec3* vertices, const gx::Color4F* colors) const;
    int rackCornerCount() const { return m_rackCornerCount; }

    gx::CustomCommand m_rackCommand;
    gx::BlendFunc m_blendFunc{0x0302, 0x0303};
    bool m_debugDrawEnabled = false;
    gx::Color4F m_debugDrawColor{1, 1, 1, 1};
    int m_debugDrawLength = 50;
    int m_debugDrawWidth = 20;
    gx::Vector<BoneNode*> m_childBones;
    gx::Vector<gx::Node*> m_skins;
    SkeletonNode* m_rootSkeleton = nullptr;
    // A skeleton's cross has eight corners, a bone's kite four; the arrays are sized for the larger.
    int m_rackCornerCount = kRackCorners;
    gx::Vec2 m_rackVertices[8];
    gx::Color4F m_rackColors[8];
    gx::Vec3 m_transformedRackVertices[8];

private:
    // The skeleton draws its bones' skins and kites with their transforms.
    friend class SkeletonNode;

    void visitChildrenSkipping(gx::Renderer* renderer, uint32_t flags, bool drawOwn);
    /** getAllSubBones without a nested skeleton and the bones below it, which keep their own root. */
    gx::Vector<BoneNode*> getOwnSubBones() const;
};

} // namespace studio::timeline
