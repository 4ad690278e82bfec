#include "gx/studio/armature/internal/armature_reading.h"

#include "gx/studio/armature/armature_records.h"
#include "gx/studio/armature/data_reader_helper.h"
#include "gx/files/path_check.h"
#include "gx/base/log.h"

#include <climits>

namespace studio::detail {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTurn = 6.283185307179586;

} // namespace

int toFrameIndex(float frames)
{
    if (!(frames > static_cast<float>(INT_MIN)))
        return frames != frames ? 0 : INT_MIN;
    if (!(frames < static_cast<float>(INT_MAX)))
        return INT_MAX;
    return static_cast<int>(frames);
}

int frameCountInRange(int frames, int most, const char* what, const LoadContext& context)
{
    if (frames >= 0 && frames <= most)
        return frames;
    const int held = frames < 0 ? 0 : most;
    gx::log("DataReaderHelper: \"%s\": %s %d is out of range; %d is used", context.filePath.c_str(), what, frames,
            held);
    return held;
}

int heldMovementFrames(int frames, const char* what, const LoadContext& context)
{
    return frameCountInRange(frames, kMaxFrameCount, what, context);
}

int heldKeyFrames(int frames, const char* what, const LoadContext& context)
{
    return frameCountInRange(frames, INT_MAX, what, context);
}

void unwrapSkews(MovementBoneData& track)
{
    auto unwrap = [](float& previous, float current) {
        const float step = current - previous;
        if (static_cast<double>(step) < -kPi || static_cast<double>(step) > kPi)
            previous = static_cast<float>(previous + (step > 0.0f ? kTurn : -kTurn));
    };
    for (size_t j = track.frameList.size(); j-- > 1;) {
        FrameData* current = track.frameList.at(j);
        FrameData* previous = track.frameList.at(j - 1);
        unwrap(previous->skewX, current->skewX);
        unwrap(previous->skewY, current->skewY);
    }
}

void addClosingFrame(MovementBoneData& track)
{
    if (track.frameList.empty())
        return;
    auto* closing = new FrameData();
    closing->copy(track.frameList.back());
    closing->frameIndex = toFrameIndex(track.duration);
    track.addFrameData(closing);
    closing->release();
}

void appendFrame(MovementBoneData& track, FrameData* frame, bool startsFromDurations)
{
    track.addFrameData(frame);
    if (startsFromDurations) {
        frame->frameIndex = toFrameIndex(track.duration);
        track.duration += static_cast<float>(frame->duration);
    }
    frame->release();
}

void finishTrack(MovementBoneData& track, float formatVersion)
{
    if (formatVersion < kVersionRotationFixed)
        unwrapSkews(track);
    if (formatVersion < kVersionFrameIndex)
        addClosingFrame(track);
}

void queueListedSheet(const char* path, LoadContext& context)
{
    // Names come from the file: only relative resource names inside the file's folder are taken.
    if (!gx::staysInsideFolder(path)) {
        gx::log("DataReaderHelper: \"%s\": sprite sheet \"%s\" is not a relative resource name; skipped",
                context.filePath.c_str(), path);
        return;
    }
    context.configFileQueue.push(DisplayData::changeDisplayToTexture(path));
}

} // namespace studio::detail
