/*
 * Reads and writes plain nodes that carry nothing beyond the common node options. The XML side
 * packs those options into a SingleNodeProps table, and the loading side verifies such a table
 * before applying it to a given node or a new one.
 */
#include "gx/studio/loader/single_node_reader.h"

#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/internal/scene_buffer.h"
#include "gx/scene/node.h"

namespace studio {

gx::ObjectFactory::TInfo SingleNodeReader::__Type("SingleNodeReader", &SingleNodeReader::createInstance);

SingleNodeReader* SingleNodeReader::getInstance()
{
    // Made on the first call, with the language ensuring a single construction, and not deleted.
    static SingleNodeReader* s_instance = new SingleNodeReader();
    return s_instance;
}

gx::Ref* SingleNodeReader::createInstance()
{
    return getInstance();
}

flatbuffers::Offset<flatbuffers::Table> SingleNodeReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    // The common options are finished first because FlatBuffers cannot nest one table's
    // construction in another's; the outer table then stores their offset.
    auto base = detail::writeNodeCommonOptions(*builder, detail::readNodeCommonValues(objectData));
    return flatbuffers::Offset<flatbuffers::Table>(schema::CreateSingleNodeProps(*builder, base).o);
}

void SingleNodeReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions)
{
    // A table that fails verification leaves the node as it was.
    if (const auto* options = detail::verifiedOptions<schema::SingleNodeProps>(nodeOptions))
        detail::applyNodeCommonOptions(node, options->baseOptions());
}

gx::Node* SingleNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    const auto* options = detail::verifiedOptions<schema::SingleNodeProps>(nodeOptions);
    // Checked before the node is created, so a bad table yields null and not a node with default
    // settings.
    if (!options)
        return nullptr;
    gx::Node* node = gx::Node::create();
    detail::applyNodeCommonOptions(node, options->baseOptions());
    return node;
}

} // namespace studio
