#include "gx/sinew/bone.h"

#include "gx/sinew/bone_data.h"
#include "gx/sinew/internal/math.h"
#include "gx/sinew/internal/memory.h"
#include "gx/sinew/internal/pose_frame.h"
#include "gx/sinew/skeleton.h"

#include <cmath>

using sinew::detail::atan2Deg;
using sinew::detail::cosDeg;
using sinew::detail::sinDeg;

snBone* snBone_create(snBoneData* data, snSkeleton* skeleton, snBone* parent)
{
    auto* self = sinew::detail::allocZeroed<snBone>();
    if (self == nullptr)
        return nullptr;
    self->data = data;
    self->skeleton = skeleton;
    self->parent = parent;
    self->a = 1.0f;
    self->d = 1.0f;
    snBone_setToSetupPose(self);
    return self;
}

void snBone_dispose(snBone* self)
{
    if (self == nullptr)
        return;
    _snFree(self->children);
    _snFree(self);
}

void snBone_setToSetupPose(snBone* self)
{
    const snBoneData* data = self->data;
    self->x = data->x;
    self->y = data->y;
    self->rotation = data->rotation;
    self->scaleX = data->scaleX;
    self->scaleY = data->scaleY;
    self->shearX = data->shearX;
    self->shearY = data->shearY;
}

void snBone_updateWorldTransform(snBone* self)
{
    snBone_updateWorldTransformWith(self, self->x, self->y, self->rotation, self->scaleX, self->scaleY, self->shearX,
                                    self->shearY);
}

void snBone_updateWorldTransformWith(snBone* self, float x, float y, float rotation, float scaleX, float scaleY,
                                     float shearX, float shearY)
{
    const snSkeleton* skeleton = self->skeleton;
    self->ax = x;
    self->ay = y;
    self->arotation = rotation;
    self->ascaleX = scaleX;
    self->ascaleY = scaleY;
    self->ashearX = shearX;
    self->ashearY = shearY;
    self->appliedValid = 1;

    const float rotationY = rotation + 90.0f + shearY;
    float la = cosDeg(rotation + shearX) * scaleX;
    float lb = cosDeg(rotationY) * scaleY;
    float lc = sinDeg(rotation + shearX) * scaleX;
    float ld = sinDeg(rotationY) * scaleY;

    const snBone* parent = self->parent;
    if (parent == nullptr) {
        if (skeleton->flipX) {
            x = -x;
            la = -la;
            lb = -lb;
        }
        if (skeleton->flipY) {
            y = -y;
            lc = -lc;
            ld = -ld;
        }
        self->a = la;
        self->b = lb;
        self->c = lc;
        self->d = ld;
        self->worldX = x + skeleton->x;
        self->worldY = y + skeleton->y;
        return;
    }

    float pa = parent->a, pb = parent->b, pc = parent->c, pd = parent->d;
    self->worldX = pa * x + pb * y + parent->worldX;
    self->worldY = pc * x + pd * y + parent->worldY;

    switch (self->data->transformMode) {
    case SN_TRANSFORMMODE_ONLYTRANSLATION:
        self->a = la;
        self->b = lb;
        self->c = lc;
        self->d = ld;
        break;
    case SN_TRANSFORMMODE_NOROTATIONORREFLECTION: {
        float s = pa * pa + pc * pc;
        float prx = 0.0f;
        if (s > 0.0001f) {
            s = std::fabs(pa * pd - pb * pc) / s;
            pb = pc * s;
            pd = pa * s;
            prx = atan2Deg(pc, pa);
        } else {
            pa = 0.0f;
            pc = 0.0f;
            prx = 90.0f - atan2Deg(pd, pb);
        }
        const float rx = rotation + shearX - prx;
        const float ry = rotation + shearY - prx + 90.0f;
        la = cosDeg(rx) * scaleX;
        lb = cosDeg(ry) * scaleY;
        lc = sinDeg(rx) * scaleX;
        ld = sinDeg(ry) * scaleY;
        self->a = pa * la - pb * lc;
        self->b = pa * lb - pb * ld;
        self->c = pc * la + pd * lc;
        self->d = pc * lb + pd * ld;
        break;
    }
    case SN_TRANSFORMMODE_NOSCALE:
    case SN_TRANSFORMMODE_NOSCALEORREFLECTION: {
        const float cosine = cosDeg(rotation);
        const float sine = sinDeg(rotation);
        float za = pa * cosine + pb * sine;
        float zc = pc * cosine + pd * sine;
        float s = std::sqrt(za * za + zc * zc);
        if (s > 0.00001f)
            s = 1.0f / s;
        za *= s;
        zc *= s;
        s = std::sqrt(za * za + zc * zc);
        const float r = static_cast<float>(1.5707963705062866 + std::atan2(static_cast<double>(zc), static_cast<double>(za)));
        float zb = std::cos(r) * s;
        float zd = std::sin(r) * s;
        la = cosDeg(shearX) * scaleX;
        lb = cosDeg(90.0f + shearY) * scaleY;
        lc = sinDeg(shearX) * scaleX;
        ld = sinDeg(90.0f + shearY) * scaleY;
        const bool reflected = self->data->transformMode == SN_TRANSFORMMODE_NOSCALE
                                   ? pa * pd - pb * pc < 0.0f
                                   : (skeleton->flipX != 0) != (skeleton->flipY != 0);
        if (reflected) {
            zb = -zb;
            zd = -zd;
        }
        self->a = za * la + zb * lc;
        self->b = za * lb + zb * ld;
        self->c = zc * la + zd * lc;
        self->d = zc * lb + zd * ld;
        return;
    }
    case SN_TRANSFORMMODE_NORMAL:
    default:
        // The parent's matrix already carries the skeleton's flips.
        self->a = pa * la + pb * lc;
        self->b = pa * lb + pb * ld;
        self->c = pc * la + pd * lc;
        self->d = pc * lb + pd * ld;
        return;
    }

    // Only translation and no rotation or reflection drop the parent's matrix, so they flip themselves.
    if (skeleton->flipX) {
        self->a = -self->a;
        self->b = -self->b;
    }
    if (skeleton->flipY) {
        self->c = -self->c;
        self->d = -self->d;
    }
}

void snBone_updateAppliedTransform(snBone* self)
{
    self->appliedValid = 1;
    // The pose that, placed in the bone's frame (its parent, or for a root the skeleton's offset and flips), gives
    // back the world transform.
    const sinew::detail::PoseFrame frame(self);
    const float pa = frame.a, pb = frame.b, pc = frame.c, pd = frame.d;
    const float pid = 1.0f / (pa * pd - pb * pc);
    const float dx = self->worldX - frame.worldX;
    const float dy = self->worldY - frame.worldY;
    self->ax = dx * pd * pid - dy * pb * pid;
    self->ay = dy * pa * pid - dx * pc * pid;
    const float ia = pid * pd;
    const float id = pid * pa;
    const float ib = pid * pb;
    const float ic = pid * pc;
    const float ra = ia * self->a - ib * self->c;
    const float rb = ia * self->b - ib * self->d;
    const float rc = id * self->c - ic * self->a;
    const float rd = id * self->d - ic * self->b;
    self->ashearX = 0.0f;
    self->ascaleX = std::sqrt(ra * ra + rc * rc);
    if (self->ascaleX > 0.0001f) {
        // The second column is turned 90 + shearY from the first and has length |scaleY|; a reflection (negative
        // determinant) is kept in the sign of scaleY, so the shear stays within ±90.
        const float det = ra * rd - rb * rc;
        const float sign = det < 0.0f ? -1.0f : 1.0f;
        self->ascaleY = sign * std::sqrt(rb * rb + rd * rd);
        self->ashearY = atan2Deg(-(ra * rb + rc * rd) * sign, det * sign);
        self->arotation = atan2Deg(rc, ra);
    } else {
        self->ascaleX = 0.0f;
        self->ascaleY = std::sqrt(rb * rb + rd * rd);
        self->ashearY = 0.0f;
        self->arotation = 90.0f - atan2Deg(rd, rb);
    }
}

void snBone_localToWorld(const snBone* self, float localX, float localY, float* outWorldX, float* outWorldY)
{
    *outWorldX = localX * self->a + localY * self->b + self->worldX;
    *outWorldY = localX * self->c + localY * self->d + self->worldY;
}

float snBone_getWorldRotationX(const snBone* self)
{
    return atan2Deg(self->c, self->a);
}

float snBone_getWorldRotationY(const snBone* self)
{
    return atan2Deg(self->d, self->b);
}

float snBone_getWorldScaleX(const snBone* self)
{
    return std::sqrt(self->a * self->a + self->c * self->c);
}

float snBone_getWorldScaleY(const snBone* self)
{
    return std::sqrt(self->b * self->b + self->d * self->d);
}
