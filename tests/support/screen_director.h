#pragma once
// gx::test::ScreenDirector: the director drawing onto a held GL view of a chosen size, for scene and camera tests.

#include "tests/support/held_gl_view.h"

#include <optional>

namespace gx {
class Renderer;
class Scene;
} // namespace gx

namespace gx::test {

/** Sets the main screen to width × height points (scale 1), installs a GL view over it in the director and starts
 *  the director. The end purges the director, so later tests find one that has drawn nothing. */
class ScreenDirector
{
public:
    ScreenDirector(float width, float height);
    ~ScreenDirector();

    /** Whether the view has a current GL ES 2 context; tests skip themselves when it has not. */
    bool isValid() const;
    Director* director() const { return m_director; }
    Renderer* renderer() const;
    /** Makes the scene the running one (replacing the one running) by drawing a frame, which also empties the
     *  autorelease pool. */
    void run(Scene* scene);
    /** Draws one frame even when nothing marked it dirty. */
    void drawFrame();

private:
    ScreenDirector(const ScreenDirector&) = delete;
    ScreenDirector& operator=(const ScreenDirector&) = delete;

    ScopedMainScreen m_screen;
    std::optional<HeldGLView> m_view;
    Director* m_director = nullptr;
};

/** Ends the director without ending the process, so the next test makes a fresh one that has drawn nothing. */
void purgeDirector();

} // namespace gx::test
