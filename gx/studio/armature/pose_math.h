#pragma once
// studio::PoseMath: an armature record's pose (position, skews, scales) as a 2D transform and back, and poses added
// or taken from each other field by field.

#include "gx/base/math/math_fwd.h"

namespace studio {

class BaseData;

/** Stateless; any thread may call it. A rotation by r (clockwise on screen) has skewX = r and skewY = -r. */
class PoseMath
{
public:
    /** The pose as a transform: (scaleX cos skewY, scaleX sin skewY, scaleY sin skewX, scaleY cos skewX, x, y). */
    static void toAffine(const BaseData& pose, gx::AffineTransform& out);
    /** The same transform in a 4 × 4 matrix (elements 0, 1, 4, 5, 12, 13; the rest identity). */
    static void toMatrix(const BaseData& pose, gx::Mat4& out);
    /** Position, skews and scales read back from a transform; other fields stay. */
    static void fromAffine(const gx::AffineTransform& transform, BaseData& pose);
    /** Position, skews and scales read back from a matrix; other fields stay. */
    static void fromMatrix(const gx::Mat4& matrix, BaseData& pose);
    /** Rewrites the pose as seen from the parent's pose. */
    static void makeRelativeToParent(BaseData& pose, const BaseData& parentPose);
    /** Adds the source's position, skews and scales to the target's. */
    static void addPose(BaseData& target, const BaseData& source);
    /** Takes the source's position, skews and scales from the target's. */
    static void subtractPose(BaseData& target, const BaseData& source);
};

} // namespace studio
