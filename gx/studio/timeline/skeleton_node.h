#pragma once
// studio::timeline::SkeletonNode: the root of a bone tree; bones by name, skin groups, one bone order, one batch.

#include "gx/studio/timeline/bone_node.h"
#include "gx/base/map.h"

#include <map>
#include <string>
#include <vector>

namespace studio::timeline {

/**
 * Draws the skins of all its bones in one global bone order (rebuilt only when a bone is added, removed, shown
 * or hidden, re-sorted when a z-order changes), and with debug drawing on all their kites in one render command,
 * plus a cross of its own.
 */
class SkeletonNode : public BoneNode
{
public:
    /** A new autoreleased skeleton, or null. */
    static SkeletonNode* create();

    /** Its own root already; it draws nothing until init gives it a program. */
    SkeletonNode();
    ~SkeletonNode() override;

    bool init() override;

    void visit(gx::Renderer* renderer, const gx::Mat4& parentTransform, uint32_t parentFlags) override;
    using BoneNode::visit;
    /** Its own visible skins and every bone's, in the parent's space; zero-sized at its origin without any. */
    gx::Rect getBoundingBox() const override;
    void updateColor() override;

    /** The registered bone of that name, or null. */
    BoneNode* getBoneNode(const std::string& boneName) const { return m_subBonesMap.at(boneName); }
    /** Every registered bone by name (a nested skeleton's bones are its own). */
    const gx::Map<std::string, BoneNode*>& getAllSubBonesMap() const { return m_subBonesMap; }
    /** Each named bone shows the named skin and hides its others; unknown bones are skipped. */
    void changeSkins(const std::map<std::string, std::string>& boneSkinNameMap);
    /** changeSkins with a stored group; nothing for an unknown group. */
    void changeSkins(const std::string& skinGroupName);
    /** Stores a group unless one of that name exists. */
    void addSkinGroup(std::string groupName, std::map<std::string, std::string> boneSkinNameMap);

    /** The visible bones in drawing order, brought up to date. */
    const gx::Vector<BoneNode*>& getOrderedBones();

protected:
    void updateVertices() override;
    void onDraw(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t flags) override;

private:
    friend class BoneNode;
    static constexpr int kCrossCorners = 8;

    void checkSubBonesDirty();
    void updateOrderedBones();
    /** Visits one bone's skins under the bone's transform. */
    void visitSkins(gx::Renderer* renderer, BoneNode* bone);
    /** Appends a bone's transformed kite and its colours to this skeleton's batch. */
    void batchBoneDrawToSkeleton(BoneNode* bone);
    void batchDrawAllSubBones(gx::Renderer* renderer, const gx::Mat4& transform);

    gx::Map<std::string, BoneNode*> m_subBonesMap;
    std::map<std::string, std::map<std::string, std::string>> m_skinGroupMap;
    gx::Vector<BoneNode*> m_orderedBones;
    bool m_subBonesDirty = true;
    bool m_subBonesOrderDirty = true;
    // Grown with a margin, never shrunk: a steady skeleton allocates nothing per frame.
    std::vector<gx::Vec3> m_batchedVertices;
    std::vector<gx::Color4F> m_batchedColors;
    int m_batchedVertexCount = 0;
    gx::CustomCommand m_batchCommand;
};

} // namespace studio::timeline
