#pragma once
// gx::GLViewImpl: the engine's GL view on the device: wraps the platform view that owns the GL surface.

#include "gx/platform/gl_view.h"

#include <cstdint>
#include <string>

namespace gx {

/**
 * The GL view the launch creates with the surface. Frame and design size start as the platform view's drawable
 * size in pixels; the surface operations (present, keyboard, content scale, safe area) go to the platform view.
 */
class GLViewImpl : public GLView
{
public:
    /** Turns the process-wide GL context attributes into the pixel format, depth format and sample count that
     *  views are created with; attributes without a match keep the current format. */
    static void convertAttrs();
    /** The colour-format name views are created with ("EAGLColorFormat565" until convertAttrs changes it). */
    static const std::string& getPixelFormat();
    /** The GL depth format views are created with (0x81A5 until convertAttrs changes it; 0 for none). */
    static uint32_t getDepthFormat();
    /** The multisampling count of the last convertAttrs. */
    static int getMultisamplingCount();

    /** Wraps an existing platform view and takes it over (it is destroyed by end); autoreleased, null for null. */
    static GLViewImpl* createWithEAGLView(void* eaglView);
    /** A view over the main screen; autoreleased. The name is not used. */
    static GLViewImpl* create(const std::string& viewName);
    /** A view over the rectangle (points); autoreleased. The name and zoom factor are not used. */
    static GLViewImpl* createWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor = 1.0f);
    /** A view over the main screen; autoreleased. The name is not used. */
    static GLViewImpl* createWithFullScreen(const std::string& viewName);

    ~GLViewImpl() override;

    /** Destroys the display-link caller and the platform view, then gives up one reference (the director's). */
    void end() override;
    /** Whether a platform view is attached. */
    bool isOpenGLReady() override;
    /** Presents the frame through the platform view. */
    void swapBuffers() override;
    /** Shows or hides the platform view's keyboard. */
    void setIMEKeyboardState(bool open) override;
    /** Sets both design scales to the factor and asks the platform view for a layout pass; refuses factors that
     *  are not positive and finite. */
    bool setContentScaleFactor(float scaleFactor) override;
    /** The platform view's pixels per point; 1 without one. */
    float getContentScaleFactor() const override;
    /** Whether the content scale is exactly 2. */
    bool isRetinaDisplay() const override;
    /** The platform view (a GXEAGLView), or null once ended. */
    void* getEAGLView() const override;
    /** The visible rectangle less the platform view's safe-area insets, in GL coordinates. */
    Rect getSafeAreaRect() const override;

private:
    GLViewImpl() = default;

    // Frame and design size both become the platform view's drawable size.
    void adoptEAGLView(void* eaglView);

    // The platform view; end lets it go.
    void* m_eaglView = nullptr;
};

} // namespace gx
