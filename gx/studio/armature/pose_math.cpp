#include "gx/studio/armature/pose_math.h"

#include "gx/studio/armature/armature_records.h"
#include "gx/base/math/affine_transform.h"
#include "gx/base/math/mat4.h"
#include "gx/base/math/vec2.h"

#include <cmath>

namespace studio {

namespace {

constexpr float kHalfPiF = 1.5707964f;

struct Linear
{
    float a, b, c, d;
};

Linear linearPart(const BaseData& pose)
{
    // A pure rotation takes one sine and cosine, so that rotated bones stay exactly orthogonal.
    if (pose.skewX == -pose.skewY) {
        const float sine = std::sin(pose.skewX);
        const float cosine = std::cos(pose.skewX);
        return {pose.scaleX * cosine, static_cast<float>(-static_cast<double>(pose.scaleX) * sine),
                pose.scaleY * sine, pose.scaleY * cosine};
    }
    return {pose.scaleX * std::cos(pose.skewY), pose.scaleX * std::sin(pose.skewY), pose.scaleY * std::sin(pose.skewX),
            pose.scaleY * std::cos(pose.skewX)};
}

// Skews from the images of the two unit vectors, relative to the translation.
void setSkews(const gx::Vec2& yAxis, const gx::Vec2& xAxis, BaseData& pose)
{
    pose.skewX = -(std::atan2(yAxis.y, yAxis.x) - kHalfPiF);
    pose.skewY = std::atan2(xAxis.y, xAxis.x);
}

} // namespace

void PoseMath::toAffine(const BaseData& pose, gx::AffineTransform& out)
{
    const Linear l = linearPart(pose);
    out = gx::AffineTransform(l.a, l.b, l.c, l.d, pose.x, pose.y);
}

void PoseMath::toMatrix(const BaseData& pose, gx::Mat4& out)
{
    const Linear l = linearPart(pose);
    out = gx::Mat4::IDENTITY;
    out.m[0] = l.a;
    out.m[1] = l.b;
    out.m[4] = l.c;
    out.m[5] = l.d;
    out.m[12] = pose.x;
    out.m[13] = pose.y;
}

void PoseMath::fromAffine(const gx::AffineTransform& transform, BaseData& pose)
{
    const gx::Vec2 origin(transform.tx, transform.ty);
    setSkews(gx::PointApplyAffineTransform(gx::Vec2(0.0f, 1.0f), transform) - origin,
             gx::PointApplyAffineTransform(gx::Vec2(1.0f, 0.0f), transform) - origin, pose);
    pose.scaleX = std::sqrt(transform.a * transform.a + transform.b * transform.b);
    pose.scaleY = std::sqrt(transform.c * transform.c + transform.d * transform.d);
    pose.x = transform.tx;
    pose.y = transform.ty;
}

void PoseMath::fromMatrix(const gx::Mat4& matrix, BaseData& pose)
{
    const gx::Vec2 origin(matrix.m[12], matrix.m[13]);
    setSkews(gx::PointApplyTransform(gx::Vec2(0.0f, 1.0f), matrix) - origin,
             gx::PointApplyTransform(gx::Vec2(1.0f, 0.0f), matrix) - origin, pose);
    pose.scaleX = std::sqrt(matrix.m[0] * matrix.m[0] + matrix.m[1] * matrix.m[1]);
    pose.scaleY = std::sqrt(matrix.m[4] * matrix.m[4] + matrix.m[5] * matrix.m[5]);
    pose.x = matrix.m[12];
    pose.y = matrix.m[13];
}

void PoseMath::makeRelativeToParent(BaseData& pose, const BaseData& parentPose)
{
    gx::AffineTransform self;
    gx::AffineTransform parent;
    toAffine(pose, self);
    toAffine(parentPose, parent);
    fromAffine(gx::AffineTransformConcat(self, gx::AffineTransformInvert(parent)), pose);
}

void PoseMath::addPose(BaseData& target, const BaseData& source)
{
    target.x += source.x;
    target.y += source.y;
    target.skewX += source.skewX;
    target.skewY += source.skewY;
    target.scaleX += source.scaleX;
    target.scaleY += source.scaleY;
}

void PoseMath::subtractPose(BaseData& target, const BaseData& source)
{
    target.x -= source.x;
    target.y -= source.y;
    target.skewX -= source.skewX;
    target.skewY -= source.skewY;
    target.scaleX -= source.scaleX;
    target.scaleY -= source.scaleY;
}

} // namespace studio
