/*
 * Turns a particle system's arrays into textured quads, one per particle, and hands them on for
 * drawing. Without a batch node the system owns a quad array, an index array and GL buffers, and
 * draw queues a command that reads the quads when the renderer flushes. With a batch node it owns
 * none of these and writes into its run of the batch's atlas, starting at m_atlasIndex.
 * m_batchNode picks the mode throughout, and setBatchNode moves between the two. Texture
 * coordinates are written apart from positions and colours, so they must be written again whenever
 * the quads are zeroed or the run moves.
 */
#include "gx/particles/particle_system_quad.h"

#include "gx/base/turn.h"
#include "gx/particles/particle_batch_node.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/renderer/vertex_types.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/base/math/mat4.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "gx/scene/sprite_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace gx {

namespace {

constexpr size_t kQuadBytes = sizeof(V3F_C4B_T2F_Quad);
constexpr size_t kQuadIndices = 6;
// Ties the size promised in the header to the real layouts: a field added to the quad or a wider
// index type stops the build here until the header's number follows.
static_assert(ParticleSystemQuad::kBytesPerParticle ==
                  ParticleData::kBytesPerParticle + kQuadBytes + kQuadIndices * sizeof(uint16_t),
              "a particle's arrays, quad and indices");

// A colour channel times 255 as a byte: the integer part's low 8 bits. Values no integer holds (a particle living
// for no time has infinite deltas) read as 0 instead of reaching an undefined conversion.
inline uint8_t channelByte(float value)
{
    // Examples: 1.0 gives 255, 0.5 gives 127 because the fraction is dropped, 1.5 gives 382 and
    // wraps to 126, and -0.1 gives -25 and wraps to 231.
    const float scaled = value * 255.0f;
    if (scaled >= 0.0f && scaled < 256.0f)
        return static_cast<uint8_t>(scaled);
    // The bound is the largest float below 2^31, so what passes fits an int. The test is negated
    // so that NaN, which fails every comparison, also returns 0.
    if (!(scaled > -2147483520.0f && scaled < 2147483520.0f))
        return 0;
    return static_cast<uint8_t>(static_cast<int>(scaled));
}

// The four corners of a particle of the given size and rotation (degrees, clockwise) around the centre.
inline void placeQuad(V3F_C4B_T2F_Quad& quad, float x, float y, float size, float rotation)
{
    const float half = size * 0.5f;
    // Degrees to radians, negated because the formulas below turn counter-clockwise. With size 2
    // and rotation 90, c is 0 and s is -1, so the top right corner (1, 1) lands at (1, -1): a
    // clockwise turn with y pointing up. The z of the vertices is left as it is.
    const float r = -rotation * 0.017453292f;
    const float c = std::cos(r);
    const float s = std::sin(r);
    auto corner = [&](Vec3& out, float dx, float dy) {
        out.x = x + dx * c - dy * s;
        out.y = y + dx * s + dy * c;
    };
    corner(quad.bl.vertices, -half, -half);
    corner(quad.br.vertices, half, -half);
    corner(quad.tr.vertices, half, half);
    corner(quad.tl.vertices, -half, half);
}

// Without a rotation no sine or cosine is needed.
inline void placeQuadUpright(V3F_C4B_T2F_Quad& quad, float x, float y, float size)
{
    const float half = size * 0.5f;
    quad.bl.vertices.x = x - half;
    quad.bl.vertices.y = y - half;
    quad.br.vertices.x = x + half;
    quad.br.vertices.y = y - half;
    quad.tl.vertices.x = x - half;
    quad.tl.vertices.y = y + half;
    quad.tr.vertices.x = x + half;
    quad.tr.vertices.y = y + half;
}

} // namespace

// ---- Section: creation

ParticleSystemQuad::ParticleSystemQuad() = default;

// A batched system has nothing to release here, because setBatchNode gave up the arrays and
// buffers when it joined the batch.
ParticleSystemQuad::~ParticleSystemQuad()
{
    // The command goes with the system: nothing reads the quads after this.
    if (!m_batchNode) {
        std::free(m_quads);
        std::free(m_indices);
        deleteBuffers();
    }
}

ParticleSystemQuad* ParticleSystemQuad::create()
{
    // The nothrow form of new yields null when memory runs out, so finishCreate is handed a null
    // pointer in that case instead of an exception passing through.
    return detail::finishCreate(new (std::nothrow) ParticleSystemQuad(), &ParticleSystemQuad::init);
}

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& filename)
{
    // initWithFile is overloaded, and the type of this pointer is what selects the version that
    // takes just a file name.
    bool (ParticleSystem::*init)(const std::string&) = &ParticleSystem::initWithFile;
    return detail::finishCreate(new (std::nothrow) ParticleSystemQuad(), init, filename);
}

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& filename, const ValueMap& dictionary)
{
    bool (ParticleSystem::*init)(const std::string&, const ValueMap&) = &ParticleSystem::initWithFile;
    return detail::finishCreate(new (std::nothrow) ParticleSystemQuad(), init, filename, dictionary);
}

ParticleSystemQuad* ParticleSystemQuad::create(const ValueMap& dictionary)
{
    bool (ParticleSystem::*init)(const ValueMap&) = &ParticleSystem::initWithDictionary;
    return detail::finishCreate(new (std::nothrow) ParticleSystemQuad(), init, dictionary);
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int numberOfParticles)
{
    return detail::finishCreate(new (std::nothrow) ParticleSystemQuad(),
                                &ParticleSystemQuad::initWithTotalParticles, numberOfParticles);
}

bool ParticleSystemQuad::initWithTotalParticles(int numberOfParticles)
{
    // Read before the base class sets the new total, since the batch needs the old length to
    // resize the run.
    const int oldTotal = m_totalParticles;
    if (!ParticleSystem::initWithTotalParticles(numberOfParticles))
        return false;
    m_particleCount = 0;
    if (m_batchNode) {
        // The quads live in the batch's atlas: its run follows the new total.
        if (oldTotal != m_totalParticles)
            m_batchNode->resizeChildRun(this, oldTotal);
    } else {
        if (!allocMemory())
            return false;
        // The indices have to be filled in before setupBuffers, which uploads them once as static
        // data.
        initIndices();
        setupBuffers();
    }
    // A second init starts from zeroed quads: a texture already set must still show.
    updateTexCoords();
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderPositionTextureColorNoMVP));
    return true;
}

std::string ParticleSystemQuad::getDescription() const
{
    // The fixed text takes 49 characters and two ints take at most 11 each, so 71 characters and
    // the terminator fit.
    char text[96];
    std::snprintf(text, sizeof(text), "<ParticleSystemQuad | Tag = %d, Total Particles = %d>", m_tag,
                  m_totalParticles);
    return text;
}

// ---- Section: memory and GL buffers

bool ParticleSystemQuad::allocMemory()
{
    // A second init comes through here with arrays already set; releasing them first keeps them
    // from leaking.
    freeMemory();
    const auto count = static_cast<size_t>(m_allocatedParticles);
    // Zeroed quads have no area and no alpha, so a slot that no particle has filled yet shows
    // nothing.
    m_quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(count, kQuadBytes));
    m_indices = static_cast<uint16_t*>(std::calloc(count * kQuadIndices, sizeof(uint16_t)));
    if (!m_quads || !m_indices) {
        log("ParticleSystemQuad: no memory for %zu quads", count);
        // Drops whichever of the two did succeed, so after a failure both pointers are null.
        freeMemory();
        return false;
    }
    return true;
}

void ParticleSystemQuad::freeMemory()
{
    // The queued command reads the quads until the flush.
    freeAfterTurn(m_quads, std::free);
    std::free(m_indices);
    // Null is the mark for "no own quads": draw, postStep and setupBuffers test it and return.
    m_quads = nullptr;
    m_indices = nullptr;
}

void ParticleSystemQuad::initIndices()
{
    if (!m_indices)
        return;
    for (int i = 0; i < m_allocatedParticles; ++i) {
        // Four vertices per particle, drawn as two triangles that share the edge between vertices
        // 1 and 2. Particle 2 has base 8 and gets 8, 9, 10 and 11, 10, 9.
        const auto base = static_cast<uint16_t>(i * 4);
        uint16_t* index = m_indices + static_cast<size_t>(i) * kQuadIndices;
        index[0] = base;
        index[1] = static_cast<uint16_t>(base + 1);
        index[2] = static_cast<uint16_t>(base + 2);
        index[3] = static_cast<uint16_t>(base + 3);
        index[4] = static_cast<uint16_t>(base + 2);
        index[5] = static_cast<uint16_t>(base + 1);
    }
}

void ParticleSystemQuad::deleteBuffers()
{
    // Zero stands for "no buffer". The names are reset after deletion, so calling this twice in a
    // row does no harm.
    if (m_buffersVBO[0] != 0 || m_buffersVBO[1] != 0) {
        glDeleteBuffers(2, m_buffersVBO);
        m_buffersVBO[0] = m_buffersVBO[1] = 0;
    }
    if (m_VAOname != 0 && Configuration::getInstance()->supportsShareableVAO()) {
        glext::deleteVertexArraysOES(1, &m_VAOname);
        GL::bindVAO(0);
    }
    m_VAOname = 0;
}

void ParticleSystemQuad::setupBuffers()
{
    // Makes the method repeatable: names from an earlier call are released before new ones
    // overwrite them.
    deleteBuffers();
    if (!m_quads || !m_indices)
        return;
    const bool useVAO = Configuration::getInstance()->supportsShareableVAO();
    if (useVAO) {
        glext::genVertexArraysOES(1, &m_VAOname);
        // Bound before the buffers, so that the attribute pointers and the element buffer binding
        // below are recorded in this vertex array object.
        GL::bindVAO(m_VAOname);
    }
    glGenBuffers(2, m_buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffersVBO[0]);
    // Sized by the allocated room rather than the current total. The total can then grow within
    // that room, and postStep can refresh the contents without creating a new buffer.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadBytes * static_cast<size_t>(m_allocatedParticles)),
                 m_quads, GL_DYNAMIC_DRAW);
    if (useVAO) {
        // Position, colour and texture coordinates are interleaved, so the stride is one whole
        // vertex. Just x and y are read from the position, and the colour bytes are normalised, so
        // 255 reaches the shader as 1.0.
        constexpr GLsizei kStride = sizeof(V3F_C4B_T2F);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<const void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                              reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, colors)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kStride,
                              reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, texCoords)));
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(sizeof(uint16_t) * kQuadIndices * static_cast<size_t>(m_allocatedParticles)),
                 m_indices, GL_STATIC_DRAW);
    // The element binding belongs to the vertex array object: unbind that first.
    if (useVAO)
        GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// The names must be zeroed before setupBuffers runs, because its first step deletes whatever names
// are still set. A batched system has no buffers of its own to rebuild.
void ParticleSystemQuad::listenRendererRecreated(EventCustom* /*event*/)
{
    // The names died with the old context; deleting them would hit objects of the new one.
    m_VAOname = 0;
    m_buffersVBO[0] = m_buffersVBO[1] = 0;
    if (!m_batchNode)
        setupBuffers();
}

void ParticleSystemQuad::postStep()
{
    if (!m_quads || m_buffersVBO[0] == 0)
        return;
    // Uploads the quads for the whole total, living or not. The smaller of total and room is used
    // because the buffer was created with space for m_allocatedParticles quads.
    glBindBuffer(GL_ARRAY_BUFFER, m_buffersVBO[0]);
    glBufferSubData(GL_ARRAY_BUFFER, 0,
                    static_cast<GLsizeiptr>(kQuadBytes * static_cast<size_t>(std::min(m_totalParticles,
                                                                                      m_allocatedParticles))),
                    m_quads);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// ---- Section: texture coordinates

void ParticleSystemQuad::initTexCoordsWithRect(const Rect& pointRect)
{
    // The rect comes in points and the texture is measured in pixels. With scale 2, the rect (16,
    // 0, 32, 32) becomes (32, 0, 64, 64); on a 128 by 128 texture left is 0.25 and right 0.75, and
    // after the swap top is 0 and bottom 0.5.
    const float scale = Director::getInstance()->getContentScaleFactor();
    const Rect rect(pointRect.origin.x * scale, pointRect.origin.y * scale, pointRect.size.width * scale,
                    pointRect.size.height * scale);
    float wide = pointRect.size.width;
    float high = pointRect.size.height;
    if (m_texture) {
        wide = static_cast<float>(m_texture->getPixelsWide());
        high = static_cast<float>(m_texture->getPixelsHigh());
    }
    // Guards the divisions below against a zero size; written as a negation, it also stops on NaN.
    if (!(wide > 0.0f) || !(high > 0.0f))
        return;
    const float left = rect.origin.x / wide;
    float bottom = rect.origin.y / high;
    const float right = left + rect.size.width / wide;
    float top = bottom + rect.size.height / high;
    // Texture rows run downwards.
    std::swap(top, bottom);

    V3F_C4B_T2F_Quad* quads = nullptr;
    int count = 0;
    if (m_batchNode) {
        TextureAtlas* atlas = m_batchNode->getTextureAtlas();
        // The whole run has to fit. A run of 20 quads at index 90 would end at 110, so with a
        // capacity of 100 nothing is written.
        if (!atlas || m_atlasIndex < 0 || m_atlasIndex + m_totalParticles > atlas->getCapacity())
            return;
        quads = atlas->getQuads() + m_atlasIndex;
        count = m_totalParticles;
    } else {
        quads = m_quads;
        count = std::min(m_totalParticles, m_allocatedParticles);
    }
    if (!quads)
        return;
    // Covers every slot in use, not just those of living particles: updateParticleQuads never
    // touches texture coordinates, so a particle born later relies on what is stored here.
    for (int i = 0; i < count; ++i) {
        quads[i].bl.texCoords = Tex2F(left, bottom);
        quads[i].br.texCoords = Tex2F(right, bottom);
        quads[i].tl.texCoords = Tex2F(left, top);
        quads[i].tr.texCoords = Tex2F(right, top);
    }
}

void ParticleSystemQuad::updateTexCoords()
{
    if (!m_texture)
        return;
    const Size& size = m_texture->getContentSize();
    initTexCoordsWithRect(Rect(0.0f, 0.0f, size.width, size.height));
}

void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect)
{
    // Textures are compared by GL name, and the base class is called only when the name differs or
    // one side is null. This comes before the coordinates, which are divided by the size of
    // m_texture. They are recomputed even for the same texture, since the rect may be another part
    // of it.
    if (!m_texture || !texture || m_texture->getName() != texture->getName())
        ParticleSystem::setTexture(texture);
    initTexCoordsWithRect(rect);
}

void ParticleSystemQuad::setTexture(Texture2D* texture)
{
    const Size size = texture ? texture->getContentSize() : Size();
    setTextureWithRect(texture, Rect(0.0f, 0.0f, size.width, size.height));
}

void ParticleSystemQuad::setDisplayFrame(SpriteFrame* spriteFrame)
{
    if (!spriteFrame) {
        log("ParticleSystemQuad::setDisplayFrame: no frame");
        return;
    }
    // Just the frame's texture and rect are used; nothing else the frame holds affects the quads.
    setTextureWithRect(spriteFrame->getTexture(), spriteFrame->getRect());
}

// ---- Section: quads

void ParticleSystemQuad::updateParticleQuads()
{
    // Quads beyond the living particles are not cleared. When the system draws itself this does
    // not show, because draw passes on no more than m_particleCount quads.
    if (m_particleCount <= 0)
        return;
    const Vec2 currentPosition = emitterPosition();

    V3F_C4B_T2F_Quad* startQuad = nullptr;
    Vec2 offset;
    int slots = 0;
    if (m_batchNode) {
        TextureAtlas* atlas = m_batchNode->getTextureAtlas();
        // The run may be gone (an atlas swapped for a smaller one): never write outside the atlas.
        if (!atlas || m_atlasIndex < 0 || m_atlasIndex + m_totalParticles > atlas->getCapacity())
            return;
        startQuad = atlas->getQuads() + m_atlasIndex;
        // Quads in the atlas are not drawn with this node's own transform, so its position is
        // added here. A system drawing itself leaves the offset alone, as draw hands the transform
        // to the command.
        offset = m_position;
        slots = m_totalParticles;
    } else {
        startQuad = m_quads;
        slots = m_allocatedParticles;
    }
    if (!startQuad)
        return;

    const ParticleData& d = m_particleData;
    // Never more particles than there are quads to write to, even if the two counts disagree.
    const int count = std::min(m_particleCount, slots);
    const bool premultiply = m_opacityModifyRGB;
    // One pass over the particles writes each quad whole; centreOf gives the particle's centre by position type.
    auto writeQuad = [&](V3F_C4B_T2F_Quad& quad, int i, const Vec2& centre) {
        if (d.rotation[i] != 0.0f)
            placeQuad(quad, centre.x, centre.y, d.size[i], d.rotation[i]);
        else
            placeQuadUpright(quad, centre.x, centre.y, d.size[i]);
        const float alpha = d.colorA[i];
        // With premultiplied colours the channels are scaled by alpha. Red 1.0 at alpha 0.5 is
        // stored as 127, against 255 without it; the alpha byte is 127 either way.
        const float tint = premultiply ? alpha : 1.0f;
        const Color4B color(channelByte(d.colorR[i] * tint), channelByte(d.colorG[i] * tint),
                            channelByte(d.colorB[i] * tint), channelByte(alpha));
        quad.bl.colors = color;
        quad.br.colors = color;
        quad.tl.colors = color;
        quad.tr.colors = color;
    };
    // Takes the centre calculation as a parameter, so the position type is decided once, outside
    // the loop, and not again for each particle.
    auto writeQuads = [&](auto centreOf) {
        if (!m_batchNode) {
            for (int i = 0; i < count; ++i)
                writeQuad(startQuad[i], i, centreOf(i));
            return;
        }
        // In a batch each particle keeps its own slot of the run.
        for (int i = 0; i < count; ++i) {
            // An index outside the run is skipped, because writing there would overwrite the quads
            // of a neighbouring system in the atlas.
            const unsigned int slot = d.atlasIndex[i];
            if (slot < static_cast<unsigned int>(slots))
                writeQuad(startQuad[slot], i, centreOf(i));
        }
    };

    switch (m_positionType) {
    case PositionType::WORLD: {
        // A particle must stay where it was born while the emitter moves on. Both the emitter's
        // position now and the one at birth are brought into node space, and their difference is
        // taken off. If the emitter is at 100, the birth point at 70 and posx is 5, the centre is
        // 5 - 30 = -25. The emitter's point is the same for all particles, so it is transformed
        // once.
        const Mat4 worldToNode = getWorldToNodeTransform();
        Vec3 p1(currentPosition.x, currentPosition.y, 0.0f);
        worldToNode.transformPoint(&p1);
        writeQuads([&](int i) {
            Vec3 p2(d.startPosX[i], d.startPosY[i], 0.0f);
            worldToNode.transformPoint(&p2);
            return Vec2(d.posx[i] - (p1.x - p2.x) + offset.x, d.posy[i] - (p1.y - p2.y) + offset.y);
        });
        break;
    }
    // The same correction as for WORLD, but without the matrix: movement of the emitter is
    // cancelled, while movement of its parents still carries the particles along.
    case PositionType::PARENT:
        writeQuads([&](int i) {
            return Vec2(d.posx[i] - (currentPosition.x - d.startPosX[i]) + offset.x,
                        d.posy[i] - (currentPosition.y - d.startPosY[i]) + offset.y);
        });
        break;
    // No correction for the birth point, so living particles travel with the emitter.
    case PositionType::EMITTER:
        writeQuads([&](int i) { return Vec2(d.posx[i] + offset.x, d.posy[i] + offset.y); });
        break;
    }
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // Joining a batch frees m_quads, so a batched system queues no command of its own.
    if (m_particleCount <= 0 || !renderer || !m_quads)
        return;
    // Frames are not skipped while particles move.
    markFrameDirty();
    // The command is given the address of the quads, so that block must stay alive until the
    // flush; this is why freeMemory and setTotalParticles hand old quads to freeAfterTurn.
    m_quadCommand.init(m_globalZOrder, m_texture, getGLProgramState(), m_blendFunc, m_quads,
                       std::min(m_particleCount, m_allocatedParticles), transform, flags);
    renderer->addCommand(&m_quadCommand);
}

// ---- Section: total and batch

void ParticleSystemQuad::setTotalParticles(int totalParticles)
{
    if (totalParticles < 0 || totalParticles > kMaxTotalParticles) {
        log("ParticleSystemQuad::setTotalParticles: %d refused (0 to %d)", totalParticles, kMaxTotalParticles);
        return;
    }
    const int oldTotal = m_totalParticles;
    // Memory is touched only when the total outgrows the room. With room for 100 and a total of
    // 40, asking for 80 takes the other branch and allocates nothing.
    if (totalParticles > m_allocatedParticles) {
        m_particleData.release();
        if (!m_particleData.init(totalParticles)) {
            // Nothing is left to hold particles: the system stays empty until a new init.
            m_allocatedParticles = 0;
            m_totalParticles = 0;
            m_particleCount = 0;
            if (m_batchNode)
                m_batchNode->resizeChildRun(this, oldTotal);
            return;
        }
        // The new arrays hold nothing yet.
        m_particleCount = 0;
        if (!m_batchNode) {
            const auto count = static_cast<size_t>(totalParticles);
            // A new block, not a realloc: the queued command reads the old quads until the flush. Nothing is kept.
            auto* quads = static_cast<V3F_C4B_T2F_Quad*>(std::malloc(count * kQuadBytes));
            if (quads) {
                freeAfterTurn(m_quads, std::free);
                m_quads = quads;
            }
            // Unlike the quads, the indices may be moved at once: the draw command is not given
            // them, and glBufferData made its own copy. If realloc fails, the old block stays
            // valid and m_indices still points to it.
            auto* indices = static_cast<uint16_t*>(std::realloc(m_indices, count * kQuadIndices * sizeof(uint16_t)));
            if (indices)
                m_indices = indices;
            if (!quads || !indices) {
                // The quads still hold the old room, and the total stays within it.
                log("ParticleSystemQuad::setTotalParticles: no memory for %d quads", totalParticles);
                return;
            }
            std::memset(static_cast<void*>(m_quads), 0, count * kQuadBytes);
            std::memset(m_indices, 0, count * kQuadIndices * sizeof(uint16_t));
        }
        // Raised only after every allocation has succeeded, since other methods use this count as
        // the limit for writing to the quads.
        m_allocatedParticles = totalParticles;
        m_totalParticles = totalParticles;
        if (m_batchNode) {
            // The arrays are new, so particle i starts out with slot i of the run.
            for (int i = 0; i < m_totalParticles; ++i)
                m_particleData.atlasIndex[i] = static_cast<unsigned int>(i);
            // Only the old length is passed, so m_totalParticles must already hold the new one.
            m_batchNode->resizeChildRun(this, oldTotal);
        } else {
            initIndices();
            setupBuffers();
        }
        // The quads were zeroed or the run was resized, so the texture coordinates have to be
        // written again.
        updateTexCoords();
    } else {
        m_totalParticles = totalParticles;
        if (m_batchNode && oldTotal != totalParticles) {
            // Slots past the new run would write into the next system's quads.
            m_particleCount = 0;
            for (int i = 0; i < m_totalParticles; ++i)
                m_particleData.atlasIndex[i] = static_cast<unsigned int>(i);
            m_batchNode->resizeChildRun(this, oldTotal);
            updateTexCoords();
        }
    }
    // The rate that replaces the full total within one lifetime: 200 particles living 4 seconds
    // need 50 per second.
    m_emissionRate = static_cast<float>(m_totalParticles) / m_life;
    resetSystem();
}

void ParticleSystemQuad::setBatchNode(ParticleBatchNode* batchNode)
{
    if (m_batchNode == batchNode)
        return;
    // Kept because the base class call replaces m_batchNode, and the old batch's texture is still
    // needed below.
    ParticleBatchNode* oldBatch = m_batchNode;
    ParticleSystem::setBatchNode(batchNode);

    if (!batchNode) {
        // Drawing by itself again, with the batch's texture.
        if (!allocMemory())
            return;
        initIndices();
        // Needs the array from allocMemory, as it writes texture coordinates into it, and comes
        // before setupBuffers so that the first upload already contains them.
        setTexture(oldBatch ? oldBatch->getTexture() : nullptr);
        // Moving straight from one batch to another enters neither branch, because the system has
        // no arrays of its own to create or give up.
        setupBuffers();
    } else if (!oldBatch) {
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        const int count = std::min(m_totalParticles, m_allocatedParticles);
        // The current quads are carried over into the atlas, so the particles keep their look
        // until the next update. The copy is skipped when the run does not fit.
        if (m_quads && atlas && m_atlasIndex >= 0 && m_atlasIndex + count <= atlas->getCapacity())
            std::memcpy(static_cast<void*>(atlas->getQuads() + m_atlasIndex), m_quads,
                        kQuadBytes * static_cast<size_t>(count));
        // Has to follow the copy, which reads m_quads.
        freeMemory();
        deleteBuffers();
    }
}

} // namespace gx
