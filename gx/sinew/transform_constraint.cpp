/*
 * Moves a set of bones toward one target bone, with separate mixes for rotation, translation,
 * scale and shear. Applying takes one of two paths, chosen by the data's local flag: the world
 * path edits world matrices in place, while the local path blends applied poses and rebuilds the
 * world transform from them. Mixes are read from the constraint, offsets and flags from its data.
 */
#include "gx/sinew/transform_constraint.h"

#include "gx/sinew/bone.h"
#include "gx/sinew/internal/constraint_math.h"
#include "gx/sinew/internal/constraint_records.h"
#include "gx/sinew/internal/math.h"
#include "gx/sinew/internal/pose_frame.h"
#include "gx/sinew/transform_constraint_data.h"

#include <cmath>

using sinew::detail::ensureAppliedPose;
using sinew::detail::kDegRad;
using sinew::detail::rotateWorld;
using sinew::detail::wrapDegrees;
using sinew::detail::wrapRadians;

namespace {

/** Turns the bone's second axis to radians, keeping its length. */
void setSecondAxis(snBone* bone, float radians)
{
    // Taken before b and d are overwritten, since the new direction is scaled back to this length.
    const float length = std::sqrt(bone->b * bone->b + bone->d * bone->d);
    bone->b = std::cos(radians) * length;
    bone->d = std::sin(radians) * length;
}

/** The world variants change the world matrices directly, absolutely or relative to the bone's own. */
void applyWorld(snTransformConstraint* self, bool relative)
{
    const snTransformConstraintData* data = self->data;
    const snBone* target = self->target;
    // Read once, before any constrained bone changes.
    const float ta = target->a, tb = target->b, tc = target->c, td = target->d;
    // The offsets turn the other way under a reflected target.
    const float reflect = ta * td - tb * tc > 0.0f ? kDegRad : -kDegRad;
    const float offsetRotation = data->offsetRotation * reflect;
    const float offsetShearY = data->offsetShearY * reflect;
    const float targetRotation = std::atan2(tc, ta);
    for (int i = 0; i < self->bonesCount; ++i) {
        snBone* bone = self->bones[i];
        if (bone == nullptr)
            continue;
        bool modified = false;
        if (self->rotateMix != 0.0f) {
            // Relative mode adds the target's whole rotation to the bone's; absolute mode closes
            // the gap between the two. Wrapping makes the bone turn the short way: target 170
            // degrees and bone -170 give 340, which wraps to -20, so a mix of 0.5 turns it by -10.
            float r = targetRotation + offsetRotation;
            if (!relative)
                r -= std::atan2(bone->c, bone->a);
            rotateWorld(bone, wrapRadians(r) * self->rotateMix);
            modified = true;
        }
        if (self->translateMix != 0.0f) {
            float x = 0.0f, y = 0.0f;
            // The offset is a point in the target's own space, so it turns and scales with the
            // target. Absolute example: bone at 10, point at 30, mix 0.25 moves the bone to 15.
            snBone_localToWorld(target, data->offsetX, data->offsetY, &x, &y);
            if (!relative) {
                x -= bone->worldX;
                y -= bone->worldY;
            }
            bone->worldX += x * self->translateMix;
            bone->worldY += y * self->translateMix;
            modified = true;
        }
        // Scale and shear skip negative mixes, whereas rotation and translation accept them.
        if (self->scaleMix > 0.0f) {
            const float targetScaleX = std::sqrt(ta * ta + tc * tc);
            const float targetScaleY = std::sqrt(tb * tb + td * td);
            float sx = 0.0f, sy = 0.0f;
            if (relative) {
                // The result is a factor around 1: target scale 1.5, no offset and mix 0.5 give
                // 1.25.
                sx = (targetScaleX - 1.0f + data->offsetScaleX) * self->scaleMix + 1.0f;
                sy = (targetScaleY - 1.0f + data->offsetScaleY) * self->scaleMix + 1.0f;
            } else {
                // A scale that has collapsed is left collapsed (multiplied by itself) rather than divided by.
                sx = std::sqrt(bone->a * bone->a + bone->c * bone->c);
                // The blended length is divided by the present one to get a factor. From length 2
                // toward 3 with mix 0.5 it is 2.5 / 2 = 1.25.
                if (sx > 0.00001f)
                    sx = (sx + (targetScaleX - sx + data->offsetScaleX) * self->scaleMix) / sx;
                sy = std::sqrt(bone->b * bone->b + bone->d * bone->d);
                if (sy > 0.00001f)
                    sy = (sy + (targetScaleY - sy + data->offsetScaleY) * self->scaleMix) / sy;
            }
            bone->a *= sx;
            bone->c *= sx;
            bone->b *= sy;
            bone->d *= sy;
            modified = true;
        }
        if (self->shearMix > 0.0f) {
            // Read after the rotation step, so the shear builds on the axes as already turned.
            const float by = std::atan2(bone->d, bone->b);
            const float targetShear = std::atan2(td, tb) - targetRotation;
            if (relative) {
                // An unsheared target has its axes a quarter turn apart; subtracting that leaves
                // just its shear to add.
                setSecondAxis(bone, by + (wrapRadians(targetShear) - 1.5707964f + offsetShearY) * self->shearMix);
            } else {
                // Compares the angle between the axes of target and bone: 100 degrees against 90
                // with mix 0.5 turns the second axis by 5.
                const float r = wrapRadians(targetShear - (by - std::atan2(bone->c, bone->a)));
                setSecondAxis(bone, by + (r + offsetShearY) * self->shearMix);
            }
            modified = true;
        }
        // The matrix no longer follows from the applied local pose, so that pose is marked stale
        // for code that asks for it through ensureAppliedPose.
        if (modified)
            bone->appliedValid = 0;
    }
}

/**
 * The local variants work on applied poses, in degrees, absolutely or relative to the bone's own, and pose each bone
 * again through its world transform.
 */
void applyLocal(snTransformConstraint* self, bool relative)
{
    const snTransformConstraintData* data = self->data;
    snBone* target = self->target;
    // A pose that cannot be recovered (under a collapsed parent) is neither read nor changed this frame.
    if (!ensureAppliedPose(target))
        return;
    for (int i = 0; i < self->bonesCount; ++i) {
        snBone* bone = self->bones[i];
        if (bone == nullptr || !ensureAppliedPose(bone))
            continue;
        // Starting from the bone's own values lets a channel whose mix is 0 pass through
        // unchanged.
        float rotation = bone->arotation, x = bone->ax, y = bone->ay;
        float scaleX = bone->ascaleX, scaleY = bone->ascaleY, shearY = bone->ashearY;
        if (self->rotateMix != 0.0f) {
            const float r = relative ? target->arotation + data->offsetRotation
                                     : wrapDegrees(target->arotation - rotation + data->offsetRotation);
            rotation += r * self->rotateMix;
        }
        if (self->translateMix != 0.0f) {
            // With x 10, target 30, no offset and mix 0.25, absolute mode gives 15 and relative
            // mode 17.5.
            x += (target->ax + data->offsetX - (relative ? 0.0f : x)) * self->translateMix;
            y += (target->ay + data->offsetY - (relative ? 0.0f : y)) * self->translateMix;
        }
        if (self->scaleMix > 0.0f) {
            if (relative) {
                // The threshold also leaves negative, mirrored scales as they are, in both modes.
                if (scaleX > 0.00001f)
                    scaleX *= (target->ascaleX - 1.0f + data->offsetScaleX) * self->scaleMix + 1.0f;
                if (scaleY > 0.00001f)
                    scaleY *= (target->ascaleY - 1.0f + data->offsetScaleY) * self->scaleMix + 1.0f;
            } else {
                if (scaleX > 0.00001f)
                    scaleX += (target->ascaleX - scaleX + data->offsetScaleX) * self->scaleMix;
                if (scaleY > 0.00001f)
                    scaleY += (target->ascaleY - scaleY + data->offsetScaleY) * self->scaleMix;
            }
        }
        if (self->shearMix > 0.0f) {
            const float r = relative ? target->ashearY + data->offsetShearY
                                     : wrapDegrees(target->ashearY - shearY + data->offsetShearY);
            shearY += r * self->shearMix;
        }
        // Runs even when all mixes are 0. The first shear has no mix here and is passed on as it
        // was.
        snBone_updateWorldTransformWith(bone, x, y, rotation, scaleX, scaleY, bone->ashearX, shearY);
    }
}

} // namespace

snTransformConstraint* snTransformConstraint_create(snTransformConstraintData* data, const snSkeleton* skeleton)
{
    auto* self = sinew::detail::createConstraint<snTransformConstraint>(data, skeleton);
    if (self == nullptr)
        return nullptr;
    // The mixes are copied, so later changes to the data's mixes do not reach this constraint;
    // changes to its offsets and flags do.
    self->rotateMix = data->rotateMix;
    self->translateMix = data->translateMix;
    self->scaleMix = data->scaleMix;
    self->shearMix = data->shearMix;
    self->target = sinew::detail::findTargetBone(skeleton, data->target);
    return self;
}

void snTransformConstraint_dispose(snTransformConstraint* self)
{
    sinew::detail::disposeConstraint(self);
}

void snTransformConstraint_apply(snTransformConstraint* self)
{
    // Without a target there is nothing to follow, and the bones keep their pose.
    if (self->target == nullptr)
        return;
    const snTransformConstraintData* data = self->data;
    if (data->local)
        applyLocal(self, data->relative != 0);
    else
        applyWorld(self, data->relative != 0);
}
