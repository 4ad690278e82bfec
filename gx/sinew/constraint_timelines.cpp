/*
 * Keys the settings of IK, transform and path constraints over time. A create function allocates
 * flat float frames and installs the callbacks for applying, identifying and disposing the
 * timeline, and setFrame then fills the frames. When applied, a callback casts the generic
 * timeline back to its own record, looks up the constraint by index in the skeleton and mixes the
 * keyed values into it. Transform and path callbacks share applySettings, while IK has its own
 * path because its bend direction is switched, not mixed. The create functions take no constraint
 * index, so it has to be assigned before the timeline is applied.
 */
#include "gx/sinew/constraint_timelines.h"

#include "gx/sinew/ik_constraint.h"
#include "gx/sinew/ik_constraint_data.h"
#include "gx/sinew/internal/timeline.h"
#include "gx/sinew/path_constraint.h"
#include "gx/sinew/path_constraint_data.h"
#include "gx/sinew/skeleton.h"
#include "gx/sinew/transform_constraint.h"
#include "gx/sinew/transform_constraint_data.h"

using namespace sinew::detail;

namespace {

// Floats per frame, the time included. Create, setFrame and apply must agree on these strides, or
// values would be read across frame boundaries.
constexpr int kIkEntries = 3;
constexpr int kTransformEntries = 5;
constexpr int kPathPositionEntries = 2;
constexpr int kPathMixEntries = 3;

/** A setting of a posed constraint and the data value it starts from. */
struct MixedValue {
    // Points into the live constraint, so mixing writes straight to the current pose.
    float* value;
    float setup;
};

/** Mixes each setting toward the value keyed at its position in the frame (1, 2, …), or toward the setup before
 *  the first frame. */
template <int N>
void applySettings(const snCurveTimeline* timeline, const float* frames, int floatsCount, float time, float alpha,
                   snMixPose pose, const MixedValue (&settings)[N])
{
    KeyedFrame at;
    // The stride follows from the number of settings plus the time: the four transform mixes give
    // 5, which matches kTransformEntries. Adding a setting to a caller's list therefore also means
    // widening its frames.
    if (!locateKeyedFrame(timeline, frames, floatsCount, N + 1, time, at)) {
        for (const MixedValue& setting : settings)
            mixBeforeFirstFrame(*setting.value, setting.setup, alpha, pose);
        return;
    }
    // Setting i is read at offset i + 1 because offset 0 holds the time, so the list must be in
    // the order in which setFrame writes the values.
    for (int i = 0; i < N; ++i)
        mixAbsolute(*settings[i].value, settings[i].setup, keyedValue(frames, at, i + 1), alpha, pose);
}

// The mix is eased between keys, but the bend direction is a sign with no useful value in between,
// so it is taken whole from a key or from the setup data, depending on pose and direction.
void applyIk(const snTimeline* timeline, snSkeleton* skeleton, float /*lastTime*/, float time,
             snEvent** /*firedEvents*/, int* /*eventsCount*/, float alpha, snMixPose pose, snMixDirection direction)
{
    // The cast relies on the generic timeline lying at the very start of the record, so super must
    // stay the first member; the other callbacks here depend on the same layout.
    const auto* self = reinterpret_cast<const snIkConstraintTimeline*>(timeline);
    snIkConstraint* constraint = skeleton->ikConstraints[self->ikConstraintIndex];
    const snIkConstraintData* data = constraint->data;
    KeyedFrame at;
    // Before the first key the bend direction returns to the setup value, except under
    // SN_MIX_POSE_CURRENT_LAYERED, which keeps what is already on the constraint.
    if (!locateKeyedFrame(&self->super, self->frames, self->framesCount, kIkEntries, time, at)) {
        mixBeforeFirstFrame(constraint->mix, data->mix, alpha, pose);
        if (pose != SN_MIX_POSE_CURRENT_LAYERED)
            constraint->bendDirection = data->bendDirection;
        return;
    }
    // Offset 1 is the mix. The previous position is an index into the floats, not a frame number:
    // for the second frame it is 3, so the bend direction below comes from frames[5].
    mixAbsolute(constraint->mix, data->mix, keyedValue(self->frames, at, 1), alpha, pose);
    // The bend direction is not eased: it is the earlier frame's.
    const int keyedBend = static_cast<int>(self->frames[at.previous + 2]);
    // Mixing in takes the keyed direction whatever the pose. Otherwise only SN_MIX_POSE_SETUP
    // changes it, back to the setup value; the remaining poses leave the current direction alone.
    if (direction == SN_MIX_DIRECTION_IN)
        constraint->bendDirection = keyedBend;
    else if (pose == SN_MIX_POSE_SETUP)
        constraint->bendDirection = data->bendDirection;
}

void applyTransform(const snTimeline* timeline, snSkeleton* skeleton, float /*lastTime*/, float time,
                    snEvent** /*firedEvents*/, int* /*eventsCount*/, float alpha, snMixPose pose,
                    snMixDirection /*direction*/)
{
    const auto* self = reinterpret_cast<const snTransformConstraintTimeline*>(timeline);
    snTransformConstraint* constraint = skeleton->transformConstraints[self->transformConstraintIndex];
    const snTransformConstraintData* data = constraint->data;
    // Same order as the values in snTransformConstraintTimeline_setFrame: rotate at offset 1
    // through shear at offset 4.
    const MixedValue settings[] = {{&constraint->rotateMix, data->rotateMix},
                                   {&constraint->translateMix, data->translateMix},
                                   {&constraint->scaleMix, data->scaleMix},
                                   {&constraint->shearMix, data->shearMix}};
    applySettings(&self->super, self->frames, self->framesCount, time, alpha, pose, settings);
}

// The member pointers are template arguments, so each instance is an ordinary function that fits
// the apply callback. One cast serves both position and spacing, as the two kinds share a record.
template <float snPathConstraint::*Value, float snPathConstraintData::*Setup>
void applyPathValue(const snTimeline* timeline, snSkeleton* skeleton, float /*lastTime*/, float time,
                    snEvent** /*firedEvents*/, int* /*eventsCount*/, float alpha, snMixPose pose,
                    snMixDirection /*direction*/)
{
    const auto* self = reinterpret_cast<const snPathConstraintPositionTimeline*>(timeline);
    snPathConstraint* constraint = skeleton->pathConstraints[self->pathConstraintIndex];
    const MixedValue settings[] = {{&(constraint->*Value), constraint->data->*Setup}};
    applySettings(&self->super, self->frames, self->framesCount, time, alpha, pose, settings);
}

void applyPathMix(const snTimeline* timeline, snSkeleton* skeleton, float /*lastTime*/, float time,
                  snEvent** /*firedEvents*/, int* /*eventsCount*/, float alpha, snMixPose pose,
                  snMixDirection /*direction*/)
{
    const auto* self = reinterpret_cast<const snPathConstraintMixTimeline*>(timeline);
    snPathConstraint* constraint = skeleton->pathConstraints[self->pathConstraintIndex];
    const snPathConstraintData* data = constraint->data;
    // Two settings and the time make the stride of 3 in kPathMixEntries.
    const MixedValue settings[] = {{&constraint->rotateMix, data->rotateMix},
                                   {&constraint->translateMix, data->translateMix}};
    applySettings(&self->super, self->frames, self->framesCount, time, alpha, pose, settings);
}

// Puts the timeline type above bit 24 and the constraint index below it: type 2 with index 5 gives
// 33554432 + 5 = 33554437. Two timelines of one type on one constraint thus share an id, while an
// index of 16777216 or more would spill into the type.
template <class Kind, int Kind::*Index>
int constraintPropertyId(const snTimeline* timeline)
{
    return (static_cast<int>(timeline->type) << 24) + reinterpret_cast<const Kind*>(timeline)->*Index;
}

} // namespace

snIkConstraintTimeline* snIkConstraintTimeline_create(int framesCount)
{
    return createValueTimeline<snIkConstraintTimeline>(
        framesCount, kIkEntries, SN_TIMELINE_IKCONSTRAINT, applyIk,
        constraintPropertyId<snIkConstraintTimeline, &snIkConstraintTimeline::ikConstraintIndex>,
        disposeValueTimeline<snIkConstraintTimeline>);
}

void snIkConstraintTimeline_setFrame(snIkConstraintTimeline* self, int frameIndex, float time, float mix,
                                     int bendDirection)
{
    if (!isFrameIndex(frameIndex, self->framesCount, kIkEntries))
        return;
    // framesCount counts floats, which is why the check above also needs the stride: 4 frames hold
    // 12 floats, and frame 3 starts at float 9.
    float* frame = self->frames + frameIndex * kIkEntries;
    frame[0] = time;
    frame[1] = mix;
    // Small integers such as 1 and -1 are exact in a float, so applyIk gets the same value back
    // from its cast.
    frame[2] = static_cast<float>(bendDirection);
}

snTransformConstraintTimeline* snTransformConstraintTimeline_create(int framesCount)
{
    return createValueTimeline<snTransformConstraintTimeline>(
        framesCount, kTransformEntries, SN_TIMELINE_TRANSFORMCONSTRAINT, applyTransform,
        constraintPropertyId<snTransformConstraintTimeline, &snTransformConstraintTimeline::transformConstraintIndex>,
        disposeValueTimeline<snTransformConstraintTimeline>);
}

void snTransformConstraintTimeline_setFrame(snTransformConstraintTimeline* self, int frameIndex, float time,
                                            float rotateMix, float translateMix, float scaleMix, float shearMix)
{
    if (!isFrameIndex(frameIndex, self->framesCount, kTransformEntries))
        return;
    float* frame = self->frames + frameIndex * kTransformEntries;
    // applyTransform finds each mix by its position alone, so this order and its settings list
    // must change together.
    frame[0] = time;
    frame[1] = rotateMix;
    frame[2] = translateMix;
    frame[3] = scaleMix;
    frame[4] = shearMix;
}

snPathConstraintPositionTimeline* snPathConstraintPositionTimeline_create(int framesCount)
{
    return createValueTimeline<snPathConstraintPositionTimeline>(
        framesCount, kPathPositionEntries, SN_TIMELINE_PATHCONSTRAINTPOSITION,
        applyPathValue<&snPathConstraint::position, &snPathConstraintData::position>,
        constraintPropertyId<snPathConstraintPositionTimeline, &snPathConstraintPositionTimeline::pathConstraintIndex>,
        disposeValueTimeline<snPathConstraintPositionTimeline>);
}

// Differs from the position kind only in its type tag and the constraint field it drives. The
// record is the same type, so snPathConstraintPositionTimeline_setFrame fills this kind too.
snPathConstraintSpacingTimeline* snPathConstraintSpacingTimeline_create(int framesCount)
{
    return createValueTimeline<snPathConstraintSpacingTimeline>(
        framesCount, kPathPositionEntries, SN_TIMELINE_PATHCONSTRAINTSPACING,
        applyPathValue<&snPathConstraint::spacing, &snPathConstraintData::spacing>,
        constraintPropertyId<snPathConstraintSpacingTimeline, &snPathConstraintSpacingTimeline::pathConstraintIndex>,
        disposeValueTimeline<snPathConstraintSpacingTimeline>);
}

void snPathConstraintPositionTimeline_setFrame(snPathConstraintPositionTimeline* self, int frameIndex, float time,
                                               float value)
{
    if (!isFrameIndex(frameIndex, self->framesCount, kPathPositionEntries))
        return;
    float* frame = self->frames + frameIndex * kPathPositionEntries;
    frame[0] = time;
    frame[1] = value;
}

snPathConstraintMixTimeline* snPathConstraintMixTimeline_create(int framesCount)
{
    return createValueTimeline<snPathConstraintMixTimeline>(
        framesCount, kPathMixEntries, SN_TIMELINE_PATHCONSTRAINTMIX, applyPathMix,
        constraintPropertyId<snPathConstraintMixTimeline, &snPathConstraintMixTimeline::pathConstraintIndex>,
        disposeValueTimeline<snPathConstraintMixTimeline>);
}

void snPathConstraintMixTimeline_setFrame(snPathConstraintMixTimeline* self, int frameIndex, float time,
                                          float rotateMix, float translateMix)
{
    if (!isFrameIndex(frameIndex, self->framesCount, kPathMixEntries))
        return;
    float* frame = self->frames + frameIndex * kPathMixEntries;
    // Rotate before translate, as applyPathMix expects.
    frame[0] = time;
    frame[1] = rotateMix;
    frame[2] = translateMix;
}
