#pragma once
// The armature data records: bones, displays, key frames, movements and texture outlines as the armature files
// hold them once read.

#include "gx/base/color.h"
#include "gx/base/map.h"
#include "gx/base/math/vec2.h"
#include "gx/base/ref.h"
#include "gx/base/vector.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace studio {

/** What a bone's display shows; the records store it as a plain int (files may carry other numbers). */
enum class DisplayType : int
{
    Sprite = 0,
    Armature = 1,
    Particle = 2,
    None = 3,
};

/** Transform and colour of a bone or a key frame. Skews are radians and together carry the rotation. */
class BaseData : public gx::Ref
{
public:
    static BaseData* create();

    BaseData() = default;
    ~BaseData() override = default;

    /** Copies every field of other, which must not be null. */
    virtual void copy(const BaseData* other);
    /** Makes this record to minus from; limit wraps the skews by at most one turn, and to's tweenRotate adds whole
     *  turns after the wrap. */
    virtual void subtract(BaseData* from, BaseData* to, bool limit);
    /** Sets the four channels from the colour; useColorInfo is left alone. */
    virtual void setColor(const gx::Color4B& color);
    /** The low bytes of the four channels (a channel of 256 reads 0, of -1 reads 255). */
    virtual gx::Color4B getColor();

    float x = 0.0f;
    float y = 0.0f;
    int zOrder = 0;
    float skewX = 0.0f;
    float skewY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float tweenRotate = 0.0f;
    bool useColorInfo = false;
    int a = 255;
    int r = 255;
    int g = 255;
    int b = 255;
};

/** One display a bone can show: base of the sprite, armature and particle kinds. */
class DisplayData : public gx::Ref
{
public:
    static DisplayData* create();
    /** The name before its last "." (a name without "." unchanged). */
    static std::string changeDisplayToTexture(const std::string& displayName);

    DisplayData() = default;
    ~DisplayData() override = default;

    /** Copies the name and the kind number; other must not be null. */
    virtual void copy(DisplayData* other);

    int displayType = static_cast<int>(DisplayType::None);
    std::string displayName;
};

/** A sprite display with the offset transform and colour of its skin. */
class SpriteDisplayData : public DisplayData
{
public:
    static SpriteDisplayData* create();

    SpriteDisplayData() { displayType = static_cast<int>(DisplayType::Sprite); }
    ~SpriteDisplayData() override = default;

    /** Also takes the skin when other is a sprite display; any other kind gives only its name and number. */
    void copy(DisplayData* other) override;

    /** Held by value: never retained or released on its own. */
    BaseData skinData;
};

/** A nested armature used as a display; displayName names the armature. */
class ArmatureDisplayData : public DisplayData
{
public:
    static ArmatureDisplayData* create();

    ArmatureDisplayData() { displayType = static_cast<int>(DisplayType::Armature); }
    ~ArmatureDisplayData() override = default;
};

/** A particle system used as a display; displayName names its file. */
class ParticleDisplayData : public DisplayData
{
public:
    static ParticleDisplayData* create();

    ParticleDisplayData() { displayType = static_cast<int>(DisplayType::Particle); }
    ~ParticleDisplayData() override = default;
};

/** One bone of an armature: its set-up pose, its parent's name and its displays in index order. */
class BoneData : public BaseData
{
public:
    static BoneData* create();

    BoneData() = default;
    ~BoneData() override = default;

    virtual bool init();
    void addDisplayData(DisplayData* displayData);
    /** The display at the index, or null when the index is out of range. */
    DisplayData* getDisplayData(int index);

    std::string name;
    std::string parentName;
    gx::Vector<DisplayData*> displayDataList;
};

/** An armature: its bones by name, and the format version of its file. */
class ArmatureData : public gx::Ref
{
public:
    static ArmatureData* create();

    ArmatureData() = default;
    ~ArmatureData() override = default;

    bool init();
    /** Stores the bone under its name, replacing (and releasing) one stored there. */
    void addBoneData(BoneData* boneData);
    /** The bone of that name, or null. */
    BoneData* getBoneData(const std::string& boneName);

    std::string name;
    gx::Map<std::string, BoneData*> boneDataMap;
    float dataVersion = 0.1f;
};

/** One key frame of one bone in one movement. */
class FrameData : public BaseData
{
public:
    static FrameData* create();

    FrameData() = default;
    ~FrameData() override;

    /** The BaseData copy; from another FrameData also display index, duration, easing (its own parameter array),
     *  blend function and tween flag. Frame index and the four names stay. */
    void copy(const BaseData* other) override;

    int frameIndex = 0;
    int duration = 1;
    int tweenEasing = 0;
    int easingParamCount = 0;
    /** Owned; easingParamCount floats, null when the count is 0. */
    float* easingParams = nullptr;
    bool isTween = true;
    int displayIndex = 0;
    gx::BlendFunc blendFunc = gx::BlendFunc::ALPHA_PREMULTIPLIED;
    std::string eventName;
    std::string movementName;
    std::string soundName;
    std::string soundEffectName;
};

/** The track of one bone in one movement: its key frames in time order. */
class MovementBoneData : public gx::Ref
{
public:
    static MovementBoneData* create();

    MovementBoneData() = default;
    ~MovementBoneData() override = default;

    virtual bool init();
    void addFrameData(FrameData* frameData);
    /** The key frame at the index, or null when the index is out of range. */
    FrameData* getFrameData(int index);

    float delay = 0.0f;
    float scale = 1.0f;
    float duration = 0.0f;
    std::string name;
    gx::Vector<FrameData*> frameList;
};

/** One movement (an animation clip): its bone tracks by bone name. */
class MovementData : public gx::Ref
{
public:
    static MovementData* create();

    MovementData() = default;
    ~MovementData() override = default;

    /** Stores the track under its name, replacing (and releasing) one stored there. */
    void addMovementBoneData(MovementBoneData* movBoneData);
    /** The track of that bone, or null. */
    MovementBoneData* getMovementBoneData(const std::string& boneName);

    std::string name;
    int duration = 0;
    float scale = 1.0f;
    int durationTo = 0;
    int durationTween = 0;
    bool loop = true;
    int tweenEasing = 0;
    gx::Map<std::string, MovementBoneData*> movementBoneDataMap;
};

/** All movements of one armature. */
class AnimationData : public gx::Ref
{
public:
    static AnimationData* create();

    AnimationData() = default;
    ~AnimationData() override = default;

    /** Stores the movement under its name (replacing one stored there) and lists the name, duplicates kept. */
    void addMovement(MovementData* movData);
    /** The movement of that name, or null. */
    MovementData* getMovement(const std::string& movementName);
    /** The number of movements stored, not the length of movementNames. */
    ssize_t getMovementCount();

    std::string name;
    gx::Map<std::string, MovementData*> movementDataMap;
    std::vector<std::string> movementNames;
};

/** One outline polygon of a texture. */
class ContourData : public gx::Ref
{
public:
    static ContourData* create();

    ContourData() = default;
    ~ContourData() override = default;

    virtual bool init();
    virtual void addVertex(gx::Vec2& vertex);

    std::vector<gx::Vec2> vertexList;
};

/** One texture (sprite frame): size, pivot as a fraction of the size, and outlines. */
class TextureData : public gx::Ref
{
public:
    static TextureData* create();

    TextureData() = default;
    ~TextureData() override = default;

    virtual bool init();
    void addContourData(ContourData* contourData);
    /** The outline at the index, or null when the index is out of range. */
    ContourData* getContourData(int index);

    float height = 0.0f;
    float width = 0.0f;
    float pivotX = 0.5f;
    float pivotY = 0.5f;
    std::string name;
    gx::Vector<ContourData*> contourDataList;
};

} // namespace studio
