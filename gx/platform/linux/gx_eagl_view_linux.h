#pragma once
// GXEAGLView: the platform view that owns the GL surface, presents frames, forwards raw touches, follows the keyboard.

#include "gx/base/math/geometry.h"
#include "gx/base/math/vec2.h"
#include "gx/scene/ime_dispatcher.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gx {

class GXEAGLContext;
class GXES2Renderer;
class GXInputView;
class NativeTextInput;

/** Colour-format names of the drawable. */
inline constexpr const char kEAGLColorFormatRGBA8[] = "EAGLColorFormatRGBA8";
inline constexpr const char kEAGLColorFormatRGB565[] = "EAGLColorFormat565";

/** The device's main screen on this target: its bounds in points and its points-to-pixels scale. */
class GXMainScreen
{
public:
    /** (0, 0, width, height) in points; 1,136 × 640 until set. */
    static Rect getBounds();
    /** Pixels per point; 1 until set. */
    static float getScale();
    /** Sets the screen that later views are created for; sizes and scales that are not positive and finite are
     *  refused. */
    static void set(const Size& sizeInPoints, float scale);
};

/** The drawable behind the view: what the view asks of it and the size in pixels it gets. */
struct GXEAGLLayer
{
    bool opaque = false;
    bool retainedBacking = false;
    std::string colorFormat = kEAGLColorFormatRGB565;
    int drawableWidth = 0;
    int drawableHeight = 0;
};

/** One finger as the platform reports it: location in the view in points, force and its maximum. */
struct GXTouchPoint
{
    intptr_t id = 0;
    float x = 0.0f;
    float y = 0.0f;
    float force = 0.0f;
    float maximumPossibleForce = 0.0f;
};

/** Insets of the area clear of notches and system bars, in points. */
struct GXEdgeInsets
{
    float top = 0.0f;
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
};

/** A system keyboard notification: which one, the keyboard's frames in the view's coordinates and the duration. */
struct GXKeyboardNotification
{
    enum class Name
    {
        WillShow,
        DidShow,
        WillHide,
        DidHide,
    };

    Name name = Name::WillShow;
    Rect beginFrame;
    Rect endFrame;
    double duration = 0.0;
};

/**
 * The view the engine draws into. It owns the renderer (context and frame buffer), sizes it to
 * bounds × content scale on each layout pass, presents in swapBuffers, scales raw touches from points to pixels
 * for the director's GL view, shows the text-input overlay for the keyboard and hands keyboard notifications,
 * in design units, to the IME dispatcher.
 */
class GXEAGLView
{
public:
    /** The most touches one platform call passes on; further ones are dropped. */
    static constexpr int kMaxTouchesPerCall = 10;

    /** Creates a view with its surface over the frame (points); null when the surface cannot be set up. */
    static std::unique_ptr<GXEAGLView> viewWithFrame(const Rect& frame,
                                                     const std::string& pixelFormat = kEAGLColorFormatRGB565,
                                                     uint32_t depthFormat = 0, bool preserveBackbuffer = false,
                                                     const GXEAGLContext* sharegroup = nullptr,
                                                     bool multiSampling = false, unsigned int numberOfSamples = 0);
    /** GL_RGB565 (0x8D62) for "EAGLColorFormat565", GL_RGBA8 (0x8058) for any other name. */
    static uint32_t convertPixelFormat(const std::string& pixelFormat);

    ~GXEAGLView();

    // ---- Surface

    /** Bounds width in points, truncated, times the content scale, truncated: the drawable width in pixels. */
    int getWidth() const;
    /** The drawable height in pixels, as getWidth. */
    int getHeight() const;
    /** Presents the frame: discards depth when the driver can, then hands the colour buffer to the display. */
    void swapBuffers();
    /** Resizes the surface to the layer and draws a frame at once; nothing while the director's animation is
     *  stopped. */
    void layoutSubviews();
    /** Asks for a layout pass; it runs at the next layoutIfNeeded. */
    void setNeedsLayout() { m_needsLayout = true; }
    /** Runs a pending layout pass; one the stopped director turns away stays pending until it runs again. */
    void layoutIfNeeded();
    /** A point of the view (points) in surface pixels. */
    Vec2 convertPointFromViewToSurface(const Vec2& point) const;
    /** A rectangle of the view (points) in surface pixels. */
    Rect convertRectFromViewToSurface(const Rect& rect) const;

    // ---- Touches (locations in the view, in points). A touch that begins on a shown subview (the text view of an
    //      edit box being edited) is that subview's in all its phases, as the system's hit-testing gives it: it
    //      neither reaches the GL view nor closes the keyboard.

    /** Closes a keyboard an edit box opened, then begins the touches on the director's GL view. */
    void touchesBegan(int count, const GXTouchPoint touches[]);
    /** Moves the touches, with their forces. */
    void touchesMoved(int count, const GXTouchPoint touches[]);
    /** Ends the touches. */
    void touchesEnded(int count, const GXTouchPoint touches[]);
    /** Cancels the touches. */
    void touchesCancelled(int count, const GXTouchPoint touches[]);

    // ---- Keyboard

    /** Would open the on-screen keyboard over the text-input view; logs, as this target has none. */
    void showKeyboard();
    /** Would close the on-screen keyboard; logs, as this target has none. */
    void hideKeyboard();
    /** Starts following the keyboard notifications. */
    void didMoveToWindow();
    /** Whether the keyboard notifications reach onUIKeyboardNotification (from didMoveToWindow on). */
    bool isObservingKeyboard() const { return m_observingKeyboard; }
    /** Converts the notification's frames to design units, tracks isKeyboardShown and returns the record. */
    IMEKeyboardNotificationInfo onUIKeyboardNotification(const GXKeyboardNotification& notification);
    /** Resigns the text view of the edit box that holds the keyboard. */
    void closeKeyboardOpenedByEditBox();
    /** Moves the view up from its original frame by the distance (design units) to keep an edit box visible. */
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    /** Delivers the stored keyboard-show notification again, when there is one. */
    void doAnimationWhenAnotherEditBeClicked();

    // ---- Properties

    const Rect& getFrame() const { return m_frame; }
    /** Moves or resizes the view; a new size asks for a layout pass. Negative or non-finite frames are refused. */
    void setFrame(const Rect& frame);
    /** (0, 0, frame size). */
    Rect getBounds() const { return Rect(0.0f, 0.0f, m_frame.size.width, m_frame.size.height); }
    float getContentScaleFactor() const { return m_contentScaleFactor; }
    /** Sets pixels per point and asks for a layout pass; scales that are not positive and finite are refused. */
    void setContentScaleFactor(float scale);
    bool isMultipleTouchEnabled() const { return m_multipleTouchEnabled; }
    void setMultipleTouchEnabled(bool enabled) { m_multipleTouchEnabled = enabled; }
    const GXEdgeInsets& getSafeAreaInsets() const { return m_safeAreaInsets; }
    void setSafeAreaInsets(const GXEdgeInsets& insets) { m_safeAreaInsets = insets; }

    // ---- Subviews (the edit boxes' text views while they edit)

    /** Adds the text view on top; one already there stays where it is. */
    void addSubview(NativeTextInput* view);
    void removeSubview(NativeTextInput* view);
    const std::vector<NativeTextInput*>& getSubviews() const { return m_subviews; }

    /** The text-input view; none until text input exists on this target. */
    GXInputView* getTextInputView() const { return m_textInputView.get(); }
    bool isKeyboardShown() const { return m_isKeyboardShown; }
    void setKeyboardShown(bool shown) { m_isKeyboardShown = shown; }
    const std::optional<GXKeyboardNotification>& getKeyboardShowNotification() const
    {
        return m_keyboardShowNotification;
    }
    void setKeyboardShowNotification(const std::optional<GXKeyboardNotification>& notification)
    {
        m_keyboardShowNotification = notification;
    }
    const Rect& getOriginalRect() const { return m_originalRect; }
    void setOriginalRect(const Rect& rect) { m_originalRect = rect; }
    bool isMultiSampling() const { return m_multiSampling; }
    void setMultiSampling(bool multiSampling) { m_multiSampling = multiSampling; }
    const std::string& getPixelFormat() const { return m_pixelformat; }
    /** GL depth (or depth-stencil) format; 0 for none. */
    uint32_t getDepthFormat() const { return m_depthFormat; }
    /** The drawable's size in pixels after the last layout pass. */
    const Size& getSurfaceSize() const { return m_size; }
    /** The renderer's context. */
    GXEAGLContext* getContext() const { return m_context; }
    /** The renderer: the context and the frame buffer. */
    GXES2Renderer* getRenderer() const { return m_renderer.get(); }
    /** The drawable's properties and size. */
    const GXEAGLLayer& getLayer() const { return m_layer; }

private:
    GXEAGLView() = default;
    GXEAGLView(const GXEAGLView&) = delete;
    GXEAGLView& operator=(const GXEAGLView&) = delete;

    bool setupSurfaceWithSharegroup(const GXEAGLContext* sharegroup);
    // Collects up to kMaxTouchesPerCall touches in pixels and hands them to the GL view's handler for the phase.
    void forwardTouches(int phase, int count, const GXTouchPoint touches[]);
    // Copies into own the touches of the call that are this view's (at most kMaxTouchesPerCall); their number.
    int ownTouches(int phase, int count, const GXTouchPoint touches[], GXTouchPoint own[]);
    bool landsOnShownSubview(const GXTouchPoint& touch) const;

    std::unique_ptr<GXES2Renderer> m_renderer;
    std::unique_ptr<GXInputView> m_textInputView;
    std::vector<NativeTextInput*> m_subviews;
    // Touches that began on a subview, by id, until they end.
    std::vector<intptr_t> m_subviewTouches;
    bool m_preserveBackbuffer = false;
    bool m_discardFramebufferSupported = false;
    unsigned int m_requestedSamples = 0;
    bool m_multiSampling = false;
    bool m_isKeyboardShown = false;
    uint32_t m_depthFormat = 0;
    std::string m_pixelformat = kEAGLColorFormatRGB565;
    GXEAGLContext* m_context = nullptr;
    std::optional<GXKeyboardNotification> m_keyboardShowNotification;
    Size m_size;
    Rect m_originalRect;

    // What the device's view system keeps for a view.
    Rect m_frame;
    float m_contentScaleFactor = 1.0f;
    bool m_multipleTouchEnabled = false;
    GXEdgeInsets m_safeAreaInsets;
    GXEAGLLayer m_layer;
    bool m_needsLayout = false;
    bool m_observingKeyboard = false;
};

} // namespace gx
