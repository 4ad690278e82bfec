#pragma once
// studio::Armature: the scene node that shows one skeletal animation built from the registered armature records.

#include "gx/scene/node.h"

namespace studio {

/** Places its bones and their displays; the armature's own transform carries them into the scene. */
class Armature : public gx::Node
{
public:
    /** An armature without bones. */
    static Armature* create();

    Armature();
    ~Armature() override;
};

} // namespace studio
