#pragma once
// studio::ArmatureNodeReader: the reader of "ArmatureNode" entries, an armature loaded from its data file that plays
// one of its movements or stands parked on its first frame.

#include "gx/studio/loader/node_reader_protocol.h"
#include "gx/base/object_factory.h"
#include "gx/base/ref.h"

#include <string>

namespace studio {

/**
 * Its own table holds only the armature's fields; createNodeWithFlatBuffers applies the common options afterwards
 * through NodeReader. Loading an entry adds its data file's folder to the search paths, once, and only when that
 * folder lies under the resource root or the writable folder.
 */
class ArmatureNodeReader : public gx::Ref, public NodeReaderProtocol
{
public:
    static gx::ObjectFactory::TInfo __Type;

    /** The shared reader, made on first use and never released; null only when memory ran out. */
    static ArmatureNodeReader* getInstance();
    /** getInstance(), for the object factory (which adds no reference). */
    static gx::Ref* createInstance();

    /** "IsLoop" and "IsAutoPlay" are true only for "True", so an element without them parks its armature. */
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    /** Loads the data file (nothing when it does not exist), names the armature, then plays or parks it. */
    void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions) override;
    /** Null when the table does not verify. */
    gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;

    /** The file's name after its last "/" or "\" and before its last "." ("a/b/hero.json" gives "hero"). */
    static std::string getArmatureName(const std::string& fileName);
};

} // namespace studio
