/*
 * Turns one bone, or bends a two-bone chain, toward a target bone's world position. Creation
 * resolves the bones and the target by name, and apply hands them to the one-bone or two-bone
 * solver. Both solvers map the target into the space the first bone is placed in, measure angles
 * against the applied pose and scale the turn by the mix. They read the world transforms of the
 * target and the parent, so those must be current before apply runs.
 */
#include "gx/sinew/ik_constraint.h"

#include "gx/sinew/bone.h"
#include "gx/sinew/bone_data.h"
#include "gx/sinew/ik_constraint_data.h"
#include "gx/sinew/internal/constraint_math.h"
#include "gx/sinew/internal/constraint_records.h"
#include "gx/sinew/internal/math.h"
#include "gx/sinew/internal/pose_frame.h"

#include <cmath>

using sinew::detail::ensureAppliedPose;
using sinew::detail::kPi;
using sinew::detail::kRadDeg;
using sinew::detail::PoseFrame;

namespace {

/** Limits an angle difference in degrees to ±180 with one step of 360. */
float limitOnce(float degrees)
{
    // One step is enough for inputs within ±540: 270 becomes -90, while 180 itself stays.
    if (degrees > 180.0f)
        return degrees - 360.0f;
    if (degrees < -180.0f)
        return degrees + 360.0f;
    return degrees;
}

} // namespace

snIkConstraint* snIkConstraint_create(snIkConstraintData* data, const snSkeleton* skeleton)
{
    auto* self = sinew::detail::createConstraint<snIkConstraint>(data, skeleton);
    if (self == nullptr)
        return nullptr;
    self->bendDirection = data->bendDirection;
    self->mix = data->mix;
    self->target = sinew::detail::findTargetBone(skeleton, data->target);
    return self;
}

void snIkConstraint_dispose(snIkConstraint* self)
{
    sinew::detail::disposeConstraint(self);
}

void snIkConstraint_apply(snIkConstraint* self)
{
    const snBone* target = self->target;
    if (target == nullptr)
        return;
    switch (self->bonesCount) {
    case 1:
        if (self->bones[0] != nullptr)
            snIkConstraint_apply1(self->bones[0], target->worldX, target->worldY, self->mix);
        break;
    case 2:
        if (self->bones[0] != nullptr && self->bones[1] != nullptr)
            snIkConstraint_apply2(self->bones[0], self->bones[1], target->worldX, target->worldY,
                                  self->bendDirection, self->mix);
        break;
    default:
        break;
    }
}

void snIkConstraint_apply1(snBone* bone, float targetX, float targetY, float alpha)
{
    const PoseFrame parent(bone);
    // A collapsed parent gives the bone no direction to turn in: it keeps its pose this frame.
    if (!parent.invertible() || !ensureAppliedPose(bone))
        return;
    float lx = 0.0f, ly = 0.0f;
    parent.toLocal(targetX, targetY, lx, ly);
    lx -= bone->ax;
    ly -= bone->ay;
    // The bone's x axis lies at rotation plus shearX, so both come off the target's angle: a
    // target at 90 degrees with rotation 30 and no shear leaves a turn of 60.
    float rotation = std::atan2(ly, lx) * kRadDeg - bone->ashearX - bone->arotation;
    if (bone->ascaleX < 0.0f)
        rotation += 180.0f;
    // Limited before alpha scales it, so a partial mix turns the short way.
    rotation = limitOnce(rotation);
    snBone_updateWorldTransformWith(bone, bone->ax, bone->ay, bone->arotation + rotation * alpha, bone->ascaleX,
                                    bone->ascaleY, bone->ashearX, bone->ashearY);
}

void snIkConstraint_apply2(snBone* parent, snBone* child, float targetX, float targetY, int bendDirection,
                           float alpha)
{
    if (alpha == 0.0f) {
        snBone_updateWorldTransform(child);
        return;
    }
    const PoseFrame grandparent(parent);
    if (!grandparent.invertible() || !ensureAppliedPose(parent) || !ensureAppliedPose(child)) {
        // As with a mix of 0: the child, which only this constraint places, takes its local pose.
        snBone_updateWorldTransform(child);
        return;
    }

    const float px = parent->ax, py = parent->ay;
    float psx = parent->ascaleX, psy = parent->ascaleY;
    float csx = child->ascaleX;
    // The solve works with positive lengths: o1 and o2 put back the half turn of a negative x
    // scale, and s2 is -1 when exactly one parent scale is negative, which mirrors the child's
    // angle.
    int o1 = 0, o2 = 0, s2 = 1;
    if (psx < 0.0f) {
        psx = -psx;
        o1 = 180;
        s2 = -1;
    }
    if (psy < 0.0f) {
        psy = -psy;
        s2 = -s2;
    }
    if (csx < 0.0f) {
        csx = -csx;
        o2 = 180;
    }

    const bool uniform = std::fabs(psx - psy) <= 0.0001f;
    const float cx = child->ax;
    float cy = 0.0f, cwx = 0.0f, cwy = 0.0f;
    if (uniform) {
        cy = child->ay;
        cwx = parent->a * cx + parent->b * cy + parent->worldX;
        cwy = parent->c * cx + parent->d * cy + parent->worldY;
    } else {
        // The ellipse solve needs the child's origin on the parent's x axis, so its y offset stays
        // 0 here and in the final child update.
        cwx = parent->a * cx + parent->worldX;
        cwy = parent->c * cx + parent->worldY;
    }

    float tx = 0.0f, ty = 0.0f, dx = 0.0f, dy = 0.0f;
    grandparent.toLocal(targetX, targetY, tx, ty);
    tx -= px;
    ty -= py;
    grandparent.toLocal(cwx, cwy, dx, dy);
    dx -= px;
    dy -= py;
    const float l1 = std::sqrt(dx * dx + dy * dy);
    float l2 = child->data->length * csx;

    float a1 = 0.0f, a2 = 0.0f;
    if (uniform) {
        l2 *= psx;
        // Law of cosines: with l1 3, l2 4 and the target at (5, 0) the cosine is 0, so for bend 1
        // a2 is 90 degrees and a1 about -53.
        float cosine = (tx * tx + ty * ty - l1 * l1 - l2 * l2) / (2.0f * l1 * l2);
        // Out of reach straightens the chain and too close folds it; a cosine left undefined by a chain without
        // length keeps it straight.
        if (cosine < -1.0f)
            cosine = -1.0f;
        else if (!(cosine <= 1.0f))
            cosine = 1.0f;
        a2 = std::acos(cosine) * static_cast<float>(bendDirection);
        const float a = l1 + l2 * cosine;
        const float b = l2 * std::sin(a2);
        a1 = std::atan2(ty * a - tx * b, tx * a + ty * b);
    } else {
        // The child's reach is an ellipse in the grandparent's space: intersect it with the target's circle.
        const float a = psx * l2, b = psy * l2;
        const float aa = a * a, bb = b * b, ll = l1 * l1, dd = tx * tx + ty * ty;
        const float ta = std::atan2(ty, tx);
        // c2, c1 and c0 form the quadratic in r, the tip's coordinate along the line from the
        // parent to the child's origin.
        const float c0 = bb * ll + aa * dd - aa * bb;
        const float c1 = -2.0f * bb * l1;
        const float c2 = bb - aa;
        const float d = c1 * c1 - 4.0f * c2 * c0;
        bool solved = false;
        if (d >= 0.0f) {
            float q = std::sqrt(d);
            // q takes the sign of c1, so the sum below cannot cancel two nearly equal numbers.
            if (c1 < 0.0f)
                q = -q;
            q = -(c1 + q) / 2.0f;
            const float r0 = q / c2, r1 = c0 / q;
            const float r = std::fabs(r0) < std::fabs(r1) ? r0 : r1;
            // A root longer than the target distance has no real y; a zero-length child gives NaN,
            // which also fails here and goes to the search below.
            if (r * r <= dd) {
                const float y = std::sqrt(dd - r * r) * static_cast<float>(bendDirection);
                a1 = ta - std::atan2(y, r);
                // Dividing by the parent's scales turns the offset back into an angle in the
                // parent's own space.
                a2 = std::atan2(y / psy, (r - l1) / psx);
                solved = true;
            }
        }
        if (!solved) {
            // Unreachable: the nearest or the farthest point of the ellipse, whichever the target is closer to.
            float minAngle = kPi, minX = l1 - a, minDist = minX * minX, minY = 0.0f;
            float maxAngle = 0.0f, maxX = l1 + a, maxDist = maxX * maxX, maxY = 0.0f;
            // Cosine of the ellipse angle where the distance from the parent's origin is
            // stationary, besides the two ends on the axis; outside ±1 there is none.
            float c = -a * l1 / (aa - bb);
            if (c >= -1.0f && c <= 1.0f) {
                c = std::acos(c);
                const float x = a * std::cos(c) + l1;
                const float y = b * std::sin(c);
                const float dist = x * x + y * y;
                if (dist < minDist) {
                    minAngle = c;
                    minDist = dist;
                    minX = x;
                    minY = y;
                }
                if (dist > maxDist) {
                    maxAngle = c;
                    maxDist = dist;
                    maxX = x;
                    maxY = y;
                }
            }
            const float bend = static_cast<float>(bendDirection);
            if (dd <= (minDist + maxDist) / 2.0f) {
                a1 = ta - std::atan2(minY * bend, minX);
                a2 = minAngle * bend;
            } else {
                a1 = ta - std::atan2(maxY * bend, maxX);
                a2 = maxAngle * bend;
            }
        }
    }

    // The solve aims the line from the parent to the child's origin; os is that line's angle off
    // the parent's x axis, taken from the parent and given to the child. A child at (3, 3) gives
    // 45 degrees.
    const float os = std::atan2(cy, cx) * static_cast<float>(s2);
    float rotation = parent->arotation;
    a1 = limitOnce((a1 - os) * kRadDeg + static_cast<float>(o1) - rotation);
    // The parent goes first because the child's world transform builds on it; a1 takes no account
    // of parent shear, so 0 is passed.
    snBone_updateWorldTransformWith(parent, px, py, rotation + a1 * alpha, parent->ascaleX, parent->ascaleY, 0.0f,
                                    0.0f);
    rotation = child->arotation;
    a2 = limitOnce(((a2 + os) * kRadDeg - child->ashearX) * static_cast<float>(s2) + static_cast<float>(o2) -
                   rotation);
    snBone_updateWorldTransformWith(child, cx, cy, rotation + a2 * alpha, child->ascaleX, child->ascaleY,
                                    child->ashearX, child->ashearY);
}
