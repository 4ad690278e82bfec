// The binary armature reader of DataReaderHelper: the JSON file's keys in a binary studio data tree, every value
// stored as text, some members found by position. BinaryDocument checks the container, its tables and texts; this
// reader checks the positions it reads, so a node too short for them gives no record and a log line.
#include "gx/studio/armature/data_reader_helper.h"

#include "gx/studio/format/binary_document.h"
#include "gx/studio/armature/internal/armature_reading.h"
#include "gx/studio/format/internal/binary_children.h"
#include "gx/files/path_check.h"
#include "gx/base/log.h"
#include "gx/base/utils.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace studio {

namespace {

using detail::kVersionColorMember;
using detail::kVersionFrameIndex;
using Node = BinaryNode;

// What getType reports for an object node; the root must have this type, and a colour too before
// its channels are read.
constexpr int kObjectType = 3;

using Children = detail::BinaryChildren;

// Walks one parsed document and fills the load context. Each record reader returns a new record
// whose reference belongs to the caller, which stores it and, frames aside, releases it.
// readArmature and readBoneDisplay may return null; the others do not, so their results are used
// without a test. The context's contentScale and formatVersion are set during the walk and steer
// the functions that run later.
class BinaryReader
{
public:
    BinaryReader(const BinaryDocument& loader, LoadContext& context) : m_loader(loader), m_context(context) {}

    void readRoot(const Node& root);

private:
    const char* key(const Node& node) const { return node.getName(&m_loader); }
    const char* text(const Node& node) const { return node.getValueText(&m_loader); }
    bool is(const Node& node, const char* name) const { return std::strcmp(key(node), name) == 0; }
    Children children(const Node& node) const { return Children(node, m_loader); }

    // Integers as the C library reads them, held inside the int range.
    int integer(const Node& node) const
    {
        // Text that does not start with a number gives 0 and trailing text is dropped, so "12px"
        // gives 12. The tests matter where long is wider than int: "3000000000" is held at
        // 2147483647 instead of being changed by the cast.
        const long value = std::strtol(text(node), nullptr, 10);
        if (value > INT_MAX)
            return INT_MAX;
        if (value < INT_MIN)
            return INT_MIN;
        return static_cast<int>(value);
    }
    float number(const Node& node) const { return static_cast<float>(gx::utils::atof(text(node))); }
    // Only the text "1" is true.
    bool flag(const Node& node) const { return std::strcmp(text(node), "1") == 0; }

    void skipped(const char* what) const
    {
        gx::log("DataReaderHelper: \"%s\": %s has too few members; skipped", m_context.filePath.c_str(), what);
    }

    ArmatureData* readArmature(const Node& node);
    BoneData* readBone(const Node& node);
    DisplayData* readBoneDisplay(const Node& node);
    AnimationData* readAnimation(const Node& node);
    MovementData* readMovement(const Node& node);
    MovementBoneData* readMovementBone(const Node& node);
    FrameData* readFrame(const Node& node);
    TextureData* readTexture(const Node& node);
    ContourData* readContour(const Node& node);
    void readTransform(const Node& node, BaseData& data);
    void readColor(const Node& color, BaseData& data);

    // Read is a pointer to one of the reader's member functions, called on each list element. A
    // null record is left out and the rest stay in file order. The list keeps its own reference,
    // so the first one is released.
    template <typename Record, typename Read>
    void readEach(const Node& list, Read read, gx::Vector<Record*>& out)
    {
        for (const Node& element : children(list))
            if (Record* record = (this->*read)(element)) {
                out.pushBack(record);
                record->release();
            }
    }

    const BinaryDocument& m_loader;
    LoadContext& m_context;
};

void BinaryReader::readRoot(const Node& root)
{
    // Members act in file order: a scale holds only for records read after it, and 1 serves files
    // without one. Armatures likewise have to come before animations, since readArmature sets the
    // formatVersion that readMovementBone and readFrame test.
    m_context.contentScale = 1.0f;
    const Children members = children(root);
    for (const Node& member : members) {
        if (is(member, "content_scale"))
            m_context.contentScale = number(member);
        else if (is(member, "armature_data"))
            readEach(member, &BinaryReader::readArmature, m_context.armatures);
        else if (is(member, "animation_data"))
            readEach(member, &BinaryReader::readAnimation, m_context.animations);
        else if (is(member, "texture_data"))
            readEach(member, &BinaryReader::readTexture, m_context.textures);
    }

    if (!m_context.autoLoadSpriteFile)
        return;
    // A second walk, so the sheets are queued after all records have been read, wherever the file
    // puts the path list.
    for (const Node& member : members)
        if (is(member, "config_file_path"))
            for (const Node& path : children(member))
                detail::queueListedSheet(text(path), m_context);
}

ArmatureData* BinaryReader::readArmature(const Node& node)
{
    const Children members = children(node);
    // Positions 1 to 3 are read below without a look at their keys: version, name and bone list.
    // Four members are therefore the least that will do.
    if (members.size() < 4) {
        skipped("an armature");
        return nullptr;
    }
    auto* armature = new ArmatureData();
    armature->init();
    armature->dataVersion = number(members[1]);
    // Set before the bones are read, because readTransform uses it to decide where the colour is.
    // With several armatures, the last one's version stays in force.
    m_context.formatVersion = armature->dataVersion;
    armature->name = text(members[2]);
    for (const Node& boneNode : children(members[3])) {
        BoneData* bone = readBone(boneNode);
        armature->addBoneData(bone);
        bone->release();
    }
    return armature;
}

void BinaryReader::readColor(const Node& color, BaseData& data)
{
    // Raised before the shape is tested: a colour that is not an object of four members leaves the
    // channels as they were, with the flag on.
    data.useColorInfo = true;
    const Children channels = children(color);
    if (color.getType(&m_loader) != kObjectType || channels.size() != 4)
        return;
    // Alpha comes first in the file: "255", "10", "20", "30" gives a 255, r 10, g 20, b 30.
    data.a = integer(channels[0]);
    data.r = integer(channels[1]);
    data.g = integer(channels[2]);
    data.b = integer(channels[3]);
}

// Shared by bones and key frames. Positions are multiplied by contentScale: x "40" at a scale of
// 0.5 gives 20. Unknown keys are passed over, so the callers can walk the same node again for
// their own members, and a missing key leaves the field as it was.
void BinaryReader::readTransform(const Node& node, BaseData& data)
{
    const Children members = children(node);
    for (const Node& member : members) {
        const char* name = key(member);
        if (std::strcmp(name, "x") == 0)
            data.x = number(member) * m_context.contentScale;
        else if (std::strcmp(name, "y") == 0)
            data.y = number(member) * m_context.contentScale;
        else if (std::strcmp(name, "z") == 0)
            data.zOrder = integer(member);
        else if (std::strcmp(name, "kX") == 0)
            data.skewX = number(member);
        else if (std::strcmp(name, "kY") == 0)
            data.skewY = number(member);
        else if (std::strcmp(name, "cX") == 0)
            data.scaleX = number(member);
        else if (std::strcmp(name, "cY") == 0)
            data.scaleY = number(member);
        else if (std::strcmp(name, "color") == 0 && m_context.formatVersion >= kVersionColorMember)
            readColor(member, data);
    }
    // Older files keep the colour as the node's first member.
    if (m_context.formatVersion < kVersionColorMember && members.size() > 0 && children(members[0]).size() > 0)
        readColor(members[0], data);
}

// Position 1 holds the type for every display; for a sprite, position 0 is the name and position 2
// the skin list. Only the type's key is checked. A null result makes readBone leave the display
// out.
DisplayData* BinaryReader::readBoneDisplay(const Node& node)
{
    const Children members = children(node);
    if (members.size() < 2 || !is(members[1], "displayType")) {
        gx::log("DataReaderHelper: \"%s\": a display without its type; skipped", m_context.filePath.c_str());
        return nullptr;
    }
    const int type = integer(members[1]);
    DisplayData* display = nullptr;
    if (type == static_cast<int>(DisplayType::Sprite)) {
        // Tested before the record is made, so the early return has nothing to release; it also
        // guarantees that skins[0] below exists.
        if (members.size() < 3 || children(members[2]).size() == 0) {
            skipped("a sprite display");
            return nullptr;
        }
        const Children skins = children(members[2]);
        auto* sprite = new SpriteDisplayData();
        sprite->displayName = text(members[0]);
        BaseData& skin = sprite->skinData;
        for (const Node& member : children(skins[0])) {
            const char* name = key(member);
            if (std::strcmp(name, "x") == 0)
                skin.x = number(member);
            else if (std::strcmp(name, "y") == 0)
                skin.y = number(member);
            else if (std::strcmp(name, "cX") == 0)
                skin.scaleX = number(member);
            else if (std::strcmp(name, "cY") == 0)
                skin.scaleY = number(member);
            else if (std::strcmp(name, "kX") == 0)
                skin.skewX = number(member);
            else if (std::strcmp(name, "kY") == 0)
                skin.skewY = number(member);
        }
        // The offset is scaled like the positions in readTransform; scale factors and skews do not
        // depend on the content's size and stay as read.
        skin.x *= m_context.contentScale;
        skin.y *= m_context.contentScale;
        display = sprite;
    } else if (type == static_cast<int>(DisplayType::Armature)) {
        display = new ArmatureDisplayData();
        display->displayName = text(node);
    } else if (type == static_cast<int>(DisplayType::Particle)) {
        display = new ParticleDisplayData();
        for (const Node& member : members) {
            // The last accepted "plist" wins. A refused name is logged but the display is still
            // returned, so the displays after it keep their positions.
            if (!is(member, "plist"))
                continue;
            // The name comes from the file: it must stay inside the armature file's folder.
            if (gx::staysInsideFolder(text(member)))
                display->displayName = m_context.baseFilePath + text(member);
            else
                gx::log("DataReaderHelper: \"%s\": particle file \"%s\" is not a relative resource name; ignored",
                        m_context.filePath.c_str(), text(member));
        }
    } else {
        // An unknown type still gives a record with nothing read into it but the file's type
        // number, stored below.
        display = new SpriteDisplayData();
    }
    display->displayType = type;
    return display;
}

// Never null, which readArmature relies on. The node is walked twice: readTransform takes the
// pose, the loop takes the name, parent and displays.
BoneData* BinaryReader::readBone(const Node& node)
{
    auto* bone = new BoneData();
    bone->init();
    readTransform(node, *bone);
    for (const Node& member : children(node)) {
        if (is(member, "name")) {
            bone->name = text(member);
        } else if (is(member, "parent")) {
            bone->parentName = text(member);
        } else if (is(member, "display_data")) {
            for (const Node& displayNode : children(member))
                if (DisplayData* display = readBoneDisplay(displayNode)) {
                    bone->addDisplayData(display);
                    display->release();
                }
        }
    }
    return bone;
}

AnimationData* BinaryReader::readAnimation(const Node& node)
{
    auto* animation = new AnimationData();
    for (const Node& member : children(node)) {
        if (is(member, "name")) {
            animation->name = text(member);
        } else if (is(member, "mov_data")) {
            for (const Node& movementNode : children(member)) {
                MovementData* movement = readMovement(movementNode);
                animation->addMovement(movement);
                movement->release();
            }
        }
    }
    return animation;
}

MovementData* BinaryReader::readMovement(const Node& node)
{
    auto* movement = new MovementData();
    // Stands when the file has no "sc" member.
    movement->scale = 1.0f;
    for (const Node& member : children(node)) {
        const char* name = key(member);
        if (std::strcmp(name, "name") == 0) {
            movement->name = text(member);
        } else if (std::strcmp(name, "lp") == 0) {
            movement->loop = flag(member);
        } else if (std::strcmp(name, "drTW") == 0) {
            // The three frame counts of a movement all pass through heldMovementFrames before they
            // are stored, each with a label naming the value.
            movement->durationTween = detail::heldMovementFrames(integer(member), "a movement tween", m_context);
        } else if (std::strcmp(name, "to") == 0) {
            movement->durationTo = detail::heldMovementFrames(integer(member), "a movement transition", m_context);
        } else if (std::strcmp(name, "dr") == 0) {
            movement->duration = detail::heldMovementFrames(integer(member), "a movement length", m_context);
        } else if (std::strcmp(name, "sc") == 0) {
            movement->scale = number(member);
        } else if (std::strcmp(name, "twE") == 0) {
            movement->tweenEasing = integer(member);
        } else if (std::strcmp(name, "mov_bone_data") == 0) {
            for (const Node& trackNode : children(member)) {
                MovementBoneData* track = readMovementBone(trackNode);
                movement->addMovementBoneData(track);
                track->release();
            }
        }
    }
    return movement;
}

MovementBoneData* BinaryReader::readMovementBone(const Node& node)
{
    auto* track = new MovementBoneData();
    track->init();
    // Older files give a key frame's length, newer ones its start. readFrame tests the same
    // constant, so the two must stay in step or appendFrame would work from a field that was not
    // read.
    const bool startsFromDurations = m_context.formatVersion < kVersionFrameIndex;
    for (const Node& member : children(node)) {
        if (is(member, "name")) {
            track->name = text(member);
        } else if (is(member, "dl")) {
            track->delay = number(member);
        } else if (is(member, "frame_data")) {
            for (const Node& frameNode : children(member))
                detail::appendFrame(*track, readFrame(frameNode), startsFromDurations);
        }
    }
    // Runs once the loop has added all frames, and also for a track without any.
    detail::finishTrack(*track, m_context.formatVersion);
    return track;
}

FrameData* BinaryReader::readFrame(const Node& node)
{
    auto* frame = new FrameData();
    readTransform(node, *frame);
    for (const Node& member : children(node)) {
        const char* name = key(member);
        if (std::strcmp(name, "twE") == 0) {
            frame->tweenEasing = integer(member);
        } else if (std::strcmp(name, "dI") == 0) {
            frame->displayIndex = integer(member);
        } else if (std::strcmp(name, "bd_src") == 0) {
            frame->blendFunc.src = static_cast<uint32_t>(integer(member));
        } else if (std::strcmp(name, "bd_dst") == 0) {
            frame->blendFunc.dst = static_cast<uint32_t>(integer(member));
        } else if (std::strcmp(name, "tweenFrame") == 0) {
            frame->isTween = flag(member);
        } else if (std::strcmp(name, "evt") == 0) {
            frame->eventName = text(member);
        } else if (std::strcmp(name, "dr") == 0) {
            // The version decides which of "dr" and "fi" counts; the other is ignored even when
            // present, so a frame takes its duration or its frameIndex from the file, not both.
            if (m_context.formatVersion < kVersionFrameIndex)
                frame->duration = detail::heldKeyFrames(integer(member), "a key frame length", m_context);
        } else if (std::strcmp(name, "fi") == 0) {
            if (m_context.formatVersion >= kVersionFrameIndex)
                frame->frameIndex = detail::heldKeyFrames(integer(member), "a start frame", m_context);
        } else if (std::strcmp(name, "twEP") == 0) {
            const Children values = children(member);
            // An empty list is skipped before the delete below, so it does not wipe the parameters
            // of an earlier "twEP".
            if (values.size() == 0)
                continue;
            // A second "twEP" replaces the first.
            delete[] frame->easingParams;
            // The count stays 0 until the array exists, so a failed allocation leaves a null
            // pointer with a count of 0 and the rest of the frame is still read. Four values give
            // a count of 4 and indexes 0 to 3.
            frame->easingParamCount = 0;
            frame->easingParams = new (std::nothrow) float[static_cast<size_t>(values.size())];
            if (!frame->easingParams)
                continue;
            frame->easingParamCount = values.size();
            for (int i = 0; i < values.size(); ++i)
                frame->easingParams[i] = number(values[i]);
        }
    }
    return frame;
}

// Sizes and pivots are stored as the file has them; contentScale is not applied here, nor to the
// contour points.
TextureData* BinaryReader::readTexture(const Node& node)
{
    auto* texture = new TextureData();
    texture->init();
    for (const Node& member : children(node)) {
        const char* name = key(member);
        if (std::strcmp(name, "name") == 0) {
            texture->name = text(member);
        } else if (std::strcmp(name, "width") == 0) {
            texture->width = number(member);
        } else if (std::strcmp(name, "height") == 0) {
            texture->height = number(member);
        } else if (std::strcmp(name, "pX") == 0) {
            texture->pivotX = number(member);
        } else if (std::strcmp(name, "pY") == 0) {
            texture->pivotY = number(member);
        } else if (std::strcmp(name, "contour_data") == 0) {
            for (const Node& contourNode : children(member)) {
                ContourData* contour = readContour(contourNode);
                texture->addContourData(contour);
                contour->release();
            }
        }
    }
    return texture;
}

ContourData* BinaryReader::readContour(const Node& node)
{
    auto* contour = new ContourData();
    contour->init();
    for (const Node& member : children(node)) {
        if (!is(member, "vertex"))
            continue;
        // The file lists the outline the other way round.
        const Children vertices = children(member);
        // Counts down from the last: with 3 vertices i is 2, 1, 0 in the body, and with none the
        // test fails at once.
        for (int i = vertices.size(); i-- > 0;) {
            const Children xy = children(vertices[i]);
            // A short vertex is dropped alone; the outline keeps its other points.
            if (xy.size() < 2) {
                skipped("a contour vertex");
                continue;
            }
            gx::Vec2 point(number(xy[0]), number(xy[1]));
            contour->addVertex(point);
        }
        // Only the first "vertex" member is used.
        break;
    }
    return contour;
}

} // namespace

// Checks the container and its root, then hands over to BinaryReader. The early returns leave the
// context untouched, so a failed read adds no records. The document is local, so its nodes may be
// used only until this function returns.
void DataReaderHelper::readBinaryData(const std::string& content, LoadContext* context)
{
    if (!context)
        return;
    BinaryDocument loader;
    if (!loader.readGxBinBuff(reinterpret_cast<const unsigned char*>(content.data()), content.size())) {
        gx::log("DataReaderHelper: \"%s\" is not a readable binary armature file; nothing read",
                context->filePath.c_str());
        return;
    }
    const Node* root = loader.getRootNode();
    // readRoot looks for named members, so the root has to be an object.
    if (!root || root->getType(&loader) != kObjectType) {
        gx::log("DataReaderHelper: \"%s\": the binary armature file's root is not an object; nothing read",
                context->filePath.c_str());
        return;
    }
    BinaryReader(loader, *context).readRoot(*root);
}

} // namespace studio
