/*
 * Writes the common node options from project XML into a table, and applies a verified table to a
 * given node or to one it creates. The fields themselves are handled by shared helpers; the
 * methods here add the builder check, the verification and the node.
 */
#include "gx/studio/loader/node_reader.h"

#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/internal/scene_buffer.h"
#include "gx/scene/node.h"

namespace studio {

gx::ObjectFactory::TInfo NodeReader::__Type("NodeReader", &NodeReader::createInstance);

NodeReader* NodeReader::getInstance()
{
    static NodeReader* s_instance = new NodeReader();
    return s_instance;
}

gx::Ref* NodeReader::createInstance()
{
    return getInstance();
}

flatbuffers::Offset<flatbuffers::Table> NodeReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    auto options = detail::writeNodeCommonOptions(*builder, detail::readNodeCommonValues(objectData));
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void NodeReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions)
{
    detail::applyNodeCommonOptions(node, detail::verifiedOptions<schema::NodeCommonOptions>(nodeOptions));
}

gx::Node* NodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    // An entry without options gives a bare node.
    const auto* options = detail::verifiedOptions<schema::NodeCommonOptions>(nodeOptions);
    // Null options have two causes, told apart here: a null nodeOptions goes on to a bare node,
    // while a table that was given but did not verify yields no node.
    if (nodeOptions && !options)
        return nullptr;
    gx::Node* node = gx::Node::create();
    detail::applyNodeCommonOptions(node, options);
    return node;
}

} // namespace studio
