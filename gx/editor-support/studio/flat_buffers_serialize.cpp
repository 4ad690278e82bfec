/*
 * Holds the state that readers share during a project-file conversion: the simulator flag, the
 * builder and the sheet names written so far. Constructing the shared object also registers the
 * object types.
 */
#include "gx/editor-support/studio/flat_buffers_serialize.h"

#include "gx/editor-support/studio/studio_object_types.h"

#include <flatbuffers/flatbuffers.h>

namespace studio {

FlatBuffersSerialize* FlatBuffersSerialize::getInstance()
{
    static FlatBuffersSerialize* s_instance = new FlatBuffersSerialize();
    return s_instance;
}

FlatBuffersSerialize::FlatBuffersSerialize()
{
    registerObjectTypes();
}

// Defined here, where FlatBufferBuilder is a complete type, because the unique_ptr member has to
// delete one.
FlatBuffersSerialize::~FlatBuffersSerialize() = default;

void FlatBuffersSerialize::purge()
{
    m_builder.reset();
}

int FlatBuffersSerialize::getResourceType(const std::string& key) const
{
    if (key == "Normal" || key == "Default")
        return 0;
    if (m_isSimulator && key == "MarkedSubImage")
        return 0;
    return 1;
}

void FlatBuffersSerialize::appendTexture(flatbuffers::FlatBufferBuilder* builder, const std::string& plist)
{
    // The stored offset has meaning only within this builder's buffer; a null builder appends
    // nothing.
    if (builder)
        m_textures.push_back(builder->CreateString(plist).o);
}

void FlatBuffersSerialize::clearTextures()
{
    m_textures.clear();
    m_texturesPng.clear();
}

namespace detail {

void resetSimulatorFlagForTesting()
{
    FlatBuffersSerialize::getInstance()->m_isSimulator = false;
}

} // namespace detail

} // namespace studio
