#include "gx/studio/armature/armature_bone.h"

#include "gx/studio/armature/armature.h"
#include "gx/studio/armature/armature_animation.h"
#include "gx/studio/armature/armature_records.h"
#include "gx/studio/armature/collider_detector.h"
#include "gx/studio/armature/decorative_display.h"
#include "gx/studio/armature/display_manager.h"
#include "gx/studio/armature/pose_math.h"
#include "gx/studio/armature/tween.h"
#include "gx/studio/armature/internal/armature_links.h"
#include "gx/base/log.h"
#include "gx/base/math/affine_transform.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/node_reach.h"

#include <cstdint>
#include <new>
#include <vector>

namespace studio {

namespace {

// Degrees to radians in single precision, as the records' files were written with it.
constexpr float kDegreesToRadians = 0.017453292f;

// Whether target is bone or hangs below it, through child bones (or node children).
bool listsBone(const Bone* bone, const Bone* target)
{
    return gx::reachesThrough(bone, target, [](const gx::Node* next, std::vector<const gx::Node*>& pending) {
        if (const auto* hanging = dynamic_cast<const Bone*>(next))
            pending.insert(pending.end(), hanging->getChildBones().begin(), hanging->getChildBones().end());
    });
}

} // namespace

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

Bone::Bone()
{
    // Its child bones and displays hang below it without being its children.
    holdLinksBeyondChildren();
}

Bone::~Bone()
{
    // Children and a nested armature that scripts keep must not reach this bone afterwards.
    for (Bone* child : m_childBones)
        if (child->m_parentBone == this)
            child->m_parentBone = nullptr;
    std::vector<Armature*> nested;
    nested.swap(m_nestedArmatures);
    for (Armature* armature : nested)
        armature->setParentBone(nullptr);
    linkArmature(nullptr);
    // The tween may outlive the bone in an animation's list: it must not write into the pose deleted here.
    if (m_tween)
        m_tween->forgetBone();
    delete m_tweenData;
    gx::detail::releaseAndClear(m_tween);
    delete m_displayManager;
    delete m_worldInfo;
    gx::detail::releaseAndClear(m_boneData);
    gx::detail::releaseAndClear(m_childArmature);
}

bool Bone::init()
{
    return init(std::string());
}

bool Bone::init(const std::string& name)
{
    setName(name);
    delete m_tweenData;
    m_tweenData = new FrameData();
    // Held with its single reference; its init hides the display until a key frame or the set-up chooses one. The
    // tween replaced may live on in an animation's list, without this bone.
    if (m_tween)
        m_tween->forgetBone();
    gx::detail::releaseAndClear(m_tween);
    m_tween = new Tween();
    m_tween->init(this);
    delete m_displayManager;
    m_displayManager = new DisplayManager();
    m_displayManager->init(this);
    delete m_worldInfo;
    m_worldInfo = new BaseData();
    if (m_boneData)
        m_boneData->release();
    // Held with its single reference.
    m_boneData = new BoneData();
    return true;
}

void Bone::setBoneData(BoneData* boneData)
{
    if (!boneData)
        return;
    gx::detail::setRetained(m_boneData, boneData);
    setName(boneData->name);
    // Not through setLocalZOrder: the armature sorts its bones once they are all added.
    _setLocalZOrder(boneData->zOrder);
    if (m_displayManager)
        m_displayManager->loadDisplayList(boneData);
}

void Bone::linkArmature(Armature* armature)
{
    if (armature == m_armature)
        return;
    // Particle displays point at the armature that placed them, without being its children.
    if (m_armature && m_displayManager)
        m_displayManager->detachParticlesFrom(m_armature);
    detail::moveLink<Bone>(this, m_armature ? &m_armature->m_linkedBones : nullptr,
                           armature ? &armature->m_linkedBones : nullptr);
    m_armature = armature;
}

void Bone::setArmature(Armature* armature)
{
    linkArmature(armature);
    if (!armature) {
        m_armatureParentBone = nullptr;
        return;
    }
    if (m_tween)
        m_tween->setAnimation(armature->getAnimation());
    if (ArmatureData* data = armature->getArmatureData())
        m_dataVersion = data->dataVersion;
    m_armatureParentBone = armature->getParentBone();
}

void Bone::update(float dt)
{
    // Bare (never initialised) bones have nothing to compose.
    if (!m_tweenData || !m_worldInfo)
        return;
    if (m_parentBone)
        m_boneTransformDirty = m_boneTransformDirty || m_parentBone->isTransformDirty();
    if (m_armatureParentBone && !m_boneTransformDirty)
        m_boneTransformDirty = m_armatureParentBone->isTransformDirty();

    if (m_boneTransformDirty) {
        BaseData& info = *m_worldInfo;
        info.copy(m_tweenData);
        if (m_dataVersion >= kVersionCombined && m_boneData) {
            PoseMath::addPose(info, *m_boneData);
            info.scaleX -= 1.0f;
            info.scaleY -= 1.0f;
        }
        info.x += getPositionX();
        info.y += getPositionY();
        info.scaleX *= getScaleX();
        info.scaleY *= getScaleY();
        info.skewX += getSkewX() + getRotationSkewX() * kDegreesToRadians;
        info.skewY += getSkewY() - getRotationSkewY() * kDegreesToRadians;
        if (m_parentBone)
            inheritParentTransform(m_parentBone);
        else if (m_armatureParentBone)
            inheritParentTransform(m_armatureParentBone);
        PoseMath::toMatrix(info, m_worldTransform);
        if (m_armatureParentBone && m_armature)
            m_worldTransform = gx::TransformConcat(m_worldTransform, m_armature->getNodeToParentTransform());
    }

    const bool armatureMoved = m_armature && m_armature->getArmatureTransformDirty();
    DisplayManager::updateDisplay(this, dt, m_boneTransformDirty || armatureMoved);

    for (std::size_t i = 0; i < m_childBones.size(); ++i)
        m_childBones.at(i)->update(dt);
    m_boneTransformDirty = false;
}

void Bone::inheritParentTransform(const Bone* parent)
{
    const BaseData* parentInfo = parent->m_worldInfo;
    if (!parentInfo)
        return;
    BaseData& info = *m_worldInfo;
    const float* m = parent->m_worldTransform.m;
    const float x = info.x;
    const float y = info.y;
    // The parent's translation comes from its world info; its matrix gives only the linear part.
    info.x = x * m[0] + y * m[4] + parentInfo->x;
    info.y = x * m[1] + y * m[5] + parentInfo->y;
    info.scaleX *= parentInfo->scaleX;
    info.scaleY *= parentInfo->scaleY;
    info.skewX += parentInfo->skewX;
    info.skewY += parentInfo->skewY;
}

void Bone::updateColor()
{
    gx::Node* display = getDisplayRenderNode();
    if (!display || !m_tweenData)
        return;
    const gx::Color3B& shown = getDisplayedColor();
    // Integer products truncated, then cut to a byte as the channel stores them; in 64 bits, as a file's channel
    // may lie anywhere in the int range.
    auto channel = [](int tween, int displayed) {
        return static_cast<uint8_t>((static_cast<int64_t>(tween) * displayed / 255) & 0xff);
    };
    display->setColor(gx::Color3B(channel(m_tweenData->r, shown.r), channel(m_tweenData->g, shown.g),
                                  channel(m_tweenData->b, shown.b)));
    display->setOpacity(channel(m_tweenData->a, getDisplayedOpacity()));
    markFrameDirty();
}

void Bone::setLocalZOrder(int localZOrder)
{
    if (localZOrder != getLocalZOrder())
        gx::Node::setLocalZOrder(localZOrder);
}

void Bone::updateZOrder()
{
    if (!m_tweenData)
        return;
    int z = m_tweenData->zOrder;
    if (m_dataVersion >= kVersionCombined && m_boneData)
        z += m_boneData->zOrder;
    setLocalZOrder(z);
}

gx::Mat4 Bone::getNodeToWorldTransform() const
{
    if (!m_armature)
        return m_worldTransform;
    return gx::TransformConcat(m_armature->getNodeToWorldTransform(), m_worldTransform);
}

void Bone::addChildBone(Bone* child)
{
    if (!child)
        return;
    // Updates and transforms recurse into child bones: a loop through the lists would never end.
    GX_ASSERT(!listsBone(child, this), "Bone::addChildBone: a bone cannot be its own child bone, however deep");
    if (listsBone(child, this))
        return;
    if (m_childBones.empty())
        m_childBones.reserve(4);
    if (m_childBones.contains(child))
        return;
    // Nor may a loop pass through displays: a child bone's display holding this bone's armature.
    if (!hasRoomBelow(child, "Bone::addChildBone"))
        return;
    m_childBones.pushBack(child);
    child->m_parentBone = this;
}

void Bone::removeChildBone(Bone* child, bool recursion)
{
    const std::ptrdiff_t index = child ? m_childBones.getIndex(child) : -1;
    if (index < 0)
        return;
    // Kept alive while its subtree is taken apart: the vector may hold its last reference.
    child->retain();
    if (recursion) {
        const gx::Vector<Bone*> grandchildren = child->m_childBones;
        for (Bone* grandchild : grandchildren)
            child->removeChildBone(grandchild, true);
    }
    child->m_parentBone = nullptr;
    if (child->m_displayManager)
        child->m_displayManager->setCurrentDisplay(nullptr);
    m_childBones.erase(static_cast<std::size_t>(index));
    child->release();
}

void Bone::removeFromParent(bool recursion)
{
    if (m_parentBone)
        m_parentBone->removeChildBone(this, recursion);
}

void Bone::setChildArmature(Armature* armature)
{
    if (armature == m_childArmature)
        return;
    if (!armature && m_childArmature)
        m_childArmature->setParentBone(nullptr);
    gx::detail::setRetained(m_childArmature, armature);
}

void Bone::appendTreeChildren(std::vector<gx::Node*>& out) const
{
    gx::Node::appendTreeChildren(out);
    out.insert(out.end(), m_childBones.begin(), m_childBones.end());
    if (!m_displayManager)
        return;
    for (const DecorativeDisplay* display : m_displayManager->getDecorativeDisplayList()) {
        if (gx::Node* node = display ? display->getDisplay() : nullptr)
            out.push_back(node);
    }
}

void Bone::addDisplay(DisplayData* displayData, int index)
{
    if (m_displayManager)
        m_displayManager->addDisplay(displayData, index);
}

void Bone::addDisplay(gx::Node* display, int index)
{
    if (m_displayManager)
        m_displayManager->addDisplay(display, index);
}

void Bone::removeDisplay(int index)
{
    if (m_displayManager)
        m_displayManager->removeDisplay(index);
}

void Bone::changeDisplayWithIndex(int index, bool force)
{
    if (m_displayManager)
        m_displayManager->changeDisplayWithIndex(index, force);
}

void Bone::changeDisplayWithName(const std::string& name, bool force)
{
    if (m_displayManager)
        m_displayManager->changeDisplayWithName(name, force);
}

gx::Node* Bone::getDisplayRenderNode() const
{
    return m_displayManager ? m_displayManager->getDisplayRenderNode() : nullptr;
}

int Bone::getDisplayRenderNodeType() const
{
    return m_displayManager ? m_displayManager->getDisplayRenderNodeType() : static_cast<int>(DisplayType::None);
}

ColliderDetector* Bone::getColliderDetector() const
{
    DecorativeDisplay* current = m_displayManager ? m_displayManager->getCurrentDisplay() : nullptr;
    return current ? current->getColliderDetector() : nullptr;
}

void Bone::setBlendFunc(const gx::BlendFunc& blendFunc)
{
    if (blendFunc == m_blendFunc)
        return;
    m_blendFunc = blendFunc;
    m_blendDirty = true;
}

} // namespace studio
