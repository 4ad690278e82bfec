#pragma once
// studio::FlatBuffersSerialize: converts a project file (the XML text form of a scene) into a binary scene buffer
// in memory, and holds the state the readers use while they write their tables (simulator flag, the scene's
// sprite-sheet list, the resource kind of a "Type" text).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace flatbuffers {
class FlatBufferBuilder;
template <typename T>
struct Offset;
} // namespace flatbuffers

namespace tinyxml2 {
class XMLElement;
}

namespace studio {

namespace schema {
struct SceneObject;
}

namespace detail {
/** Tests only: the simulator flag back to its start value. */
void resetSimulatorFlagForTesting();
} // namespace detail

class FlatBuffersSerialize
{
public:
    /** The shared converter, made on first use (which registers the reader names). */
    static FlatBuffersSerialize* getInstance();

    /**
     * Converts the project file into a finished scene buffer held by the converter's builder, which is returned;
     * the caller reads the buffer, then calls purge. Null, with a log line, when the file cannot be read, is not
     * well-formed XML, or has no attribute-less "Content" element. One conversion at a time, main thread only.
     */
    flatbuffers::FlatBufferBuilder* serializeFlatBuffersWithXMLFile(const std::string& fileName);

    /** Writes the entry of an object element and its "Children" with the current builder (nested project
     *  nodes take the project node reader's table). classType is a "ctype" text ("SpriteObjectData"). */
    flatbuffers::Offset<schema::SceneObject> createNodeTree(const tinyxml2::XMLElement* objectData,
                                                            const std::string& classType);
    /** The same, but a nested project node keeps its file name as written (the simulator loads project files). */
    flatbuffers::Offset<schema::SceneObject> createNodeTreeForSimulator(const tinyxml2::XMLElement* objectData,
                                                                        const std::string& classType);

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
    /** Empties the texture lists, at the start and the end of a conversion. */
    void clearTextures();

    flatbuffers::FlatBufferBuilder* getBuilder() const { return m_builder.get(); }
    /** The "Version" of the project file converted last ("" when it has none). */
    const std::string& getVersion() const { return m_version; }

    ~FlatBuffersSerialize();

private:
    FlatBuffersSerialize();
    friend void detail::resetSimulatorFlagForTesting();

    flatbuffers::Offset<schema::SceneObject> writeNodeTree(const tinyxml2::XMLElement* objectData,
                                                           const std::string& classType, bool simulator);

    std::vector<uint32_t> m_textures;
    std::vector<uint32_t> m_texturesPng;
    bool m_isSimulator = false;
    std::unique_ptr<flatbuffers::FlatBufferBuilder> m_builder;
    std::string m_version;
};

} // namespace studio
