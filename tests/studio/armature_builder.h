#pragma once
// Armature records built in code, for runtime tests that need exact key frames: bones with sprite displays, tracks
// and movements, registered with the data manager under a name.

#include "gx/studio/armature/armature_data_manager.h"
#include "gx/studio/armature/armature_records.h"

#include <initializer_list>
#include <string>

namespace gx::test {

/** A key frame at frameIndex with position x, showing displayIndex. */
inline studio::FrameData* keyFrame(int frameIndex, float x, int displayIndex = 0, const std::string& eventName = "")
{
    studio::FrameData* frame = studio::FrameData::create();
    frame->frameIndex = frameIndex;
    frame->x = x;
    frame->displayIndex = displayIndex;
    frame->eventName = eventName;
    return frame;
}

/** A bone record under parent with one sprite display per frame name. */
inline studio::BoneData* boneRecord(const std::string& name, const std::string& parent,
                                    std::initializer_list<const char*> spriteFrames, int zOrder = 0)
{
    studio::BoneData* bone = studio::BoneData::create();
    bone->name = name;
    bone->parentName = parent;
    bone->zOrder = zOrder;
    for (const char* frameName : spriteFrames) {
        studio::SpriteDisplayData* display = studio::SpriteDisplayData::create();
        display->displayName = frameName;
        bone->addDisplayData(display);
    }
    return bone;
}

inline studio::MovementBoneData* track(const std::string& bone, std::initializer_list<studio::FrameData*> frames,
                                       float delay = 0.0f)
{
    studio::MovementBoneData* data = studio::MovementBoneData::create();
    data->name = bone;
    data->delay = delay;
    for (studio::FrameData* frame : frames)
        data->addFrameData(frame);
    return data;
}

/** A movement of duration frames; durationTween 0 means the whole duration. */
inline studio::MovementData* movement(const std::string& name, int duration, bool loop,
                                      std::initializer_list<studio::MovementBoneData*> tracks, int durationTo = 0,
                                      int durationTween = 0)
{
    studio::MovementData* data = studio::MovementData::create();
    data->name = name;
    data->duration = duration;
    data->loop = loop;
    data->durationTo = durationTo;
    data->durationTween = durationTween;
    for (studio::MovementBoneData* t : tracks)
        data->addMovementBoneData(t);
    return data;
}

/** Registers the bones and movements (the first movement first in the names) under name. */
inline void registerArmature(const std::string& name, std::initializer_list<studio::BoneData*> bones,
                             std::initializer_list<studio::MovementData*> movements, float version = 0.2f)
{
    studio::ArmatureData* armature = studio::ArmatureData::create();
    armature->name = name;
    armature->dataVersion = version;
    for (studio::BoneData* bone : bones)
        armature->addBoneData(bone);
    studio::AnimationData* animation = studio::AnimationData::create();
    animation->name = name;
    for (studio::MovementData* m : movements)
        animation->addMovement(m);
    studio::ArmatureDataManager* manager = studio::ArmatureDataManager::getInstance();
    manager->addArmatureData(name, armature);
    manager->addAnimationData(name, animation);
}

} // namespace gx::test
