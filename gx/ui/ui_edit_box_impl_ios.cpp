#include "gx/ui/ui_edit_box_impl_ios.h"

#include "gx/base/scheduler.h"
#include "gx/base/string_utils.h"
#include "gx/director/director.h"
#include "gx/ui/edit_box_impl_common.h"

#include <memory>

namespace gx::ui {

namespace {

// The device's light grey.
const Color4B kLightGray{170, 170, 170, 255};
const Color4B kWhite{255, 255, 255, 255};

std::string toUTF8(const std::u16string& units)
{
    std::string utf8;
    // Views never hold lone surrogates (cuts keep pairs whole), so this does not fail.
    StringUtils::UTF16ToUTF8(units, utf8);
    return utf8;
}

} // namespace

UIEditBoxImplIOS::UIEditBoxImplIOS(const Rect& frame, EditBoxImplCommon* editBox)
    : m_editBox(editBox),
      m_frameRect(frame),
      m_alive(std::make_shared<bool>(true))
{
    setTextInput(createNativeTextInput(NativeTextInput::Kind::MULTI_LINE, m_frameRect));
}

UIEditBoxImplIOS::~UIEditBoxImplIOS()
{
    setTextInput(nullptr);
}

int UIEditBoxImplIOS::keyboardForInputMode(int mode)
{
    switch (mode) {
    case 1:
        return NativeTextInput::kKeyboardEmailAddress;
    case 2:
    case 5:
        return NativeTextInput::kKeyboardDecimalPad;
    case 3:
        return NativeTextInput::kKeyboardPhonePad;
    case 4:
        return NativeTextInput::kKeyboardURL;
    default:
        return NativeTextInput::kKeyboardDefault;
    }
}

int UIEditBoxImplIOS::returnKeyForType(int type)
{
    switch (type) {
    case 1:
        return NativeTextInput::kReturnKeyDone;
    case 2:
        return NativeTextInput::kReturnKeySend;
    case 3:
        return NativeTextInput::kReturnKeySearch;
    case 4:
        return NativeTextInput::kReturnKeyGo;
    case 5:
        return NativeTextInput::kReturnKeyNext;
    default:
        return NativeTextInput::kReturnKeyDefault;
    }
}

void UIEditBoxImplIOS::setTextInput(std::unique_ptr<NativeTextInput> input)
{
    if (input.get() == m_textInput.get())
        return;
    const NativeTextInput* old = m_textInput.get();
    if (input) {
        input->setHidden(true);
        input->setReturnKeyType(NativeTextInput::kReturnKeyDefault);
        input->setDelegate(this);
        input->setTextColor(old ? old->getTextColor() : kWhite);
        input->setText(old ? old->getText() : std::u16string());
        input->setPlaceholder(old ? old->getPlaceholder() : std::string());
        const NativeFont font = old && !old->getFont().isNull()
                                    ? old->getFont()
                                    : nativeSystemFont(static_cast<float>(
                                          static_cast<int>(m_frameRect.size.height * 2.0f / 3.0f)));
        input->setFont(font);
        input->setPlaceholderFont(old && !old->getPlaceholderFont().isNull() ? old->getPlaceholderFont()
                                                                             : input->getFont());
        input->setPlaceholderTextColor(old ? old->getPlaceholderTextColor() : kLightGray);
    }
    if (m_textInput) {
        // Silenced first: its edit ends without reaching the box.
        m_textInput->setDelegate(nullptr);
        m_textInput->resignFirstResponder();
        m_textInput->removeFromSuperview();
    }
    m_textInput = std::move(input);
    if (m_textInput) {
        setInputFlag(m_dataInputMode);
        setReturnType(m_keyboardReturnType);
    }
}

void UIEditBoxImplIOS::setInputMode(int mode)
{
    const NativeTextInput::Kind kind = mode == 0 ? NativeTextInput::Kind::MULTI_LINE
                                                 : NativeTextInput::Kind::SINGLE_LINE;
    if (!m_textInput || m_textInput->getKind() != kind)
        setTextInput(createNativeTextInput(kind, m_frameRect));
    m_textInput->setKeyboardType(keyboardForInputMode(mode));
}

void UIEditBoxImplIOS::setInputFlag(int flag)
{
    m_dataInputMode = flag;
    switch (flag) {
    case 0:
        m_textInput->setSecureTextEntry(true);
        break;
    case 1:
        m_textInput->setAutocorrectionType(NativeTextInput::kAutocorrectionNo);
        break;
    case 2:
        m_textInput->setAutocapitalizationType(NativeTextInput::kCapitalizationWords);
        break;
    case 3:
        m_textInput->setAutocapitalizationType(NativeTextInput::kCapitalizationSentences);
        break;
    case 4:
        m_textInput->setAutocapitalizationType(NativeTextInput::kCapitalizationAllCharacters);
        break;
    case 5:
        m_textInput->setAutocapitalizationType(NativeTextInput::kCapitalizationNone);
        break;
    default:
        break;
    }
}

void UIEditBoxImplIOS::setReturnType(int type)
{
    m_keyboardReturnType = type;
    m_textInput->setReturnKeyType(returnKeyForType(type));
}

void UIEditBoxImplIOS::setFont(const NativeFont& font)
{
    m_textInput->setFont(font);
}

void UIEditBoxImplIOS::setTextColor(const Color4B& color)
{
    m_textInput->setTextColor(color);
}

void UIEditBoxImplIOS::setPlaceholderFont(const NativeFont& font)
{
    m_textInput->setPlaceholderFont(font);
}

void UIEditBoxImplIOS::setPlaceholderTextColor(const Color4B& color)
{
    m_textInput->setPlaceholderTextColor(color);
}

void UIEditBoxImplIOS::setPlaceHolder(const std::string& utf8)
{
    m_textInput->setPlaceholder(utf8);
}

void UIEditBoxImplIOS::setText(const std::u16string& text)
{
    m_textInput->setText(text);
}

void UIEditBoxImplIOS::setTextHorizontalAlignment(int alignment)
{
    m_textInput->setTextHorizontalAlignment(alignment);
}

const std::u16string& UIEditBoxImplIOS::text() const
{
    return m_textInput->getText();
}

std::string UIEditBoxImplIOS::getDefaultFontName() const
{
    return m_textInput->getFont().name;
}

void UIEditBoxImplIOS::setVisible(bool visible)
{
    m_textInput->setHidden(!visible);
}

void UIEditBoxImplIOS::updateFrame(const Rect& frame)
{
    m_textInput->setFrame(frame);
}

void UIEditBoxImplIOS::openKeyboard()
{
    m_textInput->addToHostView();
    // Last: beginning the edit reaches scripts, which may delete this bridge.
    m_textInput->becomeFirstResponder();
}

void UIEditBoxImplIOS::closeKeyboard()
{
    // The view stays reachable while its edit ends, which may delete this bridge and the view with it.
    const std::weak_ptr<bool> alive = m_alive;
    m_textInput->resignFirstResponder();
    if (!alive.expired())
        m_textInput->removeFromSuperview();
}

void UIEditBoxImplIOS::doAnimationWhenKeyboardMove(float duration, float distance)
{
    NativeHostView::doAnimationWhenKeyboardMove(duration, distance);
}

void UIEditBoxImplIOS::animationSelector()
{
    NativeHostView::doAnimationWhenAnotherEditBeClicked();
}

int UIEditBoxImplIOS::getEndAction() const
{
    if (!m_returnPressed)
        return 0;
    switch (m_keyboardReturnType) {
    case 5:
        return 1;
    case 2:
    case 3:
    case 4:
        return 3;
    default:
        return 0;
    }
}

bool UIEditBoxImplIOS::textInputShouldBeginEditing(NativeTextInput* /*input*/)
{
    m_editState = true;
    m_returnPressed = false;
    if (NativeHostView::isKeyboardShown()) {
        // After a delay of 0: the box's keyboard-avoidance pass runs once this edit has begun.
        const std::weak_ptr<bool> alive = m_alive;
        Director::getInstance()->getScheduler()->performFunctionInGxThread([this, alive] {
            if (!alive.expired())
                animationSelector();
        });
    }
    m_editBox->editBoxEditingDidBegin();
    return true;
}

bool UIEditBoxImplIOS::textInputShouldChange(NativeTextInput* input, std::size_t location, std::size_t length,
                                             const std::u16string& replacement)
{
    const int maxLength = m_editBox->getMaxLength();
    if (maxLength < 0)
        return true;
    const std::size_t current = input->getText().size();
    if (location > current || length > current - location)
        return false;
    return current - length + replacement.size() <= static_cast<std::size_t>(maxLength);
}

void UIEditBoxImplIOS::textInputDidChange(NativeTextInput* input)
{
    if (input->hasMarkedText())
        return;
    const int maxLength = m_editBox->getMaxLength();
    if (maxLength >= 0 && input->getText().size() > static_cast<std::size_t>(maxLength)) {
        // Cut at a character boundary: half a surrogate pair would not survive the conversion to UTF-8.
        const std::u16string& text = input->getText();
        input->setText(text.substr(0, StringUtils::UTF16CutLength(text, static_cast<std::size_t>(maxLength))));
    }
    m_editBox->editBoxEditingChanged(toUTF8(input->getText()));
}

bool UIEditBoxImplIOS::textInputShouldEndEditing(NativeTextInput* input)
{
    m_editState = false;
    if (input->getKind() == NativeTextInput::Kind::MULTI_LINE)
        m_editBox->refreshInactiveText();
    // Last: the end reaches scripts, which may delete this bridge.
    m_editBox->editBoxEditingDidEnd(toUTF8(input->getText()),
                                    static_cast<EditBoxDelegate::EditBoxEndAction>(getEndAction()));
    return true;
}

bool UIEditBoxImplIOS::textInputShouldReturn(NativeTextInput* input)
{
    if (input == m_textInput.get()) {
        m_returnPressed = true;
        input->resignFirstResponder();
    }
    return false;
}

} // namespace gx::ui
