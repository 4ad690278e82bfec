#pragma once
// Forward declarations of the sinew runtime's records, for headers that only pass them by pointer.

struct snAnimation;
struct snAtlas;
struct snAtlasPage;
struct snAtlasRegion;
struct snAttachment;
struct snAttachmentLoader;
struct snBone;
struct snBoneData;
struct snColor;
struct snEvent;
struct snEventData;
struct snIkConstraint;
struct snIkConstraintData;
struct snPathConstraint;
struct snPathConstraintData;
struct snSkeleton;
struct snSkeletonData;
struct snSkin;
struct snSlot;
struct snSlotData;
struct snTimeline;
struct snTransformConstraint;
struct snTransformConstraintData;
struct snVertexAttachment;
