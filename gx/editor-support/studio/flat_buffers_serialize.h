#pragma once
// studio::FlatBuffersSerialize: the project-file converter's shared state, which the readers use while they
// write their tables (simulator flag, the scene's sprite-sheet list, the resource kind of a "Type" text).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace flatbuffers {
class FlatBufferBuilder;
}

namespace studio {

namespace detail {
/** Tests only: the simulator flag back to its start value. */
void resetSimulatorFlagForTesting();
} // namespace detail

class FlatBuffersSerialize
{
public:
    /** The shared converter, made on first use (which registers the reader names). */
    static FlatBuffersSerialize* getInstance();

    /** Deletes the current builder; the caller of a conversion calls it after reading the buffer. */
    void purge();

    /** Resource kind of a project "Type" text: 0 for "Normal", "Default" and, in simulator mode,
     *  "MarkedSubImage"; 1 (a sheet frame) for anything else. */
    int getResourceType(const std::string& key) const;

    bool isSimulator() const { return m_isSimulator; }
    /** Set by the simulator roads before they convert; nothing clears it. */
    void setSimulator() { m_isSimulator = true; }

    /** Writes the sheet name with the builder and appends it to the scene's textures (duplicates kept). */
    void appendTexture(flatbuffers::FlatBufferBuilder* builder, const std::string& plist);
    /** Offsets (in the conversion's builder) of the textures appended so far, in order. */
    const std::vector<uint32_t>& getTextureOffsets() const { return m_textures; }
    /** Empties the texture lists, at the end of a conversion. */
    void clearTextures();

    flatbuffers::FlatBufferBuilder* getBuilder() const { return m_builder.get(); }
    const std::string& getVersion() const { return m_version; }

    ~FlatBuffersSerialize();

private:
    FlatBuffersSerialize();
    friend void detail::resetSimulatorFlagForTesting();

    std::vector<uint32_t> m_textures;
    std::vector<uint32_t> m_texturesPng;
    bool m_isSimulator = false;
    std::unique_ptr<flatbuffers::FlatBufferBuilder> m_builder;
    std::string m_version;
};

} // namespace studio
