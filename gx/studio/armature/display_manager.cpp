/*
 * Decides what a bone shows. A list of entries is filled from the bone's data or by the addDisplay
 * calls, and the factory functions choose the kind of node from each record's displayType.
 * Choosing an index or a name ends in setCurrentDisplay, which swaps the active outlines, the
 * retained render node and the bone's child armature; updateDisplay then poses or advances that
 * node. The nodes are not made children of the bone: skins and particles merely point back at the
 * bone or its armature, and letGo clears those pointers when an entry gives a node up.
 */
#include "gx/studio/armature/display_manager.h"

#include "gx/studio/armature/armature.h"
#include "gx/studio/armature/armature_data_manager.h"
#include "gx/studio/armature/armature_bone.h"
#include "gx/studio/armature/collider_detector.h"
#include "gx/studio/armature/decorative_display.h"
#include "gx/studio/armature/pose_math.h"
#include "gx/studio/armature/armature_skin.h"
#include "gx/particles/particle_system_quad.h"
#include "gx/base/log.h"
#include "gx/base/math/affine_transform.h"
#include "gx/base/math/mat4.h"
#include "gx/director/internal/release_and_clear.h"

#include <new>

namespace studio {

namespace {

// An entry may have no record yet, or there may be no entry; both count as None, so callers can
// switch on the result without a null check.
int typeOf(const DecorativeDisplay* display)
{
    const DisplayData* data = display ? display->getDisplayData() : nullptr;
    return data ? data->displayType : static_cast<int>(DisplayType::None);
}

/** The record's name without its extension: the key of its sprite frame and texture data. */
std::string textureName(const std::string& displayName)
{
    return DisplayData::changeDisplayToTexture(displayName);
}

/** A particle display points at the armature without being its child: a particle placed in the armature loses
 *  it. An armature clears the particles it still has as it ends, so one they point at is alive. */
void unplaceParticle(gx::Node* node, Armature* armature)
{
    // The parent is compared first, so a particle that has since been placed under another node
    // keeps that parent.
    if (armature && node && node->getParent() == armature && dynamic_cast<gx::ParticleSystemQuad*>(node))
        armature->unplaceDisplay(node);
}

/** Takes the node out of the scene graph and gives it the bone's armature as parent pointer only. */
void detachParticle(Bone* bone, gx::Node* particle)
{
    particle->removeFromParent();
    particle->cleanup();
    // A bone outside an armature leaves the particle without a parent.
    if (Armature* armature = bone ? bone->getArmature() : nullptr)
        armature->placeDisplay(particle);
}

} // namespace

DisplayManager* DisplayManager::create(Bone* bone)
{
    auto* manager = new (std::nothrow) DisplayManager();
    if (!manager)
        return nullptr;
    manager->init(bone);
    manager->autorelease();
    return manager;
}

DisplayManager::DisplayManager() = default;

DisplayManager::~DisplayManager()
{
    // letGo reads m_bone and its armature, so this loop has to run before the bone is released
    // below.
    for (DecorativeDisplay* display : m_displayList)
        letGo(display->getDisplay());
    m_displayList.clear();
    // The render node carries a reference of its own, taken in setCurrentDisplay, so clearing the
    // list does not free it.
    if (m_displayRenderNode) {
        m_displayRenderNode->removeFromParentAndCleanup(true);
        gx::detail::releaseAndClear(m_displayRenderNode);
    }
    if (m_holdsBone)
        m_bone->release();
}

bool DisplayManager::init(Bone* bone)
{
    // The displays go while the bone they were made for is still the one their skins and particles point at.
    loadDisplayList(nullptr);
    // A bone keeps only the manager it made itself; any other manager could outlive the bone it points at.
    const bool holds = bone && bone->getDisplayManager() != this;
    // The new bone is retained before the old one is released, so calling init again with the same
    // bone cannot drop its last reference in between.
    if (holds)
        bone->retain();
    if (m_holdsBone)
        m_bone->release();
    m_holdsBone = holds;
    m_bone = bone;
    loadDisplayList(bone ? bone->getBoneData() : nullptr);
    return true;
}

// Clears the pointers a node holds to this bone or its armature, so that a node someone else still
// keeps does not point at them after they are gone. Entries whose node could not be made pass null
// here, which is ignored.
void DisplayManager::letGo(gx::Node* node)
{
    if (!node)
        return;
    unplaceParticle(node, m_bone ? m_bone->getArmature() : nullptr);
    // A skin that has meanwhile been given to another bone keeps that bone.
    if (auto* skin = dynamic_cast<Skin*>(node); skin && skin->getBone() == m_bone)
        skin->setBone(nullptr);
}

// Works on the armature passed in, which need not be the one the bone belongs to now. The entries
// keep their particles; only the parent pointer goes.
void DisplayManager::detachParticlesFrom(Armature* armature)
{
    for (DecorativeDisplay* display : m_displayList)
        unplaceParticle(display->getDisplay(), armature);
}

void DisplayManager::loadDisplayList(BoneData* boneData)
{
    // The shown entry goes with the list: nothing is shown until an entry of the new one is chosen.
    if (m_currentDisplay) {
        setCurrentDisplay(nullptr);
        m_displayIndex = -1;
    }
    // This must come before the list is cleared, since an entry may hold the last reference to its
    // node.
    for (DecorativeDisplay* display : m_displayList)
        letGo(display->getDisplay());
    m_displayList.clear();
    if (!boneData)
        return;
    for (DisplayData* data : boneData->displayDataList) {
        DecorativeDisplay* display = DecorativeDisplay::create();
        if (!display)
            continue;
        // The record goes in first because createDisplayByType reads the kind and name from the
        // entry. The entry shares the bone data's own record here, whereas the addDisplay path for
        // records makes a copy.
        display->setDisplayData(data);
        createDisplayByType(m_bone, display);
        m_displayList.pushBack(display);
    }
}

// Gives the entry at a valid index, or appends a new one for any other number: index 7 in a list
// of three yields a new entry at index 3, not at 7. Null means that a new entry could not be
// allocated.
DecorativeDisplay* DisplayManager::entryFor(int index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < m_displayList.size())
        return m_displayList.at(static_cast<std::size_t>(index));
    DecorativeDisplay* display = DecorativeDisplay::create();
    if (display)
        m_displayList.pushBack(display);
    return display;
}

void DisplayManager::addDisplay(DisplayData* displayData, int index)
{
    DecorativeDisplay* display = entryFor(index);
    if (!display)
        return;
    gx::Node* replaced = display->getDisplay();
    addDisplayByType(m_bone, display, displayData);
    if (display->getDisplay() != replaced)
        letGo(replaced);
    // changeDisplayWithIndex does nothing when the index is already the current one. Resetting it
    // to -1 first makes the call go through, so the entry's new node replaces the one on show.
    if (index == m_displayIndex) {
        m_displayIndex = -1;
        changeDisplayWithIndex(index, false);
    }
}

void DisplayManager::addDisplay(gx::Node* node, int index)
{
    // The armature draws and updates the display with the bone: one above the bone, or leading back to it, would
    // draw itself without end.
    if (node && m_bone && m_bone->isSelfOrAncestor(node)) {
        GX_ASSERT(false, "DisplayManager::addDisplay: the bone or one of its ancestors cannot be its display");
        return;
    }
    // This check and the one above come before entryFor, so a refused node does not leave an empty
    // entry in the list.
    if (node && m_bone && !m_bone->hasRoomBelow(node, "DisplayManager::addDisplay"))
        return;
    DecorativeDisplay* display = entryFor(index);
    if (!display)
        return;
    DisplayData* data = nullptr;
    if (auto* skin = dynamic_cast<Skin*>(node)) {
        skin->setBone(m_bone);
        auto* spriteData = new (std::nothrow) SpriteDisplayData();
        if (!spriteData)
            return;
        spriteData->autorelease();
        data = spriteData;
        // Looks the texture up by the skin's own display name to set the anchor and the outlines.
        // The entry still holds its old record at this point, and the search below depends on
        // that.
        initSpriteDisplay(m_bone, display, skin->getDisplayName().c_str(), skin);

        // The skin keeps the offset of the display it replaces, else of the last sprite display before it.
        const SpriteDisplayData* source = dynamic_cast<SpriteDisplayData*>(display->getDisplayData());
        // Starts at the second to last entry, since an entry just appended is itself the last one:
        // with four entries it looks at indexes 2, 1 and 0 and stops at the first sprite record.
        for (std::size_t i = m_displayList.size() >= 2 ? m_displayList.size() - 1 : 0; !source && i-- > 0;)
            source = dynamic_cast<SpriteDisplayData*>(m_displayList.at(i)->getDisplayData());
        if (source) {
            skin->setSkinData(source->skinData);
            // The new record gets the offset as well, so a skin that later replaces this one can
            // take it over in turn.
            spriteData->skinData.copy(&source->skinData);
        } else {
            skin->setSkinData(BaseData());
        }
    } else if (auto* particle = dynamic_cast<gx::ParticleSystemQuad*>(node)) {
        data = ParticleDisplayData::create();
        detachParticle(m_bone, particle);
    } else if (auto* armature = dynamic_cast<Armature*>(node)) {
        ArmatureDisplayData* armatureData = ArmatureDisplayData::create();
        if (armatureData)
            armatureData->displayName = armature->getName();
        data = armatureData;
        armature->setParentBone(m_bone);
    } else {
        // Any other node gets a plain record, and so does null, which empties the entry.
        data = DisplayData::create();
    }
    // The old node's pointers are cleared while the entry still holds it; setDisplay may drop its
    // last reference. Adding the same node again must not clear the bone that was set above.
    if (display->getDisplay() != node)
        letGo(display->getDisplay());
    display->setDisplay(node);
    display->setDisplayData(data);
    if (index == m_displayIndex) {
        m_displayIndex = -1;
        changeDisplayWithIndex(index, false);
    }
}

void DisplayManager::removeDisplay(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_displayList.size())
        return;
    if (index == m_displayIndex) {
        // The current entry is kept as a bare pointer and is used to switch its outlines off, so
        // it has to be cleared before the entry is erased.
        setCurrentDisplay(nullptr);
        m_displayIndex = -1;
    }
    letGo(m_displayList.at(static_cast<std::size_t>(index))->getDisplay());
    m_displayList.erase(static_cast<std::size_t>(index));
}

void DisplayManager::changeDisplayWithIndex(int index, bool force)
{
    // Stored before the early return, so the flag takes the new value even when the index stays
    // the same.
    m_forceChangeDisplay = force;
    // Key frames and scripts may name an entry that does not exist: that hides the display.
    if (index < 0 || static_cast<std::size_t>(index) >= m_displayList.size())
        index = -1;
    if (index == m_displayIndex)
        return;
    m_displayIndex = index;
    if (index < 0) {
        if (m_displayRenderNode) {
            m_displayRenderNode->removeFromParentAndCleanup(true);
            setCurrentDisplay(nullptr);
        }
        return;
    }
    setCurrentDisplay(m_displayList.at(static_cast<std::size_t>(index)));
}

// The first entry with that name wins, and entries without a record are passed over. An unknown
// name changes nothing, unlike an unknown index, which hides the display.
void DisplayManager::changeDisplayWithName(const std::string& name, bool force)
{
    for (std::size_t i = 0; i < m_displayList.size(); ++i) {
        const DisplayData* data = m_displayList.at(i)->getDisplayData();
        if (data && data->displayName == name) {
            changeDisplayWithIndex(static_cast<int>(i), force);
            return;
        }
    }
}

// Takes the old entry down completely before the new one is set up. Null shows nothing. The caller
// keeps m_displayIndex in step, because this method does not touch it.
void DisplayManager::setCurrentDisplay(DecorativeDisplay* display)
{
    if (m_currentDisplay && m_currentDisplay->getColliderDetector())
        m_currentDisplay->getColliderDetector()->setActive(false);
    m_currentDisplay = display;
    if (display && display->getColliderDetector())
        display->getColliderDetector()->setActive(true);

    gx::Node* node = display ? display->getDisplay() : nullptr;
    if (m_displayRenderNode) {
        // Must happen before the new node is set up: if that one is an armature too, clearing
        // later would undo its registration.
        if (m_bone && dynamic_cast<Armature*>(m_displayRenderNode))
            m_bone->setChildArmature(nullptr);
        m_displayRenderNode->removeFromParentAndCleanup(true);
        gx::detail::releaseAndClear(m_displayRenderNode);
    }
    m_displayRenderNode = node;
    if (!node) {
        // An entry without a node reports None, whatever kind its record names.
        m_displayRenderNodeType = static_cast<int>(DisplayType::None);
        return;
    }
    if (auto* armature = dynamic_cast<Armature*>(node)) {
        if (m_bone)
            m_bone->setChildArmature(armature);
        armature->setParentBone(m_bone);
    } else if (auto* particle = dynamic_cast<gx::ParticleSystemQuad*>(node)) {
        // A particle display starts over each time its entry is shown.
        particle->resetSystem();
    }
    if (m_bone) {
        // The bone's current colour and opacity are applied at once, so the new node does not
        // appear with its own until the next change.
        node->setColor(m_bone->getDisplayedColor());
        node->setOpacity(m_bone->getDisplayedOpacity());
    }
    // Paired with the release above or in the destructor: the node stays alive while shown, even
    // if its entry is given another one.
    node->retain();
    node->setVisible(m_visible);
    // The type comes from the entry's record, not from the node's class; updateDisplay switches on
    // it.
    m_displayRenderNodeType = typeOf(display);
}

DecorativeDisplay* DisplayManager::getDisplayAt(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_displayList.size())
        return nullptr;
    return m_displayList.at(static_cast<std::size_t>(index));
}

// This getter and the three below answer with zeros while nothing is shown.
gx::Size DisplayManager::getContentSize() const
{
    return m_displayRenderNode ? m_displayRenderNode->getContentSize() : gx::Size(0, 0);
}

gx::Rect DisplayManager::getBoundingBox() const
{
    return m_displayRenderNode ? m_displayRenderNode->getBoundingBox() : gx::Rect(0, 0, 0, 0);
}

gx::Vec2 DisplayManager::getAnchorPoint() const
{
    return m_displayRenderNode ? m_displayRenderNode->getAnchorPoint() : gx::Vec2(0, 0);
}

gx::Vec2 DisplayManager::getAnchorPointInPoints() const
{
    return m_displayRenderNode ? m_displayRenderNode->getAnchorPointInPoints() : gx::Vec2(0, 0);
}

void DisplayManager::setVisible(bool visible)
{
    // With no node on show the call is ignored and m_visible keeps its value; setCurrentDisplay
    // applies that value to the next node.
    if (!m_displayRenderNode)
        return;
    m_visible = visible;
    m_displayRenderNode->setVisible(visible);
}

bool DisplayManager::containPoint(const gx::Vec2& point) const
{
    if (!m_visible || m_displayIndex < 0 || !m_currentDisplay)
        return false;
    // Only sprite displays can be hit; armatures, particles and plain nodes answer false.
    if (typeOf(m_currentDisplay) != static_cast<int>(DisplayType::Sprite))
        return false;
    gx::Node* node = m_currentDisplay->getDisplay();
    if (!node)
        return false;
    // A child with tag 0 takes the node's place in the test.
    if (gx::Node* child = node->getChildByTag(0))
        node = child;
    // In the node's own space the area is an upright rectangle from 0, 0 to the content size,
    // however the node is turned. Points on the edges count as inside.
    const gx::Vec2 local = node->convertToNodeSpace(point);
    const gx::Size size = node->getContentSize();
    return local.x >= 0 && local.y >= 0 && local.x <= size.width && local.y <= size.height;
}

bool DisplayManager::containPoint(float x, float y) const
{
    return containPoint(gx::Vec2(x, y));
}

// ---- Display factory

void DisplayManager::addDisplayByType(Bone* bone, DecorativeDisplay* display, DisplayData* displayData)
{
    if (!display || !displayData)
        return;
    // The add functions work on a copy, so the caller's record is not tied to the entry. A kind
    // without a case leaves the entry as it was.
    switch (static_cast<DisplayType>(displayData->displayType)) {
    case DisplayType::Sprite: addSpriteDisplay(bone, display, displayData); break;
    case DisplayType::Armature: addArmatureDisplay(bone, display, displayData); break;
    case DisplayType::Particle: addParticleDisplay(bone, display, displayData); break;
    default: break;
    }
}

void DisplayManager::addSpriteDisplay(Bone* bone, DecorativeDisplay* display, DisplayData* displayData)
{
    SpriteDisplayData* data = SpriteDisplayData::create();
    data->copy(displayData);
    display->setDisplayData(data);
    createSpriteDisplay(bone, display);
}

void DisplayManager::addArmatureDisplay(Bone* bone, DecorativeDisplay* display, DisplayData* displayData)
{
    ArmatureDisplayData* data = ArmatureDisplayData::create();
    data->copy(displayData);
    display->setDisplayData(data);
    createDisplayByType(bone, display);
}

void DisplayManager::addParticleDisplay(Bone* bone, DecorativeDisplay* display, DisplayData* displayData)
{
    ParticleDisplayData* data = ParticleDisplayData::create();
    data->copy(displayData);
    display->setDisplayData(data);
    createParticleDisplay(bone, display);
}

// Expects the record to be in the entry already. An entry with no record, or of another kind, gets
// no node.
void DisplayManager::createDisplayByType(Bone* bone, DecorativeDisplay* display)
{
    switch (static_cast<DisplayType>(typeOf(display))) {
    case DisplayType::Sprite: createSpriteDisplay(bone, display); break;
    case DisplayType::Armature: createArmatureDisplay(bone, display); break;
    case DisplayType::Particle: createParticleDisplay(bone, display); break;
    default: break;
    }
}

void DisplayManager::createArmatureDisplay(Bone* bone, DecorativeDisplay* display)
{
    // Null past the nesting cap or for an unknown name: the entry then shows nothing.
    display->setDisplay(Armature::create(display->getDisplayData()->displayName, bone));
}

void DisplayManager::createSpriteDisplay(Bone* bone, DecorativeDisplay* display)
{
    // A script can give a bone's data a record of another class that names the sprite kind (copied from one).
    auto* data = dynamic_cast<SpriteDisplayData*>(display->getDisplayData());
    if (!data) {
        gx::log("DisplayManager: a sprite display needs a SpriteDisplayData record; the display shows nothing");
        return;
    }
    const std::string name = textureName(data->displayName);
    // The frame name is the bare name with .png put back, so "arm.png" is looked up as "arm" plus
    // ".png". An empty name gives a skin without a frame.
    Skin* skin = name.empty() ? Skin::create() : Skin::createWithSpriteFrameName(name + ".png");
    // Stored even when null, so that a frame that cannot be found empties the entry instead of
    // leaving the old node in it.
    display->setDisplay(skin);
    if (!skin)
        return;
    skin->setBone(bone);
    initSpriteDisplay(bone, display, data->displayName.c_str(), skin);
    Armature* armature = bone ? bone->getArmature() : nullptr;
    if (!armature)
        return;
    const ArmatureData* armatureData = armature->getArmatureData();
    // From kVersionCombined on, the offset comes from the display's own record; below that version
    // it comes from the bone's data. The bone is not null here, since an armature was found
    // through it.
    if (armatureData && armatureData->dataVersion >= Bone::kVersionCombined)
        skin->setSkinData(data->skinData);
    else if (bone->getBoneData())
        skin->setSkinData(*bone->getBoneData());
}

void DisplayManager::createParticleDisplay(Bone* bone, DecorativeDisplay* display)
{
    // The name is passed on whole, extension included, unlike for sprites. On failure the entry
    // keeps the node it had.
    gx::ParticleSystemQuad* particle = gx::ParticleSystemQuad::create(display->getDisplayData()->displayName);
    if (!particle)
        return;
    detachParticle(bone, particle);
    display->setDisplay(particle);
}

void DisplayManager::initSpriteDisplay(Bone* bone, DecorativeDisplay* display, const char* displayName, Skin* skin)
{
    TextureData* texture =
        ArmatureDataManager::getInstance()->getTextureData(textureName(displayName ? displayName : ""));
    // Without texture data the skin keeps its anchor point and the entry gets no new outlines.
    if (!texture || !skin)
        return;
    skin->setAnchorPoint(gx::Vec2(texture->pivotX, texture->pivotY));
    if (texture->contourDataList.empty())
        return;
    ColliderDetector* detector = ColliderDetector::create(bone);
    if (!detector)
        return;
    detector->addContourDataList(texture->contourDataList);
    // The detector is only stored here; setCurrentDisplay makes it active when the entry is shown.
    display->setColliderDetector(detector);
}

void DisplayManager::updateDisplay(Bone* bone, float dt, bool dirty)
{
    DisplayManager* manager = bone ? bone->getDisplayManager() : nullptr;
    gx::Node* node = manager ? manager->getDisplayRenderNode() : nullptr;
    if (!node)
        return;
    const auto type = static_cast<DisplayType>(manager->getDisplayRenderNodeType());
    switch (type) {
    case DisplayType::Sprite:
        // A skin is posed again only when the bone has changed. The armature and particle cases
        // run on every call, because they also advance with time.
        if (dirty)
            if (auto* skin = dynamic_cast<Skin*>(node))
                skin->updateArmatureTransform();
        break;
    case DisplayType::Armature:
        node->sortAllChildren();
        node->update(dt);
        break;
    case DisplayType::Particle: updateParticleDisplay(bone, node, dt); break;
    default: node->setAdditionalTransform(bone->getNodeToArmatureTransform()); break;
    }

    DecorativeDisplay* current = manager->getCurrentDisplay();
    ColliderDetector* detector = current ? current->getColliderDetector() : nullptr;
    if (!dirty || !detector)
        return;
    gx::Mat4 transform = node->getNodeToParentTransform();
    const gx::Vec2 anchor = gx::PointApplyTransform(node->getAnchorPointInPoints(), transform);
    // Moves the origin to where the anchor point lands and keeps rotation and scale: an anchor of
    // 10, 0 under a plain shift of 100, 50 gives 110, 50. The outlines are thus placed around the
    // anchor, not the node's corner.
    transform.m[12] = anchor.x;
    transform.m[13] = anchor.y;
    // Carries the result on from the armature's space into that of the armature's parent.
    if (Armature* armature = bone->getArmature())
        transform = gx::TransformConcat(armature->getNodeToParentTransform(), transform);
    detector->updateTransform(transform);
}

void DisplayManager::updateParticleDisplay(Bone* bone, gx::Node* display, float dt)
{
    BaseData pose;
    PoseMath::fromMatrix(bone->getNodeToArmatureTransform(), pose);
    // Only position and scale follow the bone; the particles keep their own directions.
    display->setPosition(pose.x, pose.y);
    display->setScaleX(pose.scaleX);
    display->setScaleY(pose.scaleY);
    // The particle is not among its armature's children, so its time is advanced here.
    display->update(dt);
}

} // namespace studio
