#include "gx/particles/particle_batch_node.h"

#include "gx/particles/particle_system.h"
#include "gx/scene/draw_order_merger.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/renderer/texture_cache.h"
#include "gx/renderer/vertex_types.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/director/director.h"
#include "gx/director/internal/release_and_clear.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace gx {

// ---- Section: creation

ParticleBatchNode::ParticleBatchNode() = default;

ParticleBatchNode::~ParticleBatchNode()
{
    // Children held elsewhere outlive this node: they return to drawing themselves.
    for (Node* child : m_children) {
        auto* system = static_cast<ParticleSystem*>(child);
        if (system->getBatchNode() == this)
            system->setBatchNode(nullptr);
    }
    detail::releaseAndClear(m_textureAtlas);
}

ParticleBatchNode* ParticleBatchNode::createWithTexture(Texture2D* texture, int capacity)
{
    return detail::finishCreate(new (std::nothrow) ParticleBatchNode(), &ParticleBatchNode::initWithTexture, texture,
                                capacity);
}

ParticleBatchNode* ParticleBatchNode::create(const std::string& fileImage, int capacity)
{
    return detail::finishCreate(new (std::nothrow) ParticleBatchNode(), &ParticleBatchNode::initWithFile, fileImage,
                                capacity);
}

bool ParticleBatchNode::initWithTexture(Texture2D* texture, int capacity)
{
    if (m_textureAtlas) {
        log("ParticleBatchNode::initWithTexture: already initialised");
        return true;
    }
    const ssize_t room = std::min<ssize_t>(std::max(capacity, 0), TextureAtlas::kMaxCapacity);
    m_textureAtlas = new (std::nothrow) TextureAtlas();
    // An atlas that cannot be made stays empty: every use checks its capacity.
    if (m_textureAtlas && !m_textureAtlas->initWithTexture(texture, room))
        log("ParticleBatchNode::initWithTexture: the atlas for %zd quads could not be made", room);
    m_children.reserve(static_cast<size_t>(std::min(room, static_cast<ssize_t>(64))));
    m_blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderPositionTextureColor, texture));
    return true;
}

bool ParticleBatchNode::initWithFile(const std::string& fileImage, int capacity)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    return initWithTexture(cache ? cache->addImage(fileImage) : nullptr, capacity);
}

std::string ParticleBatchNode::getDescription() const
{
    char text[64];
    std::snprintf(text, sizeof(text), "<ParticleBatchNode | Tag = %d>", m_tag);
    return text;
}

// ---- Section: children

ParticleSystem* ParticleBatchNode::acceptChild(Node* child) const
{
    if (!child) {
        log("ParticleBatchNode::addChild: no child");
        return nullptr;
    }
    auto* system = dynamic_cast<ParticleSystem*>(child);
    if (!system) {
        log("ParticleBatchNode::addChild: a particle batch takes only particle systems, not %s",
            child->getDescription().c_str());
        return nullptr;
    }
    if (system->getParent() || system->getBatchNode()) {
        log("ParticleBatchNode::addChild: the system already has a parent");
        return nullptr;
    }
    // The atlas draws with 16-bit indices: a run past them would wrap onto the first quads.
    const ssize_t used = m_textureAtlas ? m_textureAtlas->getTotalQuads() : 0;
    if (!m_textureAtlas || used + system->getTotalParticles() > TextureAtlas::kMaxCapacity) {
        log("ParticleBatchNode::addChild: %d more quads do not fit (%zd of %zd in use)", system->getTotalParticles(),
            used, TextureAtlas::kMaxCapacity);
        return nullptr;
    }
    return system;
}

void ParticleBatchNode::addChild(Node* child, int zOrder, int tag)
{
    if (ParticleSystem* system = acceptChild(child))
        addChildHelper(system, zOrder, tag, std::string(), true);
}

void ParticleBatchNode::addChild(Node* child, int zOrder, const std::string& name)
{
    if (ParticleSystem* system = acceptChild(child))
        addChildHelper(system, zOrder, 0, name, false);
}

int ParticleBatchNode::addChildHelper(ParticleSystem* child, int z, int tag, const std::string& name, bool setTag)
{
    if (m_children.empty())
        setBlendFunc(child->getBlendFunc());
    // Children stay in z order: after every child whose z is not greater.
    size_t pos = 0;
    while (pos < m_children.size() && m_children.at(pos)->getLocalZOrder() <= z)
        ++pos;
    if (setTag)
        Node::addChild(child, z, tag);
    else
        Node::addChild(child, z, name);
    if (child->getParent() != this)
        return -1;
    // Node::addChild appended it; the newest arrival at that z sorts to the same place.
    const size_t last = m_children.size() - 1;
    if (pos != last) {
        m_children.insert(pos, child);
        m_children.erase(last + 1);
    }
    m_reorderChildDirty = false;

    int atlasIndex = 0;
    if (pos > 0) {
        auto* previous = static_cast<ParticleSystem*>(m_children.at(pos - 1));
        atlasIndex = previous->getAtlasIndex() + previous->getTotalParticles();
    }
    insertChild(child, atlasIndex);
    child->setBatchNode(this);
    return static_cast<int>(pos);
}

void ParticleBatchNode::insertChild(ParticleSystem* system, int index)
{
    if (!system || !m_textureAtlas)
        return;
    const ssize_t used = m_textureAtlas->getTotalQuads();
    if (index < 0 || index > used) {
        log("ParticleBatchNode::insertChild: atlas index %d outside the %zd quads in use", index, used);
        return;
    }
    const ssize_t total = std::max(system->getTotalParticles(), 0);
    system->setAtlasIndex(index);
    if (used + total > m_textureAtlas->getCapacity() && !increaseAtlasCapacityTo(used + total)) {
        log("ParticleBatchNode::insertChild: the atlas cannot grow to %zd quads", used + total);
        return;
    }
    if (index < used)
        m_textureAtlas->moveQuadsFromIndex(index, index + total);
    m_textureAtlas->fillWithEmptyQuadsFromIndex(index, total);
    m_textureAtlas->increaseTotalQuadsWith(total);
    updateAllAtlasIndexes();
}

bool ParticleBatchNode::increaseAtlasCapacityTo(ssize_t quantity)
{
    const ssize_t old = m_textureAtlas->getCapacity();
    if (!m_textureAtlas->resizeCapacity(quantity))
        return false;
    m_textureAtlas->fillWithEmptyQuadsFromIndex(old, quantity - old);
    return true;
}

void ParticleBatchNode::updateAllAtlasIndexes()
{
    int index = 0;
    for (Node* child : m_children) {
        auto* system = static_cast<ParticleSystem*>(child);
        system->setAtlasIndex(index);
        index += system->getTotalParticles();
    }
}

void ParticleBatchNode::reorderChild(Node* aChild, int zOrder)
{
    if (!aChild || aChild->getParent() != this) {
        log("ParticleBatchNode::reorderChild: not a child of this batch node");
        return;
    }
    if (zOrder == aChild->getLocalZOrder())
        return;
    auto* child = static_cast<ParticleSystem*>(aChild);
    const ptrdiff_t oldIndex = m_children.getIndex(child);
    size_t newIndex = 0;
    while (newIndex < m_children.size() && m_children.at(newIndex)->getLocalZOrder() <= zOrder)
        ++newIndex;
    if (oldIndex >= 0 && static_cast<size_t>(oldIndex) < newIndex)
        --newIndex;
    // The local z and the order of arrival first, so that any later sort keeps this order.
    Node::reorderChild(child, zOrder);
    m_reorderChildDirty = false;
    if (oldIndex < 0 || static_cast<size_t>(oldIndex) == newIndex)
        return;
    child->retain();
    m_children.erase(static_cast<size_t>(oldIndex));
    m_children.insert(newIndex, child);
    child->release();

    const int oldAtlasIndex = child->getAtlasIndex();
    updateAllAtlasIndexes();
    if (m_textureAtlas)
        m_textureAtlas->moveQuadsFromIndex(oldAtlasIndex, child->getTotalParticles(), child->getAtlasIndex());
    child->updateWithNoTime();
}

void ParticleBatchNode::removeChildRun(ParticleSystem* child, ssize_t total)
{
    if (!m_textureAtlas)
        return;
    const ssize_t index = child->getAtlasIndex();
    m_textureAtlas->removeQuadsAtIndex(index, total);
    m_textureAtlas->fillWithEmptyQuadsFromIndex(m_textureAtlas->getTotalQuads(), total);
}

void ParticleBatchNode::removeChild(Node* aChild, bool cleanup)
{
    if (!aChild)
        return;
    if (aChild->getParent() != this) {
        log("ParticleBatchNode::removeChild: not a child of this batch node");
        return;
    }
    auto* child = static_cast<ParticleSystem*>(aChild);
    removeChildRun(child, child->getTotalParticles());
    child->setBatchNode(nullptr);
    Node::removeChild(child, cleanup);
    updateAllAtlasIndexes();
}

void ParticleBatchNode::removeChildAtIndex(int index, bool doCleanup)
{
    if (index < 0 || static_cast<size_t>(index) >= m_children.size()) {
        log("ParticleBatchNode::removeChildAtIndex: index %d outside the %zu children", index, m_children.size());
        return;
    }
    removeChild(m_children.at(static_cast<size_t>(index)), doCleanup);
}

void ParticleBatchNode::removeAllChildrenWithCleanup(bool doCleanup)
{
    for (Node* child : m_children)
        static_cast<ParticleSystem*>(child)->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(doCleanup);
    if (m_textureAtlas)
        m_textureAtlas->removeAllQuads();
}

void ParticleBatchNode::resizeChildRun(ParticleSystem* child, int oldTotal)
{
    if (!m_textureAtlas || child->getParent() != this)
        return;
    // Out with the old run, in with one of the new size at the same place.
    removeChildRun(child, oldTotal);
    insertChild(child, child->getAtlasIndex());
}

void ParticleBatchNode::disableParticle(int particleIndex)
{
    if (!m_textureAtlas || particleIndex < 0 || particleIndex >= m_textureAtlas->getCapacity())
        return;
    V3F_C4B_T2F_Quad& quad = m_textureAtlas->getQuads()[particleIndex];
    quad.br.vertices.x = quad.br.vertices.y = 0.0f;
    quad.tr.vertices.x = quad.tr.vertices.y = 0.0f;
    quad.tl.vertices.x = quad.tl.vertices.y = 0.0f;
    quad.bl.vertices.x = quad.bl.vertices.y = 0.0f;
}

// ---- Section: texture, atlas and blending

void ParticleBatchNode::setTextureAtlas(TextureAtlas* atlas)
{
    if (!atlas) {
        log("ParticleBatchNode::setTextureAtlas: no atlas");
        return;
    }
    // Held like the atlas of initWithTexture, which the destructor releases.
    detail::setRetained(m_textureAtlas, atlas);
}

Texture2D* ParticleBatchNode::getTexture() const
{
    return m_textureAtlas ? m_textureAtlas->getTexture() : nullptr;
}

void ParticleBatchNode::setTexture(Texture2D* texture)
{
    if (!m_textureAtlas)
        return;
    m_textureAtlas->setTexture(texture);
    if (texture && !texture->hasPremultipliedAlpha() && m_blendFunc.src == BlendFunc::ALPHA_PREMULTIPLIED.src &&
        m_blendFunc.dst == BlendFunc::ALPHA_PREMULTIPLIED.dst)
        m_blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

void ParticleBatchNode::setBlendFunc(const BlendFunc& blendFunc)
{
    m_blendFunc = blendFunc;
}

const BlendFunc& ParticleBatchNode::getBlendFunc() const
{
    return m_blendFunc;
}

// ---- Section: drawing

void ParticleBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!m_visible)
        return;
    DrawOrderMerger* batching = DrawOrderMerger::getInstance();
    batching->beginVisit(this);
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (isVisitableByVisitingCamera()) {
        m_director->pushMatrix(Director::MATRIX_STACK_TYPE::kModelView, m_modelViewTransform);
        drawOrRecord(batching, renderer, flags);
        m_director->popMatrix(Director::MATRIX_STACK_TYPE::kModelView);
    }
    batching->endVisit(this);
}

void ParticleBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!renderer || !m_textureAtlas || m_textureAtlas->getTotalQuads() == 0)
        return;
    m_batchCommand.init(m_globalZOrder, getGLProgram(), m_blendFunc, m_textureAtlas, transform, flags);
    renderer->addCommand(&m_batchCommand);
}

} // namespace gx
