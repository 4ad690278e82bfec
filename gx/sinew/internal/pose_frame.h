#pragma once
// The frame a bone's local pose is placed in, and the applied pose recovered from a world transform through it.

#include "gx/sinew/bone.h"
#include "gx/sinew/skeleton.h"

namespace sinew::detail {

/**
 * The 2 × 2 matrix and position a bone's local pose is placed by: its parent's world transform, or for a root the
 * skeleton's offset and flips (which is how a root's local pose becomes its world pose).
 */
struct PoseFrame {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f;
    float worldX = 0.0f, worldY = 0.0f;

    explicit PoseFrame(const snBone* bone)
    {
        const snBone* parent = bone->parent;
        if (parent == nullptr) {
            const snSkeleton* skeleton = bone->skeleton;
            a = skeleton->flipX ? -1.0f : 1.0f;
            d = skeleton->flipY ? -1.0f : 1.0f;
            worldX = skeleton->x;
            worldY = skeleton->y;
            return;
        }
        a = parent->a;
        b = parent->b;
        c = parent->c;
        d = parent->d;
        worldX = parent->worldX;
        worldY = parent->worldY;
    }

    /** False for a collapsed frame (determinant 0), which maps no world point back. */
    bool invertible() const { return a * d - b * c != 0.0f; }

    /** A world point in this frame; the frame must be invertible. */
    void toLocal(float x, float y, float& outX, float& outY) const
    {
        const float id = 1.0f / (a * d - b * c);
        x -= worldX;
        y -= worldY;
        outX = (x * d - y * b) * id;
        outY = (y * a - x * c) * id;
    }
};

/**
 * Recomputes the bone's applied pose from its world transform when it is not current. False, leaving it alone,
 * when it cannot be: under a collapsed parent the world transform no longer tells the local pose.
 */
inline bool ensureAppliedPose(snBone* bone)
{
    if (bone->appliedValid)
        return true;
    if (!PoseFrame(bone).invertible())
        return false;
    snBone_updateAppliedTransform(bone);
    return true;
}

} // namespace sinew::detail
