#pragma once
// gx::test::ReplayedFrames: scripted input played on a screen frame by frame, as the client's fixed clock runs a
// game: each frame's events reach the view before the frame runs, and each frame is 1/60 s of the engine's clock.

#include "gx/base/utils.h"
#include "gx/platform/linux/input_replay_linux.h"
#include "tests/support/screen_director.h"

#include <functional>
#include <string>

namespace gx::test {

class ReplayedFrames
{
public:
    /** Loads the script (InputReplay's text) and puts the engine's clock on the frames. */
    ReplayedFrames(ScreenDirector& screen, const std::string& script) : m_screen(screen)
    {
        utils::setClockSource([this] { return m_now; });
        m_loaded = m_replay.load(script, "replay");
    }
    ~ReplayedFrames() { utils::setClockSource(nullptr); }

    bool loaded() const { return m_loaded; }
    /** The next frame to run. */
    int frame() const { return m_frame; }

    /** Runs every frame up to and including the given one. */
    void runTo(int last)
    {
        while (m_frame <= last)
            runFrame();
    }

    /** Runs frames until busy answers false, at most limit of them; whether it did. */
    bool runWhile(const std::function<bool()>& busy, int limit = 1200)
    {
        for (int i = 0; i < limit; ++i) {
            if (!busy())
                return true;
            runFrame();
        }
        return !busy();
    }

private:
    void runFrame()
    {
        // Counted from a whole second, so the clock's milliseconds round the same way in every run.
        m_now = 1000.0 + m_frame / 60.0;
        m_replay.deliver(m_frame);
        m_screen.drawFrame();
        ++m_frame;
    }

    ScreenDirector& m_screen;
    InputReplay m_replay;
    bool m_loaded = false;
    int m_frame = 0;
    double m_now = 1000.0;
};

} // namespace gx::test
