#pragma once
// studio::Armature: the scene node that shows one skeletal animation built from the registered armature records.

#include "gx/scene/node.h"

namespace studio {

class ArmatureData;
class Bone;

/** Places its bones and their displays; the armature's own transform carries them into the scene. */
class Armature : public gx::Node
{
public:
    /** An armature without bones. */
    static Armature* create();

    Armature();
    ~Armature() override;

    /** The bone records; not retained (the data manager's registry holds them). */
    virtual void setArmatureData(ArmatureData* data) { m_armatureData = data; }
    virtual ArmatureData* getArmatureData() const { return m_armatureData; }
    /** The outer armature's bone when this armature is a bone's display; not retained. */
    virtual void setParentBone(Bone* bone) { m_parentBone = bone; }
    virtual Bone* getParentBone() const { return m_parentBone; }
    /** Whether the armature node's own transform changed since its last update. */
    virtual bool getArmatureTransformDirty() const { return m_armatureTransformDirty; }

protected:
    ArmatureData* m_armatureData = nullptr;
    Bone* m_parentBone = nullptr;
    bool m_armatureTransformDirty = true;
};

} // namespace studio
