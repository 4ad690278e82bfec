/*
 * Writes the option table of nested scene entries from project XML, and applies the common options
 * of such a table to a node that already exists. The two public writers share writeOptions and
 * differ only in the file name they store. Asked to create a node, the reader always answers null.
 */
#include "gx/studio/loader/project_node_reader.h"

#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/internal/resource_elements.h"
#include "gx/studio/loader/internal/scene_buffer.h"

#include <tinyxml2.h>

namespace studio {

ProjectNodeReader* ProjectNodeReader::getInstance()
{
    static ProjectNodeReader* s_instance = new ProjectNodeReader();
    return s_instance;
}

std::string ProjectNodeReader::sceneFileName(const std::string& projectPath)
{
    // For example, "ui/Menu.abc" becomes "ui/Menu.gsb", and "Menu", which has no dot, becomes
    // "Menu.gsb".
    const size_t dot = projectPath.rfind('.');
    return (dot == std::string::npos ? projectPath : projectPath.substr(0, dot)) + ".gsb";
}

namespace {

flatbuffers::Offset<flatbuffers::Table> writeOptions(const tinyxml2::XMLElement* objectData,
                                                     flatbuffers::FlatBufferBuilder* builder, bool asSceneFile)
{
    if (!builder)
        return 0;
    auto base = detail::writeNodeCommonOptions(*builder, detail::readNodeCommonValues(objectData));
    // The fallback of 1 is written out like any other speed, because a field left out of the table
    // reads back as its default and not as 1. An element without the attribute thus stays distinct
    // from one that says "0".
    float speed = 1.0f;
    if (const char* value = objectData ? objectData->Attribute("InnerActionSpeed") : nullptr)
        speed = detail::xmlFloat(value);
    // Stays empty when the element names no file. The pointer passed on is still not null, so the
    // table then holds an empty string and not an absent field.
    std::string fileName;
    if (const tinyxml2::XMLElement* fileData = detail::findResourceElements(objectData).fileData) {
        if (const char* path = fileData->Attribute("Path"))
            fileName = asSceneFile ? ProjectNodeReader::sceneFileName(path) : path;
    }
    // A speed of 0 is the table's default and is left out.
    auto props = schema::CreateProjectNodePropsDirect(*builder, base, fileName.c_str(), speed);
    return flatbuffers::Offset<flatbuffers::Table>(props.o);
}

} // namespace

flatbuffers::Offset<flatbuffers::Table> ProjectNodeReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    return writeOptions(objectData, builder, true);
}

flatbuffers::Offset<flatbuffers::Table> ProjectNodeReader::createOptionsKeepingFileName(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    return writeOptions(objectData, builder, false);
}

void ProjectNodeReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions)
{
    // Only the common options reach the node; the stored file name and inner speed are not used
    // here.
    if (const auto* options = detail::verifiedOptions<schema::ProjectNodeProps>(nodeOptions))
        detail::applyNodeCommonOptions(node, options->baseOptions());
}

gx::Node* ProjectNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table*)
{
    return nullptr;
}

} // namespace studio
