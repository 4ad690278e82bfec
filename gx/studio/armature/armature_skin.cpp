/*
 * Places a sprite on a bone and draws it as a single quad. setSkinData turns a record's pose into
 * an offset transform, updateArmatureTransform multiplies it onto the bone's transform and caches
 * the product, and getNodeToParentTransform returns that cache once a bone has placed the skin.
 * updateTransform bakes the placement into the quad's corners, so it has to run after a placement
 * change and before draw queues the quad. World transforms go through the bone's armature and fall
 * back to the scene graph without one.
 */
#include "gx/studio/armature/armature_skin.h"

#include "gx/studio/armature/armature.h"
#include "gx/studio/armature/armature_bone.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/base/math/affine_transform.h"
#include "gx/director/director.h"
#include "gx/scene/sprite_frame_cache.h"

#include <new>
#include <utility>

namespace studio {

namespace {

// 180/pi as the records' files were written with it.
constexpr float kRadiansToDegrees = 57.29578f;

// Shared by the three factories: the callable runs one init variant on a new skin. A failed
// allocation or init gives null; the failed skin is deleted here because autorelease has not taken
// it over yet.
template <typename Init>
Skin* makeSkin(Init&& init)
{
    auto* skin = new (std::nothrow) Skin();
    if (!skin)
        return nullptr;
    if (!std::forward<Init>(init)(skin)) {
        delete skin;
        return nullptr;
    }
    skin->autorelease();
    return skin;
}

} // namespace

Skin* Skin::create()
{
    return makeSkin([](Skin* skin) { return skin->init(); });
}

Skin* Skin::createWithSpriteFrameName(const std::string& name)
{
    return makeSkin([&name](Skin* skin) { return skin->initWithSpriteFrameName(name); });
}

Skin* Skin::create(const std::string& fileName)
{
    return makeSkin([&fileName](Skin* skin) { return skin->initWithFile(fileName); });
}

Skin::Skin() = default;
Skin::~Skin() = default;

bool Skin::initWithSpriteFrameName(const std::string& name)
{
    m_displayName = name;
    // Looked up here rather than through the sprite: a missing frame is an ordinary miss for a skin, not logged.
    gx::SpriteFrame* frame = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    return frame && initWithSpriteFrame(frame);
}

bool Skin::initWithFile(const std::string& fileName)
{
    m_displayName = fileName;
    return gx::Sprite::initWithFile(fileName);
}

void Skin::setSkinData(const BaseData& data)
{
    m_skinData.copy(&data);
    setScaleX(data.scaleX);
    setScaleY(data.scaleY);
    // The record's skews are radians and the node takes degrees, with Y's sign turned: 0.5 gives
    // about 28.65 for X and -28.65 for Y.
    setRotationSkewX(data.skewX * kRadiansToDegrees);
    setRotationSkewY(data.skewY * -kRadiansToDegrees);
    setPosition(data.x, data.y);
    // The qualified call skips this class's override, which could hand back the last placement by
    // the bone instead of the offset just set.
    m_skinTransform = gx::Node::getNodeToParentTransform();
    updateArmatureTransform();
}

void Skin::setBone(Bone* bone)
{
    // Only the pointer changes here; the skin keeps its placement until updateArmatureTransform
    // runs.
    m_bone = bone;
}

void Skin::updateArmatureTransform()
{
    // Bone first: the skin's offset is expressed in the bone's space.
    m_armatureTransform =
        m_bone ? gx::TransformConcat(m_bone->getNodeToArmatureTransform(), m_skinTransform) : m_skinTransform;
    m_placedByBone = m_bone != nullptr;
    setNodeToParentTransform(m_armatureTransform);
}

const gx::Mat4& Skin::getNodeToParentTransform() const
{
    return m_placedByBone ? m_armatureTransform : gx::Sprite::getNodeToParentTransform();
}

void Skin::updateTransform()
{
    gx::V3F_C4B_T2F_Quad& quad = m_quad;
    if (isVisible()) {
        const float* m = getNodeToParentTransform().m;
        // sr2 holds -m[4] and corner subtracts it, so m[4] is added in the end. Unrotated, with
        // translation (10, 20), offset (0, 0) and a 30 by 40 rect, bl is (10, 20) and tr is (40,
        // 60).
        const float cr = m[0], sr = m[1], cr2 = m[5], sr2 = -m[4], tx = m[12], ty = m[13];
        float x1 = m_offsetPosition.x;
        float y1 = m_offsetPosition.y;
        float x2 = x1 + m_rect.size.width;
        float y2 = y1 + m_rect.size.height;
        // A flip swaps corner positions and leaves the texture coordinates alone, so the picture
        // mirrors inside the same rectangle.
        if (m_flippedX)
            std::swap(x1, x2);
        if (m_flippedY)
            std::swap(y1, y2);
        const float z = getPositionZ();
        auto corner = [&](float u, float v) { return gx::Vec3(u * cr - v * sr2 + tx, u * sr + v * cr2 + ty, z); };
        quad.bl.vertices = corner(x1, y1);
        quad.br.vertices = corner(x2, y1);
        quad.tl.vertices = corner(x1, y2);
        quad.tr.vertices = corner(x2, y2);
    } else {
        quad.bl.vertices = quad.br.vertices = quad.tl.vertices = quad.tr.vertices = gx::Vec3(0, 0, 0);
    }
    // The skin's own slot: the atlas refuses an index outside it, so a skin never appends quads frame after frame.
    if (m_textureAtlas && m_atlasIndex >= 0)
        m_textureAtlas->updateQuad(&quad, m_atlasIndex);
}

void Skin::draw(gx::Renderer* renderer, const gx::Mat4& /*transform*/, uint32_t flags)
{
    if (!renderer || !m_texture)
        return;
    const gx::Mat4& modelView =
        gx::Director::getInstance()->getMatrix(gx::Director::MATRIX_STACK_TYPE::kModelView);
    // The command is a member because the renderer gets its address and works through its queue
    // later; m_quad is passed by address too.
    m_quadCommand.init(getGlobalZOrder(), m_texture, getGLProgramState(), m_blendFunc, &m_quad, 1, modelView, flags);
    renderer->addCommand(&m_quadCommand);
}

Armature* Skin::placingArmature() const
{
    return m_bone ? m_bone->getArmature() : nullptr;
}

gx::Mat4 Skin::getNodeToWorldTransform() const
{
    Armature* armature = placingArmature();
    if (!armature)
        return gx::Sprite::getNodeToWorldTransform();
    return gx::TransformConcat(armature->getNodeToWorldTransform(), getNodeToParentTransform());
}

gx::Mat4 Skin::getNodeToWorldTransformAR() const
{
    gx::Mat4 transform = getNodeToParentTransform();
    // Only the translation changes, to the point where the anchor lands: an unrotated transform at
    // (10, 20) with anchor (5, 5) ends at (15, 25).
    const gx::Vec2 anchor = gx::PointApplyTransform(getAnchorPointInPoints(), transform);
    transform.m[12] = anchor.x;
    transform.m[13] = anchor.y;
    if (Armature* armature = placingArmature())
        return gx::TransformConcat(armature->getNodeToWorldTransform(), transform);
    return m_parent ? gx::TransformConcat(m_parent->getNodeToWorldTransform(), transform) : transform;
}

} // namespace studio
