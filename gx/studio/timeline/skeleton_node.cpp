#include "gx/studio/timeline/skeleton_node.h"

#include "gx/scene/draw_order_merger.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/renderer.h"
#include "gx/base/create_ref.h"
#include "gx/base/math/affine_transform.h"
#include "gx/director/director.h"

#include <algorithm>
#include <new>
#include <utility>

namespace studio::timeline {

using gx::Node;

namespace {
// Room added whenever the batch arrays grow, in vertices.
constexpr int kBatchMargin = 100;
} // namespace

SkeletonNode* SkeletonNode::create()
{
    return gx::detail::finishCreate(new (std::nothrow) SkeletonNode(), &SkeletonNode::init);
}

SkeletonNode::SkeletonNode()
{
    m_rootSkeleton = this;
    m_rackCornerCount = kCrossCorners;
}

SkeletonNode::~SkeletonNode()
{
    // Bones can outlive the skeleton (a script or another parent may hold them): none may keep pointing here,
    // registered or not.
    for (BoneNode* bone : getAllSubBones()) {
        if (bone->m_rootSkeleton == this)
            bone->m_rootSkeleton = nullptr;
    }
    for (const auto& entry : m_subBonesMap) {
        if (entry.second->m_rootSkeleton == this)
            entry.second->m_rootSkeleton = nullptr;
    }
}

bool SkeletonNode::init()
{
    m_debugDrawLength = 20;
    m_debugDrawWidth = 20;
    updateVertices();
    setGLProgramState(gx::GLProgramState::getOrCreateWithGLProgramName(gx::GLProgram::kShaderPositionColorNoMVP));
    m_rootSkeleton = this;
    // The cross's colours stay zero (transparent) until setDebugDrawColor.
    return true;
}

// ---- Bones by name and skin groups

void SkeletonNode::changeSkins(const std::map<std::string, std::string>& boneSkinNameMap)
{
    for (const auto& [boneName, skinName] : boneSkinNameMap) {
        if (BoneNode* bone = m_subBonesMap.at(boneName))
            bone->displaySkin(skinName, true);
    }
}

void SkeletonNode::changeSkins(const std::string& skinGroupName)
{
    const auto group = m_skinGroupMap.find(skinGroupName);
    if (group != m_skinGroupMap.end())
        changeSkins(group->second);
}

void SkeletonNode::addSkinGroup(std::string groupName, std::map<std::string, std::string> boneSkinNameMap)
{
    m_skinGroupMap.emplace(std::move(groupName), std::move(boneSkinNameMap));
}

// ---- Bone order

const gx::Vector<BoneNode*>& SkeletonNode::getOrderedBones()
{
    checkSubBonesDirty();
    return m_orderedBones;
}

void SkeletonNode::checkSubBonesDirty()
{
    if (m_subBonesDirty) {
        updateOrderedBones();
        m_subBonesDirty = false;
    }
    if (m_subBonesOrderDirty) {
        sortNodes(m_orderedBones);
        m_subBonesOrderDirty = false;
    }
}

void SkeletonNode::updateOrderedBones()
{
    m_orderedBones.clear();
    std::vector<BoneNode*> stack;
    const auto pushVisible = [&stack](const gx::Vector<BoneNode*>& bones) {
        for (BoneNode* bone : bones) {
            if (bone->isVisible())
                stack.push_back(bone);
        }
    };
    // A hidden bone keeps its whole subtree out.
    pushVisible(m_childBones);
    while (!stack.empty()) {
        BoneNode* bone = stack.back();
        stack.pop_back();
        m_orderedBones.pushBack(bone);
        pushVisible(bone->m_childBones);
    }
}

// ---- Drawing

void SkeletonNode::updateVertices()
{
    const float ax = m_anchorPointInPoints.x;
    const float ay = m_anchorPointInPoints.y;
    const float f = 0.5f * static_cast<float>(m_debugDrawLength);
    const float g = 0.5f * static_cast<float>(m_debugDrawWidth);
    // An upright narrow diamond, then a flat one.
    m_rackVertices[0].set(ax, ay - g);
    m_rackVertices[1].set(ax + 0.25f * f, ay);
    m_rackVertices[2].set(ax - 0.25f * f, ay);
    m_rackVertices[3].set(ax, ay + g);
    m_rackVertices[4].set(ax, ay - 0.25f * g);
    m_rackVertices[5].set(ax - f, ay);
    m_rackVertices[6].set(ax + f, ay);
    m_rackVertices[7].set(ax, ay + 0.25f * g);
    markShapeDirty();
}

void SkeletonNode::updateColor()
{
    for (int i = 0; i < kCrossCorners; ++i)
        m_rackColors[i] = m_debugDrawColor;
    markShapeDirty();
}

void SkeletonNode::onDraw(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t /*flags*/)
{
    if (!beginDebugDraw(transform, m_transformedRackVertices, m_rackColors))
        return;
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDrawArrays(GL_TRIANGLE_STRIP, 4, 4);
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(kCrossCorners);
}

void SkeletonNode::visit(gx::Renderer* renderer, const gx::Mat4& parentTransform, uint32_t parentFlags)
{
    if (!m_visible)
        return;
    gx::DrawOrderMerger* batching = gx::DrawOrderMerger::getInstance();
    batching->beginVisit(this);
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    m_director->pushMatrix(gx::Director::MATRIX_STACK_TYPE::kModelView, m_modelViewTransform);

    // The skeleton's own skins are ordinary children here; child bones skip theirs, which come below.
    visitChildrenAround(renderer, flags, [] {});
    checkSubBonesDirty();
    // The order also holds a nested skeleton and its bones (for the debug batch); their skins are drawn by that
    // skeleton's own visit, so drawing them here too would draw them twice.
    for (BoneNode* bone : m_orderedBones) {
        if (bone->m_rootSkeleton == this)
            visitSkins(renderer, bone);
    }

    if (m_debugDrawEnabled && renderer) {
        drawOrRecord(batching, renderer, flags);
        m_batchCommand.init(m_globalZOrder, m_modelViewTransform, parentFlags);
        const gx::Mat4 transform = m_modelViewTransform;
        m_batchCommand.func = [this, renderer, transform] { batchDrawAllSubBones(renderer, transform); };
        renderer->addCommand(&m_batchCommand);
    }

    m_director->popMatrix(gx::Director::MATRIX_STACK_TYPE::kModelView);
    batching->endVisit(this);
}

void SkeletonNode::visitSkins(gx::Renderer* renderer, BoneNode* bone)
{
    if (!bone->isVisible())
        return;
    m_director->pushMatrix(gx::Director::MATRIX_STACK_TYPE::kModelView, bone->m_modelViewTransform);
    if (!bone->m_skins.empty()) {
        bone->sortAllChildren();
        // Flags 1: each skin recomputes its transform under the bone's, which the bone's visit just set.
        for (Node* skin : bone->m_skins)
            skin->visit(renderer, bone->m_modelViewTransform, kFlagsTransformDirty);
    }
    m_director->popMatrix(gx::Director::MATRIX_STACK_TYPE::kModelView);
}

void SkeletonNode::batchBoneDrawToSkeleton(BoneNode* bone)
{
    if (!bone->isVisitableByVisitingCamera())
        return;
    const int n = m_batchedVertexCount;
    if (static_cast<size_t>(n) + 8 > m_batchedVertices.size()) {
        m_batchedVertices.resize(static_cast<size_t>(n) + kBatchMargin);
        m_batchedColors.resize(static_cast<size_t>(n) + kBatchMargin);
    }
    // Always this skeleton's arrays: a nested skeleton's bones belong to this batch too.
    bone->transformCorners(bone->m_rackVertices, &m_batchedVertices[static_cast<size_t>(n)], kRackCorners);
    std::copy(bone->m_rackColors, bone->m_rackColors + kRackCorners, m_batchedColors.begin() + n);
    m_batchedVertexCount += kRackCorners;
}

void SkeletonNode::batchDrawAllSubBones(gx::Renderer* renderer, const gx::Mat4& transform)
{
    checkSubBonesDirty();
    m_batchedVertexCount = 0;
    for (BoneNode* bone : m_orderedBones)
        batchBoneDrawToSkeleton(bone);
    if (m_batchedVertexCount == 0 || !beginDebugDraw(transform, m_batchedVertices.data(), m_batchedColors.data()))
        return;
    for (int start = 0; start < m_batchedVertexCount; start += kRackCorners)
        glDrawArrays(GL_TRIANGLE_FAN, start, kRackCorners);
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(m_batchedVertexCount);
}

// ---- Bounds

gx::Rect SkeletonNode::getBoundingBox() const
{
    Bounds bounds;
    bounds.take(getVisibleSkinsRect());
    // Into this skeleton's space, also for the bones of a nested skeleton, whose root is that skeleton. A bone
    // without visible skins adds nothing, wherever it lies.
    auto* self = const_cast<SkeletonNode*>(this);
    for (BoneNode* bone : getAllSubBones()) {
        const gx::Rect rect = bone->getVisibleSkinsRect();
        if (!rect.equals(gx::Rect::ZERO))
            bounds.take(gx::RectApplyAffineTransform(rect, bone->getNodeToParentAffineTransform(self)));
    }
    return gx::RectApplyAffineTransform(bounds.rect(), getNodeToParentAffineTransform());
}

} // namespace studio::timeline
