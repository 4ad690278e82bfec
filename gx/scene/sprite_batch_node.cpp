/*
 * Draws many sprites that share one texture with a single renderer command by keeping their quads
 * side by side in one texture atlas. m_descendants lists the sprites of the whole subtree flat,
 * and a sprite's atlas index is normally both its place in that list and its quad's place in the
 * atlas, so adding, removing and swapping change the two together. Joining only appends at the end
 * and flags a reorder; the next visit sorts the children and moves the quads into draw order.
 * Drawing then lets dirty sprites rewrite their quads before the atlas is queued. Sprites whose
 * quads are inserted by hand are kept in a second list, so that they too can be detached.
 */
#include "gx/scene/sprite_batch_node.h"

#include "gx/events/event_dispatcher.h"
#include "gx/scene/draw_order_merger.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/director/director.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/internal/batch_children.h"
#include "gx/scene/sprite.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

namespace gx {

namespace detail {

// The gate shared by the adding methods: it returns the child as a sprite only when it may join,
// and otherwise reports why and returns null, so the caller stops before it has changed anything.
// The null test comes first because the later ones read the child.
Sprite* batchChildSprite(const Node* parent, Node* child, const char* function)
{
    if (!child) {
        log("%s: no child", function);
        return nullptr;
    }
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite) {
        log("%s: a batch takes only sprites, not %s", function, child->getDescription().c_str());
        return nullptr;
    }
    if (sprite->getParent()) {
        log("%s: the sprite already has a parent", function);
        return nullptr;
    }
    // A parentless child can still be the root of the tree this batch sits in, and adding it would
    // close a loop. The return refuses it even where the assert does not stop the program.
    if (parent->isSelfOrAncestor(child)) {
        const std::string message = std::string(function) + ": a node cannot be added below itself";
        GX_ASSERT(false, message.c_str());
        return nullptr;
    }
    // Checked here, before the batch lists the sprite, so that Node::addChild refuses nothing after.
    if (!parent->hasRoomBelow(child, function))
        return nullptr;
    return sprite;
}

} // namespace detail

// ---- Section: creation

SpriteBatchNode* SpriteBatchNode::create(const std::string& fileImage, ssize_t capacity)
{
    return detail::finishCreate(new (std::nothrow) SpriteBatchNode(), &SpriteBatchNode::initWithFile, fileImage,
                                capacity);
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, ssize_t capacity)
{
    return detail::finishCreate(new (std::nothrow) SpriteBatchNode(), &SpriteBatchNode::initWithTexture, texture,
                                capacity);
}

SpriteBatchNode::SpriteBatchNode() = default;

SpriteBatchNode::~SpriteBatchNode()
{
    // Sprites that outlive this node (held elsewhere) must not keep pointers to it or its atlas.
    releaseDescendants();
    releaseQuadOnlySprites();
    // Released last, after both lists of sprites have let go of their pointers to it.
    detail::releaseAndClear(m_textureAtlas);
}

void SpriteBatchNode::releaseDescendants()
{
    // Emptied first, so the sprites' leaving finds nothing more to take out.
    std::vector<Sprite*> descendants;
    descendants.swap(m_descendants);
    for (Sprite* sprite : descendants) {
        // A listed sprite need not name this node as its batch node: addSpriteWithoutQuad lists
        // one without setting it. Such a sprite is left alone.
        if (sprite->getBatchNode() == this)
            sprite->setBatchNode(nullptr);
    }
}

void SpriteBatchNode::releaseQuadOnlySprites()
{
    std::vector<Sprite*> sprites;
    // Swapped out as above: forgetSprite erases from this list, and a call to it while the sprites
    // leave would invalidate a loop over the member itself.
    sprites.swap(m_quadOnlySprites);
    for (Sprite* sprite : sprites) {
        if (sprite->getBatchNode() == this)
            sprite->setBatchNode(nullptr);
    }
}

bool SpriteBatchNode::init()
{
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture)
        return false;
    texture->autorelease();
    // A capacity of 0 is below 1, so initWithTexture takes kDefaultCapacity.
    return initWithTexture(texture, 0);
}

bool SpriteBatchNode::initWithFile(const std::string& fileImage, ssize_t capacity)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // Without a cache, or when the image gives no texture, the null goes on to initWithTexture,
    // which returns false.
    Texture2D* texture = cache ? cache->addImage(fileImage) : nullptr;
    return initWithTexture(texture, capacity);
}

// Runs once per node. It fails for a null texture, for a node that already has an atlas and when
// the atlas cannot be made; m_textureAtlas is set only after the atlas is ready, so a failed call
// leaves the node free to be initialised again.
bool SpriteBatchNode::initWithTexture(Texture2D* texture, ssize_t capacity)
{
    if (!texture)
        return false;
    if (m_textureAtlas) {
        log("SpriteBatchNode::initWithTexture: already initialised");
        return false;
    }
    if (capacity < 1)
        capacity = kDefaultCapacity;
    // The atlas refuses more quads than 16-bit indices reach; asking for more is asking for the most.
    capacity = std::min(capacity, TextureAtlas::kMaxCapacity);
    m_blendFunc = texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    auto* atlas = new (std::nothrow) TextureAtlas();
    if (!atlas || !atlas->initWithTexture(texture, capacity)) {
        delete atlas;
        return false;
    }
    // The reference that comes from new is this node's own, given up in the destructor. The member
    // has to be set before updateBlendFunc, which finds the texture through it.
    m_textureAtlas = atlas;
    updateBlendFunc();
    m_children.reserve(static_cast<size_t>(capacity));
    m_descendants.reserve(static_cast<size_t>(capacity));
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderPositionTextureColor, texture));
    return true;
}

// ---- Section: texture and atlas

Texture2D* SpriteBatchNode::getTexture() const
{
    return m_textureAtlas ? m_textureAtlas->getTexture() : nullptr;
}

void SpriteBatchNode::setTexture(Texture2D* texture)
{
    if (!m_textureAtlas)
        return;
    m_textureAtlas->setTexture(texture);
    // Overwrites m_blendFunc, so a custom blend function has to be set after the texture.
    updateBlendFunc();
}

void SpriteBatchNode::setTextureAtlas(TextureAtlas* textureAtlas)
{
    if (textureAtlas == m_textureAtlas)
        return;
    // Both lists are walked afterwards, so no listed sprite is left with the old atlas.
    detail::setRetained(m_textureAtlas, textureAtlas);
    // The sprites write their quads through their own pointer, which would dangle once the old atlas goes: those
    // stamped in by hand as well as the descendants.
    for (Sprite* sprite : m_descendants)
        sprite->setTextureAtlas(textureAtlas);
    for (Sprite* sprite : m_quadOnlySprites)
        sprite->setTextureAtlas(textureAtlas);
}

// Keeps the blend function and the opacity mode in step with the texture's alpha: premultiplied
// colours need their RGB scaled by opacity as well, others do not. No texture counts as not
// premultiplied.
void SpriteBatchNode::updateBlendFunc()
{
    Texture2D* texture = getTexture();
    if (texture && texture->hasPremultipliedAlpha()) {
        m_blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        m_blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

// ---- Section: children

void SpriteBatchNode::addChild(Node* child, int localZOrder, int tag)
{
    Sprite* sprite = detail::batchChildSprite(this, child, "SpriteBatchNode::addChild");
    if (!sprite)
        return;
    Node::addChild(child, localZOrder, tag);
    // Only a child that Node::addChild really took gets a quad, so the descendants never list a
    // sprite this call failed to attach.
    if (sprite->getParent() == this)
        appendChild(sprite);
}

void SpriteBatchNode::addChild(Node* child, int localZOrder, const std::string& name)
{
    Sprite* sprite = detail::batchChildSprite(this, child, "SpriteBatchNode::addChild");
    if (!sprite)
        return;
    Node::addChild(child, localZOrder, name);
    if (sprite->getParent() == this)
        appendChild(sprite);
}

void SpriteBatchNode::reorderChild(Node* child, int localZOrder)
{
    if (!child || child->getParent() != this) {
        log("SpriteBatchNode::reorderChild: not a child of this batch node");
        return;
    }
    // An unchanged order returns early and spares the sort at the next visit.
    if (child->getLocalZOrder() == localZOrder)
        return;
    Node::reorderChild(child, localZOrder);
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup)
{
    // Only our own children: any other sprite may belong to another batch.
    if (!child || child->getParent() != this)
        return;
    // Comes before Node::removeChild, which may drop the last reference to the sprite; the atlas
    // removal still needs the sprite and its children.
    if (auto* sprite = dynamic_cast<Sprite*>(child))
        removeSpriteFromAtlas(sprite);
    Node::removeChild(child, cleanup);
}

// The index counts the direct children in their current order, which sorting changes. It is not an
// atlas index.
void SpriteBatchNode::removeChildAtIndex(ssize_t index, bool doCleanup)
{
    if (index < 0 || static_cast<size_t>(index) >= m_children.size()) {
        log("SpriteBatchNode::removeChildAtIndex: index %zd outside the %zu children", index, m_children.size());
        return;
    }
    removeChild(m_children.at(static_cast<size_t>(index)), doCleanup);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    // Detaches the sprites in one go and leaves their quads for removeAllQuads below, which spares
    // the index shift that eraseDescendant makes for each single removal.
    releaseDescendants();
    Node::removeAllChildrenWithCleanup(cleanup);
    if (m_textureAtlas)
        m_textureAtlas->removeAllQuads();
}

// Puts the sprite, then its sprite children depth first, at the end of the list and the atlas,
// whatever their z order. With 3 descendants present, a sprite with two childless children takes
// indices 3, 4 and 5. The reorder flag makes the next sortAllChildren move them to their draw
// positions.
void SpriteBatchNode::appendChild(Sprite* sprite)
{
    if (!sprite)
        return;
    // Listed twice, the sprite would stay listed after it leaves, and dangle once it is gone.
    if (sprite->getBatchNode() == this && findDescendant(sprite, false) != m_descendants.end()) {
        log("SpriteBatchNode::appendChild: the sprite is already in this batch");
        return;
    }
    m_reorderChildDirty = true;
    sprite->setBatchNode(this);
    // The quad inserted below is not yet in the batch's space; the dirty flag makes
    // updateTransform recompute it before drawing.
    sprite->setDirty(true);
    if (m_textureAtlas) {
        if (m_textureAtlas->getTotalQuads() == m_textureAtlas->getCapacity())
            increaseAtlasCapacity();
    }
    m_descendants.push_back(sprite);
    const auto index = static_cast<ssize_t>(m_descendants.size() - 1);
    sprite->setAtlasIndex(index);
    if (m_textureAtlas)
        m_textureAtlas->insertQuad(&sprite->getQuad(), index);
    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child))
            appendChild(childSprite);
    }
}

// Takes out the quad and the list entry, then does the same for the sprite children. Each removal
// shifts the later indices down, so a child's index is right again when its turn comes: with the
// parent at 2 and the child at 3, the child is at 2 once the parent is gone.
void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite)
{
    if (!sprite)
        return;
    if (sprite->getBatchNode() == this) {
        const ssize_t index = sprite->getAtlasIndex();
        if (m_textureAtlas && index >= 0 && index < m_textureAtlas->getTotalQuads())
            m_textureAtlas->removeQuadAtIndex(index);
        // The lookup uses the atlas index as its hint, so it has to run before the index is set to
        // -1.
        eraseDescendant(findDescendant(sprite, true));
        // Already taken out: its own leaving must find nothing more to do.
        sprite->setAtlasIndex(-1);
        sprite->setBatchNode(nullptr);
    } else {
        // Reached by sprites listed through addSpriteWithoutQuad, which have an entry but no batch
        // node set here. No quad is removed for them.
        const auto found = findDescendant(sprite, true);
        if (found == m_descendants.end()) {
            log("SpriteBatchNode::removeSpriteFromAtlas: the sprite is not in this batch");
            return;
        }
        eraseDescendant(found);
    }
    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child))
            removeSpriteFromAtlas(childSprite);
    }
}

// Tries the sprite's own atlas index first, which costs the same for any list length. With
// searchAll false it stops there, so the end iterator then means only that the sprite is not at
// its index.
std::vector<Sprite*>::iterator SpriteBatchNode::findDescendant(Sprite* sprite, bool searchAll)
{
    // A descendant's atlas index is its position in the list, unless quads were placed by hand.
    const ssize_t hint = sprite->getAtlasIndex();
    if (hint >= 0 && static_cast<size_t>(hint) < m_descendants.size() &&
        m_descendants[static_cast<size_t>(hint)] == sprite)
        return m_descendants.begin() + hint;
    return searchAll ? std::find(m_descendants.begin(), m_descendants.end(), sprite) : m_descendants.end();
}

// Lowers the index of every later entry by one before erasing: taking out entry 1 of five turns
// indices 2, 3 and 4 into 1, 2 and 3. The end iterator does nothing, so a failed lookup can be
// passed straight in.
void SpriteBatchNode::eraseDescendant(std::vector<Sprite*>::iterator found)
{
    if (found == m_descendants.end())
        return;
    for (auto it = found + 1; it != m_descendants.end(); ++it)
        (*it)->setAtlasIndex((*it)->getAtlasIndex() - 1);
    m_descendants.erase(found);
}

// Drops the sprite from both lists, and its quad if it was a descendant. Unlike
// removeSpriteFromAtlas it leaves the sprite's own batch node and index as they are and does not
// go down to its children.
void SpriteBatchNode::forgetSprite(Sprite* sprite)
{
    const auto stamp = std::find(m_quadOnlySprites.begin(), m_quadOnlySprites.end(), sprite);
    if (stamp != m_quadOnlySprites.end())
        m_quadOnlySprites.erase(stamp);
    const auto found = findDescendant(sprite, true);
    if (found == m_descendants.end())
        return;
    const ssize_t index = sprite->getAtlasIndex();
    if (m_textureAtlas && index >= 0 && index < m_textureAtlas->getTotalQuads())
        m_textureAtlas->removeQuadAtIndex(index);
    eraseDescendant(found);
}

// ---- Section: atlas indices

void SpriteBatchNode::sortAllChildren()
{
    if (!m_reorderChildDirty)
        return;
    // Every level is sorted before any index is given out, because updateAtlasIndex takes the
    // order of the children as it finds it.
    sortNodes(m_children);
    for (Node* child : m_children)
        child->sortAllChildren();
    // One running counter for the whole subtree: each sprite placed takes its value and raises it
    // by one.
    ssize_t index = 0;
    for (Node* child : m_children) {
        if (auto* sprite = dynamic_cast<Sprite*>(child))
            updateAtlasIndex(sprite, &index);
    }
    m_reorderChildDirty = false;
    detail::advanceSceneOrderGeneration();
    // Listeners ordered by the scene graph follow the new order.
    if (m_eventDispatcher)
        m_eventDispatcher->setDirtyForNode(this);
}

// Gives out indices in draw order: children with negative z, the sprite itself, then the other
// children, each with its own subtree. The children must already be sorted by z, since the sprite
// is placed at the first child that is not negative.
void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, ssize_t* index)
{
    // Moves a sprite to the next slot by exchanging it with the one there. To turn A, B, C into C,
    // A, B: C swaps with A, giving C, B, A; A, now at 2, swaps with B, giving C, A, B; B is then
    // already at 2. Slots below the counter are final.
    auto place = [this, index](Sprite* s) {
        const ssize_t oldIndex = s->getAtlasIndex();
        s->setAtlasIndex(*index);
        if (oldIndex != *index)
            swap(oldIndex, *index);
        ++*index;
    };
    const Vector<Node*>& children = sprite->getChildren();
    if (children.empty()) {
        place(sprite);
        return;
    }
    bool placed = false;
    if (children.at(0)->getLocalZOrder() >= 0) {
        place(sprite);
        placed = true;
    }
    for (Node* child : children) {
        if (!placed && child->getLocalZOrder() >= 0) {
            place(sprite);
            placed = true;
        }
        if (auto* childSprite = dynamic_cast<Sprite*>(child))
            updateAtlasIndex(childSprite, index);
    }
    // All children have negative z, so the sprite is drawn over them and comes last.
    if (!placed)
        place(sprite);
}

// Exchanges two slots in the atlas and in the list. Only the displaced sprite's index is set here;
// the caller has already given the moving sprite its new one.
void SpriteBatchNode::swap(ssize_t oldIndex, ssize_t newIndex)
{
    const auto size = static_cast<ssize_t>(m_descendants.size());
    // Indices come from the sprites, which scripts can set: a stale one must not reach past either list.
    if (oldIndex < 0 || newIndex < 0 || oldIndex >= size || newIndex >= size) {
        log("SpriteBatchNode::swap: atlas indices %zd and %zd outside the %zd descendants", oldIndex, newIndex, size);
        return;
    }
    // Tested apart from the list's range, because the atlas can hold fewer quads than there are
    // descendants: addSpriteWithoutQuad adds a list entry and no quad.
    if (m_textureAtlas && oldIndex < m_textureAtlas->getTotalQuads() && newIndex < m_textureAtlas->getTotalQuads()) {
        V3F_C4B_T2F_Quad* quads = m_textureAtlas->getQuads();
        std::swap(quads[oldIndex], quads[newIndex]);
    }
    // The sprite at newIndex takes the slot the moving sprite left.
    m_descendants[static_cast<size_t>(newIndex)]->setAtlasIndex(oldIndex);
    // Has to follow the index update above, which still looks for the displaced sprite at
    // newIndex.
    std::swap(m_descendants[static_cast<size_t>(oldIndex)], m_descendants[static_cast<size_t>(newIndex)]);
}

// Numbers a subtree from the given index and returns the next free one. Starting at 4, a sprite
// with childless children at z -1 and z 2 gives the first child 4, itself 5 and the second child
// 6, and returns 7. Only the indices are written; neither the quads nor the list move.
ssize_t SpriteBatchNode::rebuildIndexInOrder(Sprite* parent, ssize_t index)
{
    if (!parent)
        return index;
    const Vector<Node*>& children = parent->getChildren();
    for (Node* child : children) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (sprite && sprite->getLocalZOrder() < 0)
            index = rebuildIndexInOrder(sprite, index);
    }
    // The batch node has no quad of its own, so it would take no index.
    if (static_cast<Node*>(parent) != this) {
        parent->setAtlasIndex(index);
        ++index;
    }
    for (Node* child : children) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (sprite && sprite->getLocalZOrder() >= 0)
            index = rebuildIndexInOrder(sprite, index);
    }
    return index;
}

// Follows the last child down until a sprite has no children or its last child is not a sprite,
// and returns the index found there. Null gives -1.
ssize_t SpriteBatchNode::highestAtlasIndexInChild(Sprite* sprite)
{
    while (sprite && !sprite->getChildren().empty()) {
        auto* last = dynamic_cast<Sprite*>(sprite->getChildren().back());
        if (!last)
            break;
        sprite = last;
    }
    return sprite ? sprite->getAtlasIndex() : -1;
}

ssize_t SpriteBatchNode::lowestAtlasIndexInChild(Sprite* sprite)
{
    while (sprite && !sprite->getChildren().empty()) {
        auto* first = dynamic_cast<Sprite*>(sprite->getChildren().front());
        if (!first)
            break;
        sprite = first;
    }
    return sprite ? sprite->getAtlasIndex() : -1;
}

// Works out the index at which a sprite already among its siblings belongs, from its place among
// them and the sign of z. It reads the indices of the previous sibling and the parent, so those
// must be up to date. A sprite without a parent gives 0.
ssize_t SpriteBatchNode::atlasIndexForChild(Sprite* sprite, int z)
{
    if (!sprite || !sprite->getParent())
        return 0;
    Node* parent = sprite->getParent();
    const Vector<Node*>& siblings = parent->getChildren();
    const ssize_t i = siblings.getIndex(sprite);
    if (i < 0)
        return 0;
    auto* previous = i >= 1 ? dynamic_cast<Sprite*>(siblings.at(static_cast<size_t>(i - 1))) : nullptr;
    if (parent == this)
        return i == 0 || !previous ? 0 : highestAtlasIndexInChild(previous) + 1;
    auto* parentSprite = dynamic_cast<Sprite*>(parent);
    if (!parentSprite)
        return 0;
    // The first child goes directly around its parent. With the parent at 5, a negative z takes 5,
    // the parent's own slot, and any other z takes 6.
    if (i == 0 || !previous)
        return parentSprite->getAtlasIndex() + (z >= 0 ? 1 : 0);
    // Both siblings lie on the same side of the parent, so this one follows the previous one's
    // subtree.
    if ((previous->getLocalZOrder() < 0) == (z < 0))
        return highestAtlasIndexInChild(previous) + 1;
    // With siblings in z order, the previous one is drawn below the parent and this one is the
    // first above it.
    return parentSprite->getAtlasIndex() + 1;
}

// ---- Section: capacity

bool SpriteBatchNode::increaseAtlasCapacity()
{
    if (!m_textureAtlas)
        return false;
    const ssize_t capacity = m_textureAtlas->getCapacity();
    // Grows by about a third: 29 quads become 30 * 4 / 3 = 40. Adding one first lets even a
    // capacity of 0 grow, to 1.
    ssize_t quantity = (capacity + 1) * 4 / 3;
    // A step past the limit is cut to the limit. At the limit itself the larger number is kept, so
    // the atlas refuses it and the caller learns that there is no more room.
    if (quantity > TextureAtlas::kMaxCapacity && capacity < TextureAtlas::kMaxCapacity)
        quantity = TextureAtlas::kMaxCapacity;
    if (!m_textureAtlas->resizeCapacity(quantity)) {
        log("SpriteBatchNode::increaseAtlasCapacity: the atlas cannot grow from %zd quads", capacity);
        return false;
    }
    return true;
}

// Only ever enlarges; a smaller or equal capacity is ignored.
void SpriteBatchNode::reserveCapacity(ssize_t newCapacity)
{
    if (m_textureAtlas && newCapacity > m_textureAtlas->getCapacity())
        m_textureAtlas->resizeCapacity(newCapacity);
}

// ---- Section: quads filled by others

void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, ssize_t index)
{
    if (!sprite || !m_textureAtlas || index < 0 || index >= TextureAtlas::kMaxCapacity) {
        log("SpriteBatchNode::insertQuadFromSprite: index %zd refused", index);
        return;
    }
    // Grows until the index lies inside the capacity and at least one slot is free, which can take
    // several steps for a high index. A refused growth ends the call before the sprite is touched.
    while (index >= m_textureAtlas->getCapacity() ||
           m_textureAtlas->getCapacity() == m_textureAtlas->getTotalQuads()) {
        if (!increaseAtlasCapacity())
            return;
    }
    sprite->setBatchNode(this);
    // A sprite that is not a descendant is remembered once in the second list, through which
    // setTextureAtlas and the destructor reach it.
    if (findDescendant(sprite, true) == m_descendants.end() &&
        std::find(m_quadOnlySprites.begin(), m_quadOnlySprites.end(), sprite) == m_quadOnlySprites.end())
        m_quadOnlySprites.push_back(sprite);
    sprite->setAtlasIndex(index);
    m_textureAtlas->insertQuad(&sprite->getQuad(), index);
    // updateTransform recomputes only a dirty sprite, so the flag has to be set first.
    sprite->setDirty(true);
    sprite->updateTransform();
}

// Here z is both the atlas index and the local z order. The sprite gets a list entry but no quad,
// and is returned to neither caller nor atlas: the result is this node in every case, also when
// the child is refused.
SpriteBatchNode* SpriteBatchNode::addSpriteWithoutQuad(Sprite* child, int z, int tag)
{
    if (!detail::batchChildSprite(this, child, "SpriteBatchNode::addSpriteWithoutQuad"))
        return this;
    child->setAtlasIndex(z);
    // Keeps the list ordered by atlas index: with indices 0, 2 and 5 and a z of 3, the sprite goes
    // in before the one at 5.
    auto it = std::find_if(m_descendants.begin(), m_descendants.end(),
                           [z](const Sprite* sprite) { return sprite->getAtlasIndex() >= z; });
    m_descendants.insert(it, child);
    Node::addChild(child, z, tag);
    // Cleared so that the next sortAllChildren returns early and does not replace the index chosen
    // by the caller.
    m_reorderChildDirty = false;
    return this;
}

// ---- Section: drawing

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!m_visible)
        return;
    DrawOrderMerger* batching = DrawOrderMerger::getInstance();
    batching->beginVisit(this);
    // Sorting comes before drawing so that the atlas already has its quads in draw order. The
    // children are not visited here; their quads are drawn with this node.
    sortAllChildren();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (isVisitableByVisitingCamera()) {
        m_director->pushMatrix(Director::MATRIX_STACK_TYPE::kModelView, m_modelViewTransform);
        drawOrRecord(batching, renderer, flags);
        m_director->popMatrix(Director::MATRIX_STACK_TYPE::kModelView);
    }
    // Also reached when the visiting camera skips the node, so each beginVisit has its endVisit.
    batching->endVisit(this);
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!renderer || !m_textureAtlas || m_textureAtlas->getTotalQuads() == 0)
        return;
    // Dirty sprites write their quads into the atlas here, before the command that draws it is
    // queued.
    for (Node* child : m_children)
        child->updateTransform();
    m_batchCommand.init(getGlobalZOrder(), getGLProgram(), m_blendFunc, m_textureAtlas, transform, flags);
    // The renderer is given the address of a member, so the node has to stay alive until the queue
    // has been drawn.
    renderer->addCommand(&m_batchCommand);
}

std::string SpriteBatchNode::getDescription() const
{
    char text[64];
    // The fixed text takes 26 characters and a 32-bit tag at most 11, so 64 bytes hold it with the
    // terminator.
    std::snprintf(text, sizeof(text), "<SpriteBatchNode | tag = %d>", getTag());
    return text;
}

} // namespace gx
