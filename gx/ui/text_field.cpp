/*
 * Provides an editable text widget in two layers. The inner UIGXTextField is the label that talks
 * to the keyboard: it enforces the length limit, draws the password mask and notes each keyboard
 * event in a flag. The outer TextField forwards settings to it and polls those flags in update,
 * where it refits its size, tells the listeners and clears the flag. Events therefore reach
 * listeners from the frame update and not from inside the keyboard callback. A touch on the widget
 * opens the keyboard and a touch elsewhere closes it. Layout is deferred through a dirty mark
 * until adaptRenderers.
 */
#include "gx/ui/text_field.h"

#include "gx/files/file_utils.h"
#include "gx/base/create_ref.h"
#include "gx/base/string_utils.h"
#include "gx/scene/font_definition.h"
#include "gx/scene/ttf_config.h"
#include "gx/ui/ui_helper.h"

#include <algorithm>
#include <cctype>

namespace gx::ui {

namespace {

constexpr int kRendererZOrder = -1;
constexpr int kRendererTag = -1;
// What the colour getters answer on a field whose init has not run (no renderer yet).
const Color4B kNoColour;

// Limits count characters, not bytes: a two-byte letter such as é uses up one place.
int64_t characterCount(const std::string& text)
{
    return StringUtils::getCharacterCountInUTF8String(text);
}

// Takes the name by value because it is lowered in place, so "Title.FNT" matches as well. The
// length test also keeps size() - 4 from wrapping round for names shorter than the ending.
bool isBitmapFontName(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".fnt") == 0;
}

} // namespace

// ---- UIGXTextField

UIGXTextField* UIGXTextField::create()
{
    auto* field = new (std::nothrow) UIGXTextField();
    if (field)
        field->autorelease();
    return field;
}

void UIGXTextField::onEnter()
{
    Node::onEnter();
    // The label is its own delegate, which is what brings the four on... callbacks below to it.
    // This is done on entering the scene, so it is renewed each time.
    setDelegate(this);
}

void UIGXTextField::insertText(const char* text, size_t length)
{
    if (!text || length == 0)
        return;
    std::string inserted(text, length);
    // A lone newline passes even when the field is full, since it is not counted as text to be
    // limited.
    if (inserted != "\n" && m_maxLengthEnabled) {
        const int64_t current = characterCount(getString());
        // A full field drops the input. In password mode the mask is drawn again from the
        // unchanged text.
        if (current >= m_maxLength) {
            if (isSecureTextEntry())
                setPasswordText(getString());
            return;
        }
        const int64_t adding = characterCount(inserted);
        // Keeps only what still fits: with a limit of 5 and 3 characters present, "abcd" is cut to
        // "ab". The subtraction is positive because a full field has already returned.
        if (current + adding > m_maxLength)
            inserted = Helper::getSubStringOfUTF8String(inserted, 0, static_cast<size_t>(m_maxLength - current));
    }
    TextFieldTTF::insertText(inserted.c_str(), inserted.size());
}

void UIGXTextField::setPasswordText(const std::string& text)
{
    int64_t count = characterCount(text);
    // The mask follows the same limit: 8 characters under a limit of 5 draw 5 marks. A negative
    // limit counts as 0, otherwise the cast to size_t below would ask for an enormous mask.
    if (m_maxLengthEnabled)
        count = std::min<int64_t>(count, std::max(m_maxLength, 0));
    // Naming Label skips TextFieldTTF::setString, so the mask is only put on the label and does
    // not go in as the field's text.
    Label::setString(passwordMask(static_cast<size_t>(count)));
}

bool UIGXTextField::onAttachWithIME(TextFieldTTF* /*sender*/)
{
    // Only notes the event; TextField::update reports it later and resets the flag.
    m_attachWithIME = true;
    return false;
}

bool UIGXTextField::onDetachWithIME(TextFieldTTF* /*sender*/)
{
    m_detachWithIME = true;
    return false;
}

bool UIGXTextField::onInsertText(TextFieldTTF* /*sender*/, const char* text, size_t length)
{
    // A newline is not recorded as inserted text, so it leads to no INSERT_TEXT event from this
    // flag.
    if (length == 1 && text && text[0] == '\n')
        return false;
    m_insertText = true;
    // Answers true once the count has reached an enabled limit: with a limit of 5, false at 4
    // characters and true at 5. The flag is set in either case.
    return m_maxLengthEnabled && static_cast<int64_t>(TextFieldTTF::getCharCount()) >= m_maxLength;
}

bool UIGXTextField::onDeleteBackward(TextFieldTTF* /*sender*/, const char* /*deletedText*/, size_t /*length*/)
{
    m_deleteBackward = true;
    return false;
}

// ---- TextField

ObjectFactory::TInfo TextField::__Type("TextField", &TextField::createInstance);

TextField* TextField::create()
{
    return detail::finishCreate(new (std::nothrow) TextField(), &TextField::init);
}

TextField* TextField::create(const std::string& placeholder, const std::string& fontName, int fontSize)
{
    return detail::createWith<TextField>([&](TextField* field) {
        // init must succeed first, because the setters below return without storing anything while
        // there is no renderer.
        if (!field->init())
            return false;
        // setFontSize chooses its call by the font type that setFontName determines, so the name
        // comes first.
        field->setFontName(fontName);
        field->setFontSize(fontSize);
        field->setPlaceHolder(placeholder);
        return true;
    });
}

Ref* TextField::createInstance()
{
    return create();
}

TextField::TextField() = default;

TextField::~TextField()
{
    // The keyboard must not stay with a label that goes.
    if (m_textFieldRenderer)
        m_textFieldRenderer->detachWithIME();
}

bool TextField::init()
{
    if (!Widget::init())
        return false;
    // Touch is switched on from the start, since onTouchBegan is where a tap brings up the
    // keyboard.
    setTouchEnabled(true);
    return true;
}

std::string TextField::getDescription() const
{
    return "TextField";
}

void TextField::initRenderer()
{
    m_textFieldRenderer = UIGXTextField::create();
    if (m_textFieldRenderer)
        addProtectedChild(m_textFieldRenderer, kRendererZOrder, kRendererTag);
}

void TextField::onEnter()
{
    Widget::onEnter();
    // update is what delivers keyboard events, so without this scheduling the flags would be set
    // and no listener would hear of them.
    if (isRunning())
        scheduleUpdate();
}

// ---- Text

void TextField::refitToRenderer()
{
    if (!m_textFieldRenderer)
        return;
    // Marked whether or not the fit changes the widget's size, as the label has to be placed again
    // for its new content.
    m_textFieldRendererAdaptDirty = true;
    fitContentSizeToRenderer(m_textFieldRenderer->getContentSize());
}

void TextField::setString(const std::string& text)
{
    if (!m_textFieldRenderer)
        return;
    std::string cut = text;
    if (isMaxLengthEnabled()) {
        // A negative limit is treated as 0, so it empties the text and cannot turn into a huge
        // length in the cast. With a limit of 3, "hello" becomes "hel".
        const int maxLength = std::max(m_textFieldRenderer->getMaxLength(), 0);
        if (characterCount(text) > maxLength)
            cut = Helper::getSubStringOfUTF8String(text, 0, static_cast<size_t>(maxLength));
    }
    if (isPasswordEnabled()) {
        m_textFieldRenderer->setPasswordText(cut);
        // insertText adds to what is there, so the old text has to be emptied first or the new one
        // would be appended to it. An empty new text makes insertText return at once, which leaves
        // the field empty.
        m_textFieldRenderer->TextFieldTTF::setString("");
        m_textFieldRenderer->insertText(cut.c_str(), cut.size());
    } else {
        // The qualified name selects TextFieldTTF's version directly, without virtual dispatch.
        m_textFieldRenderer->TextFieldTTF::setString(cut);
    }
    refitToRenderer();
}

const std::string& TextField::getString() const
{
    static const std::string s_empty;
    return m_textFieldRenderer ? m_textFieldRenderer->getString() : s_empty;
}

int TextField::getStringLength() const
{
    return m_textFieldRenderer ? m_textFieldRenderer->getStringLength() : 0;
}

void TextField::setPlaceHolder(const std::string& text)
{
    if (!m_textFieldRenderer)
        return;
    m_textFieldRenderer->setPlaceHolder(text);
    // The placeholder can be what the label is drawing, so its length can change the widget's
    // size.
    refitToRenderer();
}

const std::string& TextField::getPlaceHolder() const
{
    static const std::string s_empty;
    return m_textFieldRenderer ? m_textFieldRenderer->getPlaceHolder() : s_empty;
}

void TextField::setPlaceHolderColor(const Color3B& color)
{
    if (m_textFieldRenderer)
        m_textFieldRenderer->setPlaceHolderColor(color);
}

void TextField::setPlaceHolderColor(const Color4B& color)
{
    if (m_textFieldRenderer)
        m_textFieldRenderer->setPlaceHolderColor(color);
}

const Color4B& TextField::getPlaceHolderColor() const
{
    return m_textFieldRenderer ? m_textFieldRenderer->getPlaceHolderColor() : kNoColour;
}

void TextField::setTextColor(const Color4B& color)
{
    if (m_textFieldRenderer)
        m_textFieldRenderer->setTextColor(color);
}

const Color4B& TextField::getTextColor() const
{
    return m_textFieldRenderer ? m_textFieldRenderer->getTextColor() : kNoColour;
}

void TextField::setTextAreaSize(const Size& size)
{
    // Only the widget's size is set; the label gets its box from it in the next layout, provided
    // the widget keeps its own size.
    setContentSize(size);
}

void TextField::setTextHorizontalAlignment(TextHAlignment alignment)
{
    if (m_textFieldRenderer)
        m_textFieldRenderer->setAlignment(alignment, m_textFieldRenderer->getVerticalAlignment());
}

TextHAlignment TextField::getTextHorizontalAlignment() const
{
    return m_textFieldRenderer ? m_textFieldRenderer->getHorizontalAlignment() : TextHAlignment::LEFT;
}

void TextField::setTextVerticalAlignment(TextVAlignment alignment)
{
    if (m_textFieldRenderer)
        m_textFieldRenderer->setAlignment(m_textFieldRenderer->getHorizontalAlignment(), alignment);
}

TextVAlignment TextField::getTextVerticalAlignment() const
{
    return m_textFieldRenderer ? m_textFieldRenderer->getVerticalAlignment() : TextVAlignment::TOP;
}

void TextField::setCursorEnabled(bool enabled)
{
    if (m_textFieldRenderer)
        m_textFieldRenderer->setCursorEnabled(enabled);
}

void TextField::setCursorChar(char cursor)
{
    if (m_textFieldRenderer)
        m_textFieldRenderer->setCursorChar(cursor);
}

void TextField::setCursorPosition(std::size_t position)
{
    if (m_textFieldRenderer)
        m_textFieldRenderer->setCursorPosition(position);
}

void TextField::setCursorFromPoint(const Vec2& point, const Camera* camera)
{
    if (m_textFieldRenderer)
        m_textFieldRenderer->setCursorFromPoint(point, camera);
}

// ---- Fonts

void TextField::setFontName(const std::string& name)
{
    if (!m_textFieldRenderer)
        return;
    // Existence decides first, then the ending: an existing "Title.FNT" is a bitmap font, another
    // existing file is TrueType, and a name with no file behind it is a system font.
    if (FileUtils::getInstance()->isFileExist(name)) {
        if (isBitmapFontName(name)) {
            m_textFieldRenderer->setBMFontFilePath(name, Vec2::ZERO, 0.0f);
            m_fontType = FontType::BMFONT;
        } else {
            // The configuration is read, altered and written back so that its other settings
            // survive the change of font.
            TTFConfig config = m_textFieldRenderer->getTTFConfig();
            config.fontFilePath = name;
            config.fontSize = static_cast<float>(m_fontSize);
            m_textFieldRenderer->setTTFConfig(config);
            m_fontType = FontType::TTF;
        }
    } else {
        m_textFieldRenderer->setSystemFontName(name);
        // m_fontType still holds the previous kind here, so it must be overwritten only
        // afterwards. The refresh is requested just for the step from TrueType to a system font.
        if (m_fontType == FontType::TTF)
            m_textFieldRenderer->requestSystemFontRefresh();
        m_fontType = FontType::SYSTEM;
    }
    m_fontName = name;
    refitToRenderer();
}

void TextField::setFontSize(int size)
{
    if (!m_textFieldRenderer)
        return;
    switch (m_fontType) {
    case FontType::SYSTEM:
        m_textFieldRenderer->setSystemFontSize(static_cast<float>(size));
        break;
    case FontType::BMFONT:
        m_textFieldRenderer->setBMFontSize(static_cast<float>(size));
        break;
    case FontType::TTF: {
        TTFConfig config = m_textFieldRenderer->getTTFConfig();
        config.fontSize = static_cast<float>(size);
        m_textFieldRenderer->setTTFConfig(config);
        break;
    }
    }
    // Remembered for setFontName, which puts it into the configuration when a TrueType file is
    // chosen later.
    m_fontSize = size;
    refitToRenderer();
}

// ---- Limits and password

void TextField::setMaxLengthEnabled(bool enabled)
{
    if (m_textFieldRenderer)
        m_textFieldRenderer->setMaxLengthEnabled(enabled);
}

bool TextField::isMaxLengthEnabled() const
{
    return m_textFieldRenderer && m_textFieldRenderer->isMaxLengthEnabled();
}

void TextField::setMaxLength(int length)
{
    if (!m_textFieldRenderer)
        return;
    m_textFieldRenderer->setMaxLength(length);
    // Setting the current text again applies the new limit to it, if limiting is on: "hello" under
    // 3 becomes "hel". Raising the limit later does not bring the cut characters back.
    setString(getString());
}

int TextField::getMaxLength() const
{
    return m_textFieldRenderer ? m_textFieldRenderer->getMaxLength() : 0;
}

void TextField::setPasswordEnabled(bool enabled)
{
    if (m_textFieldRenderer)
        m_textFieldRenderer->setSecureTextEntry(enabled);
}

bool TextField::isPasswordEnabled() const
{
    return m_textFieldRenderer && m_textFieldRenderer->isSecureTextEntry();
}

void TextField::setPasswordStyleText(const char* styleText)
{
    if (!styleText || !m_textFieldRenderer)
        return;
    m_textFieldRenderer->setPasswordStyleText(styleText);
    // In password mode this redraws the mask with the new style; otherwise the text is simply set
    // again.
    setString(getString());
}

const char* TextField::getPasswordStyleText() const
{
    return m_textFieldRenderer ? m_textFieldRenderer->getPasswordStyleText().c_str() : "";
}

// ---- IME and events

void TextField::attachWithIME()
{
    if (m_textFieldRenderer)
        m_textFieldRenderer->attachWithIME();
}

void TextField::didNotSelectSelf()
{
    // Closes the keyboard when a touch lands elsewhere; onTouchBegan calls it for touches that
    // miss the field.
    if (m_textFieldRenderer)
        m_textFieldRenderer->detachWithIME();
}

void TextField::addEventListener(const TextFieldCallback& callback)
{
    m_eventCallback = callback;
}

void TextField::setAttachWithIME(bool attach)
{
    // This is the pending-event flag that update reads and resets. To open the keyboard use
    // attachWithIME.
    if (m_textFieldRenderer)
        m_textFieldRenderer->setAttachWithIME(attach);
}

bool TextField::getAttachWithIME() const
{
    return m_textFieldRenderer ? m_textFieldRenderer->getAttachWithIME() : false;
}

void TextField::setDetachWithIME(bool detach)
{
    if (m_textFieldRenderer)
        m_textFieldRenderer->setDetachWithIME(detach);
}

bool TextField::getDetachWithIME() const
{
    return m_textFieldRenderer ? m_textFieldRenderer->getDetachWithIME() : false;
}

void TextField::setInsertText(bool insert)
{
    if (m_textFieldRenderer)
        m_textFieldRenderer->setInsertText(insert);
}

bool TextField::getInsertText() const
{
    return m_textFieldRenderer ? m_textFieldRenderer->getInsertText() : false;
}

void TextField::setDeleteBackward(bool deleteBackward)
{
    if (m_textFieldRenderer)
        m_textFieldRenderer->setDeleteBackward(deleteBackward);
}

bool TextField::getDeleteBackward() const
{
    return m_textFieldRenderer ? m_textFieldRenderer->getDeleteBackward() : false;
}

void TextField::sendEvent(EventType type)
{
    // Both listeners may be set; the typed one hears first, and the second gets the same event as
    // an int.
    if (m_eventCallback)
        m_eventCallback(this, type);
    if (m_studioEventCallback)
        m_studioEventCallback(this, static_cast<int>(type));
}

void TextField::update(float /*dt*/)
{
    UIGXTextField* renderer = m_textFieldRenderer;
    if (!renderer)
        return;
    // Detach is reported before attach, so if both were flagged since the last frame, listeners
    // finish with the attached state whichever came first.
    if (renderer->getDetachWithIME()) {
        sendEvent(EventType::DETACH_WITH_IME);
        // The flag goes down after the listeners return, here and below. Several events of one
        // kind between two frames are thus reported once, and one raised again by a listener
        // during its call is cleared too.
        renderer->setDetachWithIME(false);
    }
    if (renderer->getAttachWithIME()) {
        sendEvent(EventType::ATTACH_WITH_IME);
        renderer->setAttachWithIME(false);
    }
    if (renderer->getDeleteBackward()) {
        // The size is brought up to date before the event, so a listener that reads it sees the
        // value for the edited text.
        refitToRenderer();
        sendEvent(EventType::DELETE_BACKWARD);
        renderer->setDeleteBackward(false);
    }
    if (renderer->getInsertText()) {
        refitToRenderer();
        sendEvent(EventType::INSERT_TEXT);
        renderer->setInsertText(false);
    }
}

// ---- Touch

void TextField::setTouchSize(const Size& size)
{
    // Has an effect only while m_useTouchArea is set; hitTest otherwise uses the widget's own
    // bounds.
    m_touchWidth = size.width;
    m_touchHeight = size.height;
}

bool TextField::hitTest(const Vec2& point, const Camera* camera, Vec3* /*outHit*/) const
{
    if (!m_useTouchArea)
        return Widget::hitTest(point, camera, nullptr);
    // The touch area shares the widget's anchor point. With content 100 by 40, an area of 200 by
    // 60 and the anchor in the middle, it starts at -50, -10 and reaches equally far past both
    // sides.
    const Rect area(m_anchorPoint.x * (m_contentSize.width - m_touchWidth),
                    m_anchorPoint.y * (m_contentSize.height - m_touchHeight), m_touchWidth, m_touchHeight);
    return isScreenPointInRect(point, camera, getWorldToNodeTransform(), area, nullptr);
}

bool TextField::onTouchBegan(Touch* touch, Event* event)
{
    // The base call comes first because m_hit is read right after it. Its result is returned
    // unchanged: opening or closing the keyboard does not affect who takes the touch.
    const bool taken = Widget::onTouchBegan(touch, event);
    if (m_hit) {
        if (isFocusEnabled())
            requestFocus();
        attachWithIME();
    } else {
        didNotSelectSelf();
    }
    return taken;
}

// ---- Sizes

Node* TextField::getVirtualRenderer()
{
    return m_textFieldRenderer;
}

Size TextField::getVirtualRendererSize() const
{
    return m_textFieldRenderer ? m_textFieldRenderer->getContentSize() : Size::ZERO;
}

Size TextField::getAutoRenderSize()
{
    if (!m_textFieldRenderer)
        return Size::ZERO;
    Size size = m_textFieldRenderer->getContentSize();
    // A widget with its own size limits the label to a box, so the box is lifted for measuring and
    // then put back from the content size.
    if (!m_ignoreSize) {
        m_textFieldRenderer->setDimensions(0.0f, 0.0f);
        size = m_textFieldRenderer->getContentSize();
        m_textFieldRenderer->setDimensions(m_contentSize.width, m_contentSize.height);
    }
    return size;
}

void TextField::onSizeChanged()
{
    Widget::onSizeChanged();
    m_textFieldRendererAdaptDirty = true;
}

void TextField::adaptRenderers()
{
    if (!m_textFieldRendererAdaptDirty)
        return;
    textfieldRendererScaleChangedWithSize();
    m_textFieldRendererAdaptDirty = false;
    markFrameDirty();
}

void TextField::textfieldRendererScaleChangedWithSize()
{
    if (!m_textFieldRenderer)
        return;
    // Unlike Text, the label is not scaled: it wraps inside the widget's box and is then centred.
    if (!m_ignoreSize)
        m_textFieldRenderer->setDimensions(m_contentSize.width, m_contentSize.height);
    m_textFieldRenderer->setPosition(Vec2(m_contentSize.width / 2.0f, m_contentSize.height / 2.0f));
}

// ---- Cloning

Widget* TextField::createCloneInstance()
{
    return create();
}

void TextField::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<TextField*>(widget);
    if (!model)
        return;
    setString(model->getString());
    setPlaceHolder(model->getPlaceHolder());
    // On a new field, still in system mode, this stores the size, which setFontName then uses when
    // the model's font is a TrueType file.
    setFontSize(model->m_fontSize);
    setFontName(model->m_fontName);
    // Limiting is switched on before the limit is copied, because setMaxLength sets the text again
    // and cuts it only while limiting is on.
    setMaxLengthEnabled(model->isMaxLengthEnabled());
    setMaxLength(model->getMaxLength());
    // The mode precedes the style for a similar reason: setPasswordStyleText sets the text once
    // more and so draws the mask.
    setPasswordEnabled(model->isPasswordEnabled());
    setPasswordStyleText(model->getPasswordStyleText());
    // Events the model has flagged but not yet reported are copied with it, so the clone reports
    // them to the callbacks below from its own update.
    setAttachWithIME(model->getAttachWithIME());
    setDetachWithIME(model->getDetachWithIME());
    setInsertText(model->getInsertText());
    setDeleteBackward(model->getDeleteBackward());
    m_eventCallback = model->m_eventCallback;
    m_studioEventCallback = model->m_studioEventCallback;
}

} // namespace gx::ui
