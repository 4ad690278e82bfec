/*
 * Creates armatures in two steps: one whose init fails is deleted at once, a good one is returned
 * autoreleased, so a caller that keeps it must retain it.
 */
#include "gx/editor-support/studio/armature.h"

#include <new>

namespace studio {

Armature* Armature::create()
{
    auto* armature = new (std::nothrow) Armature();
    if (!armature)
        return nullptr;
    if (!armature->init()) {
        delete armature;
        return nullptr;
    }
    armature->autorelease();
    return armature;
}

Armature::Armature() = default;
Armature::~Armature() = default;

} // namespace studio
