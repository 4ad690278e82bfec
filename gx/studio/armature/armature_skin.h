#pragma once
// studio::Skin: the sprite a bone shows, placed by its bone in the armature's space rather than by the scene graph.

#include "gx/studio/armature/armature_records.h"
#include "gx/renderer/quad_command.h"
#include "gx/base/math/mat4.h"
#include "gx/scene/sprite.h"

#include <cstdint>
#include <string>

namespace studio {

class Armature;
class Bone;

/**
 * Its node transform is the bone-to-armature transform times the offset pose of its skin record, and it draws with
 * the model-view matrix the armature's visit loaded, so it is drawn by the armature, never visited on its own.
 * A skin without a bone (made by a script) stands where its own transform puts it.
 */
class Skin : public gx::Sprite
{
public:
    /** A skin with no texture. */
    static Skin* create();
    /** Null, without a log line, when the frame is not in the sprite frame cache. */
    static Skin* createWithSpriteFrameName(const std::string& name);
    static Skin* create(const std::string& fileName);

    Skin();
    ~Skin() override;

    using gx::Sprite::initWithFile;
    bool initWithSpriteFrameName(const std::string& name) override;
    bool initWithFile(const std::string& fileName) override;

    /** Takes the record's pose and colour as the skin's offset from its bone and moves the skin there. */
    void setSkinData(const BaseData& data);
    const BaseData& getSkinData() const { return m_skinData; }
    /** Not retained; the bone's armature is kept too when the bone has one. */
    void setBone(Bone* bone);
    Bone* getBone() const { return m_bone; }
    /** The frame or file name the skin was made from. */
    const std::string& getDisplayName() const { return m_displayName; }

    /** The node transform becomes the bone-to-armature transform times the skin's own. */
    void updateArmatureTransform();
    /** Once its bone placed it, the placement set by updateArmatureTransform: node setters (visibility, a script's
     *  position) do not move a skin away from its bone. */
    const gx::Mat4& getNodeToParentTransform() const override;
    using gx::Sprite::getNodeToParentTransform;
    /** Recomputes the quad from the node transform (collapsed while hidden); in a sprite batch, writes it at the
     *  skin's own atlas index. Children are not visited: a skin has none that draw. */
    void updateTransform() override;
    /** Queues the quad with the director's current model-view matrix; the transform argument is not used. */
    void draw(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t flags) override;
    /** The armature's world transform times the skin's; the sprite's own without a bone in an armature. */
    gx::Mat4 getNodeToWorldTransform() const override;
    /** As getNodeToWorldTransform, with the origin moved to the anchor point. */
    gx::Mat4 getNodeToWorldTransformAR() const;

private:
    /** The armature placing the skin, or null for a skin outside one. */
    Armature* placingArmature() const;

    BaseData m_skinData;
    Bone* m_bone = nullptr;
    gx::Mat4 m_skinTransform;
    gx::Mat4 m_armatureTransform;
    bool m_placedByBone = false;
    std::string m_displayName;
    gx::QuadCommand m_quadCommand;
};

} // namespace studio
