/*
 * Turns an audio entry's XML into a ComAudioProps table and later turns that table back into an
 * audio component. The two halves meet only through the buffer: createOptionsWithFlatBuffers
 * writes it, while setPropsWithFlatBuffers and buildComAudio each verify it before reading. The
 * node gets the common options and the component gets the file, loop flag and name, so a complete
 * entry needs both calls.
 */
#include "gx/studio/loader/com_audio_reader.h"

#include "gx/studio/legacy_scene/com_audio.h"
#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/internal/resource_elements.h"
#include "gx/studio/loader/internal/scene_buffer.h"

#include <tinyxml2.h>

namespace studio {

ComAudioReader* ComAudioReader::getInstance()
{
    static ComAudioReader* s_instance = new ComAudioReader();
    return s_instance;
}

flatbuffers::Offset<flatbuffers::Table> ComAudioReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    // FlatBuffers cannot build one table inside another, so the common options and the file
    // reference are finished before CreateComAudioPropsDirect starts the table that points to
    // them.
    auto base = detail::writeNodeCommonOptions(*builder, detail::readNodeCommonValues(objectData));
    bool loop = false;
    float volume = 0;
    std::string name;
    if (objectData) {
        loop = detail::xmlBool(objectData->Attribute("Loop"));
        volume = detail::xmlFloat(objectData->Attribute("Volume"));
        if (const char* value = objectData->Attribute("Name"))
            name = value;
    }
    // The kind is always 0: a sound is a file.
    detail::ResourceValues file = detail::readResourceValues(detail::findResourceElements(objectData).fileData);
    file.resourceType = 0;
    auto fileData = detail::writeResourceRef(*builder, file);
    // The volume is stored as a whole number with the fraction dropped: 62.5 becomes 62.
    auto props = schema::CreateComAudioPropsDirect(*builder, base, name.c_str(), false, loop,
                                                   static_cast<int32_t>(volume), fileData);
    return flatbuffers::Offset<flatbuffers::Table>(props.o);
}

void ComAudioReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions)
{
    if (const auto* options = detail::verifiedOptions<schema::ComAudioProps>(nodeOptions))
        detail::applyNodeCommonOptions(node, options->baseOptions());
}

gx::Node* ComAudioReader::createNodeWithFlatBuffers(const flatbuffers::Table*)
{
    return nullptr;
}

ComAudio* ComAudioReader::buildComAudio(const flatbuffers::Table* nodeOptions)
{
    const auto* options = detail::verifiedOptions<schema::ComAudioProps>(nodeOptions);
    if (!options)
        return nullptr;
    ComAudio* audio = ComAudio::create();
    if (!audio)
        return nullptr;
    const schema::ResourceRef* file = options->fileData();
    // A reference of another resource type leaves the file unset, yet the component is still
    // returned.
    if (file && file->resourceType() == 0)
        audio->setFile(detail::text(file->path()).c_str());
    audio->setLoop(options->loop());
    audio->setName(detail::text(options->name()));
    return audio;
}

} // namespace studio
