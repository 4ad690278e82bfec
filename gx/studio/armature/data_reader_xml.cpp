// The XML armature reader of DataReaderHelper. Angles in the file are degrees and its y axis points down; each key
// frame of a bone with a parent is stored in the file's absolute terms and re-expressed here relative to the parent
// bone's key frame that covers the same time.
#include "gx/studio/armature/data_reader_helper.h"

#include "gx/studio/armature/armature_data_manager.h"
#include "gx/studio/armature/internal/armature_reading.h"
#include "gx/studio/armature/pose_math.h"
#include "gx/base/log.h"

#include <tinyxml2.h>

#include <climits>
#include <cstring>
#include <vector>

namespace studio {

namespace {

using tinyxml2::XMLElement;

// Degrees to radians in single precision; the y skew also turns the other way.
constexpr float kDegrees = 0.017453292f;
// File version from which the position and pivot attributes carry the gx_ prefix; lower versions
// use the bare names.
constexpr float kVersionPrefixedKeys = 2.0f;
// One percent of a colour channel whose full range is 255.
constexpr double kPercent = 2.55;

// Visits the direct children of that name in document order, which readMovementBone relies on when
// it adds up key frame times. A null parent visits nothing, so a missing section or a bone without
// a parent track needs no check at the call.
template <typename Visit>
void forEachChild(const XMLElement* parent, const char* name, Visit visit)
{
    if (!parent)
        return;
    for (const XMLElement* child = parent->FirstChildElement(name); child; child = child->NextSiblingElement(name))
        visit(*child);
}

void readText(const XMLElement& element, const char* name, std::string& out)
{
    // A missing attribute leaves the record's own default in place; one that is present but empty
    // overwrites it.
    if (const char* text = element.Attribute(name))
        out = text;
}

// "NaN" is linear; 2 is stored for what the runtime calls 3.
void readEasing(const XMLElement& element, int& out)
{
    const char* text = element.Attribute("twE");
    // This test has to come before the integer query: the text is not a number, so the query would
    // fail and leave the default easing instead of 0.
    if (text && std::strcmp(text, "NaN") == 0) {
        out = 0;
        return;
    }
    int value = 0;
    // A missing or non-numeric value keeps the easing the record already has.
    if (element.QueryIntAttribute("twE", &value) == tinyxml2::XML_SUCCESS)
        out = value == 2 ? 3 : value;
}

// A mode without a case of its own falls back to the default pair. readFrame calls this only when
// the bd attribute parses; otherwise the frame keeps the blend it was built with.
gx::BlendFunc blendOf(int mode)
{
    switch (mode) {
    case 3:
        return {0x0306, 0x0303};
    case 5:
        return {0x0001, 0x0301};
    case 8:
        return {0x0302, 0x0001};
    default:
        return {0x0001, 0x0303};
    }
}

// offset + percent × 2.55, truncated toward zero and held inside the int range.
int channel(const XMLElement& color, const char* offsetName, const char* percentName)
{
    int offset = 100;
    int percent = 0;
    color.QueryIntAttribute(offsetName, &offset);
    color.QueryIntAttribute(percentName, &percent);
    // An offset of 10 and a percentage of 50 give 50 × 2.55 + 10 = 137.5, returned as 137. The sum
    // is done in double so that huge attribute values cannot overflow before the range checks.
    const double value = percent * kPercent + offset;
    // The bounds are tested before the cast because converting a double outside the int range is
    // undefined behaviour.
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

// Turns one parsed document into records and appends them to the context. Each read method that
// returns a record hands over the reference it got from new: the caller adds the record to its
// container, then releases that reference. Methods that go through requiredName return null for an
// element without a name, and their callers then skip that element with everything below it; the
// other ones always return a record.
class XmlReader
{
public:
    explicit XmlReader(LoadContext& context) : m_context(context) {}

    void readDocument(const XMLElement& root);

private:
    // Picks the attribute names for the whole document, so readXmlText must store xmlVersion in
    // the context before the first element is read.
    bool prefixed() const { return m_context.xmlVersion >= kVersionPrefixedKeys; }
    const char* xName() const { return prefixed() ? "gx_x" : "x"; }
    const char* yName() const { return prefixed() ? "gx_y" : "y"; }
    // The name an element cannot do without; null (logged) when it is missing.
    const char* requiredName(const XMLElement& element) const
    {
        const char* name = element.Attribute("name");
        if (!name)
            gx::log("DataReaderHelper: \"%s\": <%s> on line %d has no name; skipped", m_context.filePath.c_str(),
                    element.Name(), element.GetLineNum());
        return name;
    }

    ArmatureData* readArmature(const XMLElement& element);
    BoneData* readBone(const XMLElement& element);
    DisplayData* readBoneDisplay(const XMLElement& element);
    AnimationData* readAnimation(const XMLElement& element);
    ArmatureData* findArmature(const std::string& name) const;
    MovementData* readMovement(const XMLElement& element, ArmatureData* armature);
    MovementBoneData* readMovementBone(const XMLElement& element, const XMLElement* parent);
    FrameData* readFrame(const XMLElement& element, const XMLElement* parentFrame);
    void readPosition(const XMLElement& element, BaseData& data) const;
    TextureData* readTexture(const XMLElement& element);
    ContourData* readContour(const XMLElement& element);

    // Held by reference: the context must outlive the reader and receives the results as they are
    // made.
    LoadContext& m_context;
};

void XmlReader::readDocument(const XMLElement& root)
{
    // Armatures come first: the animations look their bones up in them.
    forEachChild(root.FirstChildElement("armatures"), "armature", [this](const XMLElement& element) {
        if (ArmatureData* armature = readArmature(element)) {
            m_context.armatures.pushBack(armature);
            armature->release();
        }
    });
    forEachChild(root.FirstChildElement("animations"), "animation", [this](const XMLElement& element) {
        if (AnimationData* animation = readAnimation(element)) {
            m_context.animations.pushBack(animation);
            animation->release();
        }
    });
    // Textures depend on neither list above. An atlas entry without a name is still added, since
    // readTexture does not go through requiredName.
    forEachChild(root.FirstChildElement("TextureAtlas"), "SubTexture", [this](const XMLElement& element) {
        TextureData* texture = readTexture(element);
        m_context.textures.pushBack(texture);
        texture->release();
    });
}

ArmatureData* XmlReader::readArmature(const XMLElement& element)
{
    const char* name = requiredName(element);
    if (!name)
        return nullptr;
    auto* armature = new ArmatureData();
    armature->init();
    armature->name = name;
    forEachChild(&element, "b", [this, armature](const XMLElement& boneElement) {
        if (BoneData* bone = readBone(boneElement)) {
            armature->addBoneData(bone);
            bone->release();
        }
    });
    return armature;
}

BoneData* XmlReader::readBone(const XMLElement& element)
{
    const char* name = requiredName(element);
    if (!name)
        return nullptr;
    auto* bone = new BoneData();
    bone->init();
    bone->name = name;
    // readMovement takes an empty parentName to mean that the bone's key frames have no parent to
    // be made relative to.
    readText(element, "parent", bone->parentName);
    element.QueryIntAttribute("z", &bone->zOrder);
    forEachChild(&element, "d", [this, bone](const XMLElement& displayElement) {
        DisplayData* display = readBoneDisplay(displayElement);
        bone->addDisplayData(display);
        display->release();
    });
    return bone;
}

DisplayData* XmlReader::readBoneDisplay(const XMLElement& element)
{
    int isArmature = 0;
    element.QueryIntAttribute("isArmature", &isArmature);
    DisplayData* display = nullptr;
    // A missing or unreadable isArmature leaves 0 and so gives a sprite display. Particle displays
    // do not come from this reader.
    if (isArmature != 0)
        display = new ArmatureDisplayData();
    else
        display = new SpriteDisplayData();
    readText(element, "name", display->displayName);
    return display;
}

ArmatureData* XmlReader::findArmature(const std::string& name) const
{
    // The file's own armatures are searched first, so one defined here wins over one of the same
    // name that the manager already has.
    for (ArmatureData* armature : m_context.armatures)
        if (armature->name == name)
            return armature;
    // The manager belongs to the main thread: the loading thread looks only in its own file.
    if (m_context.request)
        return nullptr;
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    return manager ? manager->getArmatureData(name) : nullptr;
}

AnimationData* XmlReader::readAnimation(const XMLElement& element)
{
    const char* name = requiredName(element);
    if (!name)
        return nullptr;
    auto* animation = new AnimationData();
    animation->name = name;
    // An animation belongs to the armature that shares its name. The lookup may give null; the
    // movements are still read, but no parent bone can be found for them, so no key frame is made
    // relative.
    ArmatureData* armature = findArmature(animation->name);
    if (!armature)
        gx::log("DataReaderHelper: \"%s\": animation \"%s\" has no armature; its frames are read as they stand",
                m_context.filePath.c_str(), name);
    forEachChild(&element, "mov", [this, animation, armature](const XMLElement& movementElement) {
        if (MovementData* movement = readMovement(movementElement, armature)) {
            animation->addMovement(movement);
            movement->release();
        }
    });
    return animation;
}

MovementData* XmlReader::readMovement(const XMLElement& element, ArmatureData* armature)
{
    const char* name = requiredName(element);
    if (!name)
        return nullptr;
    auto* movement = new MovementData();
    movement->name = name;
    element.QueryIntAttribute("dr", &movement->duration);
    element.QueryIntAttribute("to", &movement->durationTo);
    element.QueryIntAttribute("drTW", &movement->durationTween);
    movement->duration = detail::heldMovementFrames(movement->duration, "a movement length", m_context);
    movement->durationTo = detail::heldMovementFrames(movement->durationTo, "a movement transition", m_context);
    movement->durationTween = detail::heldMovementFrames(movement->durationTween, "a movement tween", m_context);
    int loop = 0;
    // The loop flag changes only when the attribute parses: 0 turns looping off and any other
    // number turns it on.
    if (element.QueryIntAttribute("lp", &loop) == tinyxml2::XML_SUCCESS)
        movement->loop = loop != 0;
    readEasing(element, movement->tweenEasing);

    forEachChild(&element, "b", [&](const XMLElement& trackElement) {
        const char* boneName = requiredName(trackElement);
        // A second track for the same bone is dropped, so the first in the file wins. The return
        // leaves only this visit; the remaining tracks are still read.
        if (!boneName || movement->getMovementBoneData(boneName))
            return;
        BoneData* bone = armature ? armature->getBoneData(boneName) : nullptr;
        // The track does not name its parent, so the name comes from the armature's bone and is
        // then looked up among the tracks of this same movement. The search runs over the XML
        // elements, not the finished records, so the parent track may stand later in the file. It
        // stays null when the parent bone has no track here, and the key frames then keep their
        // absolute pose.
        const XMLElement* parent = nullptr;
        if (bone && !bone->parentName.empty())
            for (const XMLElement* b = element.FirstChildElement("b"); b && !parent; b = b->NextSiblingElement("b")) {
                const char* candidate = b->Attribute("name");
                if (candidate && bone->parentName == candidate)
                    parent = b;
            }
        MovementBoneData* track = readMovementBone(trackElement, parent);
        movement->addMovementBoneData(track);
        track->release();
    });
    return movement;
}

MovementBoneData* XmlReader::readMovementBone(const XMLElement& element, const XMLElement* parent)
{
    auto* track = new MovementBoneData();
    track->init();
    element.QueryFloatAttribute("sc", &track->scale);
    float delay = 0.0f;
    // A positive delay is stored one lower, so 1 becomes 0 and 0.25 becomes -0.75; zero and
    // negative values are kept as they are.
    if (element.QueryFloatAttribute("dl", &delay) == tinyxml2::XML_SUCCESS)
        track->delay = delay > 0.0f ? delay - 1.0f : delay;
    readText(element, "name", track->name);

    std::vector<const XMLElement*> parentFrames;
    forEachChild(parent, "f", [&parentFrames](const XMLElement& f) { parentFrames.push_back(&f); });

    // Start frames are summed in 64 bits, so that huge durations in a file cannot overflow.
    long long start = 0;
    long long parentStart = 0;
    // With parentStart this is the time span of parentFrame: the start is included, the end is
    // not.
    long long parentDuration = 0;
    size_t parentIndex = 0;
    const XMLElement* parentFrame = nullptr;
    forEachChild(&element, "f", [&](const XMLElement& frameElement) {
        // Moves on through the parent's key frames until one covers this frame's start. With
        // parent lengths 5 and 10 and own frames starting at 0, 5 and 8, the first frame gets
        // parent frame 0 (0 to 5), the other two get parent frame 1 (5 to 15). Start times do not
        // go backwards, so the index need not either. Once the parent's frames run out, the last
        // one serves for the rest of the track.
        while (parentIndex < parentFrames.size()) {
            if (parentFrame && parentStart <= start && start < parentStart + parentDuration)
                break;
            // Adds the length of the frame being left, so this has to happen before parentFrame
            // and parentDuration are replaced. On the first pass the length is 0 and the start
            // stays at 0.
            parentStart += parentDuration;
            parentFrame = parentFrames[parentIndex++];
            int duration = 0;
            if (parentFrame->QueryIntAttribute("dr", &duration) == tinyxml2::XML_SUCCESS)
                parentDuration = duration;
        }
        FrameData* frame = readFrame(frameElement, parentFrame);
        track->addFrameData(frame);
        // The index is the start before this frame's own length is added: lengths 5 and 10 give
        // indexes 0 and 5 and a track duration of 15.
        frame->frameIndex = detail::toFrameIndex(static_cast<float>(start));
        start += frame->duration;
        track->duration = static_cast<float>(start);
        frame->release();
    });
    // Both helpers work on the whole track, so they run once, after the last key frame has been
    // added.
    detail::unwrapSkews(*track);
    detail::addClosingFrame(*track);
    return track;
}

// Reads position and skews and converts them to the runtime's axes and radians. A y of 10 becomes
// -10, a kX of 90 becomes about 1.571 and a kY of 90 about -1.571. Pass a fresh record: a missing
// attribute leaves the field's old value, which is then converted all the same, so a second call
// on the same record could flip signs again.
void XmlReader::readPosition(const XMLElement& element, BaseData& data) const
{
    element.QueryFloatAttribute(xName(), &data.x);
    element.QueryFloatAttribute(yName(), &data.y);
    element.QueryFloatAttribute("kX", &data.skewX);
    element.QueryFloatAttribute("kY", &data.skewY);
    data.y = -data.y;
    data.skewX *= kDegrees;
    data.skewY *= -kDegrees;
}

FrameData* XmlReader::readFrame(const XMLElement& element, const XMLElement* parentFrame)
{
    auto* frame = new FrameData();
    readText(element, "mov", frame->movementName);
    readText(element, "evt", frame->eventName);
    readText(element, "sd", frame->soundName);
    readText(element, "sdE", frame->soundEffectName);
    element.QueryBoolAttribute("tweenFrame", &frame->isTween);
    readPosition(element, *frame);
    element.QueryFloatAttribute("cX", &frame->scaleX);
    element.QueryFloatAttribute("cY", &frame->scaleY);
    element.QueryIntAttribute("dr", &frame->duration);
    // readMovementBone adds this held value, not the raw attribute, to the running start time.
    frame->duration = detail::heldKeyFrames(frame->duration, "a key frame length", m_context);
    element.QueryIntAttribute("dI", &frame->displayIndex);
    element.QueryIntAttribute("z", &frame->zOrder);
    element.QueryFloatAttribute("twR", &frame->tweenRotate);
    int blend = 0;
    if (element.QueryIntAttribute("bd", &blend) == tinyxml2::XML_SUCCESS)
        frame->blendFunc = blendOf(blend);
    readEasing(element, frame->tweenEasing);

    // Only the first colorTransform child counts. Without one the channels and useColorInfo keep
    // the frame's defaults.
    if (const XMLElement* color = element.FirstChildElement("colorTransform")) {
        frame->a = channel(*color, "a", "aM");
        frame->r = channel(*color, "r", "rM");
        frame->g = channel(*color, "g", "gM");
        frame->b = channel(*color, "b", "bM");
        frame->useColorInfo = true;
    }

    if (parentFrame) {
        // The parent's pose is read again from its XML element because its finished FrameData may
        // already be relative to its own parent. The same readPosition converts both poses, so
        // they share axes and units when they are compared. Scale is not read for the parent;
        // parentPose keeps the BaseData default.
        BaseData parentPose;
        readPosition(*parentFrame, parentPose);
        PoseMath::makeRelativeToParent(*frame, parentPose);
    }
    return frame;
}

TextureData* XmlReader::readTexture(const XMLElement& element)
{
    auto* texture = new TextureData();
    texture->init();
    readText(element, "name", texture->name);
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    element.QueryFloatAttribute(prefixed() ? "gx_pX" : "pX", &pivotX);
    element.QueryFloatAttribute(prefixed() ? "gx_pY" : "pY", &pivotY);
    element.QueryFloatAttribute("width", &width);
    element.QueryFloatAttribute("height", &height);
    // A texture without a size keeps the centre pivot rather than dividing by zero.
    if (width != 0.0f)
        texture->pivotX = pivotX / width;
    // The pivot becomes a fraction of the size, and y is measured from the opposite edge: for 100
    // × 50 with a pivot of 25, 10 the result is 25 / 100 = 0.25 and (50 - 10) / 50 = 0.8.
    if (height != 0.0f)
        texture->pivotY = (height - pivotY) / height;
    forEachChild(&element, "con", [this, texture](const XMLElement& contourElement) {
        ContourData* contour = readContour(contourElement);
        texture->addContourData(contour);
        contour->release();
    });
    return texture;
}

ContourData* XmlReader::readContour(const XMLElement& element)
{
    auto* contour = new ContourData();
    contour->init();
    forEachChild(&element, "con_vt", [contour](const XMLElement& vertex) {
        // Outline points get the same y flip as bone positions; a missing coordinate counts as 0.
        gx::Vec2 point(vertex.FloatAttribute("x", 0.0f), -vertex.FloatAttribute("y", 0.0f));
        contour->addVertex(point);
    });
    return contour;
}

} // namespace

void DataReaderHelper::readXmlText(const std::string& content, LoadContext* context)
{
    if (!context)
        return;
    // Owns all elements the reader walks through, so no element pointer may be kept in a record
    // after this call.
    tinyxml2::XMLDocument document;
    // The text is parsed in full before any record is made, so a malformed file leaves the context
    // as it was.
    if (content.empty() || document.Parse(content.data(), content.size()) != tinyxml2::XML_SUCCESS) {
        gx::log("DataReaderHelper: \"%s\" is not a readable XML armature file (%s); nothing read",
                context->filePath.c_str(), content.empty() ? "empty" : document.ErrorStr());
        return;
    }
    const XMLElement* root = document.RootElement();
    // Text that parses can still lack an element, for example when it holds nothing but a comment.
    if (!root) {
        gx::log("DataReaderHelper: \"%s\" has no root element; nothing read", context->filePath.c_str());
        return;
    }
    // Reset first, so that a context used before does not carry its old version over; a file
    // without a readable version counts as 0 and uses the unprefixed names.
    context->xmlVersion = 0.0f;
    root->QueryFloatAttribute("version", &context->xmlVersion);
    XmlReader(*context).readDocument(*root);
}

} // namespace studio
