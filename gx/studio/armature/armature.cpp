/*
 * Builds a skeletal armature from registered records, then poses, measures and draws it. init
 * checks the name and the size of the build before it touches the present state, then makes each
 * bone after its parent, poses the bones from the first movement and sizes the node. Each frame
 * the animation is advanced before the bone tree, and drawing walks the child list, where the
 * bones lie flat whatever their parent bone. Bones, animations and the outer bone point at the
 * armature without counting it, so those links have to be cut before it goes.
 */
#include "gx/studio/armature/armature.h"

#include "gx/studio/armature/armature_animation.h"
#include "gx/studio/armature/armature_data_manager.h"
#include "gx/studio/armature/armature_records.h"
#include "gx/studio/armature/batch_node.h"
#include "gx/studio/armature/armature_bone.h"
#include "gx/studio/armature/collider_detector.h"
#include "gx/studio/armature/display_manager.h"
#include "gx/studio/armature/armature_skin.h"
#include "gx/studio/armature/tween.h"
#include "gx/studio/armature/internal/armature_links.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/texture_2d.h"
#include "gx/base/log.h"
#include "gx/base/math/affine_transform.h"
#include "gx/director/director.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/draw_primitives.h"

#include <algorithm>
#include <map>
#include <new>
#include <utility>
#include <vector>

namespace studio {

namespace {

// Also the key under which init registers the empty records, so all empty armatures share one
// registry name.
const char* const kNewArmatureName = "new_armature";

// The arguments pick the init overload. An armature whose init fails is deleted here and the
// caller gets null; otherwise it is autoreleased, so a caller that wants to keep it must retain
// it.
template <class... Args>
Armature* createArmature(Args&&... args)
{
    auto* armature = new (std::nothrow) Armature();
    if (!armature)
        return nullptr;
    if (!armature->init(std::forward<Args>(args)...)) {
        delete armature;
        return nullptr;
    }
    armature->autorelease();
    return armature;
}

/** The blend a skin is drawn with: the bone's own, else the armature's, else the texture's alpha decides. */
gx::BlendFunc skinBlend(const gx::BlendFunc& boneBlend, const gx::BlendFunc& armatureBlend, const Skin& skin)
{
    // ALPHA_PREMULTIPLIED doubles as "not set" for the bone and the armature alike. Setting it on
    // purpose therefore still leaves the choice to the texture, and a skin whose texture is
    // missing or not premultiplied gets ALPHA_NON_PREMULTIPLIED.
    if (boneBlend != gx::BlendFunc::ALPHA_PREMULTIPLIED)
        return boneBlend;
    if (armatureBlend != gx::BlendFunc::ALPHA_PREMULTIPLIED)
        return armatureBlend;
    const gx::Texture2D* texture = skin.getTexture();
    return texture && texture->hasPremultipliedAlpha() ? gx::BlendFunc::ALPHA_PREMULTIPLIED
                                                       : gx::BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

// Armature builds running on this thread: only the outermost one counts what it will build.
thread_local int t_buildsRunning = 0;

// Lowers the count on every way out of the scope. It cannot be copied, because a copy would lower
// the count without having raised it.
struct BuildScope
{
    BuildScope() { ++t_buildsRunning; }
    ~BuildScope() { --t_buildsRunning; }
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;
};

// What building an armature makes: its bones and their displays, and those of the armatures the displays nest down
// to the nesting cap, counted up to one past the limit. Each record is counted once per depth, so the count costs
// what the records hold, not the armatures a nesting file would build from them.
class BuildCount
{
public:
    BuildCount(ArmatureDataManager* manager, std::size_t limit) : m_manager(manager), m_limit(limit) {}

    std::size_t of(const std::string& name, int depth)
    {
        ArmatureData* data = name.empty() ? nullptr : m_manager->getArmatureData(name);
        if (!data)
            return 0;
        // The same record counts for less near the nesting cap, where the armatures it nests are
        // left out, so a result holds for its own depth only.
        const auto key = std::make_pair(static_cast<const ArmatureData*>(data), depth);
        if (const auto known = m_known.find(key); known != m_known.end())
            return known->second;
        // A bone counts one and so does each display; a display that nests an armature adds that
        // armature's count on top. Two bones with three plain displays each give 2 + 6 = 8.
        std::size_t parts = 0;
        for (const auto& entry : data->boneDataMap) {
            parts = capped(parts + 1);
            for (const DisplayData* display : entry.second->displayDataList) {
                if (parts > m_limit)
                    break;
                parts = capped(parts + 1);
                // Depth alone ends the recursion, so records that nest each other in a ring still
                // finish: with the cap at 8, a display at depth 7 is counted but not followed.
                if (display->displayType == static_cast<int>(DisplayType::Armature) &&
                    depth + 1 < Armature::kMaxNestingDepth)
                    parts = capped(parts + of(display->displayName, depth + 1));
            }
            if (parts > m_limit)
                break;
        }
        m_known.emplace(key, parts);
        return parts;
    }

private:
    // Saturating at one past the limit keeps the sums small, yet still tells "exactly at the
    // limit" from "over it".
    std::size_t capped(std::size_t parts) const { return std::min(parts, m_limit + 1); }

    ArmatureDataManager* m_manager;
    std::size_t m_limit;
    std::map<std::pair<const ArmatureData*, int>, std::size_t> m_known;
};

// Leaves the list as it is when the bone is not in it.
void eraseBone(gx::Vector<Bone*>& bones, Bone* bone)
{
    const std::ptrdiff_t index = bones.getIndex(bone);
    if (index >= 0)
        bones.erase(static_cast<std::size_t>(index));
}

} // namespace

std::size_t Armature::countBuildParts(const std::string& name)
{
    // Counts from depth 0, as for an armature that is not nested. init counts from the armature's
    // actual depth, so the same name can come to less there.
    return BuildCount(ArmatureDataManager::getInstance(), kMaxBuildParts).of(name, 0);
}

Armature* Armature::create()
{
    return createArmature();
}

Armature* Armature::create(const std::string& name)
{
    return createArmature(name);
}

Armature* Armature::create(const std::string& name, Bone* parentBone)
{
    return createArmature(name, parentBone);
}

Armature::Armature() = default;

Armature::~Armature()
{
    // A display that has meanwhile been given another parent keeps that one.
    for (gx::Node* node : m_placedDisplays)
        if (node->getParent() == this)
            node->setParent(nullptr);
    m_placedDisplays.clear();
    releaseBones();
    // A script may keep an animation made for this armature: it must not play it afterwards.
    std::vector<ArmatureAnimation*> linked;
    // The loop walks a local list, so nothing an animation does to m_linkedAnimations while it is
    // unlinked can disturb it.
    linked.swap(m_linkedAnimations);
    for (ArmatureAnimation* animation : linked)
        animation->init(nullptr);
    std::vector<Bone*> bones;
    // Catches bones that releaseBones could not reach because they are neither in the name map nor
    // among the top bones.
    bones.swap(m_linkedBones);
    for (Bone* bone : bones)
        bone->setArmature(nullptr);
    // Takes this armature off the outer bone's list of nested armatures, which would otherwise
    // keep a pointer to a destroyed object.
    linkParentBone(nullptr);
    gx::detail::releaseAndClear(m_animation);
    gx::detail::releaseAndClear(m_armatureData);
}

// Held with a count: the data manager may drop its records while armatures built from them live on.
void Armature::setArmatureData(ArmatureData* data)
{
    gx::detail::setRetained(m_armatureData, data);
}

void Armature::releaseBones()
{
    // Scripts may hold bones past their armature: they must not reach it, nor its animation, afterwards.
    for (const auto& entry : m_boneDic) {
        Bone* bone = entry.second;
        bone->setArmature(nullptr);
        if (Tween* tween = bone->getTween())
            tween->setAnimation(nullptr);
    }
    // The loop above misses a top bone whose name has since gone to another bone in the map.
    for (Bone* bone : m_topBones)
        bone->setArmature(nullptr);
    // Cleared only after all the links are cut, because dropping a list's hold may free its bones.
    m_boneDic.clear();
    m_topBones.clear();
}

bool Armature::init()
{
    return init(std::string());
}

bool Armature::init(const std::string& name, Bone* parentBone)
{
    // Linked before the depth is measured, since nestingDepth climbs through this link. With the
    // cap at 8, an armature inside seven others is built and one inside eight is refused and
    // unlinked again.
    linkParentBone(parentBone);
    if (nestingDepth() >= kMaxNestingDepth) {
        gx::log("Armature: \"%s\" is nested %d armatures deep; it is not built", name.c_str(), kMaxNestingDepth);
        linkParentBone(nullptr);
        return false;
    }
    return init(name);
}

// Climbs from the parent bone to its armature and on to that armature's parent bone, one level a
// step; a bone without an armature still counts as a level. The loop gives up one past the cap, so
// links that form a ring cannot hold it.
int Armature::nestingDepth() const
{
    int depth = 0;
    for (const Bone* bone = m_parentBone; bone && depth <= kMaxNestingDepth; ++depth) {
        const Armature* outer = bone->getArmature();
        bone = outer ? outer->getParentBone() : nullptr;
    }
    return depth;
}

bool Armature::init(const std::string& name)
{
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    ArmatureData* armatureData = nullptr;
    if (!name.empty()) {
        armatureData = manager->getArmatureData(name);
        if (!armatureData) {
            gx::log("Armature: no armature data is registered under \"%s\"", name.c_str());
            return false;
        }
        // Displays that nest armatures multiply what a few records build; the outermost build counts it all first,
        // so a refused armature keeps what it had.
        if (t_buildsRunning == 0 &&
            BuildCount(manager, kMaxBuildParts).of(name, nestingDepth()) > kMaxBuildParts) {
            gx::log("Armature: \"%s\" builds more than %zu bones and displays with the armatures it nests; it is "
                    "not built",
                    name.c_str(), kMaxBuildParts);
            return false;
        }
    }
    // Armatures that this build creates in turn on the same thread see a count above zero and skip
    // the counting, as the outermost count has already included them.
    const BuildScope scope;

    removeAllChildren();
    // Released, not deleted: a listener rebuilding the armature runs inside the old animation's update, which
    // holds it to the end of its delivery.
    if (m_animation)
        m_animation->release();
    // The reference that comes with new is kept as the armature's own.
    m_animation = new ArmatureAnimation();
    m_animation->init(this);
    releaseBones();
    m_blendFunc = gx::BlendFunc::ALPHA_PREMULTIPLIED;
    setName(name);

    if (!name.empty()) {
        AnimationData* animationData = manager->getAnimationData(name);
        if (!animationData)
            gx::log("Armature: no animation data is registered under \"%s\"; it has no movements", name.c_str());
        m_animation->setAnimationData(animationData);
        // Has to be set before the bones are built, because buildBone looks up its records in
        // m_armatureData.
        setArmatureData(armatureData);

        MovementData* firstMovement = nullptr;
        if (animationData && !animationData->movementNames.empty())
            firstMovement = animationData->getMovement(animationData->movementNames.front());
        std::unordered_set<std::string> building;
        for (const auto& entry : armatureData->boneDataMap) {
            // The map's order is not parent first, so this bone may already exist as the parent of
            // an earlier one; buildBone then returns it instead of making a second.
            Bone* bone = buildBone(entry.first, building);
            if (!bone || !firstMovement)
                continue;
            MovementBoneData* track = firstMovement->getMovementBoneData(bone->getName());
            FrameData* first = track && !track->frameList.empty() ? track->frameList.at(0) : nullptr;
            if (!first)
                continue;
            // The first frame of the first movement serves as the start pose, so the armature
            // shows something before a movement is played. A bone without a frame there keeps the
            // display index -1 it got from buildBone.
            bone->getTweenData()->copy(first);
            bone->changeDisplayWithIndex(first->displayIndex, false);
        }
        // A step of zero time puts the bones in the start pose first, because updateOffsetPoint
        // measures their displays.
        update(0.0f);
        updateOffsetPoint();
    } else {
        setName(kNewArmatureName);
        ArmatureData* emptyArmature = ArmatureData::create();
        AnimationData* emptyAnimation = AnimationData::create();
        emptyArmature->name = kNewArmatureName;
        emptyAnimation->name = kNewArmatureName;
        setArmatureData(emptyArmature);
        manager->addArmatureData(kNewArmatureName, emptyArmature, "");
        manager->addAnimationData(kNewArmatureName, emptyAnimation, "");
        m_animation->setAnimationData(emptyAnimation);
    }

    setGLProgramState(gx::GLProgramState::getOrCreateWithGLProgramName(gx::GLProgram::kShaderPositionTextureColor));
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

// Makes the whole parent chain before the bone itself: for a hand under an arm under a body,
// asking for the hand creates body, arm and hand in that order. Returns null when the armature has
// no record of the name.
Bone* Armature::buildBone(const std::string& boneName, std::unordered_set<std::string>& building)
{
    if (Bone* existing = getBone(boneName))
        return existing;
    BoneData* boneData = m_armatureData ? m_armatureData->getBoneData(boneName) : nullptr;
    if (!boneData)
        return nullptr;
    // Marks the bone while its parents are built. If A names B as parent and B names A, building A
    // leads to B, which finds A in the set and becomes a top bone; A then goes under B.
    building.insert(boneName);
    // A copy, because the fallbacks below clear it and the shared record must keep its value.
    std::string parentName = boneData->parentName;
    if (!parentName.empty()) {
        if (building.count(parentName)) {
            gx::log("Armature: the parents of bone \"%s\" form a cycle; it becomes a top bone", boneName.c_str());
            parentName.clear();
        } else if (!buildBone(parentName, building)) {
            gx::log("Armature: bone \"%s\" names a parent \"%s\" that does not exist; it becomes a top bone",
                    boneName.c_str(), parentName.c_str());
            parentName.clear();
        }
    }
    // The set holds the bones being built along the current parent chain only.
    building.erase(boneName);
    Bone* bone = Bone::create(boneName);
    if (!bone)
        return nullptr;
    addBone(bone, parentName);
    bone->setBoneData(boneData);
    bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
    return bone;
}

void Armature::addBone(Bone* bone, const std::string& parentName)
{
    if (!bone)
        return;
    // Checked before the bone is listed: a listed bone is updated even when it could not become a child, and one
    // whose displays lead back to this armature would update it without end.
    if (bone->getParent() != this) {
        if (isSelfOrAncestor(bone)) {
            GX_ASSERT(false, "Armature::addBone: the armature or one of its ancestors cannot be its bone");
            return;
        }
        if (!hasRoomBelow(bone, "Armature::addBone"))
            return;
    }
    // A name that matches no bone, or that leads to the bone itself, makes it a top bone, so it is
    // still updated.
    Bone* parent = parentName.empty() ? nullptr : m_boneDic.at(parentName);
    if (parent && parent != bone)
        parent->addChildBone(bone);
    else if (!m_topBones.contains(bone))
        m_topBones.pushBack(bone);
    bone->setArmature(this);
    // A bone whose name is already listed takes over the map entry only; the earlier bone remains
    // a child of the node and is still linked to this armature.
    m_boneDic.insert(bone->getName(), bone);
    // Each bone becomes a direct child of the armature even when it has a parent bone, since
    // drawing, picking and measuring all walk this one flat list.
    if (bone->getParent() != this)
        addChild(bone);
}

Bone* Armature::getBone(const std::string& name) const
{
    return m_boneDic.at(name);
}

void Armature::changeBoneParent(Bone* bone, const std::string& parentName)
{
    if (!bone)
        return;
    if (Bone* oldParent = bone->getParentBone())
        oldParent->removeChildBone(bone, false);
    bone->setParentBone(nullptr);
    if (parentName.empty())
        return;
    Bone* parent = m_boneDic.at(parentName);
    if (parent && parent != bone) {
        parent->addChildBone(bone);
        // A bone with a parent is updated through that parent; left among the top bones as well,
        // it would be updated twice a frame.
        eraseBone(m_topBones, bone);
    } else if (!m_topBones.contains(bone)) {
        m_topBones.pushBack(bone);
    }
}

void Armature::removeBone(Bone* bone, bool recursion)
{
    if (!bone)
        return;
    // Kept alive until it has left every list that holds it.
    bone->retain();
    bone->setArmature(nullptr);
    bone->removeFromParent(recursion);
    eraseBone(m_topBones, bone);
    // Another bone may have taken the name, and its entry must stay.
    if (m_boneDic.at(bone->getName()) == bone)
        m_boneDic.erase(bone->getName());
    if (bone->getParent() == this)
        removeChild(bone, true);
    bone->release();
}

Bone* Armature::getBoneAtPoint(float x, float y) const
{
    const gx::Vector<gx::Node*>& children = getChildren();
    // Goes backwards, because the child drawn last lies on top. The test comes before the
    // decrement, so three children are seen as 2, 1, 0, and an empty list ends at once without the
    // unsigned index wrapping into the body.
    for (std::size_t i = children.size(); i-- > 0;) {
        auto* bone = dynamic_cast<Bone*>(children.at(i));
        if (bone && bone->getDisplayManager() && bone->getDisplayManager()->containPoint(x, y))
            return bone;
    }
    return nullptr;
}

void Armature::setAnimation(ArmatureAnimation* animation)
{
    // Counted, not a bare pointer: a script's animation is autoreleased, and the tweens must never point at a
    // released one.
    gx::detail::setRetained(m_animation, animation);
    // Each tween keeps its own pointer to the animation and would go on using the replaced one if
    // it were not switched here.
    for (const auto& entry : m_boneDic) {
        if (Tween* tween = entry.second->getTween())
            tween->setAnimation(animation);
    }
}

void Armature::linkParentBone(Bone* bone)
{
    if (bone == m_parentBone)
        return;
    // Changes the bones' lists together with m_parentBone, so a bone lists exactly the armatures
    // that name it as their parent bone; null stands for having no list to leave or join.
    detail::moveLink<Armature>(this, m_parentBone ? &m_parentBone->m_nestedArmatures : nullptr,
                               bone ? &bone->m_nestedArmatures : nullptr);
    m_parentBone = bone;
}

void Armature::setParent(gx::Node* parent)
{
    gx::Node::setParent(parent);
    // A batch node is only ever the parent: an armature leaving it (by any road) forgets it.
    if (m_batchNode && getParent() != m_batchNode)
        m_batchNode = nullptr;
}

void Armature::placeDisplay(gx::Node* node)
{
    if (!m_placedDisplays.contains(node))
        m_placedDisplays.pushBack(node);
    node->setParent(this);
}

void Armature::unplaceDisplay(gx::Node* node)
{
    const std::ptrdiff_t index = m_placedDisplays.getIndex(node);
    // The node is used before the erase below, which may drop the last reference to it.
    if (node->getParent() == this)
        node->setParent(nullptr);
    if (index >= 0)
        m_placedDisplays.erase(static_cast<std::size_t>(index));
}

void Armature::setParentBone(Bone* bone)
{
    linkParentBone(bone);
    for (const auto& entry : m_boneDic)
        entry.second->setArmature(this);
}

gx::Rect Armature::getBoundingBox() const
{
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
    // Without this flag the zeros above would count as a corner: a single display from x 10 to 20
    // would give a box from 0 to 20.
    bool first = true;
    gx::Rect box;
    for (gx::Node* child : getChildren()) {
        auto* bone = dynamic_cast<Bone*>(child);
        if (!bone || !bone->getDisplayManager())
            continue;
        const gx::Rect r = bone->getDisplayManager()->getBoundingBox();
        // An all-zero rectangle means there is nothing to measure and must not stretch the box to
        // the origin.
        if (r.equals(gx::Rect::ZERO))
            continue;
        if (first) {
            minX = r.getMinX();
            minY = r.getMinY();
            maxX = r.getMaxX();
            maxY = r.getMaxY();
            first = false;
        } else {
            // box holds the union so far: 10 to 20 joined with 15 to 40 gives 10 to 40.
            minX = std::min(r.getMinX(), box.getMinX());
            minY = std::min(r.getMinY(), box.getMinY());
            maxX = std::max(r.getMaxX(), box.getMaxX());
            maxY = std::max(r.getMaxY(), box.getMaxY());
        }
        box.setRect(minX, minY, maxX - minX, maxY - minY);
    }
    // The displays are joined in the armature's own space, and the result is handed out in its
    // parent's space.
    return gx::RectApplyTransform(box, getNodeToParentTransform());
}

void Armature::updateOffsetPoint()
{
    const gx::Rect rect = getBoundingBox();
    // The size and the offset are stored first, because setAnchorPoint computes from both. A box
    // of 80 by 40 with its origin at (-20, -10) gives the offset (20, 10) and the anchor (0.25,
    // 0.25).
    setContentSize(rect.size);
    m_offsetPoint.set(-rect.origin.x, -rect.origin.y);
    // An empty box has no size to divide by, so the anchor stays as it was.
    if (rect.size.width != 0.0f && rect.size.height != 0.0f)
        setAnchorPoint(gx::Vec2(m_offsetPoint.x / rect.size.width, m_offsetPoint.y / rect.size.height));
}

void Armature::setAnchorPoint(const gx::Vec2& point)
{
    if (point.equals(m_anchorPoint))
        return;
    m_anchorPoint = point;
    // With the anchor found by updateOffsetPoint this comes to zero, as in 80 * 0.25 - 20 = 0,
    // which puts the bones' origin on the node's position. An anchor of 0.5 on the same box moves
    // the pivot to x 20.
    m_anchorPointInPoints.set(m_contentSize.width * point.x - m_offsetPoint.x,
                              m_contentSize.height * point.y - m_offsetPoint.y);
    m_plainAnchorInPoints.set(m_contentSize.width * point.x, m_contentSize.height * point.y);
    // The cached matrix and its inverse both contain the anchor.
    m_transformDirty = true;
    m_inverseDirty = true;
}

const gx::Mat4& Armature::getNodeToParentTransform() const
{
    // Noted before the base call brings the matrix up to date. This flag lasts until the end of
    // the next update, so a change stays visible to code that asks after the matrix has been
    // rebuilt.
    if (m_transformDirty)
        m_armatureTransformDirty = true;
    return gx::Node::getNodeToParentTransform();
}

void Armature::update(float dt)
{
    // A bare armature has nothing to advance.
    if (!m_animation)
        return;
    // The animation goes first, so the bones work with this frame's values and not with those of
    // the frame before.
    m_animation->update(dt);
    // By index: the listeners of a nested armature, which a bone's update reaches, may add or remove bones.
    for (std::size_t i = 0; i < m_topBones.size(); ++i)
        m_topBones.at(i)->update(dt);
    // Cleared last, so it can still be read while the bones update.
    m_armatureTransformDirty = false;
}

void Armature::visit(gx::Renderer* renderer, const gx::Mat4& parentTransform, uint32_t parentFlags)
{
    if (!m_visible)
        return;
    // Comes before the push and the draw, which both use the model-view matrix it refreshes.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (!isVisitableByVisitingCamera())
        return;
    m_director->pushMatrix(gx::Director::MATRIX_STACK_TYPE::kModelView, m_modelViewTransform);
    // draw goes by index, so the children must be in z order before it starts.
    sortAllChildren();
    draw(renderer, m_modelViewTransform, flags);
    m_director->popMatrix(gx::Director::MATRIX_STACK_TYPE::kModelView);
}

void Armature::draw(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t flags)
{
    if (!m_animation)
        return;
    // By index, no copy (drawing allocates nothing): a display's visit may change the children.
    for (std::size_t i = 0; i < getChildren().size(); ++i) {
        gx::Node* child = getChildren().at(i);
        auto* bone = dynamic_cast<Bone*>(child);
        if (!bone) {
            child->visit(renderer, transform, flags);
            continue;
        }
        gx::Node* node = bone->getDisplayRenderNode();
        // A bone that shows nothing at the moment draws nothing, but stays in the list.
        if (!node)
            continue;
        switch (static_cast<DisplayType>(bone->getDisplayRenderNodeType())) {
        case DisplayType::Armature:
            // Calls draw and not visit, so the nested armature is drawn with this armature's
            // matrix, without its own node transform or visibility test; its place comes from the
            // outer bone.
            static_cast<Armature*>(node)->draw(renderer, transform, flags);
            break;
        case DisplayType::Sprite: {
            auto* skin = static_cast<Skin*>(node);
            skin->updateTransform();
            // Chosen anew on each draw, so a changed bone blend, armature blend or texture takes
            // effect without any notification.
            skin->setBlendFunc(skinBlend(bone->getBlendFunc(), m_blendFunc, *skin));
            skin->draw(renderer, transform, flags);
            break;
        }
        default: node->visit(renderer, transform, flags); break;
        }
    }
}

void Armature::onEnter()
{
    gx::Node::onEnter();
    if (m_animation)
        scheduleUpdate();
}

void Armature::onExit()
{
    gx::Node::onExit();
    unscheduleUpdate();
}

void Armature::drawColliderOutlines()
{
    // Shared by all bodies, so its storage can be reused from one outline to the next.
    std::vector<gx::Vec2> vertices;
    for (const auto& entry : m_boneDic) {
        ColliderDetector* detector = entry.second->getColliderDetector();
        if (!detector)
            continue;
        for (ColliderBody* body : detector->getColliderBodyList()) {
            vertices = body->getTransformedVertices();
            // A body without transformed vertices has no outline to draw; the last argument closes
            // the polygon back to its first point.
            if (!vertices.empty())
                gx::DrawPrimitives::drawPoly(vertices.data(), static_cast<unsigned int>(vertices.size()), true);
        }
    }
}

} // namespace studio
