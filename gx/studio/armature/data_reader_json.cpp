// The JSON armature reader of DataReaderHelper. It runs on the main thread or the loading thread and only builds
// records into its LoadContext; every value goes through DictionaryHelper, so a member of the wrong kind reads as
// its default.
#include "gx/studio/armature/data_reader_helper.h"

#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/armature/internal/armature_reading.h"
#include "gx/files/path_check.h"
#include "gx/base/log.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <new>

namespace studio {

namespace {

using detail::kVersionColorMember;
using detail::kVersionFrameIndex;
using Json = rapidjson::Value;

DictionaryHelper& dict()
{
    return *DictionaryHelper::getInstance();
}

// The default is null, so a missing member or one that is not text leaves out as the caller had
// it, rather than emptying it.
void readString(const Json& json, const char* key, std::string& out)
{
    if (const char* text = dict().getStringValue(json, key, nullptr))
        out = text;
}

// A channel the node lacks reads as 255, so an empty colour node gives opaque white. The
// useColorInfo flag is set even then: it records that the file had a colour node, not that the
// colour differs from white.
void readColor(const Json& color, BaseData& data)
{
    data.a = dict().getIntValue(color, "a", 255);
    data.r = dict().getIntValue(color, "r", 255);
    data.g = dict().getIntValue(color, "g", 255);
    data.b = dict().getIntValue(color, "b", 255);
    data.useColorInfo = true;
}

// Shared by bones and frames. Only the position is multiplied by the content scale: x = 10 in a
// file with content_scale 0.5 is stored as 5, while skew and scale factors are kept as read.
// Missing members give the neutral transform, with position and skew 0 and scale 1. Both
// contentScale and formatVersion must be in the context before this runs.
void readTransform(const Json& json, BaseData& data, const LoadContext& context)
{
    data.x = dict().getFloatValue(json, "x", 0.0f) * context.contentScale;
    data.y = dict().getFloatValue(json, "y", 0.0f) * context.contentScale;
    data.zOrder = dict().getIntValue(json, "z", 0);
    data.skewX = dict().getFloatValue(json, "kX", 0.0f);
    data.skewY = dict().getFloatValue(json, "kY", 0.0f);
    data.scaleX = dict().getFloatValue(json, "cX", 1.0f);
    data.scaleY = dict().getFloatValue(json, "cY", 1.0f);

    // Older files keep the colour as the node's first element.
    if (context.formatVersion >= kVersionColorMember) {
        // Without a colour member the record's colour fields and useColorInfo keep the values they
        // were constructed with.
        if (dict().checkObjectExist(json, "color"))
            readColor(dict().getSubDictionary(json, "color"), data);
    } else if (dict().checkObjectExist(json, 0)) {
        readColor(dict().getSubDictionary(json, 0), data);
    }
}

// Picks the record class from displayType; a node without that member counts as a sprite. The
// caller receives the one reference made by new and must release it after handing the display on.
DisplayData* readBoneDisplay(const Json& json, const LoadContext& context)
{
    const int type = dict().getIntValue(json, "displayType", static_cast<int>(DisplayType::Sprite));
    DisplayData* display = nullptr;
    if (type == static_cast<int>(DisplayType::Particle)) {
        display = new ParticleDisplayData();
        if (const char* plist = dict().getStringValue(json, "plist", nullptr)) {
            // The name comes from the file: it must stay inside the armature file's folder.
            if (gx::staysInsideFolder(plist))
                display->displayName = context.baseFilePath + plist;
            else
                gx::log("DataReaderHelper: \"%s\": particle file \"%s\" is not a relative resource name; ignored",
                        context.filePath.c_str(), plist);
        }
    } else if (type == static_cast<int>(DisplayType::Armature)) {
        display = new ArmatureDisplayData();
        readString(json, "name", display->displayName);
    } else {
        // Any number other than the particle and armature types lands here, so display is never
        // null. Name and skin are read only for a real sprite type; an unknown type gives a sprite
        // record without them.
        auto* sprite = new SpriteDisplayData();
        display = sprite;
        if (type == static_cast<int>(DisplayType::Sprite)) {
            readString(json, "name", sprite->displayName);
            const Json& skins = dict().getSubDictionary(json, "skin_data");
            // Only the first skin entry is used. Both checks come before it is read, since the
            // list may be missing or empty, or hold an entry with nothing in it; skinData then
            // keeps its initial values.
            if (dict().checkObjectExist(skins, 0) && dict().checkObjectExist(dict().getSubDictionary(skins, 0))) {
                const Json& skin = dict().getSubDictionary(skins, 0);
                BaseData& skinData = sprite->skinData;
                skinData.x = dict().getFloatValue(skin, "x", 0.0f) * context.contentScale;
                skinData.y = dict().getFloatValue(skin, "y", 0.0f) * context.contentScale;
                skinData.scaleX = dict().getFloatValue(skin, "cX", 1.0f);
                skinData.scaleY = dict().getFloatValue(skin, "cY", 1.0f);
                skinData.skewX = dict().getFloatValue(skin, "kX", 1.0f);
                skinData.skewY = dict().getFloatValue(skin, "kY", 1.0f);
            }
        }
    }
    // The file's own number is stored, even an unknown one, so displayType can name a type that is
    // not the class chosen above.
    display->displayType = type;
    return display;
}

BoneData* readBone(const Json& json, const LoadContext& context)
{
    auto* bone = new BoneData();
    bone->init();
    readTransform(json, *bone, context);
    readString(json, "name", bone->name);
    readString(json, "parent", bone->parentName);
    const int count = dict().getArrayCount(json, "display_data", 0);
    for (int i = 0; i < count; ++i) {
        DisplayData* display = readBoneDisplay(dict().getSubDictionary(json, "display_data", i), context);
        bone->addDisplayData(display);
        // Gives back the reference from new once the bone has the display, so the bone is left as
        // its holder. Releasing before the add would destroy the display. Bones, tracks, movements
        // and contours are handed to their parents in the same way.
        display->release();
    }
    return bone;
}

ArmatureData* readArmature(const Json& json, LoadContext& context)
{
    auto* armature = new ArmatureData();
    armature->init();
    readString(json, "name", armature->name);
    armature->dataVersion = dict().getFloatValue(json, "version", 0.1f);
    // Set before the bones are read, because readTransform chooses where to look for the colour by
    // it. It also stays in the context after this armature: with two armatures of versions 0.2 and
    // 1.0, every animation of the file is read as 1.0.
    context.formatVersion = armature->dataVersion;
    const int count = dict().getArrayCount(json, "bone_data", 0);
    for (int i = 0; i < count; ++i) {
        BoneData* bone = readBone(dict().getSubDictionary(json, "bone_data", i), context);
        armature->addBoneData(bone);
        bone->release();
    }
    return armature;
}

FrameData* readFrame(const Json& json, const LoadContext& context)
{
    auto* frame = new FrameData();
    readTransform(json, *frame, context);
    frame->tweenEasing = dict().getIntValue(json, "twE", 0);
    frame->displayIndex = dict().getIntValue(json, "dI", 0);
    frame->blendFunc.src = static_cast<uint32_t>(dict().getIntValue(json, "bd_src", 1));
    frame->blendFunc.dst = static_cast<uint32_t>(dict().getIntValue(json, "bd_dst", 0x0303));
    frame->isTween = dict().getBooleanValue(json, "tweenFrame", true);
    readString(json, "evt", frame->eventName);
    // A frame holds either its length (dr) or its start (fi), depending on the file's version; the
    // other field is not read. readMovementBone makes the same comparison, and the two must stay
    // in step.
    if (context.formatVersion < kVersionFrameIndex)
        frame->duration = detail::heldKeyFrames(dict().getIntValue(json, "dr", 1), "a key frame length", context);
    else
        frame->frameIndex = detail::heldKeyFrames(dict().getIntValue(json, "fi", 0), "a start frame", context);

    const int count = dict().getArrayCount(json, "twEP", 0);
    if (count > 0) {
        // If this allocation fails, the frame is kept without easing parameters. The count is set
        // only once the array exists, so it never promises values that are not there.
        frame->easingParams = new (std::nothrow) float[static_cast<size_t>(count)];
        if (frame->easingParams) {
            frame->easingParamCount = count;
            for (int i = 0; i < count; ++i)
                frame->easingParams[i] = dict().getFloatValueFromArray(json, "twEP", i, 0.0f);
        }
    }
    return frame;
}

MovementBoneData* readMovementBone(const Json& json, const LoadContext& context)
{
    auto* track = new MovementBoneData();
    track->init();
    track->delay = dict().getFloatValue(json, "dl", 0.0f);
    readString(json, "name", track->name);
    // Tells appendFrame which of the two fields readFrame has filled. The new frame is passed
    // straight on and not released here, unlike the other records.
    const bool startsFromDurations = context.formatVersion < kVersionFrameIndex;
    const int count = dict().getArrayCount(json, "frame_data", 0);
    for (int i = 0; i < count; ++i)
        detail::appendFrame(*track, readFrame(dict().getSubDictionary(json, "frame_data", i), context),
                            startsFromDurations);
    // Runs after the loop because it works on the complete track.
    detail::finishTrack(*track, context.formatVersion);
    return track;
}

MovementData* readMovement(const Json& json, const LoadContext& context)
{
    auto* movement = new MovementData();
    movement->loop = dict().getBooleanValue(json, "lp", true);
    movement->durationTween =
        detail::heldMovementFrames(dict().getIntValue(json, "drTW", 0), "a movement tween", context);
    movement->durationTo =
        detail::heldMovementFrames(dict().getIntValue(json, "to", 0), "a movement transition", context);
    movement->duration = detail::heldMovementFrames(dict().getIntValue(json, "dr", 0), "a movement length", context);
    // The scale counts only beside a length: "sc": 0.5 with "dr": 20 gives 0.5, but without dr the
    // result is 1.
    movement->scale = dict().checkObjectExist(json, "dr") ? dict().getFloatValue(json, "sc", 1.0f) : 1.0f;
    movement->tweenEasing = dict().getIntValue(json, "twE", 0);
    readString(json, "name", movement->name);
    const int count = dict().getArrayCount(json, "mov_bone_data", 0);
    for (int i = 0; i < count; ++i) {
        MovementBoneData* track = readMovementBone(dict().getSubDictionary(json, "mov_bone_data", i), context);
        movement->addMovementBoneData(track);
        track->release();
    }
    return movement;
}

AnimationData* readAnimation(const Json& json, const LoadContext& context)
{
    auto* animation = new AnimationData();
    readString(json, "name", animation->name);
    const int count = dict().getArrayCount(json, "mov_data", 0);
    for (int i = 0; i < count; ++i) {
        MovementData* movement = readMovement(dict().getSubDictionary(json, "mov_data", i), context);
        animation->addMovement(movement);
        movement->release();
    }
    return animation;
}

ContourData* readContour(const Json& json)
{
    auto* contour = new ContourData();
    contour->init();
    // The file lists the outline the other way round.
    for (int i = dict().getArrayCount(json, "vertex", 0); i-- > 0;) {
        // With three vertices i runs 2, 1, 0; with none the loop body is never entered.
        // Coordinates are stored as the file gives them, without the content scale.
        const Json& vertex = dict().getSubDictionary(json, "vertex", i);
        gx::Vec2 point(dict().getFloatValue(vertex, "x", 0.0f), dict().getFloatValue(vertex, "y", 0.0f));
        contour->addVertex(point);
    }
    return contour;
}

TextureData* readTexture(const Json& json)
{
    auto* texture = new TextureData();
    texture->init();
    readString(json, "name", texture->name);
    texture->width = dict().getFloatValue(json, "width", 0.0f);
    texture->height = dict().getFloatValue(json, "height", 0.0f);
    texture->pivotX = dict().getFloatValue(json, "pX", 0.0f);
    texture->pivotY = dict().getFloatValue(json, "pY", 0.0f);
    const int count = dict().getArrayCount(json, "contour_data", 0);
    for (int i = 0; i < count; ++i) {
        ContourData* contour = readContour(dict().getSubDictionary(json, "contour_data", i));
        texture->addContourData(contour);
        contour->release();
    }
    return texture;
}

// Builds one record for each element of a top-level list, in file order. The read function must
// return a record with one reference of its own; it is released after pushBack, which leaves the
// context's vector as the holder. A missing list adds nothing.
template <typename Record, typename Read>
void readList(const Json& document, const char* key, gx::Vector<Record*>& out, Read read)
{
    const int count = dict().getArrayCount(document, key, 0);
    for (int i = 0; i < count; ++i) {
        Record* record = read(dict().getSubDictionary(document, key, i));
        out.pushBack(record);
        record->release();
    }
}

} // namespace

void DataReaderHelper::readJsonText(const std::string& content, LoadContext* context)
{
    if (!context)
        return;
    size_t start = 0;
    // A UTF-8 byte order mark is not JSON, and the parser would reject the text at its first byte.
    // The size test comes first, so short content is not indexed past its end.
    if (content.size() > 2 && static_cast<unsigned char>(content[0]) == 0xEF &&
        static_cast<unsigned char>(content[1]) == 0xBB && static_cast<unsigned char>(content[2]) == 0xBF)
        start = 3;
    // Content that is nothing but the mark has size 3 and start 3, so it counts as empty too.
    if (content.size() <= start) {
        gx::log("DataReaderHelper: \"%s\" is empty or could not be read", context->filePath.c_str());
        return;
    }

    rapidjson::Document document;
    // Iterative parsing: deep nesting in a file cannot exhaust the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(content.data() + start, content.size() - start);
    if (document.HasParseError()) {
        // The offset is counted from after the mark: a reported 10 is byte 13 of a file that has
        // one.
        gx::log("DataReaderHelper: \"%s\" is not valid JSON (%s at offset %zu); nothing read",
                context->filePath.c_str(), rapidjson::GetParseError_En(document.GetParseError()),
                document.GetErrorOffset());
        return;
    }

    // Must precede the lists, as readTransform multiplies positions by it while the records are
    // built.
    context->contentScale = dict().getFloatValue(document, "content_scale", 1.0f);
    // Armatures go before animations because readArmature sets the formatVersion by which frames
    // are read. In a file without armatures it keeps the context's initial 0.
    readList(document, "armature_data", context->armatures,
             [context](const Json& json) { return readArmature(json, *context); });
    readList(document, "animation_data", context->animations,
             [context](const Json& json) { return readAnimation(json, *context); });
    readList(document, "texture_data", context->textures, [](const Json& json) { return readTexture(json); });

    // The records are complete by now; the flag only decides whether the listed sheets are
    // collected as well.
    if (!context->autoLoadSpriteFile)
        return;
    const int count = dict().getArrayCount(document, "config_file_path", 0);
    for (int i = 0; i < count; ++i) {
        const char* path = dict().getStringValueFromArray(document, "config_file_path", i, nullptr);
        // The first entry that is not text ends the list: of "a", 5, "b" only "a" is queued.
        if (!path)
            break;
        // Sheets are only noted here, since this may be the loading thread; the main thread loads
        // them after the records are registered.
        detail::queueListedSheet(path, *context);
    }
}

} // namespace studio
