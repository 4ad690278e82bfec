#pragma once
// gx::test::HeadlessGL: an off-screen GL ES 2 context on a pbuffer, for tests that draw and read pixels back.

#include <array>

namespace gx::test {

/** Opens a surfaceless Mesa display (or the default one), a pbuffer of the given size and a current ES 2 context.
 *  The program caches belong to the context: they are built on it and destroyed with it. */
class HeadlessGL
{
public:
    HeadlessGL(int width, int height);
    ~HeadlessGL();

    /** Whether the context is current; tests skip themselves when it is not. */
    bool isValid() const { return m_valid; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    /** Loads the director's projection with (0, 0)–(width, height) onto the pbuffer, so programs drawing world
     *  coordinates put one unit on one pixel. */
    void loadPixelProjection() const;

private:
    HeadlessGL(const HeadlessGL&) = delete;
    HeadlessGL& operator=(const HeadlessGL&) = delete;

    // EGL handles, kept opaque so tests need not include EGL.
    void* m_display = nullptr;
    void* m_surface = nullptr;
    void* m_context = nullptr;
    int m_width = 0;
    int m_height = 0;
    bool m_valid = false;
};

/** One pixel of the bound frame buffer as RGBA bytes (x, y from the bottom left). */
std::array<int, 4> readPixel(int x, int y);

} // namespace gx::test
