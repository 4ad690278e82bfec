#pragma once
// Rules the armature format readers share: start frames from durations, the older files' skew unwrapping, the
// closing copy of a track's last frame, and the relative-name check on the sheets a file lists.

#include <string>

namespace studio {

class FrameData;
class MovementBoneData;
struct LoadContext;

namespace detail {

// Versions at which the JSON and binary formats changed.
constexpr float kVersionFrameIndex = 0.3f;
constexpr float kVersionRotationFixed = 1.0f;
constexpr float kVersionColorMember = 1.1f;

/** A track's length in frames as a start frame; lengths past the int range are held at its ends, NaN gives 0. */
int toFrameIndex(float frames);
/** The most frames a movement, its transition or its tween from a file may count. */
constexpr int kMaxFrameCount = 1 << 24;
/**
 * A frame count or start frame read from the file, held to 0 … most (logged under what when held): the players
 * subtract, add and scale these as ints, which a negative count (or a movement's huge one) would overflow. Key
 * frames' lengths and start frames keep the whole int range above 0, where their differences stay inside it.
 */
int frameCountInRange(int frames, int most, const char* what, const LoadContext& context);
/** A movement's length, transition or tween: frameCountInRange up to kMaxFrameCount. */
int heldMovementFrames(int frames, const char* what, const LoadContext& context);
/** A key frame's length or start frame: frameCountInRange up to the int range's end. */
int heldKeyFrames(int frames, const char* what, const LoadContext& context);
/** Turns skews into a continuous range: a step of more than half a turn between two key frames moves the earlier
 *  frame by a whole turn, and the change carries back through the track. */
void unwrapSkews(MovementBoneData& track);
/** Ends a track that has frames with a copy of its last frame, placed at the track's end. */
void addClosingFrame(MovementBoneData& track);
/** Appends a read frame to its track (giving up the reader's hold on it); files that give durations have its start
 *  frame summed from the frames before it. */
void appendFrame(MovementBoneData& track, FrameData* frame, bool startsFromDurations);
/** What the JSON and binary formats do to a read track by its file's version: older files' skews unwrapped, and
 *  files that give durations end the track with a closing frame. */
void finishTrack(MovementBoneData& track, float formatVersion);
/** Queues a sheet the file lists (its path cut before the last "."), or logs and skips a name that is not a
 *  relative resource name inside the file's folder. */
void queueListedSheet(const char* path, LoadContext& context);

} // namespace detail
} // namespace studio
