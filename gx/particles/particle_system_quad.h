#pragma once
// gx::ParticleSystemQuad: the particle system drawn as one textured quad per particle, alone or through a batch node.

#include "gx/particles/particle_system.h"
#include "gx/renderer/quad_command.h"

#include <cstdint>
#include <string>

namespace gx {

class EventCustom;
class SpriteFrame;
struct V3F_C4B_T2F_Quad;

/**
 * After every update writes one quad per live particle: into its own quad array, drawn with one quad command, or
 * into its batch node's atlas (from its atlas index on), drawn by the batch. Inside a batch it holds no quads,
 * indices or GL buffers of its own.
 */
class ParticleSystemQuad : public ParticleSystem
{
public:
    /** init(): 150 particles. */
    static ParticleSystemQuad* create();
    /** Configured from the property list; null when it does not load. */
    static ParticleSystemQuad* create(const std::string& filename);
    /** The same from the list already read from the file (initWithFile), as many systems of one file share it. */
    static ParticleSystemQuad* create(const std::string& filename, const ValueMap& dictionary);
    /** Configured from the dictionary (texture names as they stand). */
    static ParticleSystemQuad* create(const ValueMap& dictionary);
    static ParticleSystemQuad* createWithTotalParticles(int numberOfParticles);

    /** What one particle of a system that draws itself holds: its arrays, its 96-byte quad and its six indices. */
    static constexpr size_t kBytesPerParticle = ParticleData::kBytesPerParticle + 96 + 6 * sizeof(uint16_t);

    ~ParticleSystemQuad() override;

    /** Shows the texture's rectangle (in points) on every particle. */
    void setTextureWithRect(Texture2D* texture, const Rect& rect);
    /** Shows the frame's texture and rectangle. */
    void setDisplayFrame(SpriteFrame* spriteFrame);
    /** Shows the whole texture. */
    void setTexture(Texture2D* texture) override;
    /** The GL objects were lost with the context: forget their names and make them again. */
    void listenRendererRecreated(EventCustom* event);

    bool initWithTotalParticles(int numberOfParticles) override;
    void updateParticleQuads() override;
    void postStep() override;
    void setBatchNode(ParticleBatchNode* batchNode) override;
    /** Grows the arrays when needed (up to kMaxTotalParticles), then restarts the system. */
    void setTotalParticles(int totalParticles) override;
    /** One quad command for the live particles; nothing (and no dirty frame) without any. */
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    /** The own quads (null inside a batch node). */
    V3F_C4B_T2F_Quad* getQuads() const { return m_quads; }
    /** The own index pattern (null inside a batch node). */
    const uint16_t* getIndices() const { return m_indices; }
    uint32_t getVertexArrayObject() const { return m_VAOname; }
    uint32_t getVertexBuffer() const { return m_buffersVBO[0]; }
    uint32_t getIndexBuffer() const { return m_buffersVBO[1]; }

    /** "<ParticleSystemQuad | Tag = %d, Total Particles = %d>". */
    std::string getDescription() const override;

    /** Not initialised: no particle storage until an init runs. */
    ParticleSystemQuad();

protected:

    /** Fills the texture coordinates of every quad of the system from the rectangle (in points). */
    void initTexCoordsWithRect(const Rect& rect);
    /** Texture coordinates of the whole current texture, when there is one. */
    void updateTexCoords();
    void initIndices();
    /** Deletes the GL objects and makes them again from the quads and indices. */
    void setupBuffers();
    void deleteBuffers();
    /** Own quads and indices for the allocated particles, zeroed; false (and none held) without memory. */
    bool allocMemory();
    void freeMemory();

    V3F_C4B_T2F_Quad* m_quads = nullptr;
    uint16_t* m_indices = nullptr;
    uint32_t m_VAOname = 0;
    uint32_t m_buffersVBO[2] = {0, 0};
    QuadCommand m_quadCommand;

private:
    ParticleSystemQuad(const ParticleSystemQuad&) = delete;
    ParticleSystemQuad& operator=(const ParticleSystemQuad&) = delete;
};

} // namespace gx
