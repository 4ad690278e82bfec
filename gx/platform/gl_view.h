#pragma once
// gx::GLView: the platform-independent view: design resolution and its policies, viewport, scissor, touch intake.

#include "gx/base/math/geometry.h"
#include "gx/base/math/vec2.h"
#include "gx/base/ref.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gx {

class Renderer;
class Scene;
class Touch;

/** How the design area is mapped onto the frame; values outside 0 to 5 keep the per-axis scales. */
enum class ResolutionPolicy : int32_t
{
    /** Each axis keeps its own scale; the design area fills the frame and may be distorted. */
    STRETCH = 0,
    /** Both scales take the larger one; the frame is covered and one axis is cropped. */
    NO_BORDER = 1,
    /** Both scales take the smaller one; the whole design area shows, with bars on one axis. */
    SHOW_ALL = 2,
    /** Both scales take the height scale; the design width is widened to fill the frame. */
    FIXED_HEIGHT = 3,
    /** Both scales take the width scale; the design height is heightened to fill the frame. */
    FIXED_WIDTH = 4,
    /** Before any design resolution is set; scales as for STRETCH. */
    NOT_SET = 5,
};

/** Surface attributes the platform view asks for when it creates its GL surface. */
struct GLContextAttrs
{
    int32_t redBits = 8;
    int32_t greenBits = 8;
    int32_t blueBits = 8;
    int32_t alphaBits = 8;
    int32_t depthBits = 24;
    int32_t stencilBits = 8;
    int32_t multisamplingCount = 0;
};

/**
 * The window the engine draws into, minus the surface itself (which the platform subclass supplies).
 * Sizes: frame and viewport in pixels, design resolution and everything "in points" in design units.
 * Touches arrive in frame pixels (top-left origin) and leave as gx::EventTouch batches in design units.
 */
class GLView : public Ref
{
public:
    /** The most touches alive at once; a sixteenth begin resets the table. */
    static constexpr int kMaxTouches = 15;

    ~GLView() override;

    // ---- Surface (platform subclass)

    /** Tears the view down; the director calls it when the process ends. */
    virtual void end() = 0;
    /** Whether a GL surface is attached. */
    virtual bool isOpenGLReady() = 0;
    /** Presents the frame just drawn. */
    virtual void swapBuffers() = 0;
    /** Opens or closes the text-input keyboard. */
    virtual void setIMEKeyboardState(bool open) = 0;
    /** Whether the window was asked to close; false in the base. */
    virtual bool windowShouldClose();
    /** Calls pollEvents. */
    virtual void pollInputEvents();
    /** Pumps the platform's event queue; the director calls it once per frame. No-op in the base. */
    virtual void pollEvents();

    // ---- Frame, cursor and icon

    /** The drawable's size in pixels. */
    virtual const Size& getFrameSize() const;
    /** Stores the frame size (negative or non-finite ones are refused); a design size still at zero takes it. */
    virtual void setFrameSize(float width, float height);
    /** No-op in the base. */
    virtual void setFrameZoomFactor(float zoomFactor);
    /** 1 in the base. */
    virtual float getFrameZoomFactor() const;
    /** No-op in the base. */
    virtual void setCursor(const std::string& filename, Vec2 hotspot);
    /** No-op in the base. */
    virtual void setDefaultCursor();
    /** No-op in the base. */
    virtual void setCursorVisible(bool visible);
    /** 1 in the base. */
    virtual int getRetinaFactor() const;
    /** Sets pixels per point; the base cannot and returns false. */
    virtual bool setContentScaleFactor(float scaleFactor);
    /** Pixels per point; 1 in the base. */
    virtual float getContentScaleFactor() const;
    /** False in the base. */
    virtual bool isRetinaDisplay() const;
    /** The platform view object, or null in the base. */
    virtual void* getEAGLView() const;

    // ---- Visible area and design resolution

    /** The region of the design area inside the frame (smaller than the design size only with NO_BORDER). */
    virtual Size getVisibleSize() const;
    /** Where the visible area starts in the design area ((0, 0) except with NO_BORDER). */
    virtual Vec2 getVisibleOrigin() const;
    /** getVisibleOrigin and getVisibleSize as one rectangle. */
    virtual Rect getVisibleRect() const;
    /** The area clear of notches and system bars; the visible rectangle in the base. */
    virtual Rect getSafeAreaRect() const;
    /** Sets the design resolution and policy and recomputes scales and viewport; zero or non-finite sizes are refused. */
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
    /** The design size after the policy's adjustment (FIXED_HEIGHT widens it, FIXED_WIDTH heightens it). */
    virtual const Size& getDesignResolutionSize() const;

    // ---- Viewport and scissor (arguments in design units)

    /** Installs the rectangle, in pixels, as the cameras' default viewport; no GL call. */
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    /** Sets the GL scissor box to the rectangle in pixels, truncated to integers. */
    virtual void setScissorInPoints(float x, float y, float w, float h);
    /** Whether GL has the scissor test on. */
    virtual bool isScissorEnabled();
    /** The current GL scissor box converted back to design units. */
    virtual Rect getScissorRect() const;

    /** Names the view. */
    virtual void setViewName(const std::string& viewName);

    // ---- Touch intake (ids are the platform's, positions in frame pixels, top-left origin)

    /** Starts a touch per new id and delivers them as one began event; ids already down are skipped. */
    virtual void handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[]);
    /** Moves the known touches and delivers them as one moved event, with zero forces. */
    virtual void handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[]);
    /** Moves the known touches with forces (either array may be null for zeros) and delivers one moved event. */
    virtual void handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[],
                                   const float forces[], const float maxForces[]);
    /** Ends the known touches: one ended event, then their slots are free. */
    virtual void handleTouchesEnd(int num, const intptr_t ids[], const float xs[], const float ys[]);
    /** Cancels the known touches: one cancelled event, then their slots are free. */
    virtual void handleTouchesCancel(int num, const intptr_t ids[], const float xs[], const float ys[]);

    /** No-op in the base. */
    virtual void setIcon(const std::string& filename);
    /** No-op in the base. */
    virtual void setIcon(const std::vector<std::string>& filelist);
    /** No-op in the base. */
    virtual void setDefaultIcon();
    /** No-op in the base. */
    virtual void closeVSync();

    // ---- Plain accessors

    /** Where the scaled design area lies in the frame, in pixels; negative origin on a cropped axis. */
    const Rect& getViewPortRect() const { return m_viewPortRect; }
    /** Pixels per design unit along x. */
    float getScaleX() const { return m_scaleX; }
    /** Pixels per design unit along y. */
    float getScaleY() const { return m_scaleY; }
    /** The name given by setViewName; empty until then. */
    const std::string& getViewName() const { return m_viewName; }
    /** The policy of the last accepted setDesignResolutionSize; NOT_SET before. */
    ResolutionPolicy getResolutionPolicy() const { return m_resolutionPolicy; }

    /** The live touches in slot order; the table still owns them. */
    std::vector<Touch*> getAllTouches() const;

    /** Draws the scene into the renderer with the identity transform. */
    void renderScene(Scene* scene, Renderer* renderer);

    /** Sets the process-wide surface attributes; the platform view reads them when it creates its surface. */
    static void setGLContextAttrs(const GLContextAttrs& glContextAttrs);
    /** The process-wide surface attributes (8, 8, 8, 8, 24, 8, 0 until set). */
    static GLContextAttrs getGLContextAttrs();

protected:
    GLView();

    /** Recomputes scales, viewport and the director's window from frame, design size and policy. */
    void updateDesignResolutionSize();

    Size m_frameSize;
    Size m_designResolutionSize;
    Rect m_viewPortRect;
    std::string m_viewName;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    ResolutionPolicy m_resolutionPolicy = ResolutionPolicy::NOT_SET;

private:
    static GLContextAttrs s_glContextAttrs;
};

} // namespace gx
