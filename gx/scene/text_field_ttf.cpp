#include "gx/scene/text_field_ttf.h"

#include "gx/base/log.h"
#include "gx/files/file_utils.h"
#include "gx/platform/gl_view.h"
#include "gx/director/director.h"
#include "gx/scene/camera.h"
#include "gx/scene/sprite.h"
#include "gx/scene/ttf_config.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

namespace gx {

namespace {

constexpr const char* kPasswordBullet = "\xE2\x80\xA2";
// Written before the cursor character: the layout does not advance the pen for the letter after it.
constexpr char kNoAdvance = '\b';

bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Byte offset where the character at index starts; the text's length past the last one. The first byte always
// starts a character, so stray continuation bytes at the front belong to the first one.
size_t byteOffsetOfCharacter(const std::string& text, size_t index)
{
    size_t seen = 0;
    for (size_t pos = 0; pos < text.size(); ++pos) {
        if (pos != 0 && isContinuationByte(text[pos]))
            continue;
        if (seen == index)
            return pos;
        ++seen;
    }
    return text.size();
}

void setKeyboardShown(bool shown)
{
    if (GLView* view = Director::getInstance()->getOpenGLView())
        view->setIMEKeyboardState(shown);
}

} // namespace

TextFieldTTF* TextFieldTTF::textFieldWithPlaceHolder(const std::string& placeholder, const Size& dimensions,
                                                     TextHAlignment alignment, const std::string& fontName,
                                                     float fontSize)
{
    auto* field = new (std::nothrow) TextFieldTTF();
    if (!field)
        return nullptr;
    if (!field->initWithPlaceHolder(placeholder, dimensions, alignment, fontName, fontSize)) {
        delete field;
        return nullptr;
    }
    field->autorelease();
    return field;
}

TextFieldTTF* TextFieldTTF::textFieldWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                                     float fontSize)
{
    auto* field = new (std::nothrow) TextFieldTTF();
    if (!field)
        return nullptr;
    if (!field->initWithPlaceHolder(placeholder, fontName, fontSize)) {
        delete field;
        return nullptr;
    }
    field->autorelease();
    return field;
}

TextFieldTTF::TextFieldTTF() : m_passwordStyleText(kPasswordBullet) {}

TextFieldTTF::~TextFieldTTF() = default;

bool TextFieldTTF::initWithPlaceHolder(const std::string& placeholder, const Size& dimensions,
                                       TextHAlignment alignment, const std::string& fontName, float fontSize)
{
    setDimensions(dimensions.width, dimensions.height);
    setAlignment(alignment, TextVAlignment::CENTER);
    return initWithPlaceHolder(placeholder, fontName, fontSize);
}

bool TextFieldTTF::initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize)
{
    m_placeHolder = placeholder;
    // A file of that name is a TrueType font; anything else names a system font.
    bool trueType = false;
    if (!fontName.empty() && FileUtils::getInstance()->isFileExist(fontName))
        trueType = setTTFConfig(TTFConfig(fontName, fontSize));
    if (!trueType) {
        setSystemFontName(fontName);
        setSystemFontSize(fontSize);
    }
    applyColor(m_colorSpaceHolder);
    Label::setString(m_placeHolder);
    return true;
}

// ---- Section: keyboard

bool TextFieldTTF::attachWithIME()
{
    const bool attached = IMEDelegate::attachWithIME();
    if (attached)
        setKeyboardShown(true);
    return attached;
}

bool TextFieldTTF::detachWithIME()
{
    const bool detached = IMEDelegate::detachWithIME();
    if (detached)
        setKeyboardShown(false);
    return detached;
}

bool TextFieldTTF::canAttachWithIME()
{
    return m_delegate ? !m_delegate->onAttachWithIME(this) : true;
}

bool TextFieldTTF::canDetachWithIME()
{
    return m_delegate ? !m_delegate->onDetachWithIME(this) : true;
}

void TextFieldTTF::didAttachWithIME()
{
    if (m_isAttachWithIME)
        return;
    m_isAttachWithIME = true;
    if (m_cursorEnabled) {
        m_cursorPosition = m_charCount;
        m_cursorShowingTime = 1.0f;
    }
    setString(m_inputText);
}

void TextFieldTTF::didDetachWithIME()
{
    if (!m_isAttachWithIME)
        return;
    m_isAttachWithIME = false;
    setString(m_inputText);
}

// ---- Section: editing

void TextFieldTTF::insertText(const char* text, size_t length)
{
    if (!text || length == 0)
        return;
    std::string inserted(text, length);
    const size_t newline = inserted.find('\n');
    if (newline != std::string::npos)
        inserted.resize(newline);

    if (!inserted.empty()) {
        if (m_delegate && m_delegate->onInsertText(this, inserted.c_str(), inserted.size()))
            return;
        const size_t count = characterCount(inserted);
        m_charCount += count;
        if (m_cursorEnabled) {
            std::string updated = m_inputText;
            updated.insert(byteOffsetOfCharacter(updated, m_cursorPosition), inserted);
            setCursorPosition(m_cursorPosition + count);
            setString(updated);
        } else {
            setString(m_inputText + inserted);
        }
    }

    if (newline == std::string::npos)
        return;
    // A newline ends the input unless the delegate keeps the field attached.
    if (m_delegate && m_delegate->onInsertText(this, "\n", 1))
        return;
    detachWithIME();
}

void TextFieldTTF::appendString(const std::string& text)
{
    insertText(text.c_str(), text.size());
}

void TextFieldTTF::deleteBackward()
{
    if (m_inputText.empty())
        return;
    // The last character: its last byte and the continuation bytes before it, never reading before the text.
    const size_t length = m_inputText.size();
    size_t start = length - 1;
    while (start > 0 && isContinuationByte(m_inputText[start]))
        --start;
    const size_t deleteLength = length - start;
    if (m_delegate && m_delegate->onDeleteBackward(this, m_inputText.c_str() + start, deleteLength))
        return;

    if (length <= deleteLength) {
        m_inputText.clear();
        m_charCount = 0;
        if (m_cursorEnabled) {
            m_cursorPosition = 0;
            m_cursorShowingTime = 1.0f;
        }
        setString(std::string());
        return;
    }

    if (!m_cursorEnabled) {
        setString(m_inputText.substr(0, length - deleteLength));
        return;
    }
    if (m_cursorPosition == 0)
        return;
    m_cursorPosition -= 1;
    m_cursorShowingTime = 1.0f;
    std::string updated = m_inputText;
    const size_t from = byteOffsetOfCharacter(updated, m_cursorPosition);
    updated.erase(from, byteOffsetOfCharacter(updated, m_cursorPosition + 1) - from);
    m_charCount = characterCount(updated);
    setString(updated);
}

void TextFieldTTF::onControlKey(EventKeyboard::KeyCode keyCode)
{
    if (!m_cursorEnabled)
        return;
    switch (keyCode) {
    case EventKeyboard::KeyCode::KEY_ESCAPE:
        detachWithIME();
        break;
    case EventKeyboard::KeyCode::KEY_HOME:
    case EventKeyboard::KeyCode::KEY_KP_HOME:
        m_cursorPosition = 0;
        m_cursorShowingTime = 1.0f;
        setString(m_inputText);
        break;
    case EventKeyboard::KeyCode::KEY_END:
        m_cursorPosition = m_charCount;
        m_cursorShowingTime = 1.0f;
        setString(m_inputText);
        break;
    case EventKeyboard::KeyCode::KEY_DELETE:
    case EventKeyboard::KeyCode::KEY_KP_DELETE:
        if (m_cursorPosition < m_charCount) {
            std::string updated = m_inputText;
            const size_t from = byteOffsetOfCharacter(updated, m_cursorPosition);
            updated.erase(from, byteOffsetOfCharacter(updated, m_cursorPosition + 1) - from);
            m_cursorShowingTime = 1.0f;
            m_charCount = characterCount(updated);
            setString(updated);
        }
        break;
    case EventKeyboard::KeyCode::KEY_LEFT_ARROW:
        if (m_cursorPosition > 0) {
            setCursorPosition(m_cursorPosition - 1);
            setString(m_inputText);
        }
        break;
    case EventKeyboard::KeyCode::KEY_RIGHT_ARROW:
        if (m_cursorPosition < m_charCount) {
            m_cursorPosition += 1;
            m_cursorShowingTime = 1.0f;
            setString(m_inputText);
        }
        break;
    default:
        break;
    }
}

// ---- Section: what is shown

size_t TextFieldTTF::passwordMaskLength(size_t characters) const
{
    const size_t style = characterCount(m_passwordStyleText);
    return style == 0 || characters <= SIZE_MAX / style ? characters * style : SIZE_MAX;
}

std::string TextFieldTTF::passwordMask(size_t characters) const
{
    // Known from the lengths before anything is made: a label shows no more than kMaxStringLength characters.
    const size_t length = passwordMaskLength(characters);
    const size_t kept = std::min(length, static_cast<size_t>(kMaxStringLength));
    if (kept < length)
        log("TextFieldTTF: a password mask of %zu characters is longer than a label shows (%d); it is cut", length,
            kMaxStringLength);
    if (kept == 0)
        return std::string();
    const size_t style = characterCount(m_passwordStyleText);
    const size_t whole = kept / style;
    const size_t partBytes = byteOffsetOfCharacter(m_passwordStyleText, kept % style);
    std::string mask;
    mask.reserve(whole * m_passwordStyleText.size() + partBytes);
    for (size_t i = 0; i < whole; ++i)
        mask += m_passwordStyleText;
    mask.append(m_passwordStyleText, 0, partBytes);
    return mask;
}

std::string TextFieldTTF::passwordMaskOf(const std::string& text) const
{
    return passwordMask(characterCount(text));
}

void TextFieldTTF::setString(const std::string& text)
{
    // Copied: callers hand in the field's own input text.
    const std::string input = text;
    std::string display;
    size_t count = 0;
    if (!input.empty()) {
        m_inputText = input;
        count = characterCount(input);
        display = m_secureTextEntry ? passwordMaskOf(input) : input;
    } else {
        m_inputText.clear();
    }

    if (m_cursorEnabled) {
        if (count != m_charCount)
            m_cursorPosition = count;
        // The letters are rebuilt from the new text.
        removeAllChildrenWithCleanup(false);
    }

    if (!m_inputText.empty() || (m_cursorEnabled && m_isAttachWithIME)) {
        makeStringSupportCursor(display);
        applyColor(m_colorText);
        Label::setString(display);
    } else {
        applyColor(m_colorSpaceHolder);
        Label::setString(m_placeHolder);
    }
    m_charCount = count;
}

void TextFieldTTF::makeStringSupportCursor(std::string& displayText)
{
    if (!m_cursorEnabled || !m_isAttachWithIME)
        return;
    std::string cursor;
    if (hasLetterSprites())
        cursor += kNoAdvance;
    cursor += m_cursorChar;
    if (displayText.empty()) {
        displayText = cursor;
        return;
    }
    const size_t displayCount = characterCount(displayText);
    if (m_cursorPosition > displayCount)
        m_cursorPosition = displayCount;
    displayText.insert(byteOffsetOfCharacter(displayText, m_cursorPosition), cursor);
}

void TextFieldTTF::applyColor(const Color4B& color)
{
    if (m_currentLabelType == LabelType::BITMAP_FONT)
        setColor(Color3B(color));
    else
        Label::setTextColor(color);
}

bool TextFieldTTF::hasLetterSprites() const
{
    return m_currentLabelType == LabelType::TRUE_TYPE || m_currentLabelType == LabelType::BITMAP_FONT;
}

void TextFieldTTF::setTextColor(const Color4B& color)
{
    m_colorText = color;
    if (!m_inputText.empty())
        applyColor(m_colorText);
}

void TextFieldTTF::setPlaceHolderColor(const Color3B& color)
{
    setPlaceHolderColor(Color4B(color, 255));
}

void TextFieldTTF::setPlaceHolderColor(const Color4B& color)
{
    m_colorSpaceHolder = color;
    if (m_inputText.empty())
        applyColor(m_colorSpaceHolder);
}

void TextFieldTTF::setPlaceHolder(const std::string& text)
{
    m_placeHolder = text;
    if (m_inputText.empty() && !m_isAttachWithIME) {
        applyColor(m_colorSpaceHolder);
        Label::setString(m_placeHolder);
    }
}

void TextFieldTTF::setSecureTextEntry(bool value)
{
    if (m_secureTextEntry == value)
        return;
    m_secureTextEntry = value;
    setString(m_inputText);
}

void TextFieldTTF::setPasswordStyleText(const std::string& text)
{
    if (text.empty() || text == m_passwordStyleText)
        return;
    m_passwordStyleText = text;
    setString(m_inputText);
}

void TextFieldTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (m_delegate && m_delegate->onVisit(this, renderer, parentTransform, parentFlags))
        return;
    Label::visit(renderer, parentTransform, parentFlags);
}

// ---- Section: cursor

void TextFieldTTF::setCursorEnabled(bool enabled)
{
    if (m_cursorEnabled == enabled)
        return;
    m_cursorEnabled = enabled;
    if (enabled) {
        m_cursorPosition = m_charCount;
        if (hasLetterSprites())
            scheduleUpdate();
    } else {
        m_cursorPosition = 0;
        if (hasLetterSprites())
            unscheduleUpdate();
    }
}

void TextFieldTTF::setCursorPosition(size_t position)
{
    if (!m_cursorEnabled || position > m_charCount)
        return;
    m_cursorPosition = position;
    m_cursorShowingTime = 1.0f;
}

void TextFieldTTF::setCursorChar(char cursor)
{
    if (m_cursorChar == cursor)
        return;
    m_cursorChar = cursor;
    setString(m_inputText);
}

void TextFieldTTF::update(float delta)
{
    if (!m_cursorEnabled || !m_isAttachWithIME)
        return;
    m_cursorShowingTime -= delta;
    if (m_cursorShowingTime < -kCursorBlinkHalfPeriod)
        m_cursorShowingTime = kCursorBlinkHalfPeriod;
    // The cursor character follows the "\b" written before it.
    if (m_cursorPosition >= static_cast<size_t>(INT_MAX))
        return;
    Sprite* cursor = getLetter(static_cast<int>(m_cursorPosition) + 1);
    if (!cursor)
        return;
    if (m_currentLabelType == LabelType::BITMAP_FONT)
        cursor->setColor(getColor());
    cursor->setOpacity(m_cursorShowingTime >= 0.0f ? 255 : 0);
    cursor->setDirty(true);
}

void TextFieldTTF::setCursorFromPoint(const Vec2& point, const Camera* camera)
{
    if (!m_cursorEnabled)
        return;
    // Without the cursor character shown, letter indices are character indices.
    const bool wasAttached = m_isAttachWithIME;
    m_isAttachWithIME = false;
    setString(m_inputText);

    const Rect fieldRect(Vec2::ZERO, getContentSize());
    if (isScreenPointInRect(point, camera, getWorldToNodeTransform(), fieldRect, nullptr)) {
        const int letterCount = getStringLength();
        bool hit = false;
        for (int i = 0; i < letterCount && static_cast<size_t>(i) < m_lettersInfo.size(); ++i) {
            const LetterInfo& info = m_lettersInfo[static_cast<size_t>(i)];
            if (!info.valid || info.atlasIndex < 0)
                continue;
            Sprite* letter = getLetter(i);
            if (!letter)
                continue;
            const Rect letterRect(0.0f, 0.0f, letter->getContentSize().width, getLineHeight());
            if (isScreenPointInRect(point, camera, letter->getWorldToNodeTransform(), letterRect, nullptr)) {
                setCursorPosition(static_cast<size_t>(i));
                hit = true;
                break;
            }
        }
        if (!hit)
            setCursorPosition(static_cast<size_t>(letterCount));
    }

    m_isAttachWithIME = wasAttached;
    setString(m_inputText);
}

} // namespace gx
