/*
 * Creates named bones and computes their world transform. The overloads without a name pass an
 * empty one on, so init(name) does the work for both; the armature given to setArmature later
 * decides which space the world transform starts from.
 */
#include "gx/editor-support/studio/bone.h"

#include "gx/editor-support/studio/armature.h"
#include "gx/runtime/base/math/affine_transform.h"

#include <new>

namespace studio {

Bone* Bone::create()
{
    return create(std::string());
}

Bone* Bone::create(const std::string& name)
{
    auto* bone = new (std::nothrow) Bone();
    if (!bone)
        return nullptr;
    if (!bone->init(name)) {
        delete bone;
        return nullptr;
    }
    bone->autorelease();
    return bone;
}

Bone::Bone() = default;
Bone::~Bone() = default;

bool Bone::init()
{
    return init(std::string());
}

bool Bone::init(const std::string& name)
{
    setName(name);
    return true;
}

void Bone::setArmature(Armature* armature)
{
    m_armature = armature;
}

gx::Mat4 Bone::getNodeToWorldTransform() const
{
    if (!m_armature)
        return m_worldTransform;
    // The bone's pose applies first and the armature's transform after it; the node tree's parent
    // transform is not consulted.
    return gx::TransformConcat(m_armature->getNodeToWorldTransform(), m_worldTransform);
}

} // namespace studio
