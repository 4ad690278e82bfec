/*
 * Simulates a particle emitter. Settings come from setters or a property list; the particles live
 * in the parallel arrays of ParticleData, where the first m_particleCount entries are the live
 * ones. update() emits at the end of that range, ages, closes the gaps left by dead particles,
 * moves the rest, then calls updateParticleQuads and postStep, empty here, for a derived class to
 * fill in. initWithTotalParticles allocates the arrays and has to succeed before anything runs. In
 * a batch node each particle also carries the number of its quad, which follows it as it moves
 * between slots.
 */
#include "gx/particles/particle_system.h"

#include "gx/director/internal/release_and_clear.h"
#include "gx/files/file_utils.h"
#include "gx/files/unusable_file_report.h"
#include "gx/files/zip_utils.h"
#include "gx/particles/particle_batch_node.h"
#include "gx/renderer/image.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/base64.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/base/memory_pool.h"
#include "gx/director/director.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace gx {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr unsigned int kGlOne = 1;
constexpr unsigned int kGlSrcAlpha = 770;
constexpr unsigned int kGlOneMinusSrcAlpha = 771;
// An embedded particle image is a small picture: anything inflating past this is refused, not decoded.
constexpr int64_t kMaxEmbeddedImageBytes = 16 * 1024 * 1024;

// NaN comes out as 0, because the inner comparison with it fails and keeps the 0.
float clamp01(float value)
{
    return std::min(1.0f, std::max(0.0f, value));
}

// Value lookups that read a missing key as 0, false or "".
float floatOf(const ValueMap& dictionary, const char* key)
{
    return valueAt(dictionary, key).asFloat();
}

int intOf(const ValueMap& dictionary, const char* key)
{
    return valueAt(dictionary, key).asInt();
}

// A float that a file may set to anything, as a GL enumeration value (out of range reads as 0).
unsigned int unsignedOfFloat(float value)
{
    // Written as a negated test so that NaN, which fails both comparisons, also gives 0;
    // converting it or an out of range value would be undefined behaviour. 770.0 gives 770.
    if (!(value >= 0.0f && value < 4294967040.0f))
        return 0;
    return static_cast<unsigned int>(value);
}

// Frees a memory-pool block when the scope ends.
struct PoolBlock
{
    unsigned char* data = nullptr;
    ~PoolBlock() { MemoryPool::free(data); }
};

} // namespace

// ---- Section: particle arrays

bool ParticleData::init(int count)
{
    release();
    // Scripts size records too: a count no system may hold is refused before anything is allocated.
    if (count <= 0 || count > ParticleSystem::kMaxTotalParticles) {
        log("ParticleData::init: %d particles refused (1 to %d)", count, ParticleSystem::kMaxTotalParticles);
        return false;
    }
    maxCount = static_cast<unsigned int>(count);
    const size_t bytes = static_cast<size_t>(count) * sizeof(float);
    // Addresses of the fields, so that the loop can assign them. A new float array has to be added
    // here, in release() and in copyParticle().
    float** arrays[] = {&posx, &posy, &startPosX, &startPosY, &colorR, &colorG, &colorB, &colorA,
                        &deltaColorR, &deltaColorG, &deltaColorB, &deltaColorA, &size, &deltaSize,
                        &rotation, &deltaRotation, &timeToLive, &modeA.dirX, &modeA.dirY,
                        &modeA.radialAccel, &modeA.tangentialAccel, &modeB.angle, &modeB.degreesPerSecond,
                        &modeB.radius, &modeB.deltaRadius};
    // The loop goes on after a failure, leaving each field either null or owned, and release()
    // then returns what was obtained.
    bool ok = true;
    for (float** array : arrays) {
        *array = static_cast<float*>(MemoryPool::allocateOrSystem(bytes));
        ok = ok && *array;
    }
    atlasIndex = static_cast<unsigned int*>(MemoryPool::allocateOrSystem(static_cast<size_t>(count) *
                                                                        sizeof(unsigned int)));
    ok = ok && atlasIndex;
    if (!ok) {
        log("ParticleData::init: no memory for %d particles", count);
        release();
        return false;
    }
    return true;
}

// Nulling the fields keeps a second call from freeing a block twice; initWithTotalParticles()
// followed by init() does call it twice in a row.
void ParticleData::release()
{
    float** arrays[] = {&posx, &posy, &startPosX, &startPosY, &colorR, &colorG, &colorB, &colorA,
                        &deltaColorR, &deltaColorG, &deltaColorB, &deltaColorA, &size, &deltaSize,
                        &rotation, &deltaRotation, &timeToLive, &modeA.dirX, &modeA.dirY,
                        &modeA.radialAccel, &modeA.tangentialAccel, &modeB.angle, &modeB.degreesPerSecond,
                        &modeB.radius, &modeB.deltaRadius};
    for (float** array : arrays) {
        MemoryPool::free(*array);
        *array = nullptr;
    }
    MemoryPool::free(atlasIndex);
    atlasIndex = nullptr;
}

// Overwrites slot p1 with slot p2. removeDeadParticles() fills gaps with it, so a property left
// out would give the moved particle the value of the dead one. Arrays of both modes are copied,
// whichever is in use.
void ParticleData::copyParticle(int p1, int p2)
{
    posx[p1] = posx[p2];
    posy[p1] = posy[p2];
    startPosX[p1] = startPosX[p2];
    startPosY[p1] = startPosY[p2];
    colorR[p1] = colorR[p2];
    colorG[p1] = colorG[p2];
    colorB[p1] = colorB[p2];
    colorA[p1] = colorA[p2];
    deltaColorR[p1] = deltaColorR[p2];
    deltaColorG[p1] = deltaColorG[p2];
    deltaColorB[p1] = deltaColorB[p2];
    deltaColorA[p1] = deltaColorA[p2];
    size[p1] = size[p2];
    deltaSize[p1] = deltaSize[p2];
    rotation[p1] = rotation[p2];
    deltaRotation[p1] = deltaRotation[p2];
    timeToLive[p1] = timeToLive[p2];
    atlasIndex[p1] = atlasIndex[p2];
    modeA.dirX[p1] = modeA.dirX[p2];
    modeA.dirY[p1] = modeA.dirY[p2];
    modeA.radialAccel[p1] = modeA.radialAccel[p2];
    modeA.tangentialAccel[p1] = modeA.tangentialAccel[p2];
    modeB.angle[p1] = modeB.angle[p2];
    modeB.degreesPerSecond[p1] = modeB.degreesPerSecond[p2];
    modeB.radius[p1] = modeB.radius[p2];
    modeB.deltaRadius[p1] = modeB.deltaRadius[p2];
}

// ---- Section: creation

ParticleSystem::ParticleSystem() = default;

// Gives back the arrays and the texture reference. The batch node is not released, because
// setBatchNode() takes no reference to it.
ParticleSystem::~ParticleSystem()
{
    m_particleData.release();
    if (m_texture) {
        m_texture->release();
        m_texture = nullptr;
    }
}

ParticleSystem* ParticleSystem::create(const std::string& plistFile)
{
    // The typed pointer selects the one-argument overload of initWithFile, which a bare address
    // could not do.
    bool (ParticleSystem::*init)(const std::string&) = &ParticleSystem::initWithFile;
    return detail::finishCreate(new (std::nothrow) ParticleSystem(), init, plistFile);
}

ParticleSystem* ParticleSystem::createWithTotalParticles(int count)
{
    return detail::finishCreate(new (std::nothrow) ParticleSystem(), &ParticleSystem::initWithTotalParticles,
                                count);
}

Vector<ParticleSystem*>& ParticleSystem::getAllParticleSystems()
{
    static Vector<ParticleSystem*> s_all;
    return s_all;
}

bool ParticleSystem::init()
{
    return initWithTotalParticles(150);
}

// Allocates for the count and puts mode, blending and position type back to defaults, so a
// caller's own settings have to follow it. It may be called again with another count; the old
// particles are dropped. A count out of range leaves the system as it was.
bool ParticleSystem::initWithTotalParticles(int numberOfParticles)
{
    // Quads are drawn with 16-bit indices, four vertices each: more would wrap onto the first quads.
    if (numberOfParticles < 1 || numberOfParticles > kMaxTotalParticles) {
        log("ParticleSystem::initWithTotalParticles: %d particles refused (1 to %d)", numberOfParticles,
            kMaxTotalParticles);
        return false;
    }
    m_totalParticles = numberOfParticles;
    m_particleData.release();
    if (!m_particleData.init(numberOfParticles)) {
        m_allocatedParticles = 0;
        m_particleCount = 0;
        return false;
    }
    m_allocatedParticles = numberOfParticles;
    // The new arrays hold no particle yet.
    m_particleCount = 0;
    // In a batch, slot i starts with quad i of the system's own run; m_atlasIndex is added when
    // the atlas is addressed.
    if (m_batchNode) {
        for (int i = 0; i < m_totalParticles; ++i)
            m_particleData.atlasIndex[i] = static_cast<unsigned int>(i);
    }
    m_isActive = true;
    m_blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    m_positionType = PositionType::WORLD;
    m_emitterMode = Mode::GRAVITY;
    m_isAutoRemoveOnFinish = false;
    return true;
}

std::string ParticleSystem::getDescription() const
{
    char text[96];
    std::snprintf(text, sizeof(text), "<ParticleSystem | Tag = %d, Total Particles = %d>", m_tag, m_totalParticles);
    return text;
}

// ---- Section: property lists

bool ParticleSystem::initWithFile(const std::string& plistFile)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(plistFile);
    // An unresolved name goes on as an empty map, so the overload below reports both a file that
    // is absent and one that cannot be read.
    return initWithFile(plistFile, fullPath.empty() ? ValueMap() : files->getValueMapFromFile(fullPath));
}

// Keeps the resolved path, which later becomes part of the cache key for an embedded image, and
// passes on the directory of the name as given.
bool ParticleSystem::initWithFile(const std::string& plistFile, const ValueMap& dictionary)
{
    m_plistFile = FileUtils::getInstance()->fullPathForFilename(plistFile);
    // An unreadable list would otherwise read as "maxParticles" 0.
    if (dictionary.empty()) {
        log("ParticleSystem::initWithFile: \"%s\" could not be read as a particle property list", plistFile.c_str());
        if (m_plistFile.empty())
            reportUnusableFile(plistFile);
        else
            reportUnusableFile(plistFile, "is empty or not a property list");
        return false;
    }
    // The slash stays on: "fx/fire.plist" gives "fx/", and a name without a slash gives an empty
    // directory.
    const size_t slash = plistFile.rfind('/');
    const std::string dirname = slash == std::string::npos ? std::string() : plistFile.substr(0, slash + 1);
    return initWithDictionary(dictionary, dirname);
}

bool ParticleSystem::initWithDictionary(const ValueMap& dictionary)
{
    return initWithDictionary(dictionary, "");
}

// Returns false when the particle count, the emitter type or an embedded image is refused;
// settings read up to then remain. The allocation comes first because it resets the mode and
// blending that the keys below set.
bool ParticleSystem::initWithDictionary(const ValueMap& dictionary, const std::string& dirname)
{
    const int maxParticles = intOf(dictionary, "maxParticles");
    if (!initWithTotalParticles(maxParticles)) {
        log("ParticleSystem::initWithDictionary: \"maxParticles\" %d refused", maxParticles);
        return false;
    }
    m_configName = valueAt(dictionary, "configName").asString();
    const bool named = !m_configName.empty();

    m_angle = floatOf(dictionary, "angle");
    m_angleVar = floatOf(dictionary, "angleVariance");
    m_duration = floatOf(dictionary, "duration");
    m_blendFunc.src = named ? unsignedOfFloat(floatOf(dictionary, "blendFuncSource"))
                            : static_cast<unsigned int>(intOf(dictionary, "blendFuncSource"));
    m_blendFunc.dst = static_cast<unsigned int>(intOf(dictionary, "blendFuncDestination"));

    m_startColor = Color4F(floatOf(dictionary, "startColorRed"), floatOf(dictionary, "startColorGreen"),
                           floatOf(dictionary, "startColorBlue"), floatOf(dictionary, "startColorAlpha"));
    m_startColorVar = Color4F(floatOf(dictionary, "startColorVarianceRed"),
                              floatOf(dictionary, "startColorVarianceGreen"),
                              floatOf(dictionary, "startColorVarianceBlue"),
                              floatOf(dictionary, "startColorVarianceAlpha"));
    m_endColor = Color4F(floatOf(dictionary, "finishColorRed"), floatOf(dictionary, "finishColorGreen"),
                         floatOf(dictionary, "finishColorBlue"), floatOf(dictionary, "finishColorAlpha"));
    m_endColorVar = Color4F(floatOf(dictionary, "finishColorVarianceRed"),
                            floatOf(dictionary, "finishColorVarianceGreen"),
                            floatOf(dictionary, "finishColorVarianceBlue"),
                            floatOf(dictionary, "finishColorVarianceAlpha"));

    m_startSize = floatOf(dictionary, "startParticleSize");
    m_startSizeVar = floatOf(dictionary, "startParticleSizeVariance");
    m_endSize = floatOf(dictionary, "finishParticleSize");
    m_endSizeVar = floatOf(dictionary, "finishParticleSizeVariance");

    // In compatible mode the file's position moves the node itself; otherwise it becomes an offset
    // that addParticles() adds to a new particle.
    const Vec2 source(floatOf(dictionary, "sourcePositionx"), floatOf(dictionary, "sourcePositiony"));
    if (m_sourcePositionCompatible)
        setPosition(source);
    else
        m_sourcePosition = source;
    m_posVar = Vec2(floatOf(dictionary, "sourcePositionVariancex"), floatOf(dictionary, "sourcePositionVariancey"));

    m_startSpin = floatOf(dictionary, "rotationStart");
    m_startSpinVar = floatOf(dictionary, "rotationStartVariance");
    m_endSpin = floatOf(dictionary, "rotationEnd");
    m_endSpinVar = floatOf(dictionary, "rotationEndVariance");

    const int emitterType = intOf(dictionary, "emitterType");
    if (emitterType == 0) {
        m_emitterMode = Mode::GRAVITY;
        m_modeA.gravity = Vec2(floatOf(dictionary, "gravityx"), floatOf(dictionary, "gravityy"));
        m_modeA.speed = floatOf(dictionary, "speed");
        m_modeA.speedVar = floatOf(dictionary, "speedVariance");
        m_modeA.radialAccel = floatOf(dictionary, "radialAcceleration");
        m_modeA.radialAccelVar = floatOf(dictionary, "radialAccelVariance");
        m_modeA.tangentialAccel = floatOf(dictionary, "tangentialAcceleration");
        m_modeA.tangentialAccelVar = floatOf(dictionary, "tangentialAccelVariance");
        m_modeA.rotationIsDir = valueAt(dictionary, "rotationIsDir").asBool();
    } else if (emitterType == 1) {
        m_emitterMode = Mode::RADIUS;
        // Files with a configuration name store whole numbers here.
        auto radiusValue = [&](const char* key) {
            return named ? static_cast<float>(intOf(dictionary, key)) : floatOf(dictionary, key);
        };
        // Orbits run from the maximum radius at birth to the minimum at death.
        m_modeB.startRadius = radiusValue("maxRadius");
        m_modeB.startRadiusVar = floatOf(dictionary, "maxRadiusVariance");
        m_modeB.endRadius = radiusValue("minRadius");
        m_modeB.endRadiusVar = dictionary.count("minRadiusVariance") ? floatOf(dictionary, "minRadiusVariance") : 0.0f;
        m_modeB.rotatePerSecond = radiusValue("rotatePerSecond");
        m_modeB.rotatePerSecondVar = floatOf(dictionary, "rotatePerSecondVariance");
    } else {
        log("ParticleSystem::initWithDictionary: \"emitterType\" %d is neither 0 (gravity) nor 1 (radius)",
            emitterType);
        return false;
    }

    m_life = floatOf(dictionary, "particleLifespan");
    m_lifeVar = floatOf(dictionary, "particleLifespanVariance");
    // At this rate the births balance the deaths and the pool stays about full: 100 particles with
    // a life of 2 give 50 a second.
    m_emissionRate = static_cast<float>(m_totalParticles) / m_life;

    // In a batch the texture is the batch node's, so the texture keys and yCoordFlipped are not
    // read.
    if (m_batchNode)
        return true;
    m_opacityModifyRGB = false;
    if (!loadDictionaryTexture(dictionary, dirname))
        return false;
    const auto flipped = dictionary.find("yCoordFlipped");
    // A factor on positions, not a flag: 1 leaves them, -1 mirrors them.
    m_yCoordFlipped = flipped == dictionary.end() ? 1 : flipped->second.asInt();
    return true;
}

// Tries the image file, then the embedded image already in the cache, then decoding it. Having
// neither file nor embedded data counts as success without a texture; broken embedded data fails.
bool ParticleSystem::loadDictionaryTexture(const ValueMap& dictionary, const std::string& dirname)
{
    std::string textureName = valueAt(dictionary, "textureFileName").asString();
    const size_t slash = textureName.rfind('/');
    if (slash != std::string::npos) {
        const std::string ownDirectory = textureName.substr(0, slash + 1);
        // The list's directory replaces the one in the name: with "fx/", "art/fire.png" becomes
        // "fx/fire.png".
        if (!dirname.empty() && dirname != ownDirectory)
            textureName = dirname + textureName.substr(slash + 1);
    } else if (!dirname.empty() && !textureName.empty()) {
        textureName = dirname + textureName;
    }

    Director* director = Director::getInstance();
    TextureCache* cache = director->getTextureCache();
    Texture2D* texture = nullptr;
    if (!textureName.empty() && cache) {
        // A missing image is not an error here: the embedded one may stand in.
        FileUtils* files = FileUtils::getInstance();
        const bool notify = files->isPopupNotify();
        files->setPopupNotify(false);
        texture = cache->addImage(textureName);
        files->setPopupNotify(notify);
    }
    if (texture) {
        setTexture(texture);
        return true;
    }
    const auto embedded = dictionary.find("textureImageData");
    if (embedded == dictionary.end())
        return true;
    // Systems of one file share its image: decoded for the first, found under the same key by the others.
    if (Texture2D* decoded = cache ? cache->getTextureForKey(m_plistFile + textureName) : nullptr) {
        setTexture(decoded);
        return true;
    }
    const std::string text = embedded->second.asString();
    if (text.empty())
        return true;
    // The decoder takes a 32-bit length, so a longer text would be cut by the cast below.
    if (text.size() > UINT32_MAX) {
        log("ParticleSystem: \"textureImageData\" is too long");
        return false;
    }

    PoolBlock decoded;
    const int32_t decodedLength = base64DecodeAlloc(reinterpret_cast<const unsigned char*>(text.data()),
                                                    static_cast<uint32_t>(text.size()), &decoded.data);
    if (!decoded.data || decodedLength <= 0) {
        log("ParticleSystem: \"textureImageData\" of \"%s\" is not Base64", m_plistFile.c_str());
        return false;
    }
    PoolBlock inflated;
    const int64_t inflatedLength = ZipUtils::inflateMemoryWithHint(decoded.data, decodedLength, &inflated.data,
                                                                   ZipUtils::kDefaultInflateHint,
                                                                   kMaxEmbeddedImageBytes);
    if (!inflated.data || inflatedLength <= 0) {
        log("ParticleSystem: \"textureImageData\" of \"%s\" does not inflate (corrupt, or above %lld bytes)",
            m_plistFile.c_str(), static_cast<long long>(kMaxEmbeddedImageBytes));
        return false;
    }
    auto* image = new (std::nothrow) Image();
    if (!image || !image->initWithImageData(inflated.data, inflatedLength)) {
        log("ParticleSystem: \"textureImageData\" of \"%s\" is not an image", m_plistFile.c_str());
        if (image)
            image->release();
        return false;
    }
    // Stored under the key looked up above, so the next system of the same file skips the
    // decoding. Without a cache there is no texture and the load fails.
    texture = cache ? cache->addImage(image, m_plistFile + textureName) : nullptr;
    image->release();
    if (!texture) {
        log("ParticleSystem: the image of \"%s\" could not become a texture", m_plistFile.c_str());
        return false;
    }
    setTexture(texture);
    return true;
}

// ---- Section: running

void ParticleSystem::onEnter()
{
    Node::onEnter();
    // After the action manager and ordinary updates, so emitters follow nodes moved this frame.
    scheduleUpdateWithPriority(1);
    getAllParticleSystems().pushBack(this);
}

void ParticleSystem::onExit()
{
    unscheduleUpdate();
    Node::onExit();
    Vector<ParticleSystem*>& all = getAllParticleSystems();
    const ptrdiff_t index = all.getIndex(this);
    if (index >= 0)
        all.erase(static_cast<size_t>(index));
}

// Appends particles in the slots from start to end, one property per loop. The random numbers are
// drawn in loop order from one seed, so reordering the loops changes which property gets which
// number. Does nothing while paused.
void ParticleSystem::addParticles(int count)
{
    if (m_paused || count <= 0)
        return;
    // The arrays hold the total; a larger request would write past them.
    const int room = std::min(m_totalParticles, m_allocatedParticles) - m_particleCount;
    // The room is negative when setTotalParticles() went below the live count: a total of 50 with
    // 80 alive gives -30, and the request becomes 0.
    if (count > room)
        count = std::max(room, 0);
    if (count == 0)
        return;
    uint32_t seed = static_cast<uint32_t>(std::rand()) & 0xFFFFu;
    auto r = [&seed]() { return detail::particleRandom(seed); };
    const int start = m_particleCount;
    m_particleCount += count;
    const int end = m_particleCount;
    ParticleData& d = m_particleData;

    // A life of 0 makes the divisions below yield infinity or NaN. update() ages and removes such
    // a particle before moveParticles() would apply those rates.
    for (int i = start; i < end; ++i)
        d.timeToLive[i] = std::max(0.0f, m_life + m_lifeVar * r());
    for (int i = start; i < end; ++i)
        d.posx[i] = m_sourcePosition.x + m_posVar.x * r();
    for (int i = start; i < end; ++i)
        d.posy[i] = m_sourcePosition.y + m_posVar.y * r();

    auto fill = [&](float* out, float base, float var) {
        for (int i = start; i < end; ++i)
            out[i] = clamp01(base + var * r());
    };
    fill(d.colorR, m_startColor.r, m_startColorVar.r);
    fill(d.colorG, m_startColor.g, m_startColorVar.g);
    fill(d.colorB, m_startColor.b, m_startColorVar.b);
    fill(d.colorA, m_startColor.a, m_startColorVar.a);
    // The delta arrays hold the end colour for a moment, then the loops below turn it into change
    // per second: from 1.0 to 0.0 in a life of 2 gives -0.5.
    fill(d.deltaColorR, m_endColor.r, m_endColorVar.r);
    fill(d.deltaColorG, m_endColor.g, m_endColorVar.g);
    fill(d.deltaColorB, m_endColor.b, m_endColorVar.b);
    fill(d.deltaColorA, m_endColor.a, m_endColorVar.a);
    for (int i = start; i < end; ++i)
        d.deltaColorR[i] = (d.deltaColorR[i] - d.colorR[i]) / d.timeToLive[i];
    for (int i = start; i < end; ++i)
        d.deltaColorG[i] = (d.deltaColorG[i] - d.colorG[i]) / d.timeToLive[i];
    for (int i = start; i < end; ++i)
        d.deltaColorB[i] = (d.deltaColorB[i] - d.colorB[i]) / d.timeToLive[i];
    for (int i = start; i < end; ++i)
        d.deltaColorA[i] = (d.deltaColorA[i] - d.colorA[i]) / d.timeToLive[i];

    for (int i = start; i < end; ++i)
        d.size[i] = std::max(0.0f, m_startSize + m_startSizeVar * r());
    // With the marker value no random number is drawn and the size stays constant. Otherwise
    // growing from 10 to 30 in a life of 4 gives 5 a second.
    if (m_endSize != START_SIZE_EQUAL_TO_END_SIZE) {
        for (int i = start; i < end; ++i) {
            const float endSize = std::max(0.0f, m_endSize + m_endSizeVar * r());
            d.deltaSize[i] = (endSize - d.size[i]) / d.timeToLive[i];
        }
    } else {
        std::fill(d.deltaSize + start, d.deltaSize + end, 0.0f);
    }

    for (int i = start; i < end; ++i)
        d.rotation[i] = m_startSpin + m_startSpinVar * r();
    for (int i = start; i < end; ++i) {
        const float endAngle = m_endSpin + m_endSpinVar * r();
        d.deltaRotation[i] = (endAngle - d.rotation[i]) / d.timeToLive[i];
    }

    // Where the emitter stands at birth, kept per particle because the emitter may move on while
    // the particle lives.
    const Vec2 origin = emitterPosition();
    std::fill(d.startPosX + start, d.startPosX + end, origin.x);
    std::fill(d.startPosY + start, d.startPosY + end, origin.y);

    // Only the arrays of the current mode are filled, and moveParticles() picks its arrays by
    // mode, so the mode has to stay the same while particles are alive.
    if (m_emitterMode == Mode::GRAVITY) {
        for (int i = start; i < end; ++i)
            d.modeA.radialAccel[i] = m_modeA.radialAccel + m_modeA.radialAccelVar * r();
        for (int i = start; i < end; ++i)
            d.modeA.tangentialAccel[i] = m_modeA.tangentialAccel + m_modeA.tangentialAccelVar * r();
        for (int i = start; i < end; ++i) {
            const float a = (m_angle + m_angleVar * r()) * kDegreesToRadians;
            const float s = m_modeA.speed + m_modeA.speedVar * r();
            d.modeA.dirX[i] = std::cos(a) * s;
            d.modeA.dirY[i] = std::sin(a) * s;
            // Replaces the start spin by the heading, with the sign turned: a particle flying at
            // 90 degrees gets a rotation of -90.
            if (m_modeA.rotationIsDir)
                d.rotation[i] = -std::atan2(d.modeA.dirY[i], d.modeA.dirX[i]) * kRadiansToDegrees;
        }
    } else {
        for (int i = start; i < end; ++i)
            d.modeB.radius[i] = m_modeB.startRadius + m_modeB.startRadiusVar * r();
        for (int i = start; i < end; ++i)
            d.modeB.angle[i] = (m_angle + m_angleVar * r()) * kDegreesToRadians;
        // The values stored are radians per second despite the field's name, as circle() feeds the
        // angle to cosine and sine.
        for (int i = start; i < end; ++i)
            d.modeB.degreesPerSecond[i] =
                (m_modeB.rotatePerSecond + m_modeB.rotatePerSecondVar * r()) * kDegreesToRadians;
        if (m_modeB.endRadius != START_RADIUS_EQUAL_TO_END_RADIUS) {
            for (int i = start; i < end; ++i) {
                const float endRadius = m_modeB.endRadius + m_modeB.endRadiusVar * r();
                d.modeB.deltaRadius[i] = (endRadius - d.modeB.radius[i]) / d.timeToLive[i];
            }
        } else {
            std::fill(d.modeB.deltaRadius + start, d.modeB.deltaRadius + end, 0.0f);
        }
    }
}

// The origin written to startPosX and startPosY: world coordinates, the position in the parent, or
// zero for the emitter's own space.
Vec2 ParticleSystem::emitterPosition() const
{
    switch (m_positionType) {
    case PositionType::WORLD:
        return convertToWorldSpace(Vec2::ZERO);
    case PositionType::PARENT:
        return m_position;
    case PositionType::EMITTER:
        break;
    }
    return Vec2::ZERO;
}

// Ends emission only; live particles go on until their life runs out. Clearing the counter drops
// the fraction of a particle saved up so far.
void ParticleSystem::stopSystem()
{
    m_isActive = false;
    m_elapsed = m_duration;
    m_emitCounter = 0.0f;
}

// Restarts emission and marks live particles dead instead of clearing the count, so that the next
// removeDeadParticles() also collapses their quads in a batch.
void ParticleSystem::resetSystem()
{
    m_isActive = true;
    m_elapsed = 0.0f;
    for (int i = 0; i < m_particleCount; ++i)
        m_particleData.timeToLive[i] = 0.0f;
}

bool ParticleSystem::isFull() const
{
    return m_particleCount == m_totalParticles;
}

void ParticleSystem::update(float dt)
{
    // Before a successful init there is nothing to move.
    if (m_allocatedParticles == 0)
        return;
    // A rate of 0 would divide by zero. Skipping the block also keeps m_elapsed still, so a finite
    // duration does not run out meanwhile.
    if (m_isActive && m_emissionRate != 0.0f) {
        const float rate = 1.0f / m_emissionRate;
        const int cap = std::min(m_totalParticles, m_allocatedParticles);
        // Time is saved up only while there is room; a full system would otherwise release a burst
        // as soon as particles died.
        if (m_particleCount < cap) {
            m_emitCounter += dt;
            if (m_emitCounter < 0.0f)
                m_emitCounter = 0.0f;
        }
        // The counter can be anything a script made it: only a finite, positive count of whole particles emits.
        const float wanted = std::min(static_cast<float>(cap - m_particleCount), m_emitCounter / rate);
        // The fraction waits for the next frame: 0.05 saved at 0.02 per particle is 2.5, so 2 are
        // emitted and 0.01 stays.
        const int emitCount = wanted >= 1.0f ? static_cast<int>(wanted) : 0;
        addParticles(emitCount);
        // Charged even when paused emission added nothing, so resuming does not release the time
        // that passed.
        m_emitCounter -= rate * static_cast<float>(emitCount);

        m_elapsed = std::max(m_elapsed + dt, 0.0f);
        if (m_duration != DURATION_INFINITY && m_duration < m_elapsed) {
            stopSystem();
        }
    }

    // Ageing comes before the removal and the move, so a particle whose life ends this frame is
    // not moved again.
    for (int i = 0; i < m_particleCount; ++i)
        m_particleData.timeToLive[i] -= dt;

    // False means the system has finished and may already be gone with its parent's reference, so
    // no member is touched afterwards.
    if (!removeDeadParticles())
        return;
    moveParticles(dt);

    updateParticleQuads();
    if (m_visible && !m_batchNode)
        postStep();
}

void ParticleSystem::updateWithNoTime()
{
    update(0.0f);
}

// Fills each gap with the last live particle, which keeps the live ones in the first slots but not
// in birth order. Lives of 1, 0, 2, 0 are handled at slot 1: the dead one at the end is dropped,
// the 2 moves into slot 1, and the count ends at 2. Returns false once the last particle has died
// with auto-removal on.
bool ParticleSystem::removeDeadParticles()
{
    ParticleData& d = m_particleData;
    for (int i = 0; i < m_particleCount; ++i) {
        if (d.timeToLive[i] > 0.0f)
            continue;
        // Dead particles at the end go first. The walk stops at i: below it every particle is alive, and moving
        // one of those into a slot past the end would lose it.
        int j = m_particleCount - 1;
        while (j > i && d.timeToLive[j] <= 0.0f) {
            if (m_batchNode)
                m_batchNode->disableParticle(m_atlasIndex + static_cast<int>(d.atlasIndex[j]));
            --m_particleCount;
            --j;
        }
        // Read before copyParticle() overwrites the slot.
        const unsigned int freed = d.atlasIndex[i];
        if (i != m_particleCount - 1)
            d.copyParticle(i, m_particleCount - 1);
        if (m_batchNode) {
            // The dead particle's quad collapses; its slot goes to the end of the pool.
            m_batchNode->disableParticle(m_atlasIndex + static_cast<int>(freed));
            d.atlasIndex[m_particleCount - 1] = freed;
        }
        --m_particleCount;
        if (m_particleCount == 0 && m_isAutoRemoveOnFinish) {
            unscheduleUpdate();
            // The parent may hold the last reference: nothing of this object is touched after this call.
            if (m_parent)
                m_parent->removeChild(this, true);
            return false;
        }
    }
    return true;
}

namespace {

// The per-frame loops over the particle arrays. The arrays never overlap; saying so lets them vectorise.

void accelerate(int count, float dt, const Vec2& gravity, const float* __restrict x, const float* __restrict y,
                const float* __restrict radialAccel, const float* __restrict tangentialAccel,
                float* __restrict dirX, float* __restrict dirY)
{
    for (int i = 0; i < count; ++i) {
        // Unit radial direction; none at the source (or closer than the math tolerance).
        const float length = std::sqrt(x[i] * x[i] + y[i] * y[i]);
        const float inverse = length >= 2e-37f ? 1.0f / length : 0.0f;
        // At (3, 4) the length is 5 and the unit direction (0.6, 0.8). A radial -80 adds (-48,
        // -64) per second, towards the source, and a tangential 80 adds (-64, 48).
        const float rx = x[i] * inverse;
        const float ry = y[i] * inverse;
        // The tangential direction is the radial one turned left: (-ry, rx).
        dirX[i] += (rx * radialAccel[i] - ry * tangentialAccel[i] + gravity.x) * dt;
        dirY[i] += (ry * radialAccel[i] + rx * tangentialAccel[i] + gravity.y) * dt;
    }
}

// value += rate × step, the step being dt (times the flip for positions).
void advance(int count, float step, float* __restrict value, const float* __restrict rate)
{
    for (int i = 0; i < count; ++i)
        value[i] += rate[i] * step;
}

void advanceSize(int count, float dt, float* __restrict size, const float* __restrict deltaSize)
{
    for (int i = 0; i < count; ++i)
        size[i] = std::max(0.0f, size[i] + deltaSize[i] * dt);
}

// Turns angle and radius into a position. Both signs are negative, so angle 0 lies at (-radius,
// 0), to the left of the source; the flip acts on y alone.
void circle(int count, float flip, const float* __restrict angle, const float* __restrict radius,
            float* __restrict x, float* __restrict y)
{
    for (int i = 0; i < count; ++i)
        x[i] = -std::cos(angle[i]) * radius[i];
    for (int i = 0; i < count; ++i)
        y[i] = -std::sin(angle[i]) * radius[i] * flip;
}

} // namespace

void ParticleSystem::moveParticles(float dt)
{
    ParticleData& d = m_particleData;
    const int count = m_particleCount;
    const float flip = static_cast<float>(m_yCoordFlipped);
    if (m_emitterMode == Mode::GRAVITY) {
        // The velocity is updated before the position, so this frame's acceleration already counts
        // in this frame's move.
        accelerate(count, dt, m_modeA.gravity, d.posx, d.posy, d.modeA.radialAccel, d.modeA.tangentialAccel,
                   d.modeA.dirX, d.modeA.dirY);
        // In gravity mode the flip scales both axes.
        advance(count, dt * flip, d.posx, d.modeA.dirX);
        advance(count, dt * flip, d.posy, d.modeA.dirY);
    } else {
        // Angle and radius go first, since circle() computes the position afresh from them;
        // positions are not accumulated in this mode.
        advance(count, dt, d.modeB.angle, d.modeB.degreesPerSecond);
        advance(count, dt, d.modeB.radius, d.modeB.deltaRadius);
        circle(count, flip, d.modeB.angle, d.modeB.radius, d.posx, d.posy);
    }
    // Colours are not clamped here: a particle still alive has been moved for less than its life,
    // so its colour has not passed the end colour.
    advance(count, dt, d.colorR, d.deltaColorR);
    advance(count, dt, d.colorG, d.deltaColorG);
    advance(count, dt, d.colorB, d.deltaColorB);
    advance(count, dt, d.colorA, d.deltaColorA);
    advanceSize(count, dt, d.size, d.deltaSize);
    advance(count, dt, d.rotation, d.deltaRotation);
}

void ParticleSystem::updateParticleQuads() {}

void ParticleSystem::postStep() {}

bool ParticleSystem::isActive() const
{
    return m_isActive;
}

bool ParticleSystem::isPaused() const
{
    return m_paused;
}

// Stops births only: live particles keep moving and m_elapsed keeps running, so a finite duration
// can end during the pause.
void ParticleSystem::pauseEmissions()
{
    m_paused = true;
}

void ParticleSystem::resumeEmissions()
{
    m_paused = false;
}

void ParticleSystem::start()
{
    resetSystem();
}

void ParticleSystem::stop()
{
    stopSystem();
}

bool ParticleSystem::isAutoRemoveOnFinish() const
{
    return m_isAutoRemoveOnFinish;
}

// Has to be set after init, which turns it off. The flag is looked at when the last particle dies,
// not when it is set.
void ParticleSystem::setAutoRemoveOnFinish(bool value)
{
    m_isAutoRemoveOnFinish = value;
}

// ---- Section: mode settings

const Vec2& ParticleSystem::getGravity()
{
    return m_modeA.gravity;
}

// Read on each move, so a change bends the paths of live particles at once, unlike the other
// gravity mode settings, which are fixed at birth.
void ParticleSystem::setGravity(const Vec2& gravity)
{
    m_modeA.gravity = gravity;
}

float ParticleSystem::getSpeed() const
{
    return m_modeA.speed;
}

void ParticleSystem::setSpeed(float speed)
{
    m_modeA.speed = speed;
}

float ParticleSystem::getSpeedVar() const
{
    return m_modeA.speedVar;
}

void ParticleSystem::setSpeedVar(float speed)
{
    m_modeA.speedVar = speed;
}

float ParticleSystem::getTangentialAccel() const
{
    return m_modeA.tangentialAccel;
}

// A positive value turns paths to the left of the outward direction, a negative one to the right.
void ParticleSystem::setTangentialAccel(float t)
{
    m_modeA.tangentialAccel = t;
}

float ParticleSystem::getTangentialAccelVar() const
{
    return m_modeA.tangentialAccelVar;
}

void ParticleSystem::setTangentialAccelVar(float t)
{
    m_modeA.tangentialAccelVar = t;
}

float ParticleSystem::getRadialAccel() const
{
    return m_modeA.radialAccel;
}

void ParticleSystem::setRadialAccel(float t)
{
    m_modeA.radialAccel = t;
}

float ParticleSystem::getRadialAccelVar() const
{
    return m_modeA.radialAccelVar;
}

void ParticleSystem::setRadialAccelVar(float t)
{
    m_modeA.radialAccelVar = t;
}

bool ParticleSystem::getRotationIsDir() const
{
    return m_modeA.rotationIsDir;
}

// Applied once at birth; a path that bends later does not turn the particle.
void ParticleSystem::setRotationIsDir(bool t)
{
    m_modeA.rotationIsDir = t;
}

float ParticleSystem::getStartRadius() const
{
    return m_modeB.startRadius;
}

void ParticleSystem::setStartRadius(float startRadius)
{
    m_modeB.startRadius = startRadius;
}

float ParticleSystem::getStartRadiusVar() const
{
    return m_modeB.startRadiusVar;
}

void ParticleSystem::setStartRadiusVar(float startRadiusVar)
{
    m_modeB.startRadiusVar = startRadiusVar;
}

float ParticleSystem::getEndRadius() const
{
    return m_modeB.endRadius;
}

// START_RADIUS_EQUAL_TO_END_RADIUS keeps the birth radius for life; the end variance is then
// ignored.
void ParticleSystem::setEndRadius(float endRadius)
{
    m_modeB.endRadius = endRadius;
}

float ParticleSystem::getEndRadiusVar() const
{
    return m_modeB.endRadiusVar;
}

void ParticleSystem::setEndRadiusVar(float endRadiusVar)
{
    m_modeB.endRadiusVar = endRadiusVar;
}

float ParticleSystem::getRotatePerSecond() const
{
    return m_modeB.rotatePerSecond;
}

void ParticleSystem::setRotatePerSecond(float degrees)
{
    m_modeB.rotatePerSecond = degrees;
}

float ParticleSystem::getRotatePerSecondVar() const
{
    return m_modeB.rotatePerSecondVar;
}

void ParticleSystem::setRotatePerSecondVar(float degrees)
{
    m_modeB.rotatePerSecondVar = degrees;
}

// ---- Section: batch and total

ParticleBatchNode* ParticleSystem::getBatchNode() const
{
    return m_batchNode;
}

// Holds a plain pointer, so it has to be cleared before the batch node goes away. Joining another
// batch numbers the quads from 0 again, slot by slot.
void ParticleSystem::setBatchNode(ParticleBatchNode* batchNode)
{
    if (m_batchNode == batchNode)
        return;
    m_batchNode = batchNode;
    if (batchNode && m_particleData.atlasIndex) {
        const int count = std::min(m_totalParticles, m_allocatedParticles);
        for (int i = 0; i < count; ++i)
            m_particleData.atlasIndex[i] = static_cast<unsigned int>(i);
    }
}

int ParticleSystem::getTotalParticles() const
{
    return m_totalParticles;
}

// Live particles above a lowered total are not cut off; they die out while emission waits. After
// an init with 200 the accepted range is 0 to 200, and the emission rate is not recomputed.
void ParticleSystem::setTotalParticles(int totalParticles)
{
    // The arrays do not grow here: a larger total would let emission write past them.
    if (totalParticles < 0 || totalParticles > m_allocatedParticles) {
        log("ParticleSystem::setTotalParticles: %d refused (0 to %d)", totalParticles, m_allocatedParticles);
        return;
    }
    m_totalParticles = totalParticles;
}

// ---- Section: texture and blending

Texture2D* ParticleSystem::getTexture() const
{
    return m_texture;
}

void ParticleSystem::setTexture(Texture2D* texture)
{
    if (m_texture == texture)
        return;
    detail::setRetained(m_texture, texture);
    // Runs after the swap because it reads the alpha format of the new texture.
    updateBlendFunc();
}

void ParticleSystem::setBlendFunc(const BlendFunc& blendFunc)
{
    if (m_blendFunc.src != blendFunc.src || m_blendFunc.dst != blendFunc.dst) {
        m_blendFunc = blendFunc;
        updateBlendFunc();
    }
}

const BlendFunc& ParticleSystem::getBlendFunc() const
{
    return m_blendFunc;
}

// Matches the blending to the texture's alpha. The premultiplied pair stays on a premultiplied
// texture and switches m_opacityModifyRGB on; on another texture it becomes the non-premultiplied
// pair. Other pairs are left alone. Without a texture the decision waits for setTexture().
void ParticleSystem::updateBlendFunc()
{
    if (!m_texture)
        return;
    const bool premultiplied = m_texture->hasPremultipliedAlpha();
    m_opacityModifyRGB = false;
    if (m_blendFunc.src == kGlOne && m_blendFunc.dst == kGlOneMinusSrcAlpha) {
        if (premultiplied)
            m_opacityModifyRGB = true;
        else
            m_blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
}

bool ParticleSystem::isBlendAdditive() const
{
    return m_blendFunc.src == kGlSrcAlpha && m_blendFunc.dst == kGlOne;
}

// Without a texture the premultiplied pair is chosen, and setTexture() later corrects it through
// updateBlendFunc() if the texture needs the other.
void ParticleSystem::setBlendAdditive(bool additive)
{
    if (additive)
        m_blendFunc = BlendFunc::ADDITIVE;
    else if (m_texture && !m_texture->hasPremultipliedAlpha())
        m_blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    else
        m_blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
}

} // namespace gx
