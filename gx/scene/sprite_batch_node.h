#pragma once
// gx::SpriteBatchNode: draws every sprite below it from one texture atlas with a single batch command.

#include "gx/renderer/batch_command.h"
#include "gx/base/color.h"
#include "gx/scene/node.h"
#include "gx/scene/texture_protocol.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace gx {

class Sprite;
class Texture2D;
class TextureAtlas;

/**
 * Children (and their children) must be sprites of the batch node's texture; each owns one quad of the atlas at
 * its atlas index, and the descendants list holds them in atlas order. Sprites compute their quads themselves
 * while dirty (Sprite::updateTransform); the batch node keeps atlas and tree in step as sprites join, leave and
 * are reordered, and grows the atlas by a third when it is full. Children are never visited one by one.
 */
class SpriteBatchNode : public Node, public TextureProtocol
{
public:
    /** Quads of a new batch node's atlas; a capacity below 1 means this. */
    static constexpr ssize_t kDefaultCapacity = 29;

    /** The image file's texture (through the texture cache); null when it does not load. */
    static SpriteBatchNode* create(const std::string& fileImage, ssize_t capacity = kDefaultCapacity);
    /** Null for a null texture. */
    static SpriteBatchNode* createWithTexture(Texture2D* texture, ssize_t capacity = kDefaultCapacity);

    ~SpriteBatchNode() override;

    /** An empty texture and the default capacity. */
    bool init() override;
    virtual bool initWithTexture(Texture2D* texture, ssize_t capacity = kDefaultCapacity);
    virtual bool initWithFile(const std::string& fileImage, ssize_t capacity = kDefaultCapacity);

    TextureAtlas* getTextureAtlas() const { return m_textureAtlas; }
    /** Retains the atlas (null allowed: nothing is drawn) and points every descendant at it. */
    void setTextureAtlas(TextureAtlas* textureAtlas);
    /** The sprites drawn, in atlas order (not retained: the tree holds them). */
    const std::vector<Sprite*>& getDescendants() const { return m_descendants; }

    Texture2D* getTexture() const override;
    /** The atlas's texture; the blend function follows its premultiplied alpha. */
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { m_blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return m_blendFunc; }

    // ---- Children (sprites only; anything else is refused with a log line)

    using Node::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void reorderChild(Node* child, int localZOrder) override;
    void removeChild(Node* child, bool cleanup = true) override;
    /** Every descendant returns to drawing itself; the atlas is emptied. */
    void removeAllChildrenWithCleanup(bool cleanup) override;
    /** Sorts the children and gives every descendant its atlas index in drawing order, swapping quads. */
    void sortAllChildren() override;
    /** removeChild of the child at that index of the children; an index outside them is logged and ignored. */
    void removeChildAtIndex(ssize_t index, bool doCleanup);

    /** Adds the sprite and its sprite children at the end of the atlas; the next visit sorts them into place. */
    void appendChild(Sprite* sprite);
    /** Takes the sprite's quad (and its children's) out of the atlas and returns it to drawing itself. A sprite
     *  that is not in this batch is logged and ignored. */
    void removeSpriteFromAtlas(Sprite* sprite);
    /** Asks for (true) or drops (false) a re-sort before the next draw. */
    void reorderBatch(bool reorder) { m_reorderChildDirty = reorder; }

    /** Grows the atlas to (capacity + 1) × 4 / 3 quads; false when that fails. */
    bool increaseAtlasCapacity();
    /** Grows the atlas to the capacity when it is larger. */
    void reserveCapacity(ssize_t newCapacity);
    /** Gives parent's subtree consecutive atlas indices from index in drawing order; the next index. */
    ssize_t rebuildIndexInOrder(Sprite* parent, ssize_t index);
    /** The atlas index of the last sprite along the last children. */
    ssize_t highestAtlasIndexInChild(Sprite* sprite);
    /** The atlas index of the first sprite along the first children. */
    ssize_t lowestAtlasIndexInChild(Sprite* sprite);
    /** Where a sprite with local z-order z among its parent's children belongs in the atlas. */
    ssize_t atlasIndexForChild(Sprite* sprite, int z);

    /** Puts the sprite's quad at index (growing the atlas as needed) without adding the sprite to the tree or the
     *  descendants; tile maps fill their layers this way. */
    void insertQuadFromSprite(Sprite* sprite, ssize_t index);
    /** Adds the sprite to the tree and the descendants at atlas index z without a quad; the caller fills it. */
    SpriteBatchNode* addSpriteWithoutQuad(Sprite* child, int z, int tag);

    /** Sorts, then queues the batch command (the children are drawn through the atlas). */
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    /** Updates every dirty sprite's quad, then queues one batch command; nothing with an empty atlas. */
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    /** "<SpriteBatchNode | tag = %d>". */
    std::string getDescription() const override;

    /** A node without texture or atlas until initWithTexture/initWithFile; scripts' new() makes one. */
    SpriteBatchNode();

protected:

    /** Premultiplied textures blend with (ONE, ONE_MINUS_SRC_ALPHA) and premultiply colours; others do not. */
    void updateBlendFunc();
    /** Atlas indices in drawing order for the sprite and its subtree, from index; quads swap as needed. */
    void updateAtlasIndex(Sprite* sprite, ssize_t* index);
    void swap(ssize_t oldIndex, ssize_t newIndex);

    /** Empties the descendants, then returns each to drawing itself. */
    void releaseDescendants();
    /** The sprite's place in the descendants: at its atlas index, else (searchAll) anywhere. */
    std::vector<Sprite*>::iterator findDescendant(Sprite* sprite, bool searchAll);
    /** Erases the descendant, lowering the atlas indices after it. */
    void eraseDescendant(std::vector<Sprite*>::iterator found);

    TextureAtlas* m_textureAtlas = nullptr;
    BlendFunc m_blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand m_batchCommand;
    std::vector<Sprite*> m_descendants;

private:
    friend class Sprite;
    /** A sprite leaving by its own setBatchNode, or dying: a descendant's quad and place in the list go; a sprite
     *  that only stamped a quad (insertQuadFromSprite) leaves its quad behind. Nothing keeps pointing at it. */
    void forgetSprite(Sprite* sprite);
    /** Empties the quad-only list, then returns each of those sprites to drawing itself. */
    void releaseQuadOnlySprites();

    // Sprites that stamped quads through insertQuadFromSprite without joining the descendants: they point at this
    // node and its atlas, so they are let go when it dies.
    std::vector<Sprite*> m_quadOnlySprites;
};

} // namespace gx
