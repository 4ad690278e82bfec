#include "gx/sinew/bone_timelines.h"

#include "gx/sinew/bone.h"
#include "gx/sinew/bone_data.h"
#include "gx/sinew/internal/timeline.h"
#include "gx/sinew/skeleton.h"

#include <cmath>

using namespace sinew::detail;

namespace {

constexpr int kRotateEntries = 2;
constexpr int kTranslateEntries = 3;

void applyRotate(const snTimeline* timeline, snSkeleton* skeleton, float /*lastTime*/, float time,
                 snEvent** /*firedEvents*/, int* /*eventsCount*/, float alpha, snMixPose pose,
                 snMixDirection /*direction*/)
{
    const auto* self = reinterpret_cast<const snRotateTimeline*>(timeline);
    snBone* bone = skeleton->bones[self->boneIndex];
    const float setup = bone->data->rotation;
    KeyedFrame at;
    if (!locateKeyedFrame(&self->super, self->frames, self->framesCount, kRotateEntries, time, at)) {
        if (pose == SN_MIX_POSE_SETUP)
            bone->rotation = setup;
        else if (pose == SN_MIX_POSE_CURRENT)
            bone->rotation += wrapDegrees(setup - bone->rotation) * alpha;
        return;
    }
    const float keyed = keyedAngle(self->frames, at, 1);
    if (pose == SN_MIX_POSE_SETUP)
        bone->rotation = setup + (at.next < 0 ? keyed : wrapDegrees(keyed)) * alpha;
    else
        bone->rotation += wrapDegrees(setup + keyed - bone->rotation) * alpha;
}

/** Translate and shear: x and y keyed relative to the setup values. */
template <float snBone::*X, float snBone::*Y, float snBoneData::*SetupX, float snBoneData::*SetupY>
void applyOffset(const snTimeline* timeline, snSkeleton* skeleton, float /*lastTime*/, float time,
                 snEvent** /*firedEvents*/, int* /*eventsCount*/, float alpha, snMixPose pose,
                 snMixDirection /*direction*/)
{
    const auto* self = reinterpret_cast<const snTranslateTimeline*>(timeline);
    snBone* bone = skeleton->bones[self->boneIndex];
    const snBoneData* data = bone->data;
    KeyedFrame at;
    if (!locateKeyedFrame(&self->super, self->frames, self->framesCount, kTranslateEntries, time, at)) {
        mixBeforeFirstFrame(bone->*X, data->*SetupX, alpha, pose);
        mixBeforeFirstFrame(bone->*Y, data->*SetupY, alpha, pose);
        return;
    }
    mixRelative(bone->*X, data->*SetupX, keyedValue(self->frames, at, 1), alpha, pose);
    mixRelative(bone->*Y, data->*SetupY, keyedValue(self->frames, at, 2), alpha, pose);
}

void applyScale(const snTimeline* timeline, snSkeleton* skeleton, float /*lastTime*/, float time,
                snEvent** /*firedEvents*/, int* /*eventsCount*/, float alpha, snMixPose pose,
                snMixDirection direction)
{
    const auto* self = reinterpret_cast<const snScaleTimeline*>(timeline);
    snBone* bone = skeleton->bones[self->boneIndex];
    const snBoneData* data = bone->data;
    KeyedFrame at;
    if (!locateKeyedFrame(&self->super, self->frames, self->framesCount, kTranslateEntries, time, at)) {
        mixBeforeFirstFrame(bone->scaleX, data->scaleX, alpha, pose);
        mixBeforeFirstFrame(bone->scaleY, data->scaleY, alpha, pose);
        return;
    }
    float x = keyedValue(self->frames, at, 1) * data->scaleX;
    float y = keyedValue(self->frames, at, 2) * data->scaleY;
    if (alpha == 1.0f) {
        bone->scaleX = x;
        bone->scaleY = y;
        return;
    }
    float baseX = pose == SN_MIX_POSE_SETUP ? data->scaleX : bone->scaleX;
    float baseY = pose == SN_MIX_POSE_SETUP ? data->scaleY : bone->scaleY;
    // A sign flip cannot be mixed: mixing out keeps the base's sign, mixing in takes the keyed one.
    if (direction == SN_MIX_DIRECTION_OUT) {
        x = std::fabs(x) * signOf(baseX);
        y = std::fabs(y) * signOf(baseY);
    } else {
        baseX = std::fabs(baseX) * signOf(x);
        baseY = std::fabs(baseY) * signOf(y);
    }
    bone->scaleX = baseX + (x - baseX) * alpha;
    bone->scaleY = baseY + (y - baseY) * alpha;
}

int boneTimelineId(const snTimeline* timeline, int boneIndex)
{
    return (static_cast<int>(timeline->type) << 24) + boneIndex;
}

int rotatePropertyId(const snTimeline* timeline)
{
    return boneTimelineId(timeline, reinterpret_cast<const snRotateTimeline*>(timeline)->boneIndex);
}

int translatePropertyId(const snTimeline* timeline)
{
    return boneTimelineId(timeline, reinterpret_cast<const snTranslateTimeline*>(timeline)->boneIndex);
}

snTranslateTimeline* createTranslateKind(int framesCount, snTimelineType type, TimelineApply apply)
{
    return createValueTimeline<snTranslateTimeline>(framesCount, kTranslateEntries, type, apply, translatePropertyId,
                                                    disposeValueTimeline<snTranslateTimeline>);
}

} // namespace

snRotateTimeline* snRotateTimeline_create(int framesCount)
{
    return createValueTimeline<snRotateTimeline>(framesCount, kRotateEntries, SN_TIMELINE_ROTATE, applyRotate,
                                                 rotatePropertyId, disposeValueTimeline<snRotateTimeline>);
}

void snRotateTimeline_setFrame(snRotateTimeline* self, int frameIndex, float time, float degrees)
{
    if (!isFrameIndex(frameIndex, self->framesCount, kRotateEntries))
        return;
    float* frame = self->frames + frameIndex * kRotateEntries;
    frame[0] = time;
    frame[1] = degrees;
}

snTranslateTimeline* snTranslateTimeline_create(int framesCount)
{
    return createTranslateKind(
        framesCount, SN_TIMELINE_TRANSLATE,
        applyOffset<&snBone::x, &snBone::y, &snBoneData::x, &snBoneData::y>);
}

snScaleTimeline* snScaleTimeline_create(int framesCount)
{
    return createTranslateKind(framesCount, SN_TIMELINE_SCALE, applyScale);
}

snShearTimeline* snShearTimeline_create(int framesCount)
{
    return createTranslateKind(
        framesCount, SN_TIMELINE_SHEAR,
        applyOffset<&snBone::shearX, &snBone::shearY, &snBoneData::shearX, &snBoneData::shearY>);
}

void snTranslateTimeline_setFrame(snTranslateTimeline* self, int frameIndex, float time, float x, float y)
{
    if (!isFrameIndex(frameIndex, self->framesCount, kTranslateEntries))
        return;
    float* frame = self->frames + frameIndex * kTranslateEntries;
    frame[0] = time;
    frame[1] = x;
    frame[2] = y;
}
