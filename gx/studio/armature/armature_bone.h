#pragma once
// studio::Bone: one bone of an armature: its set-up record, the pose its tween writes, and the pose composed in
// the armature's space.

#include "gx/base/color.h"
#include "gx/base/math/mat4.h"
#include "gx/base/vector.h"
#include "gx/scene/node.h"

#include <string>
#include <vector>

namespace studio {

class Armature;
class BaseData;
class BoneData;
class ColliderDetector;
class DisplayData;
class DisplayManager;
class FrameData;
class Tween;

/**
 * A child node of its armature that is never visited as a node: the armature draws the bone's display itself.
 * Child bones are kept in their own list, not as node children: they are the armature's child nodes, and the node
 * tree must not unparent them when this bone goes.
 *
 * A bone made by `new` without `init` has no tween data or world info and stays inert when updated.
 */
class Bone : public gx::Node
{
public:
    /** From this armature file version on, key frames are relative to the set-up pose. */
    static constexpr float kVersionCombined = 0.3f;

    /** A bone with an empty name. */
    static Bone* create();
    static Bone* create(const std::string& name);

    Bone();
    ~Bone() override;

    bool init() override;
    /** Names the bone and gives it fresh tween data, display manager, world info and an empty set-up record; always
     *  true. */
    virtual bool init(const std::string& name);

    /** Composes the pose when it or a parent's changed, then updates the child bones. */
    void update(float dt) override;
    /** The shown display takes the tween data's colour times the bone's displayed colour. */
    void updateColor() override;
    /** Sets the local z order only when it changes, so the armature re-sorts only then. */
    void setLocalZOrder(int localZOrder) override;
    /** The tween data's z order, plus the set-up record's from the combined version on. */
    void updateZOrder();

    virtual void setTransformDirty(bool dirty) { m_boneTransformDirty = dirty; }
    virtual bool isTransformDirty() const { return m_boneTransformDirty; }
    /** The bone-to-armature transform. */
    virtual gx::Mat4 getNodeToArmatureTransform() const { return m_worldTransform; }
    /** The armature's world transform times the bone's; the bone-to-armature transform outside an armature. */
    gx::Mat4 getNodeToWorldTransform() const override;

    /** Retained; names the bone and takes the record's z order. Null is ignored. */
    virtual void setBoneData(BoneData* boneData);
    virtual BoneData* getBoneData() const { return m_boneData; }
    /** Not retained (the armature clears the link when it ends); takes the armature's data version and outer
     *  bone. */
    virtual void setArmature(Armature* armature);
    virtual Armature* getArmature() const { return m_armature; }
    /** Stores the parent link only; not retained. */
    void setParentBone(Bone* parent) { m_parentBone = parent; }
    Bone* getParentBone() const { return m_parentBone; }
    /** Appends the child (retained) once and links it to this bone; refused for this bone or one that lists it
     *  among its child bones, however deep. */
    void addChildBone(Bone* child);
    /** Unlinks the child (and with recursion its whole subtree) and releases it. */
    void removeChildBone(Bone* child, bool recursion);
    /** Leaves the parent bone, if any. */
    void removeFromParent(bool recursion);
    const gx::Vector<Bone*>& getChildBones() const { return m_childBones; }
    /** Retained; the armature dropped for null loses its link to this bone. */
    virtual void setChildArmature(Armature* armature);
    virtual Armature* getChildArmature() const { return m_childArmature; }

    // Displays: forwarded to the display manager (nothing happens on a bone made without init).
    void addDisplay(DisplayData* displayData, int index);
    void addDisplay(gx::Node* display, int index);
    void removeDisplay(int index);
    void changeDisplayWithIndex(int index, bool force);
    void changeDisplayWithName(const std::string& name, bool force);
    gx::Node* getDisplayRenderNode() const;
    /** The DisplayType number of the shown display. */
    int getDisplayRenderNodeType() const;
    /** The outlines of the shown display, or null. */
    virtual ColliderDetector* getColliderDetector() const;
    virtual DisplayManager* getDisplayManager() const { return m_displayManager; }

    virtual void setIgnoreMovementBoneData(bool ignore) { m_ignoreMovementBoneData = ignore; }
    virtual bool isIgnoreMovementBoneData() const { return m_ignoreMovementBoneData; }
    virtual bool getIgnoreMovementBoneData() const { return isIgnoreMovementBoneData(); }
    /** Marks the blend dirty only when the value changes. */
    virtual void setBlendFunc(const gx::BlendFunc& blendFunc);
    virtual const gx::BlendFunc& getBlendFunc() const { return m_blendFunc; }
    virtual void setBlendDirty(bool dirty) { m_blendDirty = dirty; }
    virtual bool isBlendDirty() const { return m_blendDirty; }

    /** Moves the bone through its track of the movement being played; null before init. */
    virtual Tween* getTween() const { return m_tween; }
    /** The pose and colour the tween writes; null before init. */
    virtual FrameData* getTweenData() const { return m_tweenData; }
    /** The composed pose in the armature's space; null before init. */
    virtual BaseData* getWorldInfo() const { return m_worldInfo; }

protected:
    friend class Armature;
    /** Carries the parent's world pose into this bone's world info. */
    void inheritParentTransform(const Bone* parent);
    /** Makes armature the bone's armature, moving the bone to its list of linked bones. */
    void linkArmature(Armature* armature);
    /** The children, the child bones, then the nodes of the bone's displays: the armature updates and draws them
     *  with the bone. */
    void appendTreeChildren(std::vector<gx::Node*>& out) const override;

    BoneData* m_boneData = nullptr;
    Armature* m_armature = nullptr;
    Armature* m_childArmature = nullptr;
    // Every armature whose parent bone is this one (not only the child armature): their links are uncounted, so
    // this bone clears them when it ends.
    std::vector<Armature*> m_nestedArmatures;
    DisplayManager* m_displayManager = nullptr;
    Tween* m_tween = nullptr;
    bool m_ignoreMovementBoneData = false;
    gx::BlendFunc m_blendFunc = gx::BlendFunc::ALPHA_PREMULTIPLIED;
    bool m_blendDirty = false;
    FrameData* m_tweenData = nullptr;
    Bone* m_parentBone = nullptr;
    bool m_boneTransformDirty = true;
    gx::Mat4 m_worldTransform;
    BaseData* m_worldInfo = nullptr;
    Bone* m_armatureParentBone = nullptr;
    float m_dataVersion = 0.0f;
    gx::Vector<Bone*> m_childBones;
};

} // namespace studio
