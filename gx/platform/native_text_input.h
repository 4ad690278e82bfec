#pragma once
// gx::NativeTextInput: the platform's own single- or multi-line text view that an edit box edits in, laid over the
// GL view while the player types, and what edit boxes ask of the GL view's platform view.

#include "gx/base/color.h"
#include "gx/base/math/geometry.h"

#include <cstddef>
#include <memory>
#include <string>

namespace gx {

class NativeTextInput;

/** A platform font: its face name and size in points. An empty name means no font. */
struct NativeFont
{
    std::string name;
    float size = 0.0f;

    bool isNull() const { return name.empty(); }
};

/** Hears a text view's editing; calls arrive on the main thread. */
class NativeTextInputDelegate
{
public:
    virtual ~NativeTextInputDelegate() = default;

    /** The view is about to become first responder; false keeps it from editing. */
    virtual bool textInputShouldBeginEditing(NativeTextInput* input) = 0;
    /** The player replaces the UTF-16 range (location, length) by the replacement; false refuses the change. */
    virtual bool textInputShouldChange(NativeTextInput* input, std::size_t location, std::size_t length,
                                       const std::u16string& replacement) = 0;
    /** The text changed (also while a composition is pending). */
    virtual void textInputDidChange(NativeTextInput* input) = 0;
    /** The view is about to resign first responder; false keeps it editing. */
    virtual bool textInputShouldEndEditing(NativeTextInput* input) = 0;
    /** The return key of a single-line view; true inserts nothing either way here, the answer only says whether
     *  the platform may act on it. */
    virtual bool textInputShouldReturn(NativeTextInput* input) = 0;
};

/**
 * One text view of the platform. Both kinds answer the same operations: text (UTF-16, the platform's units for
 * lengths), placeholder, colours, fonts, secure entry and alignment. A view starts hidden, outside any superview and
 * not first responder. Main thread only.
 */
class NativeTextInput
{
public:
    enum class Kind : int
    {
        SINGLE_LINE = 0,
        MULTI_LINE = 1,
    };

    /** Keyboard types, return keys, auto-correction and auto-capitalisation as the device numbers them. */
    static constexpr int kKeyboardDefault = 0;
    static constexpr int kKeyboardURL = 3;
    static constexpr int kKeyboardPhonePad = 5;
    static constexpr int kKeyboardEmailAddress = 7;
    static constexpr int kKeyboardDecimalPad = 8;
    static constexpr int kReturnKeyDefault = 0;
    static constexpr int kReturnKeyGo = 1;
    static constexpr int kReturnKeyNext = 4;
    static constexpr int kReturnKeySearch = 6;
    static constexpr int kReturnKeySend = 7;
    static constexpr int kReturnKeyDone = 9;
    static constexpr int kAutocorrectionDefault = 0;
    static constexpr int kAutocorrectionNo = 1;
    static constexpr int kCapitalizationNone = 0;
    static constexpr int kCapitalizationWords = 1;
    static constexpr int kCapitalizationSentences = 2;
    static constexpr int kCapitalizationAllCharacters = 3;

    virtual ~NativeTextInput() = default;

    virtual Kind getKind() const = 0;

    // ---- The text-input operations

    /** Not owned; null silences the view. */
    virtual void setDelegate(NativeTextInputDelegate* delegate) = 0;
    virtual const std::u16string& getText() const = 0;
    /** Replaces the text; no delegate call. */
    virtual void setText(const std::u16string& text) = 0;
    virtual const std::string& getPlaceholder() const = 0;
    virtual void setPlaceholder(const std::string& utf8) = 0;
    virtual const Color4B& getTextColor() const = 0;
    virtual void setTextColor(const Color4B& color) = 0;
    virtual const NativeFont& getFont() const = 0;
    virtual void setFont(const NativeFont& font) = 0;
    virtual const Color4B& getPlaceholderTextColor() const = 0;
    virtual void setPlaceholderTextColor(const Color4B& color) = 0;
    virtual const NativeFont& getPlaceholderFont() const = 0;
    virtual void setPlaceholderFont(const NativeFont& font) = 0;
    virtual bool isSecureTextEntry() const = 0;
    virtual void setSecureTextEntry(bool secure) = 0;
    /** 0 left, 1 centre, 2 right. */
    virtual int getAlignment() const = 0;
    virtual void setTextHorizontalAlignment(int alignment) = 0;

    // ---- Keyboard settings

    virtual void setKeyboardType(int type) = 0;
    virtual int getKeyboardType() const = 0;
    virtual void setReturnKeyType(int type) = 0;
    virtual int getReturnKeyType() const = 0;
    virtual void setAutocorrectionType(int type) = 0;
    virtual int getAutocorrectionType() const = 0;
    virtual void setAutocapitalizationType(int type) = 0;
    virtual int getAutocapitalizationType() const = 0;

    // ---- The view

    virtual void setHidden(bool hidden) = 0;
    virtual bool isHidden() const = 0;
    /** In points of the platform view. */
    virtual void setFrame(const Rect& frame) = 0;
    virtual const Rect& getFrame() const = 0;
    /** Asks the delegate to begin editing; true when the view now is first responder. */
    virtual bool becomeFirstResponder() = 0;
    /** Asks the delegate to end editing; true when the view no longer is first responder. */
    virtual bool resignFirstResponder() = 0;
    virtual bool isFirstResponder() const = 0;
    /** Adds the view as a subview of the director's GL view's platform view; nothing without one. */
    virtual void addToHostView() = 0;
    virtual void removeFromSuperview() = 0;
    virtual bool hasSuperview() const = 0;
    /** Whether an input-method composition is pending (marked text present). */
    virtual bool hasMarkedText() const = 0;
};

/** Makes a text view of the kind with the frame (points), transparent, hidden and outside any superview. */
std::unique_ptr<NativeTextInput> createNativeTextInput(NativeTextInput::Kind kind, const Rect& frame);

/** The font of that face name at the size; a null font when the platform has no such face. */
NativeFont nativeFontWithName(const std::string& faceName, float size);
/** The platform's system font at the size. */
NativeFont nativeSystemFont(float size);

/** What edit boxes ask of the director's GL view's platform view; harmless without one. */
namespace NativeHostView {

/** Whether the on-screen keyboard is shown. */
bool isKeyboardShown();
/** Pixels per point of the platform view (1 without one). */
float getContentScaleFactor();
/** Shifts the view by the distance (design units) within an animation of that many seconds. */
void doAnimationWhenKeyboardMove(float duration, float distance);
/** Posts the stored keyboard-shown notification again, for an edit box that began editing while it shows. */
void doAnimationWhenAnotherEditBeClicked();

} // namespace NativeHostView

} // namespace gx
