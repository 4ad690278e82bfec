#include "gx/studio/timeline/bone_node.h"

#include "gx/studio/timeline/skeleton_node.h"
#include "gx/scene/draw_order_merger.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/renderer.h"
#include "gx/base/create_ref.h"
#include "gx/base/math/affine_transform.h"
#include "gx/base/math/vec4.h"
#include "gx/director/director.h"

#include <algorithm>
#include <limits>
#include <new>

namespace studio::timeline {

using gx::Node;

namespace {

template <class T>
void eraseFirst(gx::Vector<T*>& list, const Node* node)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list.at(i) == node) {
            list.erase(i);
            return;
        }
    }
}

/** Whole pixels of a debug size; NaN gives 0 and sizes past the int range saturate (scene files and scripts set
 *  them, and converting such a float to int is undefined). */
int wholePixels(float size)
{
    constexpr float kLimit = 2147483648.0f; // 2^31, exactly representable
    if (!(size == size))
        return 0;
    if (size >= kLimit)
        return std::numeric_limits<int>::max();
    if (size < -kLimit)
        return std::numeric_limits<int>::min();
    return static_cast<int>(size);
}

} // namespace

BoneNode* BoneNode::create()
{
    return gx::detail::finishCreate(new (std::nothrow) BoneNode(), &BoneNode::init);
}

BoneNode* BoneNode::create(int length)
{
    BoneNode* bone = create();
    if (bone)
        bone->setDebugDrawLength(static_cast<float>(length));
    return bone;
}

BoneNode::BoneNode() = default;

BoneNode::~BoneNode() = default;

bool BoneNode::init()
{
    m_debugDrawLength = 50;
    m_debugDrawWidth = 20;
    updateVertices();
    updateColor();
    setGLProgramState(gx::GLProgramState::getOrCreateWithGLProgramName(gx::GLProgram::kShaderPositionColorNoMVP));
    return true;
}

// ---- Children: bones and skins

void BoneNode::addChild(Node* child, int localZOrder, int tag)
{
    Node::addChild(child, localZOrder, tag);
    // Routed only once the node took it: a refused child (null, parented, too deep) must not join a list.
    if (child && child->getParent() == this)
        onChildAdded(child);
}

void BoneNode::addChild(Node* child, int localZOrder, const std::string& name)
{
    Node::addChild(child, localZOrder, name);
    if (child && child->getParent() == this)
        onChildAdded(child);
}

void BoneNode::removeChild(Node* child, bool cleanup)
{
    if (!child || child->getParent() != this || !m_children.contains(child))
        return;
    // Held: the lists may hold the last references besides the children's.
    child->retain();
    onChildRemoved(child);
    Node::removeChild(child, cleanup);
    child->release();
}

void BoneNode::removeAllChildrenWithCleanup(bool cleanup)
{
    // A retained copy: unregistering releases list entries.
    const gx::Vector<Node*> children = m_children;
    for (Node* child : children) {
        if (child->getParent() == this)
            onChildRemoved(child);
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void BoneNode::cascadeIntoAddedChild(Node* /*child*/)
{
    if (m_cascadeColorEnabled)
        updateCascadeColor();
    if (m_cascadeOpacityEnabled)
        updateCascadeOpacity();
}

void BoneNode::onChildAdded(Node* child)
{
    if (!child)
        return;
    if (auto* bone = dynamic_cast<BoneNode*>(child))
        addChildBone(bone);
    else
        addToSkinList(child);
}

void BoneNode::onChildRemoved(Node* child)
{
    if (!child)
        return;
    if (auto* bone = dynamic_cast<BoneNode*>(child))
        removeChildBone(bone);
    else
        removeFromSkinList(child);
}

void BoneNode::addToSkinList(Node* skin)
{
    m_skins.pushBack(skin);
    if (auto* blending = dynamic_cast<gx::BlendProtocol*>(skin)) {
        if (!(blending->getBlendFunc() == m_blendFunc))
            blending->setBlendFunc(m_blendFunc);
    }
}

void BoneNode::removeFromSkinList(Node* skin)
{
    eraseFirst(m_skins, skin);
}

void BoneNode::addChildBone(BoneNode* bone)
{
    m_childBones.pushBack(bone);
    if (!m_rootSkeleton)
        return;
    markSkeletonsDirty(true);
    if (dynamic_cast<SkeletonNode*>(bone) || bone->m_rootSkeleton)
        return;
    gx::Vector<BoneNode*> added = bone->getOwnSubBones();
    added.pushBack(bone);
    auto& bones = m_rootSkeleton->m_subBonesMap;
    for (BoneNode* sub : added) {
        sub->m_rootSkeleton = m_rootSkeleton;
        // A name already taken keeps its first bone: the newcomer has the root but no entry.
        if (!bones.contains(sub->getName()))
            bones.insert(sub->getName(), sub);
    }
}

void BoneNode::removeChildBone(BoneNode* bone)
{
    if (m_rootSkeleton) {
        markSkeletonsDirty(true);
        if (!dynamic_cast<SkeletonNode*>(bone)) {
            gx::Vector<BoneNode*> removed = bone->getOwnSubBones();
            removed.pushBack(bone);
            auto& bones = m_rootSkeleton->m_subBonesMap;
            for (BoneNode* sub : removed) {
                if (!sub->m_rootSkeleton)
                    continue;
                sub->m_rootSkeleton = nullptr;
                // Only the bone's own entry: a second bone of the same name was never registered.
                if (bones.at(sub->getName()) == sub)
                    bones.erase(sub->getName());
            }
        }
    }
    eraseFirst(m_childBones, bone);
}

gx::Vector<BoneNode*> BoneNode::getAllSubBones() const
{
    gx::Vector<BoneNode*> result;
    std::vector<BoneNode*> stack(m_childBones.begin(), m_childBones.end());
    while (!stack.empty()) {
        BoneNode* bone = stack.back();
        stack.pop_back();
        result.pushBack(bone);
        stack.insert(stack.end(), bone->m_childBones.begin(), bone->m_childBones.end());
    }
    return result;
}

gx::Vector<BoneNode*> BoneNode::getOwnSubBones() const
{
    gx::Vector<BoneNode*> result;
    std::vector<BoneNode*> stack;
    const auto pushOwn = [&stack](const gx::Vector<BoneNode*>& bones) {
        for (BoneNode* bone : bones) {
            if (!dynamic_cast<SkeletonNode*>(bone))
                stack.push_back(bone);
        }
    };
    pushOwn(m_childBones);
    while (!stack.empty()) {
        BoneNode* bone = stack.back();
        stack.pop_back();
        result.pushBack(bone);
        pushOwn(bone->m_childBones);
    }
    return result;
}

gx::Vector<Node*> BoneNode::getAllSubSkins() const
{
    gx::Vector<Node*> result;
    for (BoneNode* bone : getAllSubBones()) {
        for (Node* skin : bone->m_skins)
            result.pushBack(skin);
    }
    return result;
}

void BoneNode::markSkeletonsDirty(bool rebuild)
{
    // Every skeleton above, not only the root: an outer skeleton also orders the bones of one nested in it.
    for (Node* node = this; node; node = node->getParent()) {
        if (auto* skeleton = dynamic_cast<SkeletonNode*>(node)) {
            skeleton->m_subBonesOrderDirty = true;
            if (rebuild)
                skeleton->m_subBonesDirty = true;
        }
    }
}

void BoneNode::sortAllChildren()
{
    if (m_reorderChildDirty) {
        sortNodes(m_childBones);
        sortNodes(m_skins);
    }
    Node::sortAllChildren();
}

// ---- Skins

void BoneNode::addSkin(Node* skin, bool display)
{
    addSkin(skin, display, false);
}

void BoneNode::addSkin(Node* skin, bool display, bool hideOthers)
{
    if (!skin)
        return;
    if (hideOthers) {
        for (Node* other : m_skins)
            other->setVisible(false);
    }
    Node::addChild(skin);
    skin->setVisible(display);
}

void BoneNode::displaySkin(Node* skin, bool hideOthers)
{
    for (Node* other : m_skins) {
        if (other == skin)
            other->setVisible(true);
        else if (hideOthers)
            other->setVisible(false);
    }
}

void BoneNode::displaySkin(const std::string& skinName, bool hideOthers)
{
    for (Node* other : m_skins) {
        if (other->getName() == skinName)
            other->setVisible(true);
        else if (hideOthers)
            other->setVisible(false);
    }
}

gx::Vector<Node*> BoneNode::getVisibleSkins() const
{
    gx::Vector<Node*> result;
    for (Node* skin : m_skins) {
        if (skin->isVisible())
            result.pushBack(skin);
    }
    return result;
}

void BoneNode::setBlendFunc(const gx::BlendFunc& blendFunc)
{
    if (m_blendFunc == blendFunc)
        return;
    m_blendFunc = blendFunc;
    for (Node* skin : m_skins) {
        if (auto* blending = dynamic_cast<gx::BlendProtocol*>(skin))
            blending->setBlendFunc(blendFunc);
    }
}

// ---- Node changes the skeleton hears of

void BoneNode::setLocalZOrder(int localZOrder)
{
    Node::setLocalZOrder(localZOrder);
    if (m_rootSkeleton)
        markSkeletonsDirty(false);
}

void BoneNode::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    Node::setVisible(visible);
    if (m_rootSkeleton)
        markSkeletonsDirty(true);
}

void BoneNode::setName(const std::string& name)
{
    const std::string oldName = getName();
    Node::setName(name);
    if (!m_rootSkeleton || oldName == name)
        return;
    auto& bones = m_rootSkeleton->m_subBonesMap;
    // Only this bone's own entry moves, and only to a free name; the bone is held across erase and insert.
    if (bones.at(oldName) != this || bones.contains(name))
        return;
    retain();
    bones.erase(oldName);
    bones.insert(name, this);
    release();
}

void BoneNode::setAnchorPoint(const gx::Vec2& anchorPoint)
{
    Node::setAnchorPoint(anchorPoint);
    updateVertices();
}

void BoneNode::setContentSize(const gx::Size& contentSize)
{
    Node::setContentSize(contentSize);
    updateVertices();
}

// ---- Debug shape

void BoneNode::setDebugDrawLength(float length)
{
    m_debugDrawLength = wholePixels(length);
    updateVertices();
}

void BoneNode::setDebugDrawWidth(float width)
{
    m_debugDrawWidth = wholePixels(width);
    updateVertices();
}

void BoneNode::setDebugDrawColor(const gx::Color4F& color)
{
    m_debugDrawColor = color;
    updateColor();
}

void BoneNode::updateVertices()
{
    const float ax = m_anchorPointInPoints.x;
    const float ay = m_anchorPointInPoints.y;
    const auto length = static_cast<float>(m_debugDrawLength);
    const auto width = static_cast<float>(m_debugDrawWidth);
    m_rackVertices[0].set(ax + 0.1f * length, ay - 0.5f * width);
    m_rackVertices[1].set(ax, ay);
    m_rackVertices[2].set(ax + 0.1f * length, ay + 0.5f * width);
    m_rackVertices[3].set(ax + length, ay);
    markShapeDirty();
}

void BoneNode::updateColor()
{
    for (int i = 0; i < kRackCorners; ++i)
        m_rackColors[i] = m_debugDrawColor;
    markShapeDirty();
}

void BoneNode::markShapeDirty()
{
    setTransformChanged();
    m_contentSizeDirty = true;
    markFrameDirty();
}

void BoneNode::transformCorners(const gx::Vec2* corners, gx::Vec3* out, int count) const
{
    for (int i = 0; i < count; ++i) {
        gx::Vec4 position(corners[i].x, corners[i].y, m_positionZ, 1.0f);
        m_modelViewTransform.transformVector(&position);
        out[i].set(position.x / position.w, position.y / position.w, position.z / position.w);
    }
}

void BoneNode::draw(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t flags)
{
    if (!renderer)
        return;
    m_rackCommand.init(m_globalZOrder, transform, flags);
    m_rackCommand.func = [this, renderer, transform, flags] { onDraw(renderer, transform, flags); };
    renderer->addCommand(&m_rackCommand);
    transformCorners(m_rackVertices, m_transformedRackVertices, m_rackCornerCount);
}

bool BoneNode::beginDebugDraw(const gx::Mat4& transform, const gx::Vec3* vertices, const gx::Color4F* colors) const
{
    gx::GLProgram* program = getGLProgram();
    if (!program)
        return false;
    program->use();
    program->setUniformsForBuiltins(transform);
    gx::GL::enableVertexAttribs(gx::GL::VERTEX_ATTRIB_FLAG_POSITION | gx::GL::VERTEX_ATTRIB_FLAG_COLOR);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(gx::GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(gx::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, colors);
    gx::GL::blendFunc(m_blendFunc.src, m_blendFunc.dst);
    return true;
}

void BoneNode::onDraw(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t /*flags*/)
{
    if (!beginDebugDraw(transform, m_transformedRackVertices, m_rackColors))
        return;
    glDrawArrays(GL_TRIANGLE_FAN, 0, kRackCorners);
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(kRackCorners);
}

// ---- Visiting

void BoneNode::visit(gx::Renderer* renderer, const gx::Mat4& parentTransform, uint32_t parentFlags)
{
    if (!m_visible)
        return;
    gx::DrawOrderMerger* batching = gx::DrawOrderMerger::getInstance();
    batching->beginVisit(this);
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    m_director->pushMatrix(gx::Director::MATRIX_STACK_TYPE::kModelView, m_modelViewTransform);
    // Inside a skeleton the skeleton draws the kite, in its batch.
    const bool drawOwn = isVisitableByVisitingCamera() && m_debugDrawEnabled && !m_rootSkeleton;
    visitChildrenSkipping(renderer, flags, drawOwn);
    m_director->popMatrix(gx::Director::MATRIX_STACK_TYPE::kModelView);
    batching->endVisit(this);
}

void BoneNode::visitChildrenSkipping(gx::Renderer* renderer, uint32_t flags, bool drawOwn)
{
    gx::DrawOrderMerger* batching = gx::DrawOrderMerger::getInstance();
    // Inside a skeleton the skeleton visits the skins, in its bone order.
    const bool skipSkins = m_rootSkeleton != nullptr;
    const auto visitChild = [&](Node* child) {
        if (!skipSkins || !m_skins.contains(child))
            child->visit(renderer, m_modelViewTransform, flags);
    };
    visitChildrenAround(renderer, flags, [&] {
        if (drawOwn)
            drawOrRecord(batching, renderer, flags);
    }, visitChild);
}

// ---- Bounds

void BoneNode::Bounds::take(const gx::Rect& box)
{
    if (box.equals(gx::Rect::ZERO))
        return;
    if (!have) {
        low.set(box.getMinX(), box.getMinY());
        high.set(box.getMaxX(), box.getMaxY());
        have = true;
        return;
    }
    low.set(std::min(low.x, box.getMinX()), std::min(low.y, box.getMinY()));
    high.set(std::max(high.x, box.getMaxX()), std::max(high.y, box.getMaxY()));
}

gx::Rect BoneNode::Bounds::rect() const
{
    return have ? gx::Rect(low.x, low.y, high.x - low.x, high.y - low.y) : gx::Rect::ZERO;
}

gx::Rect BoneNode::getVisibleSkinsRect() const
{
    Bounds bounds;
    if (m_debugDrawEnabled && m_rootSkeleton && m_rootSkeleton->isDebugDrawEnabled()) {
        bounds.have = true;
        bounds.high.set(static_cast<float>(m_debugDrawLength), static_cast<float>(m_debugDrawWidth));
    }
    bool haveSkin = false;
    for (Node* skin : m_skins) {
        if (!skin->isVisible())
            continue;
        const gx::Rect box = skin->getBoundingBox();
        haveSkin = haveSkin || !box.equals(gx::Rect::ZERO);
        bounds.take(box);
    }
    // The kite counts only together with a visible skin.
    return haveSkin ? bounds.rect() : gx::Rect::ZERO;
}

gx::Rect BoneNode::getBoundingBox() const
{
    return gx::RectApplyAffineTransform(getVisibleSkinsRect(), getNodeToParentAffineTransform());
}

// ---- Colour and opacity reach the skins

void BoneNode::updateDisplayedOpacity(uint8_t /*parentOpacity*/)
{
    if (!m_cascadeOpacityEnabled)
        return;
    for (Node* skin : m_skins)
        skin->updateDisplayedOpacity(m_displayedOpacity);
}

void BoneNode::updateDisplayedColor(const gx::Color3B& /*parentColor*/)
{
    if (!m_cascadeColorEnabled)
        return;
    for (Node* skin : m_skins)
        skin->updateDisplayedColor(m_displayedColor);
}

void BoneNode::disableCascadeOpacity()
{
    for (Node* skin : m_skins)
        skin->updateDisplayedOpacity(255);
}

void BoneNode::disableCascadeColor()
{
    for (Node* skin : m_skins)
        skin->updateDisplayedColor(gx::Color3B(255, 255, 255));
}

} // namespace studio::timeline
