/*
 * Records the draws made while a container is visited into separate lists for its children, then
 * issues the item lists interleaved instead of one after another. prepare must come before the
 * container's visit: beginVisit then opens the frame, selectList and the record calls fill its
 * lists, and endVisit closes it and replays, merges or hands it to the enclosing open frame. Open
 * frames form a stack, and the records come from a shared pool. While records run, a replay
 * counter makes the visit hooks do nothing and new draws go out in place. endFrame drops a
 * prepared frame whose container was not visited and issues frames still open.
 */
#include "gx/scene/draw_order_merger.h"

#include "gx/base/log.h"
#include "gx/base/memory_pool.h"
#include "gx/scene/node.h"

#include <algorithm>

namespace gx {

namespace {

// Slots reserved in the pool's vector; the records themselves are created on demand.
constexpr size_t kInitialPoolCapacity = 64;
constexpr size_t kRecordsPerItem = 8;

using Record = DrawOrderMerger::Record;

// Kinds that start a group one level deeper. kNestedFrame is also a closing kind, so its group
// opens and closes within a single merge step.
bool isOpening(int32_t kind)
{
    return kind == DrawOrderMerger::kNestedFrame || kind == DrawOrderMerger::kClipBefore ||
           kind == DrawOrderMerger::kLayoutBefore || kind == DrawOrderMerger::kNestedBefore;
}

// Kinds after which the group's lists drop back one level and rejoin the lists that waited there.
bool isClosing(int32_t kind)
{
    return kind == DrawOrderMerger::kNestedFrame || kind == DrawOrderMerger::kClipAfterVisit ||
           kind == DrawOrderMerger::kLayoutAfterVisit || kind == DrawOrderMerger::kNestedAfter;
}

// One list of a merge: where it reads, how far its run of draws reaches, and its group level.
struct Lane
{
    // Next record to run; equal to end once the list is exhausted.
    Record* const* pos;
    // First record at or after pos that is not a draw, or end. It may lag behind pos until
    // lookAhead runs again.
    Record* const* look;
    Record* const* end;
    // Number of groups open around this list; only lists at the merge's current level take part in
    // a step.
    int32_t level;
    bool active;
};

// Scratch arrays of one merge, taken from the memory pool in one block.
class MergeScratch
{
public:
    // Lays out four arrays of k entries, strictest alignment first, so that no padding is needed
    // between them. With a 32-byte Lane and k = 3 the block has 3 · 41 = 123 bytes: lanes at 0,
    // active at 96, group at 108, reached at 120. The contents start uninitialised, so mergeLists
    // writes entries before it reads them.
    explicit MergeScratch(size_t k)
    {
        const size_t bytes = k * (sizeof(Lane) + 2 * sizeof(uint32_t) + 1);
        m_block = static_cast<unsigned char*>(MemoryPool::allocate(bytes));
        if (!m_block)
            return;
        lanes = reinterpret_cast<Lane*>(m_block);
        active = reinterpret_cast<uint32_t*>(m_block + k * sizeof(Lane));
        group = active + k;
        reached = reinterpret_cast<bool*>(group + k);
    }
    ~MergeScratch() { MemoryPool::free(m_block); }
    // Not copyable: two copies would free the same block.
    MergeScratch(const MergeScratch&) = delete;
    MergeScratch& operator=(const MergeScratch&) = delete;

    // False when the allocation failed; the array pointers are null then.
    bool valid() const { return m_block != nullptr; }

    Lane* lanes = nullptr;
    uint32_t* active = nullptr;
    uint32_t* group = nullptr;
    bool* reached = nullptr;

private:
    unsigned char* m_block = nullptr;
};

} // namespace

DrawOrderMerger* DrawOrderMerger::getInstance()
{
    // Never destroyed: visits during static destruction may still ask for it.
    static auto* instance = new DrawOrderMerger();
    return instance;
}

DrawOrderMerger::DrawOrderMerger()
{
    m_recordPool.reserve(kInitialPoolCapacity);
}

// ---- Preparation

void DrawOrderMerger::prepare(Renderer* renderer, int hint, Node* container, const Vector<Node*>& items,
                                      std::function<void(bool)> completion)
{
    // One frame can be prepared at a time. A further call is ignored, its completion never called,
    // until the first frame is opened, cancelled or dropped by endFrame.
    if (m_prepared.container || !container)
        return;
    const auto n = static_cast<int32_t>(items.size());
    m_prepared.renderer = renderer;
    m_prepared.container = container;
    m_prepared.renderHint = hint;
    // Records go back to the pool before the lists are cleared, because the lists hold plain
    // pointers and clearing alone would lose them.
    releaseLists(&m_prepared);
    m_prepared.lists.clear();
    m_prepared.lists.reserve(static_cast<size_t>(n));
    m_prepared.completion = std::move(completion);
    m_prepared.depth = 0;
    // Starts at -1 so that the first item visit brings it to 0, the value at which selectList
    // creates the item lists.
    m_prepared.itemCounter = -1;
    m_prepared.selectedList = -1;
    m_prepared.leadingCount = 0;
    // Counts null and repeated entries too, so it can exceed the size of the items set. Lists that
    // no visit claims stay empty.
    m_prepared.itemCount = n;
    m_prepared.items.clear();
    m_prepared.items.max_load_factor(1.0f);
    m_prepared.items.reserve(static_cast<size_t>(n));
    for (Node* item : items) {
        if (item)
            m_prepared.items.insert(item);
    }
    m_prepared.childFrames.clear();
    if (hint == 2)
        m_prepared.childFrames.reserve(static_cast<size_t>(n));
}

void DrawOrderMerger::cancel(Node* container)
{
    if (!container)
        return;
    if (m_prepared.container == container) {
        // The prepared frame goes away without its completion being called.
        releaseLists(&m_prepared);
        m_prepared = MergeFrame();
    }
    // Frames already open keep their records, but nothing may call back into the owner any more.
    for (MergeFrame* frame : m_liveFrames) {
        if (frame->container == container)
            frame->completion = nullptr;
    }
}

void DrawOrderMerger::endFrame()
{
    if (m_prepared.container) {
        releaseLists(&m_prepared);
        m_prepared = MergeFrame();
    }
    if (m_frames.empty())
        return;
    // Only unbalanced visits leave a frame open: issue what it holds so that nothing recorded is lost.
    log("DrawOrderMerger: %u frame(s) left open at the end of the frame; replaying in order\n",
        static_cast<unsigned>(m_frames.size()));
    // Innermost frame first. Each is popped before its records run, so the loop ends even if a
    // completion callback changes the stack of the frames below.
    while (!m_frames.empty()) {
        MergeFrame* frame = m_frames.back();
        m_frames.pop_back();
        // Draws issued during a replay take their renderer from the current frame, so it must be
        // the one being replayed.
        m_currentFrame = frame;
        replayInOrder(frame);
        completeFrame(frame, true);
    }
    m_currentFrame = nullptr;
}

// ---- Visit hooks

void DrawOrderMerger::beginVisit(Node* node)
{
    // Visits made by a draw under replay belong to no frame and must not disturb the depth.
    if (m_replaying)
        return;
    if (node && node == m_prepared.container) {
        // The frame moves to the heap and the prepared slot is emptied at once, so a nested
        // container can be prepared while this one is visited. Without the reset the slot would
        // still name this container and match it again.
        auto* frame = new MergeFrame(std::move(m_prepared));
        m_prepared = MergeFrame();
        m_liveFrames.push_back(frame);
        m_frames.push_back(frame);
        m_currentFrame = frame;
        frame->selectedList = -1;
        // Depth 1 is the container itself; visits of its descendants raise it to 2 and more.
        ++frame->depth;
        return;
    }
    if (m_currentFrame)
        ++m_currentFrame->depth;
}

void DrawOrderMerger::endVisit(Node* node)
{
    if (m_replaying || !m_currentFrame)
        return;
    // Reverses the increment of the matching beginVisit. A nested container counts on its own
    // frame, so the outer frame's depth is untouched by it.
    --m_currentFrame->depth;
    if (node && node == m_currentFrame->container)
        finishFrame();
}

void DrawOrderMerger::selectList(Node* child)
{
    MergeFrame* frame = m_currentFrame;
    // Only direct children choose a list. Deeper nodes keep recording into the list of the child
    // they belong to.
    if (m_replaying || !frame || frame->depth > 1)
        return;
    if (child && frame->items.count(child) != 0) {
        // Items take lists in the order they are visited, not by their position in the prepared
        // vector.
        ++frame->itemCounter;
        if (frame->itemCounter == 0) {
            // Lists made before the first item become the leading ones. With two other children
            // visited first and five items, leadingCount is 2, the items own lists 2 to 6, and
            // later children start at 7.
            frame->leadingCount = static_cast<int32_t>(frame->lists.size());
            frame->lists.resize(frame->lists.size() + static_cast<size_t>(frame->itemCount));
            for (int32_t i = 0; i < frame->itemCount; ++i)
                frame->lists[static_cast<size_t>(frame->leadingCount + i)].reserve(kRecordsPerItem);
        }
        if (frame->itemCounter < frame->itemCount) {
            frame->selectedList = frame->leadingCount + frame->itemCounter;
            return;
        }
        // More item visits than prepared items: the extra ones get lists of their own after the others.
    }
    // A child that is no item gets a list of its own at the back. Once the item lists exist, that
    // places it behind them, even if it was visited between two items.
    frame->lists.emplace_back();
    frame->selectedList = static_cast<int32_t>(frame->lists.size()) - 1;
}

void DrawOrderMerger::recordDraw(Node* node, uint32_t flags)
{
    if (!isRecording() || !node)
        return;
    if (m_replaying) {
        // A draw that visits its own children while it is replayed: they draw in place.
        node->draw(m_currentFrame->renderer, node->m_modelViewTransform, flags);
        return;
    }
    if (RecordList* list = listOf(m_currentFrame, m_currentFrame->selectedList))
        list->push_back(acquireRecord(node, flags));
}

void DrawOrderMerger::recordCallback(Node* node, int kind, const std::function<void(int, int)>& callback)
{
    if (!isRecording() || !callback)
        return;
    // During a replay the callback runs immediately; -1, -1 tells it that it is not part of a
    // group.
    if (m_replaying) {
        callback(-1, -1);
        return;
    }
    if (RecordList* list = listOf(m_currentFrame, m_currentFrame->selectedList))
        list->push_back(acquireRecord(node, callback, kind));
}

// ---- Records

Record* DrawOrderMerger::acquireRecord(Node* node, uint32_t flags)
{
    // The empty callback is what makes runRecord take the draw branch.
    Record* record = acquireRecord(std::function<void(int, int)>(), kDraw);
    record->node = node;
    record->flags = flags;
    return record;
}

Record* DrawOrderMerger::acquireRecord(Node* node, const std::function<void(int, int)>& callback, int kind)
{
    Record* record = acquireRecord(callback, kind);
    record->node = node;
    return record;
}

Record* DrawOrderMerger::acquireRecord(const std::function<void(int, int)>& callback, int kind)
{
    Record* record = nullptr;
    if (m_recordPool.empty()) {
        record = new Record();
    } else {
        record = m_recordPool.back();
        m_recordPool.pop_back();
    }
    // Pooled and new records are both set up in full here, so nothing from an earlier use remains.
    record->kind = kind;
    record->flags = 0;
    record->node = nullptr;
    record->callback = callback;
    return record;
}

void DrawOrderMerger::releaseRecord(Record* record)
{
    if (!record)
        return;
    record->node = nullptr;
    // Dropping the callback frees its captures now instead of when the record is reused.
    record->callback = nullptr;
    record->kind = kDraw;
    record->flags = 0;
    m_recordPool.push_back(record);
}

void DrawOrderMerger::runRecord(Record* record, Renderer* renderer, int index, int count)
{
    if (!record)
        return;
    // A counter, not a flag: the callback of a nested frame runs further records, and their end
    // must not end the outer replay.
    ++m_replaying;
    if (record->callback)
        record->callback(index, count);
    else if (record->node)
        record->node->draw(renderer, record->node->m_modelViewTransform, record->flags);
    --m_replaying;
}

// ---- Finishing frames

DrawOrderMerger::RecordList* DrawOrderMerger::listOf(MergeFrame* frame, int32_t index)
{
    // An index of -1 means no list is selected; callers get null for it and for any index out of
    // range.
    if (!frame || index < 0 || static_cast<size_t>(index) >= frame->lists.size())
        return nullptr;
    return &frame->lists[static_cast<size_t>(index)];
}

void DrawOrderMerger::runList(RecordList& list, Renderer* renderer)
{
    // Indexes: nothing appends while records run, but a copy of the size would hide it if it did.
    for (size_t i = 0; i < list.size(); ++i) {
        Record* record = list[i];
        runRecord(record, renderer, -1, -1);
        releaseRecord(record);
    }
    // The records are already in the pool. Leaving their pointers here would let releaseLists
    // return them a second time.
    list.clear();
}

void DrawOrderMerger::finishFrame()
{
    MergeFrame* frame = m_currentFrame;
    if (!frame)
        return;
    auto it = std::find(m_frames.begin(), m_frames.end(), frame);
    // The frame leaves the stack before its records run, so that back() below finds the enclosing
    // frame.
    if (it != m_frames.end())
        m_frames.erase(it);

    int nonEmpty = 0;
    // Items visited so far, without the extra visits beyond itemCount. An itemCounter of 2 with
    // five items checks three lists; -1 checks none.
    const int32_t selectedItems = std::min(frame->itemCounter + 1, frame->itemCount);
    for (int32_t i = 0; i < selectedItems; ++i) {
        const RecordList* list = listOf(frame, frame->leadingCount + i);
        if (list && !list->empty())
            ++nonEmpty;
    }

    // With fewer than two filled item lists there is nothing to interleave, and plain order gives
    // the same result.
    if (nonEmpty < 2) {
        replayInOrder(frame);
        completeFrame(frame, true);
    } else {
        MergeFrame* parent = m_frames.empty() ? nullptr : m_frames.back();
        if (!parent || !mergeIntoParent(frame, parent)) {
            mergeFrame(frame);
            completeFrame(frame, false);
        }
    }
    // Last on purpose: the replay above still needs this frame as the current one, and a frame
    // handed to its parent is not destroyed here.
    restoreCurrentFrame();
}

void DrawOrderMerger::restoreCurrentFrame()
{
    // The outer frame's selected list is found through its index whenever a record is added.
    m_currentFrame = m_frames.empty() ? nullptr : m_frames.back();
}

void DrawOrderMerger::replayInOrder(MergeFrame* frame)
{
    if (!frame)
        return;
    for (size_t i = 0; i < frame->lists.size(); ++i)
        runList(frame->lists[i], frame->renderer);
}

void DrawOrderMerger::mergeFrame(MergeFrame* frame)
{
    if (!frame)
        return;
    // Splits the lists into leading, item and trailing ranges, clamped to what exists. Nine lists
    // with leadingCount 2 and itemCount 5 give 0–1, 2–6 and 7–8; only the middle range is
    // interleaved.
    const size_t total = frame->lists.size();
    const size_t leading = std::min(static_cast<size_t>(std::max(frame->leadingCount, 0)), total);
    const size_t itemEnd = std::min(leading + static_cast<size_t>(std::max(frame->itemCount, 0)), total);
    for (size_t i = 0; i < leading; ++i)
        runList(frame->lists[i], frame->renderer);

    // The ranges point straight into the lists' storage, so no list may grow during the merge. The
    // replay counter ensures this, as draws and callbacks are not recorded while records run.
    std::vector<RecordRange> ranges;
    ranges.reserve(itemEnd - leading);
    for (size_t i = leading; i < itemEnd; ++i) {
        const RecordList& list = frame->lists[i];
        ranges.emplace_back(list.data(), list.data() + list.size());
    }
    mergeLists(frame->renderer, ranges);
    // Cleared, not released: mergeLists has already returned these records to the pool.
    for (size_t i = leading; i < itemEnd; ++i)
        frame->lists[i].clear();

    for (size_t i = itemEnd; i < total; ++i)
        runList(frame->lists[i], frame->renderer);
}

bool DrawOrderMerger::mergeIntoParent(MergeFrame* frame, MergeFrame* parent)
{
    if (!frame || !parent)
        return false;
    // The nested frame takes its place in the outer list that was being recorded. Without such a
    // list the caller merges it at once.
    RecordList* target = listOf(parent, parent->selectedList);
    if (!target)
        return false;

    // From here the parent owns the frame: it destroys it along with itself if the records added
    // below never run.
    frame->handedTo = parent;
    parent->handedFrames.push_back(frame);

    // When the parent's hint is exactly one above a non-zero hint of this frame, as with 2 and 1,
    // three records let the nested frames of several outer items merge with each other. Otherwise
    // a single record merges this frame alone.
    if (frame->renderHint != 0 && parent->renderHint == frame->renderHint + 1) {
        parent->childFrames.push_back(frame);
        const size_t leading = std::min(static_cast<size_t>(std::max(frame->leadingCount, 0)), frame->lists.size());
        target->push_back(acquireRecord(
            [this, frame, leading](int, int) {
                for (size_t i = 0; i < leading; ++i)
                    runList(frame->lists[i], frame->renderer);
            },
            kNestedBefore));
        target->push_back(acquireRecord(
            [this, frame, parent](int index, int count) {
                // In a group of three only index 2 does the merge; with four item lists in each of
                // three nested frames it interleaves twelve lists. A count of -1 means replay in
                // order, where there is no later member to wait for.
                if (count != -1 && index != count - 1)
                    return;
                // The last member of the group merges the items of every nested frame handed over so far.
                std::vector<RecordList*> lists;
                for (MergeFrame* child : parent->childFrames) {
                    const size_t total = child->lists.size();
                    const size_t first = std::min(static_cast<size_t>(std::max(child->leadingCount, 0)), total);
                    const size_t end = std::min(first + static_cast<size_t>(std::max(child->itemCount, 0)), total);
                    for (size_t i = first; i < end; ++i)
                        lists.push_back(&child->lists[i]);
                }
                std::vector<RecordRange> ranges;
                ranges.reserve(lists.size());
                for (RecordList* list : lists)
                    ranges.emplace_back(list->data(), list->data() + list->size());
                mergeLists(frame->renderer, ranges);
                // These records were returned to the pool by the merge, so the lists only forget
                // them.
                for (RecordList* list : lists)
                    list->clear();
            },
            kNestedMerge));
        target->push_back(acquireRecord(
            [this, frame, parent](int index, int count) {
                const size_t total = frame->lists.size();
                const size_t first = std::min(
                    static_cast<size_t>(std::max(frame->leadingCount, 0) + std::max(frame->itemCount, 0)), total);
                for (size_t i = first; i < total; ++i)
                    runList(frame->lists[i], frame->renderer);
                // This destroys the frame, so afterwards only the parent may be used.
                completeFrame(frame, false);
                // The last member empties the collection, so that nested frames handled here are
                // not merged again.
                if (count == -1 || index == count - 1)
                    parent->childFrames.clear();
            },
            kNestedAfter));
    } else {
        target->push_back(acquireRecord(
            [this, frame](int, int) {
                mergeFrame(frame);
                completeFrame(frame, false);
            },
            kNestedFrame));
    }
    return true;
}

void DrawOrderMerger::completeFrame(MergeFrame* frame, bool replayedInOrder)
{
    // Taken out first: the callback may prepare, cancel or destroy its list view.
    std::function<void(bool)> completion = std::move(frame->completion);
    frame->completion = nullptr;
    // The argument is true when the lists were replayed one after another, false when they were
    // merged.
    if (completion)
        completion(replayedInOrder);
    destroyFrame(frame);
}

void DrawOrderMerger::releaseLists(MergeFrame* frame)
{
    for (RecordList& list : frame->lists) {
        for (Record* record : list)
            releaseRecord(record);
        list.clear();
    }
}

void DrawOrderMerger::destroyFrame(MergeFrame* frame)
{
    if (!frame)
        return;
    // The search compares the pointer without following it, so a frame that was already destroyed
    // is recognised and left alone.
    auto live = std::find(m_liveFrames.begin(), m_liveFrames.end(), frame);
    if (live == m_liveFrames.end())
        return;
    m_liveFrames.erase(live);
    auto open = std::find(m_frames.begin(), m_frames.end(), frame);
    if (open != m_frames.end())
        m_frames.erase(open);
    if (m_currentFrame == frame)
        m_currentFrame = m_frames.empty() ? nullptr : m_frames.back();

    // Records first: the callbacks of handed-over frames refer to them.
    releaseLists(frame);
    // The children are moved out and cut loose first; otherwise each one would erase itself from
    // the vector being walked.
    std::vector<MergeFrame*> handed = std::move(frame->handedFrames);
    for (MergeFrame* child : handed) {
        child->handedTo = nullptr;
        destroyFrame(child);
    }
    // Unlinks the frame from its parent, which would otherwise destroy it again or merge the lists
    // of a deleted frame.
    if (MergeFrame* parent = frame->handedTo) {
        auto& siblings = parent->handedFrames;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), frame), siblings.end());
        auto& children = parent->childFrames;
        children.erase(std::remove(children.begin(), children.end(), frame), children.end());
    }
    delete frame;
}

// ---- The merge

void DrawOrderMerger::mergeLists(Renderer* renderer, const std::vector<RecordRange>& ranges)
{
    // Interleaves the lists: A with draws a1 a2 and B with b1 b2 come out as a1 b1 a2 b2. Records
    // that are not draws act as barriers at which the lists of a group wait for each other. Each
    // record is returned to the pool after it ran, so callers must only clear their lists
    // afterwards.
    const size_t k = ranges.size();
    if (k == 0)
        return;
    MergeScratch scratch(k);
    if (!scratch.valid()) {
        // Without scratch memory the lists run one after another, with callbacks told -1, -1 as in
        // a plain replay.
        for (const RecordRange& range : ranges) {
            for (Record* const* it = range.first; it != range.second; ++it) {
                runRecord(*it, renderer, -1, -1);
                releaseRecord(*it);
            }
        }
        return;
    }

    Lane* lanes = scratch.lanes;
    uint32_t* active = scratch.active;
    uint32_t* group = scratch.group;
    bool* reached = scratch.reached;
    for (size_t i = 0; i < k; ++i) {
        lanes[i] = Lane{ranges[i].first, ranges[i].first, ranges[i].second, 0, true};
        active[i] = static_cast<uint32_t>(i);
    }
    size_t activeCount = k;
    int32_t currentLevel = 0;
    size_t ran = 0;

    auto exhausted = [&](size_t i) { return lanes[i].pos == lanes[i].end; };
    auto headKind = [&](size_t i) { return (*lanes[i].pos)->kind; };
    auto lookAhead = [&](size_t i) {
        Lane& lane = lanes[i];
        // Continues from the last position instead of rescanning, so each list is scanned only
        // once over the whole merge.
        if (lane.look < lane.pos)
            lane.look = lane.pos;
        while (lane.look != lane.end && (*lane.look)->kind == kDraw)
            ++lane.look;
    };
    auto run = [&](size_t i, size_t index, size_t count) {
        // pos moves on before the record runs, so the list never points at a record already back
        // in the pool.
        Record* record = *lanes[i].pos++;
        runRecord(record, renderer, static_cast<int>(index), static_cast<int>(count));
        releaseRecord(record);
        ++ran;
    };
    auto runInOrder = [&](size_t i) {
        Record* record = *lanes[i].pos++;
        runRecord(record, renderer, -1, -1);
        releaseRecord(record);
    };
    // Makes the lists at the given level the active ones, in ascending order, which keeps the
    // items' draw order stable.
    auto activateLevel = [&](int32_t level) {
        activeCount = 0;
        for (size_t i = 0; i < k; ++i) {
            lanes[i].active = lanes[i].level == level;
            if (lanes[i].active)
                active[activeCount++] = static_cast<uint32_t>(i);
        }
    };

    // Steps that ran nothing in a row: a second one means the records cannot be merged (only unbalanced
    // records get there), and what is left is replayed in order.
    int idleSteps = 0;
    for (;;) {
        bool anyLeft = false;
        for (size_t i = 0; i < k && !anyLeft; ++i)
            anyLeft = !exhausted(i);
        if (!anyLeft)
            break;
        const size_t ranBefore = ran;

        int32_t maxKind = -1;
        for (size_t a = 0; a < activeCount; ++a) {
            const size_t i = active[a];
            if (exhausted(i))
                continue;
            // The largest kind among the next records decides the step. This relies on kDraw being
            // the smallest kind and on no kind being negative, as -1 stands for no record left.
            maxKind = std::max(maxKind, headKind(i));
            lookAhead(i);
        }

        if (maxKind < 0) {
            // Every list of the open group ran out before closing it: close every group and go on.
            currentLevel = 0;
            for (size_t i = 0; i < k; ++i)
                lanes[i].level = 0;
            activateLevel(0);
        } else if (maxKind == kDraw) {
            constexpr ptrdiff_t kNone = 999999;
            // The shortest run of draws sets the number of passes, so that no list runs past its
            // next barrier. Runs of 3, 5 and 2 draws give two passes; the rest is decided in the
            // next step.
            ptrdiff_t passes = kNone;
            for (size_t a = 0; a < activeCount; ++a) {
                const size_t i = active[a];
                const ptrdiff_t draws = lanes[i].look - lanes[i].pos;
                if (!exhausted(i) && draws > 0 && draws < passes)
                    passes = draws;
            }
            if (passes == kNone) {
                passes = 0;
                for (size_t a = 0; a < activeCount; ++a)
                    passes = std::max(passes, lanes[active[a]].end - lanes[active[a]].pos);
            }
            for (ptrdiff_t pass = 0; pass < passes; ++pass) {
                for (size_t a = 0; a < activeCount; ++a) {
                    if (!exhausted(active[a]))
                        run(active[a], a, activeCount);
                }
            }
        } else {
            const int32_t kind = maxKind;
            size_t groupSize = 0;
            if (isOpening(kind)) {
                // The group takes the lists of this level whose next barrier has the same kind,
                // even if draws still come before it. The others stay at the old level and wait
                // until the group closes.
                for (size_t i = 0; i < k; ++i) {
                    if (exhausted(i) || lanes[i].level != currentLevel)
                        continue;
                    lookAhead(i);
                    if (lanes[i].look != lanes[i].end && (*lanes[i].look)->kind == kind)
                        group[groupSize++] = static_cast<uint32_t>(i);
                }
                ++currentLevel;
                for (size_t i = 0; i < k; ++i)
                    lanes[i].active = false;
                for (size_t g = 0; g < groupSize; ++g) {
                    lanes[group[g]].level = currentLevel;
                    lanes[group[g]].active = true;
                    active[g] = group[g];
                }
                activeCount = groupSize;
            } else {
                // Other kinds concern the group that is already open, so its active lists are the
                // members.
                for (size_t a = 0; a < activeCount; ++a)
                    group[a] = active[a];
                groupSize = activeCount;
            }

            // Round robin: draws before each member's barrier, pass after pass; a list that ran out counts as
            // having reached its barrier.
            size_t done = 0;
            for (size_t g = 0; g < groupSize; ++g) {
                reached[g] = exhausted(group[g]);
                done += reached[g] ? 1 : 0;
            }
            size_t blocker = k;
            while (done < groupSize && blocker == k) {
                for (size_t g = 0; g < groupSize; ++g) {
                    if (reached[g])
                        continue;
                    const size_t i = group[g];
                    if (exhausted(i) || headKind(i) == kind) {
                        reached[g] = true;
                        ++done;
                    } else if (headKind(i) == kDraw) {
                        run(i, g, groupSize);
                    } else {
                        // This list has to pass a different barrier first. It can only happen for
                        // kinds that do not open a group, since members of an opening group were
                        // chosen by their next barrier.
                        blocker = i;
                        break;
                    }
                }
            }

            if (blocker != k) {
                // A whole nested frame inside the open group runs alone, so that the others can go on.
                if (headKind(blocker) == kNestedFrame)
                    run(blocker, 0, 1);
            } else {
                // Every member has arrived, so the barriers run back to back. Callbacks get their
                // place and the group size, which is how the nested merge recognises the last
                // member.
                for (size_t g = 0; g < groupSize; ++g) {
                    const size_t i = group[g];
                    if (!exhausted(i) && headKind(i) == kind)
                        run(i, g, groupSize);
                }
                if (isClosing(kind)) {
                    --currentLevel;
                    // Members return to the outer level, and activating it brings back the lists
                    // that were waiting there.
                    for (size_t g = 0; g < groupSize; ++g)
                        lanes[group[g]].level = currentLevel;
                    activateLevel(currentLevel);
                }
            }
        }

        if (ran != ranBefore) {
            idleSteps = 0;
        } else if (++idleSteps >= 2) {
            log("DrawOrderMerger: the recorded lists cannot be merged; replaying the rest in order\n");
            for (size_t i = 0; i < k; ++i) {
                while (!exhausted(i))
                    runInOrder(i);
            }
            break;
        }
    }
}

} // namespace gx
