/*
 * Turns a bone's project XML into a stored table and such a table back into a bone node. Writing
 * puts the common node options first and the bone's own fields after them. Loading verifies the
 * table, makes the node through createBoneNode, applies the bone's fields and then the common
 * options. Since that node comes from a virtual call, a derived reader can reuse the whole path
 * for another kind of bone.
 */
#include "gx/studio/loader/bone_node_reader.h"

#include "gx/studio/timeline/bone_node.h"
#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/internal/reader_support.h"
#include "gx/studio/loader/internal/resource_elements.h"

#include <tinyxml2.h>

namespace studio {
namespace {

void apply(timeline::BoneNode* bone, const schema::BoneNodeProps* options)
{
    bone->setDebugDrawLength(options->length());
    if (const schema::BlendFuncValue* blend = options->blendFunc())
        bone->setBlendFunc(gx::BlendFunc(static_cast<uint32_t>(blend->src()), static_cast<uint32_t>(blend->dst())));
}

} // namespace

gx::ObjectFactory::TInfo BoneNodeReader::__Type("BoneNodeReader", &BoneNodeReader::createInstance);

BoneNodeReader* BoneNodeReader::getInstance()
{
    return detail::sharedReader<BoneNodeReader>();
}

gx::Ref* BoneNodeReader::createInstance()
{
    return getInstance();
}

flatbuffers::Offset<flatbuffers::Table> BoneNodeReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    // The nested table must be finished before the bone's own table is started, since a
    // FlatBufferBuilder cannot build one table inside another.
    auto base = detail::writeNodeCommonOptions(*builder, detail::readNodeCommonValues(objectData));
    const char* length = objectData ? objectData->Attribute("Length") : nullptr;
    const schema::BlendFuncValue blend = detail::readBlendFunc(detail::findResourceElements(objectData).blendFunc);
    auto props = schema::CreateBoneNodeProps(*builder, base, length ? detail::xmlFloat(length) : 0.0f, &blend);
    return flatbuffers::Offset<flatbuffers::Table>(props.o);
}

void BoneNodeReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions)
{
    detail::applyVerified(node, nodeOptions, &apply);
}

gx::Node* BoneNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    const auto* options = detail::verifiedOptions<schema::BoneNodeProps>(nodeOptions);
    if (!options)
        return nullptr;
    // An override may return some other node, so the cast decides: null or a node that is no
    // BoneNode ends the load with null.
    auto* bone = dynamic_cast<timeline::BoneNode*>(createBoneNode());
    if (!bone)
        return nullptr;
    apply(bone, options);
    detail::applyNodeCommonOptions(bone, options->baseOptions());
    return bone;
}

gx::Node* BoneNodeReader::createBoneNode()
{
    return timeline::BoneNode::create();
}

} // namespace studio
