#pragma once
// studio::SkeletonNodeReader: the reader of "SkeletonNode" entries, the root of a bone tree, read as a bone.

#include "gx/studio/loader/bone_node_reader.h"

namespace studio {

class SkeletonNodeReader : public BoneNodeReader
{
public:
    static gx::ObjectFactory::TInfo __Type;

    /** The shared reader, made on first use and never released; null only when memory ran out. */
    static SkeletonNodeReader* getInstance();
    /** getInstance(), for the object factory (which adds no reference). */
    static gx::Ref* createInstance();

protected:
    gx::Node* createBoneNode() override;
};

} // namespace studio
