/*
 * Builds particle systems from verified option tables and writes those tables from project XML.
 * Creation checks the file reference, then the load's build budget, then the file's existence, and
 * only then asks buildParticles for the system; an entry that fails one of these checks becomes a
 * plain node. Both kinds of node pass through apply, which setPropsWithFlatBuffers uses for
 * existing nodes too.
 */
#include "gx/studio/loader/particle_reader.h"

#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/internal/entry_builds.h"
#include "gx/studio/loader/internal/resource_elements.h"
#include "gx/studio/loader/internal/scene_buffer.h"
#include "gx/files/file_utils.h"
#include "gx/particles/particle_system_quad.h"

namespace studio {
namespace {

void apply(gx::Node* node, const schema::ParticleProps* options)
{
    // A plain node fails the cast and takes just the common options. A particle system whose table
    // has no blend function keeps the one it already has.
    if (auto* particles = dynamic_cast<gx::ParticleSystemQuad*>(node)) {
        if (const schema::BlendFuncValue* blend = options->blendFunc())
            particles->setBlendFunc(
                gx::BlendFunc(static_cast<uint32_t>(blend->src()), static_cast<uint32_t>(blend->dst())));
    }
    detail::applyNodeCommonOptions(node, options->baseOptions());
}

} // namespace

gx::ObjectFactory::TInfo ParticleReader::__Type("ParticleReader", &ParticleReader::createInstance);

ParticleReader* ParticleReader::getInstance()
{
    static ParticleReader* s_instance = new ParticleReader();
    return s_instance;
}

gx::Ref* ParticleReader::createInstance()
{
    return getInstance();
}

flatbuffers::Offset<flatbuffers::Table> ParticleReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    // The common options and the file reference are finished before the particle table that points
    // to them, as FlatBuffers tables cannot be built inside one another.
    auto base = detail::writeNodeCommonOptions(*builder, detail::readNodeCommonValues(objectData));
    const detail::ResourceElements elements = detail::findResourceElements(objectData);
    // The kind is always a plain file here, whatever "Type" says.
    auto fileData = detail::writeResourceRef(*builder, detail::readResourceValues(elements.fileData));
    // FlatBuffers stores a struct inline, so its bytes are copied into the table during the call
    // and the address of a local is enough.
    const schema::BlendFuncValue blend = detail::readBlendFunc(elements.blendFunc);
    return flatbuffers::Offset<flatbuffers::Table>(schema::CreateParticleProps(*builder, base, fileData, &blend).o);
}

void ParticleReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions)
{
    const auto* options = detail::verifiedOptions<schema::ParticleProps>(nodeOptions);
    if (node && options)
        apply(node, options);
}

gx::Node* ParticleReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    const auto* options = detail::verifiedOptions<schema::ParticleProps>(nodeOptions);
    if (!options)
        return nullptr;
    const schema::ResourceRef* file = options->fileData();
    const std::string path = file ? detail::text(file->path()) : std::string();
    // Past the load's budget the entry is left out without its file being looked at.
    if (file && file->resourceType() == 0 && !path.empty() && !detail::SceneLoadBudget::buildSpent() &&
        gx::FileUtils::getInstance()->isFileExist(path)) {
        // Entries naming one file share its one reading in the load.
        gx::Node* node = nullptr;
        const detail::FileEntry built = detail::buildParticles(path, 0, node);
        if (built == detail::FileEntry::Failed)
            return nullptr;
        if (auto* particles = dynamic_cast<gx::ParticleSystemQuad*>(node)) {
            apply(particles, options);
            // Set on each system built here, whatever type it had after building. apply does not
            // touch it, so setPropsWithFlatBuffers leaves a node's position type alone.
            particles->setPositionType(gx::ParticleSystem::PositionType::EMITTER);
            return particles;
        }
    }
    // A stand-in keeps the stored name, transform and action tag for the scene's layout and timelines.
    detail::SceneLoadBudget::noteBuiltPlain();
    gx::Node* node = gx::Node::create();
    if (node)
        apply(node, options);
    return node;
}

} // namespace studio
