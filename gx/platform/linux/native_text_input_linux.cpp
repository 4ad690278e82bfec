#include "gx/platform/linux/native_text_input_linux.h"

#include "gx/base/turn.h"
#include "gx/platform/gl_view.h"
#include "gx/platform/linux/gx_eagl_view_linux.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/base/log.h"
#include "gx/base/string_utils.h"
#include "gx/director/director.h"

#include <algorithm>

namespace gx {

namespace {

std::vector<NativeTextInputLinux*>& liveViews()
{
    static std::vector<NativeTextInputLinux*> s_views;
    return s_views;
}

GXEAGLView* hostView()
{
    GLView* glView = Director::getInstance()->getOpenGLView();
    return glView ? static_cast<GXEAGLView*>(glView->getEAGLView()) : nullptr;
}

// The system keyboard: it rises when a text view becomes first responder and goes when the last one resigns, each
// time posting its will and did notices to the host view, as the device does. A view taking over from another
// keeps it up and posts nothing; the new edit box asks for the stored show notice again.
// A phone keyboard's height in points, upright and on its side, and its animation.
constexpr float kKeyboardHeightUpright = 216.0f;
constexpr float kKeyboardHeightOnItsSide = 162.0f;
constexpr double kKeyboardAnimationSeconds = 0.25;
// Set while a view resigns for the one taking over: the keyboard stays.
int s_handingOver = 0;

void postKeyboard(bool shown)
{
    GXEAGLView* host = hostView();
    if (!host || !host->isObservingKeyboard() || host->isKeyboardShown() == shown)
        return;
    // The system delivering its notices: an entry, so a turn.
    const Turn turn;
    const Size size = host->getFrame().size;
    const float height = size.width > size.height ? kKeyboardHeightOnItsSide : kKeyboardHeightUpright;
    const Rect up(0.0f, size.height - height, size.width, height);
    const Rect below(0.0f, size.height, size.width, height);
    GXKeyboardNotification notice;
    notice.beginFrame = shown ? below : up;
    notice.endFrame = shown ? up : below;
    notice.duration = kKeyboardAnimationSeconds;
    notice.name = shown ? GXKeyboardNotification::Name::WillShow : GXKeyboardNotification::Name::WillHide;
    host->onUIKeyboardNotification(notice);
    notice.name = shown ? GXKeyboardNotification::Name::DidShow : GXKeyboardNotification::Name::DidHide;
    host->onUIKeyboardNotification(notice);
}

} // namespace

std::unique_ptr<NativeTextInput> createNativeTextInput(NativeTextInput::Kind kind, const Rect& frame)
{
    return std::make_unique<NativeTextInputLinux>(kind, frame);
}

NativeTextInputLinux::NativeTextInputLinux(Kind kind, const Rect& frame)
    : m_kind(kind == Kind::MULTI_LINE ? Kind::MULTI_LINE : Kind::SINGLE_LINE),
      m_frame(frame)
{
    liveViews().push_back(this);
}

NativeTextInputLinux::~NativeTextInputLinux()
{
    removeFromSuperview();
    std::vector<NativeTextInputLinux*>& views = liveViews();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    // The keyboard goes with its view.
    if (m_firstResponder && s_handingOver == 0 && !getFirstResponder())
        postKeyboard(false);
}

const std::vector<NativeTextInputLinux*>& NativeTextInputLinux::getLiveViews()
{
    return liveViews();
}

NativeTextInputLinux* NativeTextInputLinux::getFirstResponder()
{
    for (NativeTextInputLinux* view : liveViews()) {
        if (view->isFirstResponder())
            return view;
    }
    return nullptr;
}

void NativeTextInputLinux::setText(const std::u16string& text)
{
    m_text = text;
    m_markedLength = 0;
    refreshPlaceholderLabel();
}

void NativeTextInputLinux::setPlaceholder(const std::string& utf8)
{
    m_placeholder = utf8;
}

void NativeTextInputLinux::refreshPlaceholderLabel()
{
    if (m_kind != Kind::MULTI_LINE || m_placeholder.empty())
        return;
    m_placeholderAlpha = m_text.empty() ? 1.0f : 0.0f;
}

bool NativeTextInputLinux::becomeFirstResponder()
{
    if (m_firstResponder)
        return true;
    const std::weak_ptr<bool> alive = m_alive;
    if (m_delegate && !m_delegate->textInputShouldBeginEditing(this))
        return false;
    if (alive.expired())
        return false;
    // One first responder at a time: the previous one ends its edit first, which may delete this view.
    if (NativeTextInputLinux* current = getFirstResponder()) {
        ++s_handingOver;
        const bool resigned = current->resignFirstResponder();
        --s_handingOver;
        if (!resigned || alive.expired())
            return false;
    }
    m_firstResponder = true;
    postKeyboard(true);
    return true;
}

bool NativeTextInputLinux::resignFirstResponder()
{
    if (!m_firstResponder)
        return true;
    // The answer of the delegate is asked first; the delegate may delete this view, so nothing is touched after.
    m_firstResponder = false;
    const std::weak_ptr<bool> alive = m_alive;
    if (m_delegate && !m_delegate->textInputShouldEndEditing(this)) {
        if (!alive.expired())
            m_firstResponder = true;
        return false;
    }
    // Unless the end opened another view's edit.
    if (s_handingOver == 0 && !getFirstResponder())
        postKeyboard(false);
    return true;
}

void NativeTextInputLinux::addToHostView()
{
    GXEAGLView* host = hostView();
    if (!host)
        return;
    host->addSubview(this);
    m_inHostView = true;
}

void NativeTextInputLinux::removeFromSuperview()
{
    if (!m_inHostView)
        return;
    m_inHostView = false;
    // The host may already be gone; it detaches its subviews when it goes.
    if (GXEAGLView* host = hostView())
        host->removeSubview(this);
}

bool NativeTextInputLinux::replace(std::size_t location, std::size_t length, const std::u16string& replacement)
{
    if (!m_firstResponder)
        return false;
    // Typing over a composition commits it first.
    m_markedLength = 0;
    if (m_delegate && !m_delegate->textInputShouldChange(this, location, length, replacement))
        return false;
    if (location > m_text.size() || length > m_text.size() - location)
        return false;
    m_text.replace(location, length, replacement);
    refreshPlaceholderLabel();
    if (m_delegate)
        m_delegate->textInputDidChange(this);
    return true;
}

bool NativeTextInputLinux::type(const std::string& utf8)
{
    std::u16string units;
    if (!StringUtils::UTF8ToUTF16(utf8, units)) {
        gx::log("NativeTextInputLinux: refused typing text that is not UTF-8");
        return false;
    }
    return replace(m_text.size(), 0, units);
}

bool NativeTextInputLinux::paste(std::size_t location, std::size_t length, const std::string& utf8)
{
    std::u16string units;
    if (!StringUtils::UTF8ToUTF16(utf8, units)) {
        gx::log("NativeTextInputLinux: refused pasting text that is not UTF-8");
        return false;
    }
    return replace(location, length, units);
}

bool NativeTextInputLinux::compose(const std::string& utf8)
{
    std::u16string units;
    if (!m_firstResponder || !StringUtils::UTF8ToUTF16(utf8, units))
        return false;
    m_text.replace(m_text.size() - m_markedLength, m_markedLength, units);
    m_markedLength = units.size();
    refreshPlaceholderLabel();
    if (m_delegate)
        m_delegate->textInputDidChange(this);
    return true;
}

bool NativeTextInputLinux::commitComposition()
{
    if (!m_firstResponder || m_markedLength == 0)
        return false;
    m_markedLength = 0;
    if (m_delegate)
        m_delegate->textInputDidChange(this);
    return true;
}

bool NativeTextInputLinux::pressReturn()
{
    if (!m_firstResponder)
        return false;
    if (m_kind == Kind::MULTI_LINE)
        return type("\n");
    if (m_delegate)
        m_delegate->textInputShouldReturn(this);
    return true;
}

bool NativeTextInputLinux::tapElsewhere()
{
    return m_firstResponder && resignFirstResponder();
}

// ---- The GL view's platform view, as edit boxes see it

namespace NativeHostView {

bool isKeyboardShown()
{
    const GXEAGLView* host = hostView();
    return host && host->isKeyboardShown();
}

float getContentScaleFactor()
{
    const GXEAGLView* host = hostView();
    return host ? host->getContentScaleFactor() : 1.0f;
}

void doAnimationWhenKeyboardMove(float duration, float distance)
{
    if (GXEAGLView* host = hostView())
        host->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
}

void doAnimationWhenAnotherEditBeClicked()
{
    if (GXEAGLView* host = hostView())
        host->doAnimationWhenAnotherEditBeClicked();
}

} // namespace NativeHostView

// ---- StandInControl: the edit boxes' text views

bool StandInControl::typeEditBoxText(const std::string& utf8)
{
    // The stand-in plays the system delivering an event: an entry, so a turn.
    const Turn turn;
    NativeTextInputLinux* view = NativeTextInputLinux::getFirstResponder();
    return view && view->type(utf8);
}

bool StandInControl::pasteEditBoxText(std::size_t location, std::size_t length, const std::string& utf8)
{
    // The stand-in plays the system delivering an event: an entry, so a turn.
    const Turn turn;
    NativeTextInputLinux* view = NativeTextInputLinux::getFirstResponder();
    return view && view->paste(location, length, utf8);
}

bool StandInControl::composeEditBoxText(const std::string& utf8)
{
    // The stand-in plays the system delivering an event: an entry, so a turn.
    const Turn turn;
    NativeTextInputLinux* view = NativeTextInputLinux::getFirstResponder();
    return view && view->compose(utf8);
}

bool StandInControl::commitEditBoxComposition()
{
    // The stand-in plays the system delivering an event: an entry, so a turn.
    const Turn turn;
    NativeTextInputLinux* view = NativeTextInputLinux::getFirstResponder();
    return view && view->commitComposition();
}

bool StandInControl::pressEditBoxReturn()
{
    // The stand-in plays the system delivering an event: an entry, so a turn.
    const Turn turn;
    NativeTextInputLinux* view = NativeTextInputLinux::getFirstResponder();
    return view && view->pressReturn();
}

bool StandInControl::tapOutsideEditBox()
{
    // The stand-in plays the system delivering an event: an entry, so a turn.
    const Turn turn;
    NativeTextInputLinux* view = NativeTextInputLinux::getFirstResponder();
    return view && view->tapElsewhere();
}

NativeTextInputLinux* StandInControl::getEditingTextView()
{
    return NativeTextInputLinux::getFirstResponder();
}

} // namespace gx
