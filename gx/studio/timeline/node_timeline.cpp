/*
 * Turns a frame index into calls on key frames: it picks the pair of frames around the index,
 * enters the earlier one where needed, then gives it the fraction of the way to the later one. A
 * jump searches the whole list and a step walks on from the last position, but both leave the
 * result in the same fields, so calls can be mixed. Both compare neighbours and take the first and
 * last entries as the range, which is why frame indexes must not decrease along the list.
 */
#include "gx/studio/timeline/node_timeline.h"

#include "gx/base/log.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/node.h"

#include <new>

namespace studio::timeline {

Timeline* Timeline::create()
{
    Timeline* timeline = new (std::nothrow) Timeline();
    if (timeline)
        timeline->autorelease();
    return timeline;
}

Timeline::~Timeline()
{
    // A script may keep a frame alive past its timeline: leave it no back pointer.
    for (Frame* frame : m_frames)
        frame->setTimeline(nullptr);
    gx::detail::releaseAndClear(m_node);
}

void Timeline::gotoFrame(unsigned int frameIndex)
{
    if (m_frames.empty())
        return;
    // Frames between the old position and the new one are not entered on a jump, even those marked
    // to be entered when passed.
    binarySearchKeyFrame(frameIndex);
    apply(frameIndex);
}

void Timeline::stepToFrame(unsigned int frameIndex)
{
    if (m_frames.empty())
        return;
    updateCurrentKeyFrame(frameIndex);
    apply(frameIndex);
}

// Appends without looking at the frame index, so the caller keeps the order.
void Timeline::addFrame(Frame* frame)
{
    if (!frame)
        return;
    m_frames.pushBack(frame);
    frame->setTimeline(this);
}

void Timeline::insertFrame(Frame* frame, int index)
{
    if (!frame)
        return;
    if (index < 0 || static_cast<size_t>(index) > m_frames.size()) {
        gx::log("Timeline::insertFrame: index %d is outside 0..%zu", index, m_frames.size());
        return;
    }
    m_frames.insert(static_cast<size_t>(index), frame);
    frame->setTimeline(this);
}

void Timeline::removeFrame(Frame* frame)
{
    if (!frame)
        return;
    frame->setTimeline(nullptr);
    const std::ptrdiff_t index = m_frames.getIndex(frame);
    if (index < 0)
        return;
    // The timeline holds no reference of its own to the current key frame: forget it before it can go.
    if (frame == m_currentKeyFrame)
        m_currentKeyFrame = nullptr;
    m_frames.erase(static_cast<size_t>(index));
}

void Timeline::setNode(gx::Node* node)
{
    gx::detail::setRetained(m_node, node);
    // Reaches the frames listed now; addFrame and insertFrame do not pass the node on.
    for (Frame* frame : m_frames)
        frame->setNode(node);
}

Timeline* Timeline::clone() const
{
    Timeline* timeline = create();
    if (!timeline)
        return nullptr;
    timeline->m_actionTag = m_actionTag;
    timeline->m_frames.reserve(m_frames.size());
    // A frame whose clone is null is skipped by addFrame, so the copy can then be shorter.
    for (Frame* frame : m_frames)
        timeline->addFrame(frame->clone());
    return timeline;
}

void Timeline::apply(unsigned int frameIndex)
{
    // Null until a frame has been entered, and again once the current one is removed.
    if (!m_currentKeyFrame)
        return;
    // With key frames at 10 and 30, index 15 gives 5 / 20 = 0.25. A zero duration, as on the last
    // key frame, must not reach the division.
    const float percent = m_betweenDuration == 0
                              ? 0.0f
                              : float(frameIndex - m_currentKeyFrameIndex) / float(m_betweenDuration);
    m_currentKeyFrame->apply(percent);
}

void Timeline::binarySearchKeyFrame(unsigned int frameIndex)
{
    const int count = static_cast<int>(m_frames.size());
    Frame* from = nullptr;
    Frame* to = nullptr;
    bool needEnter = false;
    const unsigned int first = m_frames.at(0)->getFrameIndex();
    const unsigned int last = m_frames.at(count - 1)->getFrameIndex();

    if (frameIndex < first) {
        // Coming back from the first key frame or later, that frame may already be current but
        // heading for the second one, so it is entered again with itself as target. The test needs
        // the old index, hence its place before the assignment below.
        needEnter = m_currentKeyFrameIndex >= first;
        m_fromIndex = m_toIndex = 0;
        from = to = m_frames.at(0);
        m_currentKeyFrameIndex = 0;
        m_betweenDuration = first;
    } else if (frameIndex >= last) {
        m_fromIndex = count - 1;
        // Position 0 is where the next step's walk begins, so playback that loops starts again at
        // the first frame.
        m_toIndex = 0;
        from = to = m_frames.at(count - 1);
        m_currentKeyFrameIndex = last;
        m_betweenDuration = 0;
        needEnter = from->isEnterWhenPassed();
    } else {
        // Frames out of order (only a script can add them) may hide the target: the search then ends on position 0.
        int target = 0;
        int low = 0;
        int high = count - 1;
        while (low <= high) {
            const int mid = (low + high) / 2;
            const unsigned int midIndex = m_frames.at(mid)->getFrameIndex();
            // Of frames sharing an index the last one wins: with 0, 10, 10, 20 and index 10,
            // position 1 fails because its neighbour is also 10, and position 2 matches.
            if (mid + 1 < count && midIndex <= frameIndex && frameIndex < m_frames.at(mid + 1)->getFrameIndex()) {
                target = mid;
                break;
            }
            if (midIndex > frameIndex)
                high = mid - 1;
            else
                low = mid + 1;
        }
        m_fromIndex = target;
        m_toIndex = count > 1 ? target + 1 : target;
        from = m_frames.at(m_fromIndex);
        to = m_frames.at(m_toIndex);
        // Before the first key frame, that frame was entered with itself as target; moving past
        // its index must enter it again with the real next frame.
        needEnter = target == 0 && m_currentKeyFrameIndex < from->getFrameIndex();
        m_currentKeyFrameIndex = from->getFrameIndex();
        m_betweenDuration = to->getFrameIndex() - from->getFrameIndex();
    }

    if (needEnter || m_currentKeyFrame != from) {
        m_currentKeyFrame = from;
        from->onEnter(to, static_cast<int>(frameIndex));
    }
}

void Timeline::updateCurrentKeyFrame(unsigned int frameIndex)
{
    // Still inside the current interval: from key frame 10 with duration 20, indexes 10 to 29 stop
    // here. The first test keeps the unsigned subtraction from wrapping.
    if (frameIndex >= m_currentKeyFrameIndex && frameIndex - m_currentKeyFrameIndex < m_betweenDuration)
        return;

    const int count = static_cast<int>(m_frames.size());
    // Frames removed since the last step may leave the positions past the end.
    if (m_fromIndex >= count)
        m_fromIndex = 0;
    if (m_toIndex >= count)
        m_toIndex = 0;
    Frame* from = nullptr;
    Frame* to = nullptr;
    const unsigned int first = m_frames.at(0)->getFrameIndex();
    const unsigned int last = m_frames.at(count - 1)->getFrameIndex();

    if (frameIndex < first) {
        from = to = m_frames.at(0);
        m_currentKeyFrameIndex = 0;
        m_betweenDuration = first;
    } else {
        if (frameIndex >= last) {
            // Already resting on the last key frame, which is not entered again.
            if (m_currentKeyFrameIndex >= last)
                return;
            // Clamped so that the walk can stop on equality: with the last frame at 30, index 35
            // becomes 30.
            frameIndex = last;
        }
        // One round at most: frames out of order would otherwise keep the walk going for ever.
        for (int steps = 0; steps < count; ++steps) {
            // With keys 0, 10, 20, 30 and the first current, a step to 25 tries 10, enters it if
            // it is marked for that, and stops at 20 because 20 < 25 < 30.
            m_fromIndex = m_toIndex;
            from = m_frames.at(m_fromIndex);
            m_currentKeyFrameIndex = from->getFrameIndex();
            m_toIndex = m_fromIndex + 1 == count ? 0 : m_fromIndex + 1;
            to = m_frames.at(m_toIndex);
            const unsigned int fromIndex = from->getFrameIndex();
            if (frameIndex == fromIndex || (fromIndex < frameIndex && frameIndex < to->getFrameIndex()))
                break;
            if (from->isEnterWhenPassed()) {
                // A listener of the frame may remove frames: keep these two alive and stop when the list changed.
                from->retain();
                to->retain();
                from->onEnter(to, static_cast<int>(fromIndex));
                from->release();
                to->release();
                if (static_cast<int>(m_frames.size()) != count)
                    return;
            }
        }
        // The next position has wrapped to 0 here; using the last frame as its own target gives
        // duration 0 instead of an unsigned underflow.
        if (m_fromIndex == count - 1)
            to = from;
        m_betweenDuration = to->getFrameIndex() - from->getFrameIndex();
    }

    // Set before onEnter, so that a removeFrame made from inside that call can still clear it and
    // apply then does nothing.
    m_currentKeyFrame = from;
    from->onEnter(to, static_cast<int>(frameIndex));
}

} // namespace studio::timeline
