#include "gx/studio/armature/frame_clock.h"

#include <cmath>

namespace studio {

FrameClock::FrameClock() = default;
FrameClock::~FrameClock() = default;

void FrameClock::play(int durationTo, int /*durationTween*/, int /*loop*/, int tweenEasing)
{
    m_paused = false;
    m_complete = false;
    m_playing = true;
    m_currentFrame = 0.0f;
    m_nextFrameIndex = durationTo;
    m_tweenEasing = tweenEasing;
}

void FrameClock::pause()
{
    m_paused = true;
    m_playing = false;
}

void FrameClock::resume()
{
    m_paused = false;
    m_playing = true;
}

void FrameClock::stop()
{
    m_complete = true;
    m_playing = false;
}

void FrameClock::update(float dt)
{
    if (m_complete || m_paused)
        return;
    // Written so that a NaN dt is dropped as well as a stall of more than a second.
    if (m_rawDuration < 1 || !(dt <= 1.0f))
        return;
    if (m_nextFrameIndex <= 0) {
        m_currentPercent = 1.0f;
        m_currentFrame = 0.0f;
    } else {
        m_currentFrame += m_processScale * (dt / m_frameInterval);
        // Taken before the wrap, so it reaches 1 when the phase ends.
        m_currentPercent = m_currentFrame / static_cast<float>(m_nextFrameIndex);
        m_currentFrame = std::fmod(m_currentFrame, static_cast<float>(m_nextFrameIndex));
    }
    updateHandler();
}

void FrameClock::gotoFrame(int frameIndex)
{
    if (m_loopType == ONCE_BLEND_IN)
        m_loopType = ONCE;
    else if (m_loopType == LOOP_BLEND_IN)
        m_loopType = LOOP;
    m_curFrameIndex = frameIndex;
    m_nextFrameIndex = m_durationTween;
}

int FrameClock::updateFrameIndex()
{
    m_curFrameIndex = static_cast<int>(m_currentPercent * static_cast<float>(m_rawDuration - 1));
    return m_curFrameIndex;
}

} // namespace studio
