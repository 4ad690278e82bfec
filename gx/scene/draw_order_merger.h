#pragma once
// gx::DrawOrderMerger: the draw-order batching singleton whose hooks every node visit calls.

#include "gx/base/vector.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace gx {

class Node;
class Renderer;

/**
 * Records the draws of a prepared container's items and replays them merged when its visit ends, so that the
 * n-th draw of every item reaches the renderer next to the n-th draw of the others. Only a list view prepares a
 * container; until one is prepared no frame is open and every hook does nothing. Main thread only.
 */
class DrawOrderMerger
{
public:
    /** Record kinds: 0 draws; the others are callbacks (clipping nodes, stencil layouts, nested frames). */
    enum RecordKind : int32_t {
        kDraw = 0,
        kNestedFrame = 1,
        kClipBefore = 128,
        kClipAfterStencil = 64,
        kClipAfterVisit = 32,
        kLayoutBefore = 129,
        kLayoutAfterStencil = 65,
        kLayoutAfterVisit = 33,
        kNestedBefore = 130,
        kNestedMerge = 66,
        kNestedAfter = 34,
    };

    /** One recorded step; pooled and never freed. */
    struct Record
    {
        int32_t kind = kDraw;
        uint32_t flags = 0;
        Node* node = nullptr;  // not retained
        std::function<void(int, int)> callback;  // (index, count); empty for draws
    };
    using RecordList = std::vector<Record*>;
    using RecordRange = std::pair<Record* const*, Record* const*>;

    /** A prepared or open frame: one visit of a prepared container. */
    struct MergeFrame
    {
        Renderer* renderer = nullptr;
        Node* container = nullptr;  // not retained
        std::unordered_set<Node*> items;
        std::vector<RecordList> lists;  // leading lists, n item lists, trailing lists
        std::vector<MergeFrame*> childFrames;  // nested frames whose items merge together
        std::function<void(bool)> completion;
        int32_t depth = 0;
        int32_t itemCounter = -1;
        int32_t selectedList = -1;
        int32_t leadingCount = 0;
        int32_t itemCount = 0;
        int32_t renderHint = 0;
        // Nested frames handed over to this one and not yet ended by their records: freed with this frame.
        std::vector<MergeFrame*> handedFrames;
        MergeFrame* handedTo = nullptr;
    };

    /** The one instance, created on first use and never destroyed. */
    static DrawOrderMerger* getInstance();

    /**
     * Asks for the next visit of container to be recorded per item and merged. Ignored while another
     * preparation is pending. Items are not retained: the caller keeps them alive until the frame ends.
     */
    void prepare(Renderer* renderer, int hint, Node* container, const Vector<Node*>& items,
                 std::function<void(bool)> completion);
    /**
     * Forgets container: drops its pending preparation and the completion of any frame of it that is still
     * open. A list view calls this when it is destroyed or stops being visible.
     */
    void cancel(Node* container);
    /** Drops a preparation no visit took up and flushes frames left open; the director calls it after each visit. */
    void endFrame();

    /** A node starts its visit (after its visibility check). */
    void beginVisit(Node* node);
    /** A node ends its visit; the prepared container's end issues what its frame recorded. */
    void endVisit(Node* node);
    /** A container is about to visit this child: its draws go to the child's record list. */
    void selectList(Node* child);
    /** True while the draws of the current frame's selected list are being recorded. */
    bool isRecording() const { return m_currentFrame && m_currentFrame->selectedList >= 0; }
    /** Records the node's draw with the flags instead of drawing now; callers check isRecording first. */
    void recordDraw(Node* node, uint32_t flags);
    /** Records a callback of the kind (128/64/32, 129/65/33); callers check isRecording first. */
    void recordCallback(Node* node, int kind, const std::function<void(int, int)>& callback);

    /** A pooled kind-0 record. */
    Record* acquireRecord(Node* node, uint32_t flags);
    /** A pooled callback record. */
    Record* acquireRecord(Node* node, const std::function<void(int, int)>& callback, int kind);
    /** A pooled callback record without a node. */
    Record* acquireRecord(const std::function<void(int, int)>& callback, int kind);
    /** Clears the record and returns it to the pool. */
    void releaseRecord(Record* record);
    /** A callback gets (index, count); a draw calls the node's draw with its last model-view and the flags. */
    void runRecord(Record* record, Renderer* renderer, int index, int count);

    /** Issues what the current frame recorded; called by endVisit for the frame's container. */
    void finishFrame();
    /** Every list in order with (-1, -1). */
    void replayInOrder(MergeFrame* frame);
    /** Leading lists in order, one merge over the item lists, trailing lists in order. */
    void mergeFrame(MergeFrame* frame);
    /** Hands a finished nested frame to the frame around it; false when the parent has no selected list. */
    bool mergeIntoParent(MergeFrame* frame, MergeFrame* parent);
    /**
     * Runs the records of the ranges interleaved: draws pass by pass, and each callback phase of every list
     * that reached it as one group. Every record runs once and is released; callers clear their lists.
     */
    void mergeLists(Renderer* renderer, const std::vector<RecordRange>& ranges);

    /** Records ready in the pool. */
    size_t pooledRecordCount() const { return m_recordPool.size(); }
    /** Frames currently open. */
    size_t openFrameCount() const { return m_frames.size(); }
    /** Frames not yet destroyed: open ones and nested ones waiting for their records. */
    size_t liveFrameCount() const { return m_liveFrames.size(); }
    /** True while a preparation waits for its container's visit. */
    bool hasPendingPreparation() const { return m_prepared.container != nullptr; }

private:
    DrawOrderMerger();

    RecordList* listOf(MergeFrame* frame, int32_t index);
    void runList(RecordList& list, Renderer* renderer);
    void destroyFrame(MergeFrame* frame);
    void releaseLists(MergeFrame* frame);
    void completeFrame(MergeFrame* frame, bool replayedInOrder);
    void restoreCurrentFrame();

    std::deque<MergeFrame*> m_frames;
    MergeFrame m_prepared;
    MergeFrame* m_currentFrame = nullptr;
    std::vector<Record*> m_recordPool;
    std::vector<MergeFrame*> m_liveFrames;  // every frame not yet destroyed
    int m_replaying = 0;  // records running: hooks called from their draws act at once
};

} // namespace gx
