#pragma once
// gx::test::ReplayedFrames: scripted input played on a screen frame by frame, as the client's fixed clock runs a
// game: each frame's events reach the view before the frame runs, and each frame is 1/60 s of the engine's clock.

#include "gx/base/utils.h"
#include "gx/platform/linux/input_replay_linux.h"
#include "tests/support/screen_director.h"

#include <functional>
#include <sstream>
#include <string>

namespace gx::test {

/** One replay line of finger 1 at a view point (points, y downwards): "frame event 1 x y". */
inline std::string fingerLine(int frame, const char* event, float x, float y)
{
    std::ostringstream line;
    line << frame << ' ' << event << " 1 " << x << ' ' << y << '\n';
    return line.str();
}

/** Finger 1 pressing at (x, y) on the frame, then moving by dy every framesPerStep frames, steps times. */
inline std::string fingerDrag(int frame, float x, float y, float dy, int steps, int framesPerStep = 1)
{
    std::string lines = fingerLine(frame, "touch-began", x, y);
    for (int i = 1; i <= steps; ++i)
        lines += fingerLine(frame + i * framesPerStep, "touch-moved", x, y + dy * static_cast<float>(i));
    return lines;
}

/** A tap of finger 1: pressed on the frame, lifted two frames later. */
inline std::string fingerTap(int frame, float x, float y)
{
    return fingerLine(frame, "touch-began", x, y) + fingerLine(frame + 2, "touch-ended", x, y);
}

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
