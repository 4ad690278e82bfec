#pragma once
// studio::ProjectNodeReader: the options of "ProjectNode" entries, scenes nested in a scene.

#include "gx/studio/loader/node_reader_protocol.h"
#include "gx/base/ref.h"

#include <string>

namespace studio {

/**
 * Not registered with the object factory: the loader builds "ProjectNode" entries itself (loading the nested file
 * and its timeline) and the converter calls the reader directly.
 */
class ProjectNodeReader : public gx::Ref, public NodeReaderProtocol
{
public:
    /** The shared reader, made on first use and never released. */
    static ProjectNodeReader* getInstance();

    /** Writes a ProjectNodeProps: the nested file as ".gsb", and the inner speed (1 where the element gives none). */
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    /** The same, the nested file named as the project names it (the simulator loads project files). */
    static flatbuffers::Offset<flatbuffers::Table> createOptionsKeepingFileName(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder);
    /** Applies the entry's common options to the node. */
    void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions) override;
    /** No node: the loader makes it. */
    gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;

    /** The project's file name as the nested scene file: from its last "." on replaced by ".gsb" (or appended). */
    static std::string sceneFileName(const std::string& projectPath);
};

} // namespace studio
