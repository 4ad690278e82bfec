#include "gx/editor-support/sinew/transform_constraint.h"

#include "gx/editor-support/sinew/bone.h"
#include "gx/editor-support/sinew/internal/constraint_math.h"
#include "gx/editor-support/sinew/internal/constraint_records.h"
#include "gx/editor-support/sinew/internal/math.h"
#include "gx/editor-support/sinew/internal/pose_frame.h"
#include "gx/editor-support/sinew/transform_constraint_data.h"

#include <cmath>

using sinew::detail::ensureAppliedPose;
using sinew::detail::kDegRad;
using sinew::detail::rotateWorld;
using sinew::detail::wrapDegrees;
using sinew::detail::wrapRadians;

namespace {

/** The target's world matrix, read once before any constrained bone changes. */
struct TargetMatrix {
    float a, b, c, d;
};

/** Offsets in radians, their sense reversed under a reflected target. */
struct WorldOffsets {
    float rotation, shearY;
};

WorldOffsets worldOffsets(const snTransformConstraintData* data, const TargetMatrix& t)
{
    const float reflect = t.a * t.d - t.b * t.c > 0.0f ? kDegRad : -kDegRad;
    return {data->offsetRotation * reflect, data->offsetShearY * reflect};
}

void applyAbsoluteWorld(snTransformConstraint* self)
{
    const snTransformConstraintData* data = self->data;
    const snBone* target = self->target;
    const TargetMatrix t{target->a, target->b, target->c, target->d};
    const WorldOffsets offsets = worldOffsets(data, t);
    for (int i = 0; i < self->bonesCount; ++i) {
        snBone* bone = self->bones[i];
        if (bone == nullptr)
            continue;
        bool modified = false;
        if (self->rotateMix != 0.0f) {
            const float r = wrapRadians(std::atan2(t.c, t.a) - std::atan2(bone->c, bone->a) + offsets.rotation);
            rotateWorld(bone, r * self->rotateMix);
            modified = true;
        }
        if (self->translateMix != 0.0f) {
            float x = 0.0f, y = 0.0f;
            snBone_localToWorld(target, data->offsetX, data->offsetY, &x, &y);
            bone->worldX += (x - bone->worldX) * self->translateMix;
            bone->worldY += (y - bone->worldY) * self->translateMix;
            modified = true;
        }
        if (self->scaleMix > 0.0f) {
            // A scale that has collapsed is left collapsed (multiplied by itself) rather than divided by.
            float s = std::sqrt(bone->a * bone->a + bone->c * bone->c);
            float ts = std::sqrt(t.a * t.a + t.c * t.c);
            if (s > 0.00001f)
                s = (s + (ts - s + data->offsetScaleX) * self->scaleMix) / s;
            bone->a *= s;
            bone->c *= s;
            s = std::sqrt(bone->b * bone->b + bone->d * bone->d);
            ts = std::sqrt(t.b * t.b + t.d * t.d);
            if (s > 0.00001f)
                s = (s + (ts - s + data->offsetScaleY) * self->scaleMix) / s;
            bone->b *= s;
            bone->d *= s;
            modified = true;
        }
        if (self->shearMix > 0.0f) {
            const float by = std::atan2(bone->d, bone->b);
            float r = wrapRadians(std::atan2(t.d, t.b) - std::atan2(t.c, t.a) - (by - std::atan2(bone->c, bone->a)));
            r = by + (r + offsets.shearY) * self->shearMix;
            const float s = std::sqrt(bone->b * bone->b + bone->d * bone->d);
            bone->b = std::cos(r) * s;
            bone->d = std::sin(r) * s;
            modified = true;
        }
        if (modified)
            bone->appliedValid = 0;
    }
}

void applyRelativeWorld(snTransformConstraint* self)
{
    const snTransformConstraintData* data = self->data;
    const snBone* target = self->target;
    const TargetMatrix t{target->a, target->b, target->c, target->d};
    const WorldOffsets offsets = worldOffsets(data, t);
    for (int i = 0; i < self->bonesCount; ++i) {
        snBone* bone = self->bones[i];
        if (bone == nullptr)
            continue;
        bool modified = false;
        if (self->rotateMix != 0.0f) {
            const float r = wrapRadians(std::atan2(t.c, t.a) + offsets.rotation);
            rotateWorld(bone, r * self->rotateMix);
            modified = true;
        }
        if (self->translateMix != 0.0f) {
            float x = 0.0f, y = 0.0f;
            snBone_localToWorld(target, data->offsetX, data->offsetY, &x, &y);
            bone->worldX += x * self->translateMix;
            bone->worldY += y * self->translateMix;
            modified = true;
        }
        if (self->scaleMix > 0.0f) {
            float s = (std::sqrt(t.a * t.a + t.c * t.c) - 1.0f + data->offsetScaleX) * self->scaleMix + 1.0f;
            bone->a *= s;
            bone->c *= s;
            s = (std::sqrt(t.b * t.b + t.d * t.d) - 1.0f + data->offsetScaleY) * self->scaleMix + 1.0f;
            bone->b *= s;
            bone->d *= s;
            modified = true;
        }
        if (self->shearMix > 0.0f) {
            const float r0 = wrapRadians(std::atan2(t.d, t.b) - std::atan2(t.c, t.a));
            const float r = std::atan2(bone->d, bone->b) + (r0 - 1.5707964f + offsets.shearY) * self->shearMix;
            const float s = std::sqrt(bone->b * bone->b + bone->d * bone->d);
            bone->b = std::cos(r) * s;
            bone->d = std::sin(r) * s;
            modified = true;
        }
        if (modified)
            bone->appliedValid = 0;
    }
}

/** The local variants work on applied poses, in degrees, and pose each bone again through its world transform. */
template <class Step>
void applyLocal(snTransformConstraint* self, Step step)
{
    snBone* target = self->target;
    // A pose that cannot be recovered (under a collapsed parent) is neither read nor changed this frame.
    if (!ensureAppliedPose(target))
        return;
    for (int i = 0; i < self->bonesCount; ++i) {
        snBone* bone = self->bones[i];
        if (bone == nullptr || !ensureAppliedPose(bone))
            continue;
        float rotation = bone->arotation, x = bone->ax, y = bone->ay;
        float scaleX = bone->ascaleX, scaleY = bone->ascaleY, shearY = bone->ashearY;
        step(*target, rotation, x, y, scaleX, scaleY, shearY);
        snBone_updateWorldTransformWith(bone, x, y, rotation, scaleX, scaleY, bone->ashearX, shearY);
    }
}

void applyAbsoluteLocal(snTransformConstraint* self)
{
    const snTransformConstraintData* data = self->data;
    const float rotateMix = self->rotateMix, translateMix = self->translateMix;
    const float scaleMix = self->scaleMix, shearMix = self->shearMix;
    applyLocal(self, [&](const snBone& target, float& rotation, float& x, float& y, float& scaleX, float& scaleY,
                         float& shearY) {
        if (rotateMix != 0.0f)
            rotation += wrapDegrees(target.arotation - rotation + data->offsetRotation) * rotateMix;
        if (translateMix != 0.0f) {
            x += (target.ax - x + data->offsetX) * translateMix;
            y += (target.ay - y + data->offsetY) * translateMix;
        }
        if (scaleMix > 0.0f) {
            if (scaleX > 0.00001f)
                scaleX += (target.ascaleX - scaleX + data->offsetScaleX) * scaleMix;
            if (scaleY > 0.00001f)
                scaleY += (target.ascaleY - scaleY + data->offsetScaleY) * scaleMix;
        }
        if (shearMix > 0.0f)
            shearY += wrapDegrees(target.ashearY - shearY + data->offsetShearY) * shearMix;
    });
}

void applyRelativeLocal(snTransformConstraint* self)
{
    const snTransformConstraintData* data = self->data;
    const float rotateMix = self->rotateMix, translateMix = self->translateMix;
    const float scaleMix = self->scaleMix, shearMix = self->shearMix;
    applyLocal(self, [&](const snBone& target, float& rotation, float& x, float& y, float& scaleX, float& scaleY,
                         float& shearY) {
        if (rotateMix != 0.0f)
            rotation += (target.arotation + data->offsetRotation) * rotateMix;
        if (translateMix != 0.0f) {
            x += (target.ax + data->offsetX) * translateMix;
            y += (target.ay + data->offsetY) * translateMix;
        }
        if (scaleMix > 0.0f) {
            if (scaleX > 0.00001f)
                scaleX *= (target.ascaleX - 1.0f + data->offsetScaleX) * scaleMix + 1.0f;
            if (scaleY > 0.00001f)
                scaleY *= (target.ascaleY - 1.0f + data->offsetScaleY) * scaleMix + 1.0f;
        }
        if (shearMix > 0.0f)
            shearY += (target.ashearY + data->offsetShearY) * shearMix;
    });
}

} // namespace

snTransformConstraint* snTransformConstraint_create(snTransformConstraintData* data, const snSkeleton* skeleton)
{
    auto* self = sinew::detail::createConstraint<snTransformConstraint>(data, skeleton);
    if (self == nullptr)
        return nullptr;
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
    if (self->target == nullptr)
        return;
    const snTransformConstraintData* data = self->data;
    if (data->local) {
        if (data->relative)
            applyRelativeLocal(self);
        else
            applyAbsoluteLocal(self);
    } else {
        if (data->relative)
            applyRelativeWorld(self);
        else
            applyAbsoluteWorld(self);
    }
}
