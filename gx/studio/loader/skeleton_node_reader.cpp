/*
 * Feeds a skeleton node into the inherited bone reading by overriding createBoneNode, the step
 * that makes the node, and registers the shared reader with the object factory as
 * "SkeletonNodeReader".
 */
#include "gx/studio/loader/skeleton_node_reader.h"

#include "gx/studio/loader/internal/reader_support.h"
#include "gx/studio/timeline/skeleton_node.h"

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
