/*
 * Provides the shared reader registered as "SkeletonNodeReader"; its createBoneNode hands back a
 * timeline skeleton node where a bone node is asked for, and the factory gets the shared instance.
 */
#include "gx/editor-support/studio/skeleton_node_reader.h"

#include "gx/editor-support/studio/internal/reader_support.h"
#include "gx/editor-support/studio/skeleton_node.h"

namespace studio {

gx::ObjectFactory::TInfo SkeletonNodeReader::__Type("SkeletonNodeReader", &SkeletonNodeReader::createInstance);

SkeletonNodeReader* SkeletonNodeReader::getInstance()
{
    return detail::sharedReader<SkeletonNodeReader>();
}

gx::Ref* SkeletonNodeReader::createInstance()
{
    return getInstance();
}

gx::Node* SkeletonNodeReader::createBoneNode()
{
    return timeline::SkeletonNode::create();
}

} // namespace studio
