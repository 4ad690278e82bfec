#pragma once
// studio::Armature: the scene node that shows one skeletal animation built from the registered armature records.

#include "gx/base/map.h"
#include "gx/base/vector.h"
#include "gx/scene/node.h"
#include "gx/scene/blend_protocol.h"

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

namespace studio {

class ArmatureAnimation;
class ArmatureData;
class BatchNode;
class Bone;

/**
 * Owns its bones (also its child nodes) and its animation. Each frame it advances the animation, then the bone tree;
 * when visited it draws every bone's current display itself, in the bones' z order. The content size and anchor put
 * the bones' origin at the node's position.
 *
 * An armature can be a bone's display inside another armature (nested); nesting stops at kMaxNestingDepth levels.
 * An armature made by `new` without `init` has no animation and stays inert when entered, updated or drawn.
 */
class Armature : public gx::Node, public gx::BlendProtocol
{
public:
    /** Armatures shown inside armatures deeper than this are not built (their display stays empty). */
    static constexpr int kMaxNestingDepth = 8;
    /** Bones and displays one armature may build, those of the armatures it nests included: a quarter of the nodes
     *  one scene load may build, a few KB each. Past it the armature is not built. */
    static constexpr std::size_t kMaxBuildParts = 4096;

    /** The bones and displays building the named armature would make, nested armatures included, counted up to
     *  kMaxBuildParts + 1; 0 for a name without records. */
    static std::size_t countBuildParts(const std::string& name);

    /** An empty armature named "new_armature". */
    static Armature* create();
    /** Null, with a log line, when no armature data is registered under the name. */
    static Armature* create(const std::string& name);
    /** A nested armature shown by the outer armature's bone. */
    static Armature* create(const std::string& name, Bone* parentBone);

    Armature();
    ~Armature() override;

    bool init() override;
    /** Rebuilds the bone tree and the animation from the records registered under the name. */
    virtual bool init(const std::string& name);
    virtual bool init(const std::string& name, Bone* parentBone);

    /** Adopts the bone under the named parent bone, or as a top bone when there is none. */
    virtual void addBone(Bone* bone, const std::string& parentName);
    virtual Bone* getBone(const std::string& name) const;
    /** Moves the bone under another parent; an empty name leaves it without parent and out of the update. */
    virtual void changeBoneParent(Bone* bone, const std::string& parentName);
    virtual void removeBone(Bone* bone, bool recursion);
    const gx::Map<std::string, Bone*>& getBoneDic() const { return m_boneDic; }
    const gx::Vector<Bone*>& getTopBones() const { return m_topBones; }
    /** The bone drawn last whose display contains the point (in world space), or null. */
    Bone* getBoneAtPoint(float x, float y) const;

    void setBlendFunc(const gx::BlendFunc& blendFunc) override { m_blendFunc = blendFunc; }
    const gx::BlendFunc& getBlendFunc() const override { return m_blendFunc; }

    /** Sizes the node to its bones' displays and anchors it so the bones' origin stays at the node's position. */
    virtual void updateOffsetPoint();
    virtual const gx::Vec2& getOffsetPoints() const { return m_offsetPoint; }
    void setAnchorPoint(const gx::Vec2& point) override;
    /** Content size times anchor, without the offset the transform uses. */
    const gx::Vec2& getAnchorPointInPoints() const override { return m_plainAnchorInPoints; }
    gx::Rect getBoundingBox() const override;
    const gx::Mat4& getNodeToParentTransform() const override;
    using gx::Node::getNodeToParentTransform;

    void update(float dt) override;
    void visit(gx::Renderer* renderer, const gx::Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t flags) override;
    using gx::Node::draw;
    using gx::Node::visit;
    void onEnter() override;
    void onExit() override;

    /** Held with a reference (the replaced one is released) and handed to the bones' tweens. */
    virtual void setAnimation(ArmatureAnimation* animation);
    virtual ArmatureAnimation* getAnimation() const { return m_animation; }
    /** Whether the armature node's own transform changed since its last update. */
    virtual bool getArmatureTransformDirty() const { return m_armatureTransformDirty; }
    /** Draws the collision outlines of every bone's shown display. */
    virtual void drawColliderOutlines();

    /** The bone records; not retained (the data manager's registry holds them). */
    virtual void setArmatureData(ArmatureData* data);
    virtual ArmatureData* getArmatureData() const { return m_armatureData; }
    /** The outer armature's bone when this armature is a bone's display; not retained. Re-announces the armature to
     *  its bones so they follow the new outer bone. */
    virtual void setParentBone(Bone* bone);
    virtual Bone* getParentBone() const { return m_parentBone; }
    virtual void setVersion(float version) { m_version = version; }
    virtual float getVersion() const { return m_version; }
    /** Not retained: only the batch node that is the parent, forgotten when the armature leaves it or it goes. */
    virtual void setBatchNode(BatchNode* batchNode) { m_batchNode = batchNode; }
    virtual BatchNode* getBatchNode() const { return m_batchNode; }
    void setParent(gx::Node* parent) override;

    /** For display managers: makes this armature the node's parent pointer, not its parent (the armature draws a
     *  particle display itself). Held until unplaced or this armature ends, which clears the pointer. */
    void placeDisplay(gx::Node* node);
    /** The node placed here loses its parent pointer and this armature's hold. */
    void unplaceDisplay(gx::Node* node);

protected:
    Bone* buildBone(const std::string& boneName, std::unordered_set<std::string>& building);
    /** Drops every bone, cutting the links the bones and their tweens keep to this armature. */
    void releaseBones();
    /** How many armatures this one is nested in. */
    int nestingDepth() const;

    ArmatureData* m_armatureData = nullptr;
    BatchNode* m_batchNode = nullptr;
    Bone* m_parentBone = nullptr;
    float m_version = 0.0f;
    mutable bool m_armatureTransformDirty = true;
    gx::Map<std::string, Bone*> m_boneDic;
    gx::Vector<Bone*> m_topBones;
    gx::BlendFunc m_blendFunc = gx::BlendFunc::ALPHA_PREMULTIPLIED;
    gx::Vec2 m_offsetPoint;
    gx::Vec2 m_plainAnchorInPoints;
    ArmatureAnimation* m_animation = nullptr;

private:
    friend class ArmatureAnimation;
    friend class Bone;
    /** Makes bone the parent bone, moving this armature to its list of nested armatures. */
    void linkParentBone(Bone* bone);

    // Every animation whose armature is this one (its own, and any a script made for it): their links are
    // uncounted, so this armature clears them when it ends, and an animation that ends first leaves the list.
    std::vector<ArmatureAnimation*> m_linkedAnimations;
    // Every bone whose armature is this one, listed by name or not (another bone of its name may have taken its
    // place): their links are uncounted, so this armature clears them when it ends.
    std::vector<Bone*> m_linkedBones;
    // Particle displays whose parent pointer is this armature without being its children (any display manager of
    // a bone of it placed them there): held, and their parent cleared when this armature ends.
    gx::Vector<gx::Node*> m_placedDisplays;
};

} // namespace studio
