/*
 * Converts a studio project file from XML into a FlatBuffers scene buffer with its node tree,
 * timelines, animation ranges and texture lists. The conversion finds the content element, then
 * builds its sections into m_builder, and writeNodeTree recurses through the nodes and leaves
 * their options to readers. FlatBuffers allows no string, vector or table to be started inside an
 * open table, so parts are written before whatever refers to them. Texture strings collect in
 * members on the way and are listed near the end. The serializer keeps the builder it returns,
 * until purge or a later conversion replaces it.
 */
#include "gx/studio/loader/flat_buffers_serialize.h"

#include "gx/studio/loader/com_audio_reader.h"
#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/node_reader_protocol.h"
#include "gx/studio/loader/project_node_reader.h"
#include "gx/studio/loader/scene_file_generated.h"
#include "gx/studio/loader/studio_object_types.h"
#include "gx/files/file_utils.h"
#include "gx/base/log.h"
#include "gx/base/object_factory.h"

#include <flatbuffers/flatbuffers.h>
#include <tinyxml2.h>

namespace studio {
namespace {

using detail::orEmpty;
using detail::xmlBool;
using detail::xmlFloat;
using detail::xmlInt;
using tinyxml2::XMLElement;
using Builder = flatbuffers::FlatBufferBuilder;

bool named(const XMLElement* element, const char* name)
{
    return detail::is(element->Name(), name);
}

// Attribute-less: a "Content" with attributes describes something else and is walked through.
bool isSceneContent(const XMLElement* element)
{
    return named(element, "Content") && !element->FirstAttribute();
}

// Frame elements say "Tween" only to turn it off; only the exact "True" keeps it on.
bool tweenOf(const XMLElement* frame)
{
    const char* value = frame->Attribute("Tween");
    return !value || xmlBool(value);
}

// ---- Timeline tables

enum class FrameKind
{
    // Each value matches one frame table and one field of FrameHolder. A new one needs a function
    // that writes its table, a case in createFrame and a row in kFrameKinds.
    Point,
    Scale,
    Color,
    Texture,
    Event,
    Int,
    Bool,
    InnerAction,
    Blend,
};

// The frame table each timeline property is written with.
const struct
{
    // Properties of the same shape share a table: RotationSkew and AnchorPoint are X and Y pairs
    // like Scale, and Alpha and ZOrder are single integers. The reading side therefore has to go
    // by the timeline's property name, not by the table alone.
    const char* property;
    FrameKind kind;
} kFrameKinds[] = {
    {"VisibleForFrame", FrameKind::Bool}, {"Position", FrameKind::Point},     {"Scale", FrameKind::Scale},
    {"RotationSkew", FrameKind::Scale},   {"CColor", FrameKind::Color},       {"FileData", FrameKind::Texture},
    {"FrameEvent", FrameKind::Event},     {"Alpha", FrameKind::Int},          {"AnchorPoint", FrameKind::Scale},
    {"ZOrder", FrameKind::Int},           {"ActionValue", FrameKind::InnerAction}, {"BlendFunc", FrameKind::Blend},
};

// Null means that no table fits the property, and createTimeline then writes the timeline without
// frames. The pointer refers into the static table, so it stays valid.
const FrameKind* frameKindOf(const char* property)
{
    for (const auto& row : kFrameKinds) {
        if (detail::is(row.property, property))
            return &row.kind;
    }
    return nullptr;
}

// From the frame element's first child element; none when the frame has no child element.
flatbuffers::Offset<schema::EasingData> createEasingData(Builder& b, const XMLElement* easing)
{
    if (!easing)
        return 0;
    const char* typeText = easing->Attribute("Type");
    // An easing element without a "Type" is still written, with type -1 and the points it has.
    const int type = typeText ? xmlInt(typeText) : -1;
    std::vector<schema::EasingPointValue> points;
    // The first child element is taken as the point list, and each of its children gives one point
    // in file order, whatever its name. Without a list the vector is written empty.
    if (const XMLElement* list = easing->FirstChildElement()) {
        for (const XMLElement* point = list->FirstChildElement(); point; point = point->NextSiblingElement())
            points.emplace_back(xmlFloat(point->Attribute("X")), xmlFloat(point->Attribute("Y")));
    }
    auto vector = b.CreateVectorOfStructs(points);
    return schema::CreateEasingData(b, type, vector);
}

// The values that the frame tables other than the blend one have in common. The easing is an
// offset into the builder, so a head is good only for the builder it was made with.
struct FrameHead
{
    int32_t frameIndex;
    bool tween;
    flatbuffers::Offset<schema::EasingData> easing;
};

// Writes the easing table as a side effect, so it has to run before the frame's own table is
// started. A frame with FrameIndex="10", no "Tween" and no child element gives index 10, tween on
// and a null easing, which leaves that field out of the table.
FrameHead frameHead(Builder& b, const XMLElement* frame)
{
    return {xmlInt(frame->Attribute("FrameIndex")), tweenOf(frame), createEasingData(b, frame->FirstChildElement())};
}

flatbuffers::Offset<schema::PointFrameData> createPointFrame(Builder& b, const XMLElement* frame)
{
    const FrameHead head = frameHead(b, frame);
    // The position is a FlatBuffers struct, copied into the table itself, so the address of a
    // local is enough.
    const schema::PositionValue position(xmlFloat(frame->Attribute("X")), xmlFloat(frame->Attribute("Y")));
    return schema::CreatePointFrameData(b, head.frameIndex, head.tween, &position, head.easing);
}

// Writes the frames of Scale, RotationSkew and AnchorPoint alike; the numbers are passed on as
// they are read, with no conversion between the three.
flatbuffers::Offset<schema::ScaleFrameData> createScaleFrame(Builder& b, const XMLElement* frame)
{
    const FrameHead head = frameHead(b, frame);
    const schema::ScaleValue scale(xmlFloat(frame->Attribute("X")), xmlFloat(frame->Attribute("Y")));
    return schema::CreateScaleFrameData(b, head.frameIndex, head.tween, &scale, head.easing);
}

flatbuffers::Offset<schema::ColorFrameData> createColorFrame(Builder& b, const XMLElement* frame)
{
    const FrameHead head = frameHead(b, frame);
    // The arguments run alpha, red, green, blue, so the starting value is opaque black. Each
    // child's result is handed on to the next child.
    schema::ColorValue color(255, 0, 0, 0);
    for (const XMLElement* child = frame->FirstChildElement(); child; child = child->NextSiblingElement())
        color = detail::readColorValue(child, color);
    // The timeline carries opacity on its own; a colour frame is always opaque.
    color = schema::ColorValue(255, color.r(), color.g(), color.b());
    return schema::CreateColorFrameData(b, head.frameIndex, head.tween, &color, head.easing);
}

flatbuffers::Offset<schema::TextureFrameData> createTextureFrame(Builder& b, const XMLElement* frame)
{
    FlatBuffersSerialize* serializer = FlatBuffersSerialize::getInstance();
    const FrameHead head = frameHead(b, frame);
    std::string path;
    std::string plist;
    int resourceType = 0;
    for (const XMLElement* child = frame->FirstChildElement(); child; child = child->NextSiblingElement()) {
        // Only file elements: an easing element's "Type" is a curve number, not a resource kind.
        const char* pathText = child->Attribute("Path");
        if (!pathText)
            continue;
        // With several file elements the last path wins, while the plist and the type keep an
        // earlier element's value when a later one lacks the attribute.
        path = pathText;
        if (const char* value = child->Attribute("Plist"))
            plist = value;
        if (const char* value = child->Attribute("Type"))
            resourceType = serializer->getResourceType(value);
        // Puts the plist on the file's texture list, once for each such element, so frames that
        // share a sheet add it repeatedly. This writes a string into the builder, which is
        // possible here because no table is open yet.
        if (resourceType == 1)
            serializer->appendTexture(&b, plist);
    }
    // The Direct form writes both strings before it starts its own table. A frame without a file
    // element still gets a reference, with two empty strings and type 0.
    auto file = schema::CreateResourceRefDirect(b, path.c_str(), plist.c_str(), resourceType);
    return schema::CreateTextureFrameData(b, head.frameIndex, head.tween, file, head.easing);
}

flatbuffers::Offset<schema::EventFrameData> createEventFrame(Builder& b, const XMLElement* frame)
{
    const FrameHead head = frameHead(b, frame);
    auto value = b.CreateString(orEmpty(frame->Attribute("Value")));
    return schema::CreateEventFrameData(b, head.frameIndex, head.tween, value, head.easing);
}

flatbuffers::Offset<schema::IntFrameData> createIntFrame(Builder& b, const XMLElement* frame)
{
    const FrameHead head = frameHead(b, frame);
    return schema::CreateIntFrameData(b, head.frameIndex, head.tween, xmlInt(frame->Attribute("Value")),
                                      head.easing);
}

flatbuffers::Offset<schema::BoolFrameData> createBoolFrame(Builder& b, const XMLElement* frame)
{
    const FrameHead head = frameHead(b, frame);
    const char* value = frame->Attribute("Value");
    // A frame without "Value" is written as true: for VisibleForFrame, leaving it out means
    // visible.
    return schema::CreateBoolFrameData(b, head.frameIndex, head.tween, !value || xmlBool(value), head.easing);
}

flatbuffers::Offset<schema::InnerActionFrameData> createInnerActionFrame(Builder& b, const XMLElement* frame)
{
    const FrameHead head = frameHead(b, frame);
    // 0 is the result for "LoopAction" and also for a missing or unknown value; "NoLoopAction"
    // gives 1 and "SingleFrame" gives 2.
    int type = 0;
    if (const char* value = frame->Attribute("InnerActionType")) {
        if (detail::is(value, "LoopAction"))
            type = 0;
        else if (detail::is(value, "NoLoopAction"))
            type = 1;
        else if (detail::is(value, "SingleFrame"))
            type = 2;
    }
    // The attribute name is spelled so in project files.
    auto name = b.CreateString(orEmpty(frame->Attribute("CurrentAniamtionName")));
    return schema::CreateInnerActionFrameData(b, head.frameIndex, head.tween, type, name,
                                              xmlInt(frame->Attribute("SingleFrameIndex")), head.easing);
}

flatbuffers::Offset<schema::BlendFrameData> createBlendFrame(Builder& b, const XMLElement* frame)
{
    // Blend frames never ease: their easing table is not written.
    const schema::BlendFuncValue blend = detail::readBlendFunc(frame);
    return schema::CreateBlendFrameData(b, xmlInt(frame->Attribute("FrameIndex")), tweenOf(frame), &blend);
}

// A FrameHolder with only the field the data belongs in; the data table is built first, outside the holder.
template <typename Data>
flatbuffers::Offset<schema::FrameHolder> holderOf(Builder& b, flatbuffers::Offset<Data> data,
                                                  void (schema::FrameHolderBuilder::*add)(flatbuffers::Offset<Data>))
{
    // The fields not added stay absent and read back as null, so the one that is present tells the
    // kind of the frame.
    schema::FrameHolderBuilder holder(b);
    (holder.*add)(data);
    return holder.Finish();
}

// In each case the frame's table is complete before holderOf is entered, because arguments are
// evaluated before the call. The member pointer has to name the field of the same table type,
// which the template checks at compile time.
flatbuffers::Offset<schema::FrameHolder> createFrame(Builder& b, FrameKind kind, const XMLElement* frame)
{
    using Holder = schema::FrameHolderBuilder;
    switch (kind) {
    case FrameKind::Point:
        return holderOf(b, createPointFrame(b, frame), &Holder::add_pointFrame);
    case FrameKind::Scale:
        return holderOf(b, createScaleFrame(b, frame), &Holder::add_scaleFrame);
    case FrameKind::Color:
        return holderOf(b, createColorFrame(b, frame), &Holder::add_colorFrame);
    case FrameKind::Texture:
        return holderOf(b, createTextureFrame(b, frame), &Holder::add_textureFrame);
    case FrameKind::Event:
        return holderOf(b, createEventFrame(b, frame), &Holder::add_eventFrame);
    case FrameKind::Int:
        return holderOf(b, createIntFrame(b, frame), &Holder::add_intFrame);
    case FrameKind::Bool:
        return holderOf(b, createBoolFrame(b, frame), &Holder::add_boolFrame);
    case FrameKind::InnerAction:
        return holderOf(b, createInnerActionFrame(b, frame), &Holder::add_innerActionFrame);
    case FrameKind::Blend:
        return holderOf(b, createBlendFrame(b, frame), &Holder::add_blendFrame);
    }
    // The switch names each FrameKind and has no default, so a compiler can warn about a kind
    // added without a case. This line is reached only by a value outside the enumeration.
    return 0;
}

flatbuffers::Offset<schema::TimelineData> createTimeline(Builder& b, const XMLElement* element)
{
    const char* property = orEmpty(element->Attribute("Property"));
    const FrameKind* kind = frameKindOf(property);
    std::vector<flatbuffers::Offset<schema::FrameHolder>> frames;
    if (kind) {
        // Each child element counts as a frame whatever its name, and the property alone picks the
        // table. Frames keep their file order; they are not sorted by index.
        for (const XMLElement* frame = element->FirstChildElement(); frame; frame = frame->NextSiblingElement())
            frames.push_back(createFrame(b, *kind, frame));
    } else if (element->FirstChildElement()) {
        // No frame table fits: the frame list stays empty rather than holding tables nobody can read.
        gx::log("FlatBuffersSerialize: timeline property \"%s\" is unknown; its frames are skipped", property);
    }
    auto name = b.CreateString(property);
    auto vector = b.CreateVector(frames);
    // A timeline of an unknown property is written too, with its name, its action tag and an empty
    // frame list.
    return schema::CreateTimelineData(b, name, xmlInt(element->Attribute("ActionTag")), vector);
}

flatbuffers::Offset<schema::AnimationTimeline> createAnimation(Builder& b, const XMLElement* element)
{
    // The offsets wait in an ordinary vector, since the builder cannot keep its own vector open
    // while the timelines are being written.
    std::vector<flatbuffers::Offset<schema::TimelineData>> timelines;
    for (const XMLElement* timeline = element->FirstChildElement(); timeline;
         timeline = timeline->NextSiblingElement())
        timelines.push_back(createTimeline(b, timeline));
    auto vector = b.CreateVector(timelines);
    auto name = b.CreateString(orEmpty(element->Attribute("ActivedAnimationName")));
    return schema::CreateAnimationTimeline(b, xmlInt(element->Attribute("Duration")),
                                           xmlFloat(element->Attribute("Speed")), vector, name);
}

flatbuffers::Offset<schema::AnimationRange> createAnimationInfo(Builder& b, const XMLElement* element)
{
    auto name = b.CreateString(orEmpty(element->Attribute("Name")));
    return schema::CreateAnimationRange(b, name, xmlInt(element->Attribute("StartIndex")),
                                        xmlInt(element->Attribute("EndIndex")));
}

// ---- Node tree

std::string childClassType(const XMLElement* child)
{
    // A node without a "ctype" is a plain node: it becomes "NodeObjectData", which writeNodeTree
    // shortens to "Node".
    const char* ctype = child->Attribute("ctype");
    return ctype ? ctype : "NodeObjectData";
}

} // namespace

FlatBuffersSerialize* FlatBuffersSerialize::getInstance()
{
    // Made at the first call and never deleted. purge drops the builder but leaves this instance
    // in place.
    static FlatBuffersSerialize* s_instance = new FlatBuffersSerialize();
    return s_instance;
}

FlatBuffersSerialize::FlatBuffersSerialize()
{
    registerObjectTypes();
}

FlatBuffersSerialize::~FlatBuffersSerialize() = default;

void FlatBuffersSerialize::purge()
{
    // Builder pointers returned by earlier conversions dangle after this, and the node tree
    // methods return a null offset until the next conversion makes a builder.
    m_builder.reset();
}

// "Normal" and "Default" give 0 and other names give 1, an empty or unknown one included.
// "MarkedSubImage" gives 0 only while m_isSimulator is set.
int FlatBuffersSerialize::getResourceType(const std::string& key) const
{
    if (key == "Normal" || key == "Default")
        return 0;
    if (m_isSimulator && key == "MarkedSubImage")
        return 0;
    return 1;
}

// Keeps the string's bare offset, not its text, so the entry has a meaning only in the builder
// that was passed in. It must not be called while a table is open in that builder. A null builder
// adds nothing.
void FlatBuffersSerialize::appendTexture(flatbuffers::FlatBufferBuilder* builder, const std::string& plist)
{
    if (builder)
        m_textures.push_back(builder->CreateString(plist).o);
}

void FlatBuffersSerialize::clearTextures()
{
    m_textures.clear();
    m_texturesPng.clear();
}

// Returns null after a log line when the file is not found, does not parse or has no scene
// content. Those returns come before m_builder is replaced, so the result of an earlier conversion
// survives them.
flatbuffers::FlatBufferBuilder* FlatBuffersSerialize::serializeFlatBuffersWithXMLFile(const std::string& fileName)
{
    gx::FileUtils* files = gx::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(fileName);
    if (fullPath.empty()) {
        gx::log("FlatBuffersSerialize: project file \"%s\" not found", fileName.c_str());
        return nullptr;
    }
    const std::string text = files->getStringFromFile(fullPath);
    // tinyxml2 expands only the built-in and numeric entities, never an external one.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // An empty text fails here as well, since tinyxml2 reports an empty document as an error.
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        gx::log("FlatBuffersSerialize: \"%s\" is not well-formed XML: %s", fileName.c_str(), document.ErrorStr());
        return nullptr;
    }

    m_version.clear();
    const XMLElement* content = nullptr;
    const XMLElement* root = document.RootElement();
    // The walk steps into an element's first child if it has one and otherwise to its next
    // sibling. With a childless PropertyGroup followed by a Content that has attributes and holds
    // a bare Content, it takes the version from the first, enters the second and stops at the
    // third.
    for (const XMLElement* element = root ? root->FirstChildElement() : nullptr; element;) {
        if (named(element, "PropertyGroup")) {
            if (const char* version = element->Attribute("Version"))
                m_version = version;
        }
        if (isSceneContent(element)) {
            content = element;
            break;
        }
        const XMLElement* child = element->FirstChildElement();
        element = child ? child : element->NextSiblingElement();
    }
    if (!content) {
        gx::log("FlatBuffersSerialize: \"%s\" has no scene content", fileName.c_str());
        return nullptr;
    }

    // A director purge may have emptied the factory since the converter was made.
    registerObjectTypes();
    // Sheets a reader appended outside a conversion belong to another builder.
    clearTextures();
    // Frees the previous conversion's buffer, so its builder pointer ends here. 1024 is a starting
    // size; the builder grows as needed.
    m_builder = std::make_unique<Builder>(1024);
    Builder& b = *m_builder;

    // Both offsets start as null, and a section missing from the content leaves its field out of
    // the scene table.
    flatbuffers::Offset<schema::AnimationTimeline> animation;
    flatbuffers::Offset<schema::SceneObject> nodeTree;
    std::vector<flatbuffers::Offset<schema::AnimationRange>> ranges;
    bool hasRanges = false;
    // The sections may come in any order. When one is repeated, the last Animation or ObjectData
    // is the one used, while the ranges of several AnimationLists add up.
    for (const XMLElement* element = content->FirstChildElement(); element; element = element->NextSiblingElement()) {
        if (named(element, "Animation")) {
            animation = createAnimation(b, element);
        } else if (named(element, "ObjectData")) {
            std::string classType = childClassType(element);
            // Only the root is renamed this way; the types of its descendants go to writeNodeTree
            // as childClassType gives them.
            if (classType == "GameNodeObjectData" || classType == "GameLayerObjectData")
                classType = "NodeObjectData";
            // The simulator form applies to the whole tree, so nested project files keep their
            // names at every depth.
            nodeTree = createNodeTreeForSimulator(element, classType);
        } else if (named(element, "AnimationList")) {
            hasRanges = true;
            for (const XMLElement* info = element->FirstChildElement(); info; info = info->NextSiblingElement())
                ranges.push_back(createAnimationInfo(b, info));
        }
    }

    // Turns the bare offsets back into typed ones, which CreateVector needs to store them as
    // references to strings.
    auto toStrings = [](const std::vector<uint32_t>& offsets) {
        std::vector<flatbuffers::Offset<flatbuffers::String>> strings;
        strings.reserve(offsets.size());
        for (uint32_t offset : offsets)
            strings.emplace_back(offset);
        return strings;
    };
    auto version = m_version.empty() ? 0 : b.CreateString(m_version);
    // The texture lists have to wait until the sections above are written, because texture frames
    // add to them along the way.
    auto textures = b.CreateVector(toStrings(m_textures));
    auto texturesPng = b.CreateVector(toStrings(m_texturesPng));
    // The timeline reader needs the range list beside the timelines; projects without one get an empty list.
    auto animationList = hasRanges || !animation.IsNull() ? b.CreateVector(ranges) : 0;
    // Finish closes the buffer, so everything the scene refers to has to be in the builder by now.
    b.Finish(schema::CreateSceneFile(b, version, textures, texturesPng, nodeTree, animation, animationList));
    clearTextures();
    return m_builder.get();
}

flatbuffers::Offset<schema::SceneObject> FlatBuffersSerialize::createNodeTree(const XMLElement* objectData,
                                                                              const std::string& classType)
{
    return writeNodeTree(objectData, classType, false);
}

flatbuffers::Offset<schema::SceneObject>
FlatBuffersSerialize::createNodeTreeForSimulator(const XMLElement* objectData, const std::string& classType)
{
    return writeNodeTree(objectData, classType, true);
}

flatbuffers::Offset<schema::SceneObject>
FlatBuffersSerialize::writeNodeTree(const XMLElement* objectData, const std::string& classType, bool simulator)
{
    // There is no builder before the first conversion or after purge, and the caller then gets a
    // null offset.
    if (!m_builder || !objectData)
        return 0;
    Builder& b = *m_builder;
    // "ButtonObjectData" becomes "Button". A type without the suffix is kept whole, because find
    // then returns npos and substr takes everything.
    const std::string className = classType.substr(0, classType.find("ObjectData"));

    flatbuffers::Offset<flatbuffers::Table> options;
    if (className == "ProjectNode") {
        // The simulator loads nested project files as they are named.
        options = simulator ? ProjectNodeReader::createOptionsKeepingFileName(objectData, &b)
                            : ProjectNodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, &b);
    } else if (className == "SimpleAudio") {
        options = ComAudioReader::getInstance()->createOptionsWithFlatBuffers(objectData, &b);
    } else {
        // The factory hands out the shared reader and adds no reference to it.
        gx::Ref* object = gx::ObjectFactory::getInstance()->createObject(mapStudioClassName(className) + "Reader");
        // When no suitable reader comes back, the options stay null and the node is still written
        // with its name and children, so the rest of the tree is kept.
        if (auto* reader = dynamic_cast<NodeReaderProtocol*>(object))
            options = reader->createOptionsWithFlatBuffers(objectData, &b);
    }

    // Children are written depth first and their offsets kept in file order. A node without a
    // "Children" element gets an empty vector.
    std::vector<flatbuffers::Offset<schema::SceneObject>> children;
    if (const XMLElement* list = objectData->FirstChildElement("Children")) {
        for (const XMLElement* child = list->FirstChildElement(); child; child = child->NextSiblingElement())
            children.push_back(writeNodeTree(child, childClassType(child), simulator));
    }

    // The name is stored without the suffix but before mapStudioClassName is applied, so it can
    // differ from the name the reader was looked up by.
    auto name = b.CreateString(className);
    auto childVector = b.CreateVector(children);
    flatbuffers::Offset<schema::OptionsHolder> holder;
    // Readers write tables of different types, and the offset is merely relabelled to fit one
    // common field. The buffer does not record the real type, so the reading side has to choose it
    // from the class name.
    if (!options.IsNull())
        holder = schema::CreateOptionsHolder(b, flatbuffers::Offset<schema::ReaderOptionsTable>(options.o));
    auto custom = b.CreateString(orEmpty(objectData->Attribute("CustomClassName")));
    return schema::CreateSceneObject(b, name, childVector, holder, custom);
}

namespace detail {

void resetSimulatorFlagForTesting()
{
    // Resets the flag on the shared instance, making that instance if there is none yet. The
    // builder and the texture lists stay as they are.
    FlatBuffersSerialize::getInstance()->m_isSimulator = false;
}

} // namespace detail

} // namespace studio
