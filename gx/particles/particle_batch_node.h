#pragma once
// gx::ParticleBatchNode: draws the quads of every particle system below it from one atlas with a single batch command.

#include "gx/renderer/batch_command.h"
#include "gx/base/color.h"
#include "gx/scene/node.h"
#include "gx/scene/texture_protocol.h"

#include <string>

namespace gx {

class ParticleSystem;
class Texture2D;
class TextureAtlas;

/**
 * Children are quad particle systems of the batch's texture and blend function, kept in z order at all times.
 * Child k owns the run of atlas quads from its atlas index (the sum of the totals of the children before it) for
 * its total particles; the children write their quads there in their own updates. Children are never visited one
 * by one.
 */
class ParticleBatchNode : public Node, public TextureProtocol
{
public:
    /** Capacity of a batch node made without one. */
    static constexpr int kDefaultCapacity = 500;

    /** Always a node (an atlas that cannot be made leaves it empty). */
    static ParticleBatchNode* createWithTexture(Texture2D* texture, int capacity = kDefaultCapacity);
    /** The image file through the texture cache. */
    static ParticleBatchNode* create(const std::string& fileImage, int capacity = kDefaultCapacity);

    ~ParticleBatchNode() override;

    bool initWithTexture(Texture2D* texture, int capacity);
    bool initWithFile(const std::string& fileImage, int capacity);

    using Node::addChild;
    /** Particle systems only (others are logged and refused). */
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool doCleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    /** removeChild of the child at that position (others are logged and ignored). */
    void removeChildAtIndex(int index, bool doCleanup);
    /** Makes room for the system's quads at the atlas index and renumbers the children. */
    void insertChild(ParticleSystem* system, int index);
    /** Collapses atlas quad particleIndex to a point (its colour and texture coordinates stay). */
    void disableParticle(int particleIndex);

    TextureAtlas* getTextureAtlas() const { return m_textureAtlas; }
    /** Retains the new atlas and releases the old one (null is refused). */
    void setTextureAtlas(TextureAtlas* atlas);

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;

    /** Queues the batch command only; the children are drawn through the atlas. */
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    /** "<ParticleBatchNode | Tag = %d>". */
    std::string getDescription() const override;

    /** Not initialised: no atlas until initWithTexture or initWithFile. */
    ParticleBatchNode();

private:
    friend class ParticleSystemQuad;

    /** The child's total changed from oldTotal while it is in this batch: its run of quads is resized. */
    void resizeChildRun(ParticleSystem* child, int oldTotal);
    /** The system if it may join: a particle system without a parent whose quads fit 16-bit indices. */
    ParticleSystem* acceptChild(Node* child) const;
    /** Common part of both addChild forms; returns the child's position in the children. */
    int addChildHelper(ParticleSystem* child, int z, int tag, const std::string& name, bool setTag);
    /** Gives every child the atlas index after the previous child's run. */
    void updateAllAtlasIndexes();
    /** Grows the atlas so that it holds quantity quads, zeroing the new ones; false when it cannot. */
    bool increaseAtlasCapacityTo(ssize_t quantity);
    /** Takes the child's run of total quads out of the atlas and zeroes the freed tail. */
    void removeChildRun(ParticleSystem* child, ssize_t total);

    TextureAtlas* m_textureAtlas = nullptr;
    BlendFunc m_blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand m_batchCommand;
};

} // namespace gx
