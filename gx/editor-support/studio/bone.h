#pragma once
// studio::Bone: one bone of an armature, holding its pose in the armature's space.

#include "gx/runtime/base/math/mat4.h"
#include "gx/scene/node.h"

#include <string>

namespace studio {

class Armature;

/**
 * A child node of its armature that is never visited as a node: the armature draws the bone's display itself.
 * The parent link between bones is kept here, not in the node tree.
 */
class Bone : public gx::Node
{
public:
    /** A bone with an empty name. */
    static Bone* create();
    static Bone* create(const std::string& name);

    Bone();
    ~Bone() override;

    bool init() override;
    /** Names the bone; always true. */
    virtual bool init(const std::string& name);

    /** Not retained. */
    virtual void setArmature(Armature* armature);
    virtual Armature* getArmature() const { return m_armature; }
    /** Stores the parent link only; not retained. */
    void setParentBone(Bone* parent) { m_parentBone = parent; }
    Bone* getParentBone() const { return m_parentBone; }

    /** The bone-to-armature transform. */
    virtual gx::Mat4 getNodeToArmatureTransform() const { return m_worldTransform; }
    /** The armature's world transform times the bone's; the bone-to-armature transform outside an armature. */
    gx::Mat4 getNodeToWorldTransform() const override;

protected:
    Armature* m_armature = nullptr;
    Bone* m_parentBone = nullptr;
    gx::Mat4 m_worldTransform;
};

} // namespace studio
