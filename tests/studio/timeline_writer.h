#pragma once
// The fixture writer of the timeline tests: the action section of scene files (".gsb"), built with the generated
// Create* functions from a small description, and the twelve-property fixture the cache tests read.

#include "tests/studio/scene_writer.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace gx::test {

using HolderOffset = flatbuffers::Offset<schema::FrameHolder>;
using FrameWriter = std::function<HolderOffset(Builder&)>;
using EasingOffset = flatbuffers::Offset<schema::EasingData>;

/** An easing table: none, one without a type (the reader's default, custom), or a type with points. */
struct Easing
{
    bool present = false;
    bool hasType = false;
    int type = 0;
    std::vector<std::pair<float, float>> points;

    EasingOffset write(Builder& b) const
    {
        if (!present)
            return 0;
        std::vector<schema::EasingPointValue> values;
        for (const auto& p : points)
            values.emplace_back(p.first, p.second);
        flatbuffers::Offset<flatbuffers::Vector<const schema::EasingPointValue*>> vector;
        if (!points.empty())
            vector = b.CreateVectorOfStructs(values);
        if (hasType)
            return schema::CreateEasingData(b, type, vector);
        // No type written: the reader's default applies.
        schema::EasingDataBuilder easing(b);
        if (!points.empty())
            easing.add_points(vector);
        return easing.Finish();
    }
};

inline Easing easingOf(int type, std::vector<std::pair<float, float>> points = {})
{
    return {true, true, type, std::move(points)};
}

// Each helper writes one frame holder with only the field its property selects.
inline FrameWriter pointFrame(int index, float x, float y, bool tween = true, Easing easing = {})
{
    return [=](Builder& b) {
        const schema::PositionValue value(x, y);
        auto e = easing.write(b);
        auto data = schema::CreatePointFrameData(b, index, tween, &value, e);
        return schema::CreateFrameHolder(b, data);
    };
}

inline FrameWriter scaleFrame(int index, float x, float y, bool tween = true, Easing easing = {})
{
    return [=](Builder& b) {
        const schema::ScaleValue value(x, y);
        auto e = easing.write(b);
        auto data = schema::CreateScaleFrameData(b, index, tween, &value, e);
        return schema::CreateFrameHolder(b, 0, data);
    };
}

inline FrameWriter colorFrame(int index, uint8_t r, uint8_t g, uint8_t bl, bool tween = true)
{
    return [=](Builder& b) {
        const schema::ColorValue value(255, r, g, bl);
        auto data = schema::CreateColorFrameData(b, index, tween, &value);
        return schema::CreateFrameHolder(b, 0, 0, data);
    };
}

inline FrameWriter textureFrame(int index, const std::string& path, const std::string& plist, int type)
{
    return [=](Builder& b) {
        auto file = schema::CreateResourceRefDirect(b, path.c_str(), plist.c_str(), type);
        auto data = schema::CreateTextureFrameData(b, index, false, file);
        return schema::CreateFrameHolder(b, 0, 0, 0, data);
    };
}

inline FrameWriter eventFrame(int index, const std::string& event)
{
    return [=](Builder& b) {
        auto data = schema::CreateEventFrameDataDirect(b, index, false, event.c_str());
        return schema::CreateFrameHolder(b, 0, 0, 0, 0, data);
    };
}

inline FrameWriter intFrame(int index, int value, bool tween = true, Easing easing = {})
{
    return [=](Builder& b) {
        auto e = easing.write(b);
        auto data = schema::CreateIntFrameData(b, index, tween, value, e);
        return schema::CreateFrameHolder(b, 0, 0, 0, 0, 0, data);
    };
}

inline FrameWriter boolFrame(int index, bool value)
{
    return [=](Builder& b) {
        auto data = schema::CreateBoolFrameData(b, index, false, value);
        return schema::CreateFrameHolder(b, 0, 0, 0, 0, 0, 0, data);
    };
}

inline FrameWriter innerActionFrame(int index, int type, const std::string& name, int single)
{
    return [=](Builder& b) {
        auto data = schema::CreateInnerActionFrameDataDirect(b, index, false, type, name.c_str(), single);
        return schema::CreateFrameHolder(b, 0, 0, 0, 0, 0, 0, 0, data);
    };
}

/** A blend frame; without a value when withValue is false. */
inline FrameWriter blendFrame(int index, bool withValue, int src = 1, int dst = 1)
{
    return [=](Builder& b) {
        const schema::BlendFuncValue value(src, dst);
        auto data = schema::CreateBlendFrameData(b, index, false, withValue ? &value : nullptr);
        return schema::CreateFrameHolder(b, 0, 0, 0, 0, 0, 0, 0, 0, data);
    };
}

struct TimelinePlan
{
    std::string property;
    int actionTag = 0;
    std::vector<FrameWriter> frames;
    bool writeProperty = true;
    bool writeFrames = true;
};

struct AnimationPlan
{
    std::string name;
    int start = 0;
    int end = 0;
};

struct ActionPlan
{
    int duration = 60;
    float speed = 1.0f;
    std::vector<TimelinePlan> timelines;
    std::vector<AnimationPlan> animations;
    bool writeAction = true;
    bool writeTimelines = true;
    bool writeAnimations = true;
};

/** The bytes of a scene file with the tree (one plain node unless given) and the action section. */
inline std::string actionSceneBytes(const ActionPlan& plan, const Entry& root = nodeEntry(Common{}))
{
    Builder b;
    std::vector<flatbuffers::Offset<schema::TimelineData>> timelines;
    for (const TimelinePlan& t : plan.timelines) {
        std::vector<HolderOffset> frames;
        for (const FrameWriter& f : t.frames)
            frames.push_back(f(b));
        auto property = t.writeProperty ? b.CreateString(t.property) : 0;
        auto frameVector = t.writeFrames ? b.CreateVector(frames) : 0;
        timelines.push_back(schema::CreateTimelineData(b, property, t.actionTag, frameVector));
    }
    flatbuffers::Offset<schema::AnimationTimeline> action;
    if (plan.writeAction)
        action = schema::CreateAnimationTimeline(b, plan.duration, plan.speed,
                                                 plan.writeTimelines ? b.CreateVector(timelines) : 0);
    std::vector<flatbuffers::Offset<schema::AnimationRange>> ranges;
    for (const AnimationPlan& a : plan.animations)
        ranges.push_back(schema::CreateAnimationRangeDirect(b, a.name.c_str(), a.start, a.end));
    auto rangeVector = plan.writeAnimations ? b.CreateVector(ranges) : 0;
    auto tree = writeEntry(b, root);
    b.Finish(schema::CreateSceneFile(b, b.CreateString("2.1.0.0"), 0, 0, tree, action, rangeVector));
    return std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize());
}

/** Twelve timelines, one per property, on action tag 1 (frames at 0, 10, 20 where the kind tweens). */
inline ActionPlan fullActionSpec()
{
    ActionPlan plan;
    plan.duration = 40;
    plan.speed = 0.5f;
    const Easing fourPoints = easingOf(-1, {{0.0f, 0.0f}, {0.25f, 0.1f}, {0.25f, 1.0f}, {1.0f, 1.0f}});
    plan.timelines = {
        {"ZOrder", 1, {intFrame(0, 3), intFrame(10, 5)}},
        {"VisibleForFrame", 1, {boolFrame(0, true), boolFrame(10, false)}},
        {"Position", 1, {pointFrame(0, 0, 0, true, fourPoints), pointFrame(10, 10, 20, false), pointFrame(20, 30, 40)}},
        {"Scale", 1, {scaleFrame(0, 1, 1, true, easingOf(4)), scaleFrame(10, 2, 3)}},
        {"RotationSkew", 1, {scaleFrame(0, 0, 0), scaleFrame(10, 30, 60)}},
        {"AnchorPoint", 1, {scaleFrame(0, 0, 0), scaleFrame(20, 1, 1)}},
        {"CColor", 1, {colorFrame(0, 255, 0, 0), colorFrame(10, 0, 0, 255)}},
        {"Alpha", 1, {intFrame(0, 255, true, easingOf(7)), intFrame(10, 0)}},
        {"FrameEvent", 1, {eventFrame(5, "boom"), eventFrame(15, "")}},
        {"FileData", 1,
         {textureFrame(0, "present.png", "", 0), textureFrame(5, "missing.png", "", 0),
          textureFrame(10, "hero", "sheet.plist", 1), textureFrame(15, "hero", "gone.plist", 1)}},
        {"ActionValue", 1, {innerActionFrame(0, 0, "walk", 4)}},
        {"BlendFunc", 1, {blendFrame(0, true, 1, 1), blendFrame(10, false)}},
    };
    plan.animations = {{"walk", 0, 20}, {"hit", 20, 40}};
    return plan;
}

} // namespace gx::test
