#pragma once
// gx::ParticleSystem: the emitter node that spawns, ages and moves particles kept as parallel arrays (ParticleData).

#include "gx/base/color.h"
#include "gx/base/vector.h"
#include "gx/base/math/vec2.h"
#include "gx/base/value.h"
#include "gx/scene/node.h"
#include "gx/scene/playable_protocol.h"
#include "gx/scene/texture_protocol.h"

#include <cstdint>
#include <string>

namespace gx {

class ParticleBatchNode;
class Texture2D;

/**
 * The state of every particle of a system as one array per property (memory-pool blocks of maxCount entries).
 * Live particles are always the first entries; a dead one is replaced by the last live one.
 */
class ParticleData
{
public:
    ParticleData() = default;
    ~ParticleData() { release(); }

    /** Gives back earlier arrays, then allocates every array for count particles (1 to
     *  ParticleSystem::kMaxTotalParticles); false (and nothing held) when refused or an allocation fails. */
    bool init(int count);
    /** Frees every array; the capacity stays until the next init. */
    void release();
    /** What one particle's arrays hold: 25 floats and an atlas index. */
    static constexpr size_t kBytesPerParticle = 25 * sizeof(float) + sizeof(unsigned int);

    /** Copies particle source into slot destination in every array. */
    void copyParticle(int destination, int source);
    unsigned int getMaxCount() const { return maxCount; }

    float* posx = nullptr;
    float* posy = nullptr;
    float* startPosX = nullptr;
    float* startPosY = nullptr;

    float* colorR = nullptr;
    float* colorG = nullptr;
    float* colorB = nullptr;
    float* colorA = nullptr;

    float* deltaColorR = nullptr;
    float* deltaColorG = nullptr;
    float* deltaColorB = nullptr;
    float* deltaColorA = nullptr;

    float* size = nullptr;
    float* deltaSize = nullptr;
    float* rotation = nullptr;
    float* deltaRotation = nullptr;
    float* timeToLive = nullptr;
    unsigned int* atlasIndex = nullptr;

    struct
    {
        float* dirX = nullptr;
        float* dirY = nullptr;
        float* radialAccel = nullptr;
        float* tangentialAccel = nullptr;
    } modeA;

    struct
    {
        float* angle = nullptr;
        float* degreesPerSecond = nullptr;
        float* radius = nullptr;
        float* deltaRadius = nullptr;
    } modeB;

    unsigned int maxCount = 0;

private:
    ParticleData(const ParticleData&) = delete;
    ParticleData& operator=(const ParticleData&) = delete;
};

namespace detail {
/** The particles' random draw: advances the 16-bit seed and returns a value in [-1, 1 - 1/16384]. */
inline float particleRandom(uint32_t& seed)
{
    seed = (seed * 33797u + 1u) & 0xFFFFu;
    return static_cast<float>(seed & 0x7FFFu) / 16384.0f - 1.0f;
}
} // namespace detail

/**
 * Emits particles at a steady rate and moves them under gravity (with radial and tangential acceleration) or
 * around the source on a changing radius, interpolating colour, size and spin over each particle's life. This
 * class draws nothing; ParticleSystemQuad turns the arrays into quads.
 */
class ParticleSystem : public Node, public TextureProtocol, public PlayableProtocol
{
public:
    enum class Mode
    {
        GRAVITY,
        RADIUS,
    };

    enum class PositionType
    {
        /** Particles stay where they were emitted in the world while the emitter moves. */
        WORLD,
        /** Particles stay where they were emitted in the parent while the emitter moves. */
        PARENT,
        /** Particles move with the emitter. */
        EMITTER,
    };

    /** Duration of a system that never stops emitting. */
    static constexpr float DURATION_INFINITY = -1.0f;
    /** End size meaning "keep the start size". */
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1.0f;
    /** End radius meaning "keep the start radius". */
    static constexpr float START_RADIUS_EQUAL_TO_END_RADIUS = -1.0f;
    /** The most particles one system holds: quads are drawn with 16-bit indices (4 vertices each). */
    static constexpr int kMaxTotalParticles = 16384;

    /** A bare system configured from the property list; null when it does not load. */
    static ParticleSystem* create(const std::string& plistFile);
    /** A bare system with room for count particles. */
    static ParticleSystem* createWithTotalParticles(int count);
    /** Systems currently in a running scene (each retained while listed). */
    static Vector<ParticleSystem*>& getAllParticleSystems();
    /** The built-in soft dot of the presets, decoded once per texture cache; null when it cannot be made. */
    static Texture2D* getBuiltInTexture();

    ~ParticleSystem() override;

    /** initWithTotalParticles(150). */
    bool init() override;
    /** Room for count particles (1 to kMaxTotalParticles) and the default settings. */
    virtual bool initWithTotalParticles(int numberOfParticles);
    /** Reads the property list through the file layer and applies it; false when it cannot be read or applied. */
    bool initWithFile(const std::string& plistFile);
    /** The same with the list already read from the file (empty when it could not be read). */
    bool initWithFile(const std::string& plistFile, const ValueMap& dictionary);
    /** initWithDictionary(dictionary, ""). */
    bool initWithDictionary(const ValueMap& dictionary);
    /** Applies a particle property list; texture names are taken relative to dirname when it is not empty. */
    bool initWithDictionary(const ValueMap& dictionary, const std::string& dirname);

    // ---- Running

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    virtual void updateWithNoTime();
    /** Emits count particles now, clamped to the room left; nothing while emissions are paused. */
    void addParticles(int count);
    /** No more emission; live particles finish their lives. */
    void stopSystem();
    /** Emits again from the start; live particles die at the next update. */
    void resetSystem();
    bool isFull() const;
    virtual bool isActive() const;
    int getParticleCount() const { return m_particleCount; }
    virtual bool isPaused() const;
    virtual void pauseEmissions();
    virtual void resumeEmissions();
    void start() override;
    void stop() override;

    /** Writes the live particles' quads; nothing here. */
    virtual void updateParticleQuads();
    /** Hands the written quads to GL; nothing here. */
    virtual void postStep();

    virtual bool isAutoRemoveOnFinish() const;
    /** Remove the node from its parent once the last particle died. */
    virtual void setAutoRemoveOnFinish(bool value);

    // ---- Gravity mode

    virtual const Vec2& getGravity();
    virtual void setGravity(const Vec2& gravity);
    virtual float getSpeed() const;
    virtual void setSpeed(float speed);
    virtual float getSpeedVar() const;
    virtual void setSpeedVar(float speed);
    virtual float getTangentialAccel() const;
    virtual void setTangentialAccel(float t);
    virtual float getTangentialAccelVar() const;
    virtual void setTangentialAccelVar(float t);
    virtual float getRadialAccel() const;
    virtual void setRadialAccel(float t);
    virtual float getRadialAccelVar() const;
    virtual void setRadialAccelVar(float t);
    virtual bool getRotationIsDir() const;
    virtual void setRotationIsDir(bool t);

    // ---- Radius mode

    virtual float getStartRadius() const;
    virtual void setStartRadius(float startRadius);
    virtual float getStartRadiusVar() const;
    virtual void setStartRadiusVar(float startRadiusVar);
    virtual float getEndRadius() const;
    virtual void setEndRadius(float endRadius);
    virtual float getEndRadiusVar() const;
    virtual void setEndRadiusVar(float endRadiusVar);
    virtual float getRotatePerSecond() const;
    virtual void setRotatePerSecond(float degrees);
    virtual float getRotatePerSecondVar() const;
    virtual void setRotatePerSecondVar(float degrees);

    // ---- Batch

    virtual ParticleBatchNode* getBatchNode() const;
    /** Not retained; a new batch gives every particle slot its own index. */
    virtual void setBatchNode(ParticleBatchNode* batchNode);
    int getAtlasIndex() const { return m_atlasIndex; }
    void setAtlasIndex(int index) { m_atlasIndex = index; }

    virtual int getTotalParticles() const;
    /** Stores the total (0 to the allocated particles here; the quad system also grows its arrays). */
    virtual void setTotalParticles(int totalParticles);

    // ---- Texture and blending

    Texture2D* getTexture() const override;
    /** Retains the texture and adapts the blend function to its alpha. */
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;
    virtual bool isBlendAdditive() const;
    virtual void setBlendAdditive(bool value);
    virtual void updateBlendFunc();
    void setOpacityModifyRGB(bool opacityModifyRGB) override { m_opacityModifyRGB = opacityModifyRGB; }
    bool isOpacityModifyRGB() const override { return m_opacityModifyRGB; }

    // ---- Plain settings

    float getDuration() const { return m_duration; }
    void setDuration(float duration) { m_duration = duration; }
    const Vec2& getSourcePosition() const { return m_sourcePosition; }
    void setSourcePosition(const Vec2& pos) { m_sourcePosition = pos; }
    const Vec2& getPosVar() const { return m_posVar; }
    void setPosVar(const Vec2& pos) { m_posVar = pos; }
    float getLife() const { return m_life; }
    void setLife(float life) { m_life = life; }
    float getLifeVar() const { return m_lifeVar; }
    void setLifeVar(float lifeVar) { m_lifeVar = lifeVar; }
    float getAngle() const { return m_angle; }
    void setAngle(float angle) { m_angle = angle; }
    float getAngleVar() const { return m_angleVar; }
    void setAngleVar(float angleVar) { m_angleVar = angleVar; }
    Mode getEmitterMode() const { return m_emitterMode; }
    void setEmitterMode(Mode mode) { m_emitterMode = mode; }
    float getStartSize() const { return m_startSize; }
    void setStartSize(float startSize) { m_startSize = startSize; }
    float getStartSizeVar() const { return m_startSizeVar; }
    void setStartSizeVar(float sizeVar) { m_startSizeVar = sizeVar; }
    float getEndSize() const { return m_endSize; }
    void setEndSize(float endSize) { m_endSize = endSize; }
    float getEndSizeVar() const { return m_endSizeVar; }
    void setEndSizeVar(float sizeVar) { m_endSizeVar = sizeVar; }
    const Color4F& getStartColor() const { return m_startColor; }
    void setStartColor(const Color4F& color) { m_startColor = color; }
    const Color4F& getStartColorVar() const { return m_startColorVar; }
    void setStartColorVar(const Color4F& color) { m_startColorVar = color; }
    const Color4F& getEndColor() const { return m_endColor; }
    void setEndColor(const Color4F& color) { m_endColor = color; }
    const Color4F& getEndColorVar() const { return m_endColorVar; }
    void setEndColorVar(const Color4F& color) { m_endColorVar = color; }
    float getStartSpin() const { return m_startSpin; }
    void setStartSpin(float spin) { m_startSpin = spin; }
    float getStartSpinVar() const { return m_startSpinVar; }
    void setStartSpinVar(float pinVar) { m_startSpinVar = pinVar; }
    float getEndSpin() const { return m_endSpin; }
    void setEndSpin(float endSpin) { m_endSpin = endSpin; }
    float getEndSpinVar() const { return m_endSpinVar; }
    void setEndSpinVar(float endSpinVar) { m_endSpinVar = endSpinVar; }
    float getEmissionRate() const { return m_emissionRate; }
    void setEmissionRate(float rate) { m_emissionRate = rate; }
    PositionType getPositionType() const { return m_positionType; }
    void setPositionType(PositionType type) { m_positionType = type; }
    bool isSourcePositionCompatible() const { return m_sourcePositionCompatible; }
    void setSourcePositionCompatible(bool sourcePositionCompatible)
    {
        m_sourcePositionCompatible = sourcePositionCompatible;
    }
    /** Full path of the property list last given to initWithFile. */
    const std::string& getResourceFile() const { return m_plistFile; }
    /** The particle arrays (read by tests, benchmarks and bindings). */
    const ParticleData& getParticleData() const { return m_particleData; }
    /** Emission time not yet spent on particles. */
    float getEmitCounter() const { return m_emitCounter; }
    float getElapsed() const { return m_elapsed; }
    /** -1 moves particles the other way (gravity: both axes; radius: y only). */
    int getYCoordFlipped() const { return m_yCoordFlipped; }
    void setYCoordFlipped(int flipped) { m_yCoordFlipped = flipped; }

    /** "<ParticleSystem | Tag = %d, Total Particles = %d>". */
    std::string getDescription() const override;

    /** Not initialised: no particle storage until an init runs. */
    ParticleSystem();

protected:

    /** The emitter's position in the space particles were emitted in, by position type. */
    Vec2 emitterPosition() const;
    /** The room the arrays hold (0 before a successful init). */
    int getAllocatedParticles() const { return m_allocatedParticles; }

    std::string m_plistFile;
    std::string m_configName;
    bool m_isAutoRemoveOnFinish = false;
    float m_elapsed = 0.0f;

    struct
    {
        Vec2 gravity;
        float speed = 0.0f;
        float speedVar = 0.0f;
        float tangentialAccel = 0.0f;
        float tangentialAccelVar = 0.0f;
        float radialAccel = 0.0f;
        float radialAccelVar = 0.0f;
        bool rotationIsDir = false;
    } m_modeA;

    struct
    {
        float startRadius = 0.0f;
        float startRadiusVar = 0.0f;
        float endRadius = 0.0f;
        float endRadiusVar = 0.0f;
        float rotatePerSecond = 0.0f;
        float rotatePerSecondVar = 0.0f;
    } m_modeB;

    ParticleData m_particleData;
    float m_emitCounter = 0.0f;
    ParticleBatchNode* m_batchNode = nullptr;
    int m_atlasIndex = 0;
    int m_allocatedParticles = 0;
    bool m_isActive = true;
    int m_particleCount = 0;
    float m_duration = 0.0f;
    Vec2 m_sourcePosition;
    Vec2 m_posVar;
    float m_life = 0.0f;
    float m_lifeVar = 0.0f;
    float m_angle = 0.0f;
    float m_angleVar = 0.0f;
    Mode m_emitterMode = Mode::GRAVITY;
    float m_startSize = 0.0f;
    float m_startSizeVar = 0.0f;
    float m_endSize = 0.0f;
    float m_endSizeVar = 0.0f;
    Color4F m_startColor{0.0f, 0.0f, 0.0f, 0.0f};
    Color4F m_startColorVar{0.0f, 0.0f, 0.0f, 0.0f};
    Color4F m_endColor{0.0f, 0.0f, 0.0f, 0.0f};
    Color4F m_endColorVar{0.0f, 0.0f, 0.0f, 0.0f};
    float m_startSpin = 0.0f;
    float m_startSpinVar = 0.0f;
    float m_endSpin = 0.0f;
    float m_endSpinVar = 0.0f;
    float m_emissionRate = 0.0f;
    int m_totalParticles = 0;
    Texture2D* m_texture = nullptr;
    BlendFunc m_blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool m_opacityModifyRGB = false;
    int m_yCoordFlipped = 1;
    PositionType m_positionType = PositionType::WORLD;
    bool m_paused = false;
    bool m_sourcePositionCompatible = true;

private:
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    /** Step 3 of update: takes out the dead particles; false when the node left its parent (stop at once). */
    bool removeDeadParticles();
    void moveParticles(float dt);
    /** Loads "textureFileName" or the embedded "textureImageData"; false when the embedded image is bad. */
    bool loadDictionaryTexture(const ValueMap& dictionary, const std::string& dirname);
};

} // namespace gx
