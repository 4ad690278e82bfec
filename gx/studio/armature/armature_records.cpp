#include "gx/studio/armature/armature_records.h"

#include "gx/base/create_ref.h"

#include <cmath>
#include <cstdint>
#include <new>

namespace studio {

namespace {

constexpr double kPi = 3.141592653589793;
// The turn added or taken by the skew wrap is the single-precision 2 pi.
constexpr float kTurnF = 6.2831855f;

template <typename T>
T* createPlain()
{
    T* record = new (std::nothrow) T();
    if (record)
        record->autorelease();
    return record;
}

template <typename T>
T* createInitialised()
{
    return gx::detail::createWith<T>([](T* record) { return record->init(); });
}

// A channel difference held inside the int range: channels from a file may lie anywhere in it.
int channelDifference(int to, int from)
{
    const int64_t difference = static_cast<int64_t>(to) - from;
    if (difference > INT32_MAX)
        return INT32_MAX;
    if (difference < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(difference);
}

float wrapOneTurn(float skew)
{
    if (static_cast<double>(skew) > kPi)
        skew -= kTurnF;
    if (static_cast<double>(skew) < -kPi)
        skew += kTurnF;
    return skew;
}

// Indexed lookups of the records are bounds-tested: indexes come from files and scripts.
template <typename T>
T* elementAt(const gx::Vector<T*>& list, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return nullptr;
    return list.at(static_cast<size_t>(index));
}

} // namespace

// ---- BaseData

BaseData* BaseData::create()
{
    return createPlain<BaseData>();
}

void BaseData::copy(const BaseData* other)
{
    if (!other || other == this)
        return;
    x = other->x;
    y = other->y;
    zOrder = other->zOrder;
    skewX = other->skewX;
    skewY = other->skewY;
    scaleX = other->scaleX;
    scaleY = other->scaleY;
    tweenRotate = other->tweenRotate;
    useColorInfo = other->useColorInfo;
    a = other->a;
    r = other->r;
    g = other->g;
    b = other->b;
}

void BaseData::subtract(BaseData* from, BaseData* to, bool limit)
{
    if (!from || !to)
        return;
    x = to->x - from->x;
    y = to->y - from->y;
    skewX = to->skewX - from->skewX;
    skewY = to->skewY - from->skewY;
    scaleX = to->scaleX - from->scaleX;
    scaleY = to->scaleY - from->scaleY;

    if (useColorInfo || from->useColorInfo || to->useColorInfo) {
        a = channelDifference(to->a, from->a);
        r = channelDifference(to->r, from->r);
        g = channelDifference(to->g, from->g);
        b = channelDifference(to->b, from->b);
        useColorInfo = true;
    } else {
        a = r = g = b = 0;
        useColorInfo = false;
    }

    if (limit) {
        skewX = wrapOneTurn(skewX);
        skewY = wrapOneTurn(skewY);
    }
    // Whole turns asked for by the target come after the wrap, which would otherwise take them away again.
    if (to->tweenRotate != 0.0f) {
        const double turns = static_cast<double>(to->tweenRotate) * kPi * 2.0;
        skewX = static_cast<float>(skewX + turns);
        skewY = static_cast<float>(skewY - turns);
    }
}

void BaseData::setColor(const gx::Color4B& color)
{
    r = color.r;
    g = color.g;
    b = color.b;
    a = color.a;
}

gx::Color4B BaseData::getColor()
{
    auto lowByte = [](int channel) { return static_cast<uint8_t>(static_cast<unsigned int>(channel) & 0xFFu); };
    return gx::Color4B(lowByte(r), lowByte(g), lowByte(b), lowByte(a));
}

// ---- Displays

DisplayData* DisplayData::create()
{
    return createPlain<DisplayData>();
}

std::string DisplayData::changeDisplayToTexture(const std::string& displayName)
{
    const size_t dot = displayName.rfind('.');
    return dot == std::string::npos ? displayName : displayName.substr(0, dot);
}

void DisplayData::copy(DisplayData* other)
{
    if (!other || other == this)
        return;
    displayName = other->displayName;
    displayType = other->displayType;
}

SpriteDisplayData* SpriteDisplayData::create()
{
    return createPlain<SpriteDisplayData>();
}

void SpriteDisplayData::copy(DisplayData* other)
{
    DisplayData::copy(other);
    if (auto* sprite = dynamic_cast<SpriteDisplayData*>(other))
        skinData.copy(&sprite->skinData);
}

ArmatureDisplayData* ArmatureDisplayData::create()
{
    return createPlain<ArmatureDisplayData>();
}

ParticleDisplayData* ParticleDisplayData::create()
{
    return createPlain<ParticleDisplayData>();
}

// ---- Bones and armatures

BoneData* BoneData::create()
{
    return createInitialised<BoneData>();
}

bool BoneData::init()
{
    return true;
}

void BoneData::addDisplayData(DisplayData* displayData)
{
    if (displayData)
        displayDataList.pushBack(displayData);
}

DisplayData* BoneData::getDisplayData(int index)
{
    return elementAt(displayDataList, index);
}

ArmatureData* ArmatureData::create()
{
    return createInitialised<ArmatureData>();
}

bool ArmatureData::init()
{
    return true;
}

void ArmatureData::addBoneData(BoneData* boneData)
{
    if (boneData)
        boneDataMap.insert(boneData->name, boneData);
}

BoneData* ArmatureData::getBoneData(const std::string& boneName)
{
    return boneDataMap.at(boneName);
}

// ---- Key frames and movements

FrameData* FrameData::create()
{
    return createPlain<FrameData>();
}

FrameData::~FrameData()
{
    delete[] easingParams;
}

void FrameData::copy(const BaseData* other)
{
    BaseData::copy(other);
    const auto* frame = dynamic_cast<const FrameData*>(other);
    if (!frame || frame == this)
        return;
    displayIndex = frame->displayIndex;
    duration = frame->duration;
    tweenEasing = frame->tweenEasing;
    easingParamCount = frame->easingParamCount;

    delete[] easingParams;
    easingParams = nullptr;
    if (easingParamCount > 0 && frame->easingParams) {
        easingParams = new (std::nothrow) float[static_cast<size_t>(easingParamCount)];
        if (easingParams) {
            for (int i = 0; i < easingParamCount; ++i)
                easingParams[i] = frame->easingParams[i];
        }
    }
    // The count always describes the array this record owns.
    if (!easingParams)
        easingParamCount = 0;

    blendFunc = frame->blendFunc;
    isTween = frame->isTween;
}

MovementBoneData* MovementBoneData::create()
{
    return createInitialised<MovementBoneData>();
}

bool MovementBoneData::init()
{
    return true;
}

void MovementBoneData::addFrameData(FrameData* frameData)
{
    if (frameData)
        frameList.pushBack(frameData);
}

FrameData* MovementBoneData::getFrameData(int index)
{
    return elementAt(frameList, index);
}

MovementData* MovementData::create()
{
    return createPlain<MovementData>();
}

void MovementData::addMovementBoneData(MovementBoneData* movBoneData)
{
    if (movBoneData)
        movementBoneDataMap.insert(movBoneData->name, movBoneData);
}

MovementBoneData* MovementData::getMovementBoneData(const std::string& boneName)
{
    return movementBoneDataMap.at(boneName);
}

AnimationData* AnimationData::create()
{
    return createPlain<AnimationData>();
}

void AnimationData::addMovement(MovementData* movData)
{
    if (!movData)
        return;
    movementDataMap.insert(movData->name, movData);
    movementNames.push_back(movData->name);
}

MovementData* AnimationData::getMovement(const std::string& movementName)
{
    return movementDataMap.at(movementName);
}

ssize_t AnimationData::getMovementCount()
{
    return static_cast<ssize_t>(movementDataMap.size());
}

// ---- Texture outlines

ContourData* ContourData::create()
{
    return createInitialised<ContourData>();
}

bool ContourData::init()
{
    return true;
}

void ContourData::addVertex(gx::Vec2& vertex)
{
    vertexList.push_back(vertex);
}

TextureData* TextureData::create()
{
    return createInitialised<TextureData>();
}

bool TextureData::init()
{
    return true;
}

void TextureData::addContourData(ContourData* contourData)
{
    if (contourData)
        contourDataList.pushBack(contourData);
}

ContourData* TextureData::getContourData(int index)
{
    return elementAt(contourDataList, index);
}

} // namespace studio
