#include "gx/platform/linux/gx_input_view_linux.h"

#include "gx/base/turn.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/base/string_utils.h"
#include "gx/scene/ime_dispatcher.h"

#include <algorithm>
#include <cmath>

namespace gx {

namespace {

// What the device does when a bottom inset is present: a wider margin, and the field lifted over the home bar.
constexpr float kSideMargin = 20.0f;
constexpr float kSideMarginWithInset = 44.0f;
constexpr float kBottomLiftWithInset = 34.0f;
constexpr float kSystemFontSize = 14.0f;

GXEdgeInsets s_windowInsets;

std::vector<GXInputView*>& liveViews()
{
    static std::vector<GXInputView*> s_views;
    return s_views;
}

float usableInset(float value)
{
    return value > 0.0f && std::isfinite(value) ? value : 0.0f;
}

// Text the device's string class would refuse (not UTF-8) reaches the field as no text at all.
std::string acceptedText(const std::string& utf8)
{
    std::u32string characters;
    return StringUtils::UTF8ToUTF32(utf8, characters) ? utf8 : std::string();
}

size_t utf16Length(const std::string& utf8)
{
    std::u16string units;
    return StringUtils::UTF8ToUTF16(utf8, units) ? units.size() : 0;
}

// Copied: an observer may go away while the notification is delivered.
template <typename Notify>
void notifyLiveViews(Notify notify)
{
    const std::vector<GXInputView*> views = liveViews();
    for (GXInputView* view : views) {
        const std::vector<GXInputView*>& live = liveViews();
        if (std::find(live.begin(), live.end(), view) != live.end())
            notify(*view);
    }
}

// The field's frame as it stands, moved by the keyboard.
Rect movedFieldFrame(const GXTextField& field)
{
    Rect frame = field.frame;
    frame.origin += field.translation;
    return frame;
}

// The overlay the test driver acts on: the last live one that is shown.
GXInputView* shownView()
{
    const std::vector<GXInputView*>& views = liveViews();
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        if ((*it)->isShown())
            return *it;
    }
    return nullptr;
}

} // namespace

// ---- GXApplicationWindow

const GXEdgeInsets& GXApplicationWindow::getSafeAreaInsets()
{
    return s_windowInsets;
}

void GXApplicationWindow::setSafeAreaInsets(const GXEdgeInsets& insets)
{
    s_windowInsets = GXEdgeInsets{usableInset(insets.top), usableInset(insets.left), usableInset(insets.bottom),
                                  usableInset(insets.right)};
}

// ---- GXInputView

GXInputView::GXInputView(const Rect& frame) : m_frame(frame), m_backgroundColor(0.0f, 0.0f, 0.0f, 0.5f)
{
    const Size screen = GXMainScreen::getBounds().size;
    const bool hasBottomInset = GXApplicationWindow::getSafeAreaInsets().bottom > 0.0f;
    const float margin = hasBottomInset ? kSideMarginWithInset : kSideMargin;
    m_textField.frame = Rect(margin, screen.height - kFieldHeight - (hasBottomInset ? kBottomLiftWithInset : 0.0f),
                             screen.width - 2.0f * margin, kFieldHeight);
    m_textField.fontSize = kSystemFontSize;
    m_textField.placeholder = kPlaceholder;
    m_textField.borderStyle = GXTextField::kBorderStyleRoundedRect;
    m_textField.clearButtonMode = GXTextField::kClearButtonAlways;
    m_textField.returnKeyType = GXTextField::kReturnKeyDone;
    liveViews().push_back(this);
}

GXInputView::~GXInputView()
{
    std::vector<GXInputView*>& views = liveViews();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    hideKeyboard();
}

const std::vector<GXInputView*>& GXInputView::getLiveViews()
{
    return liveViews();
}

void GXInputView::showInView(GXEAGLView* superview)
{
    m_superview = superview;
    m_shown = true;
    m_oldText = acceptedText(IMEDispatcher::sharedDispatcher()->getContentText());
    m_textField.text = m_oldText;
    m_textField.isFirstResponder = true;
}

void GXInputView::hideKeyboard()
{
    m_textField.isFirstResponder = false;
    m_superview = nullptr;
    m_shown = false;
}

bool GXInputView::touchesBegan(const Vec2& location)
{
    if (!m_shown)
        return false;
    // The field takes touches on itself; only the dimmed area reaches the overlay.
    if (movedFieldFrame(m_textField).containsPoint(location))
        return false;
    hideKeyboard();
    return true;
}

bool GXInputView::textFieldShouldReturn()
{
    textFieldDone();
    return true;
}

bool GXInputView::textFieldShouldClear()
{
    deleteCacheData();
    hideKeyboard();
    m_textField.text.clear();
    return true;
}

void GXInputView::textFieldDone()
{
    if (m_oldText != m_textField.text) {
        deleteCacheData();
        // Copied: the engine field may reopen the overlay, which replaces the field's text.
        const std::string text = acceptedText(m_textField.text);
        if (!text.empty())
            IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.c_str(), text.size());
    }
    hideKeyboard();
}

void GXInputView::deleteCacheData()
{
    // A character outside the basic plane counts twice; the surplus deletions find nothing to delete.
    const size_t deletions = utf16Length(m_oldText);
    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    for (size_t i = 0; i < deletions; ++i)
        dispatcher->dispatchDeleteBackward();
}

void GXInputView::keyboardWillShow(const Rect& keyboardEndFrame, double duration)
{
    if (!m_textField.isFirstResponder)
        return;
    // Measured from where the field rests, not where an earlier keyboard pushed it, so a taller keyboard
    // arriving while the field is up lifts it further instead of letting it sink.
    const float hostY = m_superview ? m_superview->getFrame().origin.y : 0.0f;
    const float fieldBottom = hostY + m_frame.origin.y + m_textField.frame.origin.y + m_textField.frame.size.height;
    const float distance = keyboardEndFrame.origin.y - fieldBottom;
    if (distance < 0.0f) {
        m_textField.translation = Vec2(0.0f, distance - kKeyboardGap);
        m_lastAnimationDuration = duration;
    }
}

void GXInputView::keyboardWillHide(double duration)
{
    m_textField.translation = Vec2(0.0f, 0.0f);
    m_lastAnimationDuration = duration;
}

// ---- StandInControl: text input view

bool StandInControl::isTextInputShown()
{
    return shownView() != nullptr;
}

std::string StandInControl::getTextInputFieldText()
{
    const GXInputView* view = shownView();
    return view ? view->getTextField().text : std::string();
}

bool StandInControl::setTextInputFieldText(const std::string& utf8)
{
    GXInputView* view = shownView();
    std::u32string characters;
    if (!view || !StringUtils::UTF8ToUTF32(utf8, characters))
        return false;
    view->getTextField().text = utf8;
    return true;
}

bool StandInControl::pressTextInputReturn()
{
    // The stand-in plays the system delivering an event: an entry, so a turn.
    const Turn turn;
    GXInputView* view = shownView();
    return view && view->textFieldShouldReturn();
}

bool StandInControl::pressTextInputClear()
{
    // The stand-in plays the system delivering an event: an entry, so a turn.
    const Turn turn;
    GXInputView* view = shownView();
    return view && view->textFieldShouldClear();
}

bool StandInControl::touchTextInputOverlay(float x, float y)
{
    // The stand-in plays the system delivering an event: an entry, so a turn.
    const Turn turn;
    GXInputView* view = shownView();
    return view && view->touchesBegan(Vec2(x, y));
}

Rect StandInControl::getTextInputFieldFrame()
{
    const GXInputView* view = shownView();
    return view ? movedFieldFrame(view->getTextField()) : Rect();
}

void StandInControl::postKeyboardWillShow(const Rect& keyboardEndFrame, double duration)
{
    // The stand-in plays the system delivering an event: an entry, so a turn.
    const Turn turn;
    notifyLiveViews([&](GXInputView& view) { view.keyboardWillShow(keyboardEndFrame, duration); });
}

void StandInControl::postKeyboardWillHide(double duration)
{
    // The stand-in plays the system delivering an event: an entry, so a turn.
    const Turn turn;
    notifyLiveViews([&](GXInputView& view) { view.keyboardWillHide(duration); });
}

void StandInControl::setWindowSafeAreaInsets(float top, float left, float bottom, float right)
{
    GXApplicationWindow::setSafeAreaInsets(GXEdgeInsets{top, left, bottom, right});
}

} // namespace gx
