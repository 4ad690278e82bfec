#pragma once
// gx::IMEDispatcher and gx::IMEDelegate: text input and keyboard notifications handed to the engine's text fields.

#include "gx/events/event_keyboard.h"
#include "gx/base/math/geometry.h"

#include <cstddef>
#include <string>
#include <vector>

namespace gx {

/** A keyboard notification: the keyboard's frames before and after, in design units, and the animation time. */
struct IMEKeyboardNotificationInfo
{
    Rect begin;
    Rect end;
    /** Seconds. */
    float duration = 0.0f;
};

/**
 * Something that takes text input, such as a text field. It joins the dispatcher's list when constructed and
 * leaves it when destroyed; at most one delegate at a time has the keyboard attached.
 */
class IMEDelegate
{
public:
    virtual ~IMEDelegate();

    /** Asks the dispatcher to give this delegate the keyboard; false when refused. */
    virtual bool attachWithIME();
    /** Asks the dispatcher to take the keyboard from this delegate; false when refused. */
    virtual bool detachWithIME();

protected:
    friend class IMEDispatcher;

    IMEDelegate();
    IMEDelegate(const IMEDelegate&) = delete;
    IMEDelegate& operator=(const IMEDelegate&) = delete;

    /** Whether the keyboard may be attached now; false by default. */
    virtual bool canAttachWithIME() { return false; }
    /** Told after the keyboard was attached. */
    virtual void didAttachWithIME() {}
    /** Whether the keyboard may be taken away now; false by default. */
    virtual bool canDetachWithIME() { return false; }
    /** Told after the keyboard was detached. */
    virtual void didDetachWithIME() {}

    /** Text typed or pasted: UTF-8 bytes and their count. */
    virtual void insertText(const char* text, size_t length);
    /** Removes one character at the end. */
    virtual void deleteBackward() {}
    /** A control key (escape, arrows, home, end, delete) pressed while editing; nothing by default. */
    virtual void onControlKey(EventKeyboard::KeyCode /*keyCode*/) {}
    /** The text being edited, as UTF-8; empty by default. */
    virtual const std::string& getContentText();

    /** The keyboard's notifications; nothing by default. */
    virtual void keyboardWillShow(const IMEKeyboardNotificationInfo& info);
    virtual void keyboardDidShow(const IMEKeyboardNotificationInfo& info);
    virtual void keyboardWillHide(const IMEKeyboardNotificationInfo& info);
    virtual void keyboardDidHide(const IMEKeyboardNotificationInfo& info);
};

/** Process-wide hub between the platform's text input and the engine's delegates. Main thread only. */
class IMEDispatcher
{
public:
    /** The dispatcher, created empty on first use and kept for the life of the process. */
    static IMEDispatcher* sharedDispatcher();

    /** Hand the notification to every delegate, newest first. */
    void dispatchKeyboardWillShow(const IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(const IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(const IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(const IMEKeyboardNotificationInfo& info);

    /** Hands inserted text to the attached delegate; nothing without one, for a null text or a length of 0. */
    void dispatchInsertText(const char* text, size_t length);
    /** Asks the attached delegate to delete one character at its end; nothing without one. */
    void dispatchDeleteBackward();
    /** The attached delegate's text; empty when none is attached. */
    const std::string& getContentText();
    /** Whether some delegate has the keyboard attached. */
    bool isAnyDelegateAttachedWithIME() const { return m_delegateWithIME != nullptr; }

    /** Gives the keyboard to a listed delegate once the current holder lets go and the new one accepts. */
    bool attachDelegateWithIME(IMEDelegate* delegate);
    /** Takes the keyboard from the delegate when it holds it and lets go. */
    bool detachDelegateWithIME(IMEDelegate* delegate);

    /** Puts a delegate at the front; a listed one stays where it is. */
    void addDelegate(IMEDelegate* delegate);
    /** Removes a delegate, detaching the keyboard from it without asking. */
    void removeDelegate(IMEDelegate* delegate);
    /** The delegates, newest first. */
    const std::vector<IMEDelegate*>& getDelegates() const { return m_delegates; }

private:
    IMEDispatcher() = default;

    bool isListed(const IMEDelegate* delegate) const;
    // Calls the member on every delegate listed at the start that is still listed when its turn comes, so a
    // delegate removed by an earlier one's callback is never reached.
    void dispatchToAll(void (IMEDelegate::*notify)(const IMEKeyboardNotificationInfo&),
                       const IMEKeyboardNotificationInfo& info);

    std::vector<IMEDelegate*> m_delegates;
    IMEDelegate* m_delegateWithIME = nullptr;
};

} // namespace gx
