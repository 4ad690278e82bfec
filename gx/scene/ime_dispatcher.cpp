/*
 * Keeps the process-wide list of text-input delegates and routes typed text, deletions and
 * keyboard notifications to them. A delegate enters the list in its constructor and leaves it in
 * its destructor, so a destroyed one leaves no pointer behind. Text, deletions and content queries
 * go to the one delegate that holds the keyboard, while show and hide notifications go to the
 * whole list. Attaching and detaching first ask the delegates for consent and then tell them of
 * the change; as those callbacks may alter the list or the holder, the state is checked again
 * after them.
 */
#include "gx/scene/ime_dispatcher.h"

#include <algorithm>

namespace gx {

namespace {

const std::string& emptyText()
{
    static const std::string s_empty;
    return s_empty;
}

} // namespace

// ---- IMEDelegate

IMEDelegate::IMEDelegate()
{
    IMEDispatcher::sharedDispatcher()->addDelegate(this);
}

// Runs after the derived part is gone, so the keyboard is taken back without a callback; the
// subclass's overrides could no longer be reached.
IMEDelegate::~IMEDelegate()
{
    IMEDispatcher::sharedDispatcher()->removeDelegate(this);
}

bool IMEDelegate::attachWithIME()
{
    return IMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this);
}

bool IMEDelegate::detachWithIME()
{
    return IMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this);
}

void IMEDelegate::insertText(const char* /*text*/, size_t /*length*/) {}

const std::string& IMEDelegate::getContentText()
{
    return emptyText();
}

void IMEDelegate::keyboardWillShow(const IMEKeyboardNotificationInfo& /*info*/) {}
void IMEDelegate::keyboardDidShow(const IMEKeyboardNotificationInfo& /*info*/) {}
void IMEDelegate::keyboardWillHide(const IMEKeyboardNotificationInfo& /*info*/) {}
void IMEDelegate::keyboardDidHide(const IMEKeyboardNotificationInfo& /*info*/) {}

// ---- IMEDispatcher

IMEDispatcher* IMEDispatcher::sharedDispatcher()
{
    // Never destroyed: delegates that outlive static destruction still find it when they leave.
    static IMEDispatcher* s_dispatcher = new IMEDispatcher();
    return s_dispatcher;
}

bool IMEDispatcher::isListed(const IMEDelegate* delegate) const
{
    return std::find(m_delegates.begin(), m_delegates.end(), delegate) != m_delegates.end();
}

void IMEDispatcher::addDelegate(IMEDelegate* delegate)
{
    // A second entry would make the delegate hear each notification twice.
    if (delegate && !isListed(delegate))
        m_delegates.insert(m_delegates.begin(), delegate);
}

void IMEDispatcher::removeDelegate(IMEDelegate* delegate)
{
    if (!delegate)
        return;
    if (m_delegateWithIME == delegate)
        m_delegateWithIME = nullptr;
    m_delegates.erase(std::remove(m_delegates.begin(), m_delegates.end(), delegate), m_delegates.end());
}

bool IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate)
{
    if (!delegate || !isListed(delegate))
        return false;
    if (m_delegateWithIME == delegate)
        return true;
    if (m_delegateWithIME) {
        IMEDelegate* previous = m_delegateWithIME;
        // Both sides must agree before anything changes, so a refusal leaves the previous holder
        // attached.
        if (!previous->canDetachWithIME() || !delegate->canAttachWithIME())
            return false;
        // Told while it still holds the keyboard, so it can still read what it typed through the dispatcher.
        previous->didDetachWithIME();
        // previous may have been destroyed by its own callback, so from here on its pointer is
        // compared and not followed.
        if (m_delegateWithIME == previous)
            m_delegateWithIME = nullptr;
        else if (m_delegateWithIME)
            return m_delegateWithIME == delegate; // the callback handed the keyboard on itself
    } else if (!delegate->canAttachWithIME()) {
        return false;
    }
    // The previous holder's callback may have removed the new one.
    if (!isListed(delegate))
        return false;
    // Set before the callback, so the delegate already counts as the holder while it is being
    // told.
    m_delegateWithIME = delegate;
    delegate->didAttachWithIME();
    return true;
}

bool IMEDispatcher::detachDelegateWithIME(IMEDelegate* delegate)
{
    if (!delegate || m_delegateWithIME != delegate || !delegate->canDetachWithIME())
        return false;
    // Cleared before the callback, unlike in a handover: during didDetachWithIME() the dispatcher
    // has no holder and its getContentText() is empty.
    m_delegateWithIME = nullptr;
    delegate->didDetachWithIME();
    return true;
}

void IMEDispatcher::dispatchToAll(void (IMEDelegate::*notify)(const IMEKeyboardNotificationInfo&),
                                  const IMEKeyboardNotificationInfo& info)
{
    // A copy, because a callback may add or remove delegates and so invalidate iterators into
    // m_delegates. Delegates added meanwhile wait for the next notification.
    const std::vector<IMEDelegate*> delegates = m_delegates;
    for (IMEDelegate* delegate : delegates) {
        if (isListed(delegate))
            (delegate->*notify)(info);
    }
}

void IMEDispatcher::dispatchKeyboardWillShow(const IMEKeyboardNotificationInfo& info)
{
    dispatchToAll(&IMEDelegate::keyboardWillShow, info);
}

void IMEDispatcher::dispatchKeyboardDidShow(const IMEKeyboardNotificationInfo& info)
{
    dispatchToAll(&IMEDelegate::keyboardDidShow, info);
}

void IMEDispatcher::dispatchKeyboardWillHide(const IMEKeyboardNotificationInfo& info)
{
    dispatchToAll(&IMEDelegate::keyboardWillHide, info);
}

void IMEDispatcher::dispatchKeyboardDidHide(const IMEKeyboardNotificationInfo& info)
{
    dispatchToAll(&IMEDelegate::keyboardDidHide, info);
}

void IMEDispatcher::dispatchInsertText(const char* text, size_t length)
{
    if (!m_delegateWithIME || !text || length == 0)
        return;
    m_delegateWithIME->insertText(text, length);
}

void IMEDispatcher::dispatchDeleteBackward()
{
    if (m_delegateWithIME)
        m_delegateWithIME->deleteBackward();
}

const std::string& IMEDispatcher::getContentText()
{
    return m_delegateWithIME ? m_delegateWithIME->getContentText() : emptyText();
}

} // namespace gx
