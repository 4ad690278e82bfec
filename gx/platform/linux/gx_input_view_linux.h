#pragma once
// GXInputView: the dimmed overlay with one text field in which the player edits an engine text field's text.

#include "gx/platform/linux/gx_eagl_view_linux.h"
#include "gx/base/color.h"
#include "gx/base/math/geometry.h"
#include "gx/base/math/vec2.h"

#include <string>
#include <vector>

namespace gx {

/** The application's window as the overlay sees it: only its safe-area insets, which are settings on this target
 *  (none until set). */
class GXApplicationWindow
{
public:
    GXApplicationWindow() = delete;

    /** Insets in points. */
    static const GXEdgeInsets& getSafeAreaInsets();
    /** Sets the insets; negative or non-finite values count as 0. */
    static void setSafeAreaInsets(const GXEdgeInsets& insets);
};

/** The overlay's single-line native text field, as far as the overlay uses it. */
struct GXTextField
{
    /** Border styles, clear-button modes and return keys as the device numbers them. */
    static constexpr int kBorderStyleRoundedRect = 3;
    static constexpr int kClearButtonAlways = 3;
    static constexpr int kReturnKeyDone = 9;

    /** In the overlay, in points; fixed at creation. */
    Rect frame;
    /** Moves the field over its frame; the keyboard pushes it up with this. */
    Vec2 translation;
    /** UTF-8. */
    std::string text;
    std::string placeholder;
    /** Points of the system font. */
    float fontSize = 0.0f;
    int borderStyle = 0;
    int clearButtonMode = 0;
    int returnKeyType = 0;
    bool isFirstResponder = false;
};

/**
 * A headless model of the overlay: it holds the field, is shown in the platform view and hidden again, replaces
 * the engine field's text through the IME dispatcher on return, and moves the field clear of the keyboard. Live
 * overlays receive the keyboard notifications that StandInControl posts. Main thread only.
 */
class GXInputView
{
public:
    /** The field's placeholder. */
    static constexpr const char kPlaceholder[] = "请输入...";
    /** The field's height in points and the gap kept above the keyboard. */
    static constexpr float kFieldHeight = 35.0f;
    static constexpr float kKeyboardGap = 10.0f;

    /** Covers the frame (the GL view's); places the field near the bottom of the main screen, clear of a bottom
     *  safe-area inset, and starts observing the keyboard. */
    explicit GXInputView(const Rect& frame);
    /** Stops observing and leaves its superview. */
    ~GXInputView();

    GXInputView(const GXInputView&) = delete;
    GXInputView& operator=(const GXInputView&) = delete;

    /** The overlays alive, in creation order: those that observe keyboard notifications. */
    static const std::vector<GXInputView*>& getLiveViews();

    // ---- Shown by the platform view

    /** The platform view's showKeyboard: shows the overlay in the view (null: straight in the window), takes the
     *  IME dispatcher's content text as the old text and the field's text, and makes the field first responder. */
    void showInView(GXEAGLView* superview);
    /** The field resigns first responder and the overlay leaves its superview; also the platform view's
     *  hideKeyboard. */
    void hideKeyboard();
    /** Whether the overlay is in a superview (or the window). */
    bool isShown() const { return m_shown; }
    /** The view it is shown in; null when hidden or shown straight in the window. */
    GXEAGLView* getSuperview() const { return m_superview; }

    // ---- What the device calls

    /** Always true. */
    bool canBecomeFirstResponder() const { return true; }
    /** A touch at a point of the overlay (points): outside the field it closes the overlay; true when it did. */
    bool touchesBegan(const Vec2& location);
    /** The return key: textFieldDone, and the return is allowed. */
    bool textFieldShouldReturn();
    /** The clear button: deleteCacheData, then hideKeyboard; the clearing is allowed (the field empties). */
    bool textFieldShouldClear();
    /** Sends the edited text to the engine field unless it is unchanged, then hides the overlay. */
    void textFieldDone();
    /** Empties the engine field: one backward deletion per UTF-16 unit of the old text. */
    void deleteCacheData();
    /** Moves the field up clear of a keyboard whose frame (window points) would cover it; only while editing. */
    void keyboardWillShow(const Rect& keyboardEndFrame, double duration);
    /** Moves the field back to its frame. */
    void keyboardWillHide(double duration);

    // ---- Properties

    const Rect& getFrame() const { return m_frame; }
    const Color4F& getBackgroundColor() const { return m_backgroundColor; }
    GXTextField& getTextField() { return m_textField; }
    const GXTextField& getTextField() const { return m_textField; }
    /** The engine field's text when the overlay was shown. */
    const std::string& getOldText() const { return m_oldText; }
    void setOldText(const std::string& text) { m_oldText = text; }
    /** Seconds of the last field movement; it takes its end position at once on this target. */
    double getLastAnimationDuration() const { return m_lastAnimationDuration; }

private:
    Rect m_frame;
    Color4F m_backgroundColor;
    GXTextField m_textField;
    std::string m_oldText;
    GXEAGLView* m_superview = nullptr;
    bool m_shown = false;
    double m_lastAnimationDuration = 0.0;
};

} // namespace gx
