/*
 * Shows an edit box's text or placeholder in two labels while nobody edits, and trades them for
 * the platform's text view during an edit. initWithSize builds the native control, then the
 * labels, then places them. The setters pass their value to a native hook, and those that affect
 * the labels' look update these as well. openKeyboard hides the labels and shows the view; the
 * view's reports come back through the three editBoxEditing methods, which call the delegate first
 * and the script second. The end of an edit runs onEndEditing, which hides the view and fills the
 * labels from m_text, the text both sides share.
 */
#include "gx/ui/edit_box_impl_common.h"

#include "gx/base/script_engine_manager.h"
#include "gx/base/script_engine_protocol.h"
#include "gx/base/script_event.h"
#include "gx/base/string_utils.h"
#include "gx/base/turn.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/font_definition.h"
#include "gx/scene/label.h"
#include "gx/ui/ui_helper.h"

namespace gx::ui {

namespace {

constexpr int kLabelZOrder = 9999;
const Color4B kPlaceholderGray{166, 166, 166, 255};

// Integer part of a size scaled by the label's world x scale.
int scaledFontSize(Label* label, int fontSize)
{
    // Without a label the scale counts as 1. Size 15 under a world scale of 1.25 gives 18.75, so
    // 18 is returned. The scale is read at the time of the call.
    const float scaleX = label ? label->getNodeToWorldAffineTransform().a : 1.0f;
    return static_cast<int>(static_cast<float>(fontSize) * scaleX);
}

} // namespace

EditBoxImplCommon::EditBoxImplCommon(EditBox* editBox)
    : m_editBox(editBox),
      m_alignment(TextHAlignment::LEFT)
{
}

EditBoxImplCommon::~EditBoxImplCommon()
{
    // These give back the references taken in initInactiveLabels; the box's own hold on its
    // children is separate.
    detail::releaseAndClear(m_label);
    detail::releaseAndClear(m_labelPlaceHolder);
}

bool EditBoxImplCommon::initWithSize(const Size& size)
{
    // The order matters: the label setup asks the native control for its default font and sends it
    // sizes, and placeInactiveLabels, reached through setContentSize, returns early until both
    // labels exist.
    createNativeControl(Rect(0.0f, 0.0f, size.width, size.height));
    initInactiveLabels(size);
    setContentSize(size);
    return true;
}

void EditBoxImplCommon::initInactiveLabels(const Size& size)
{
    // Copied into a string because the hook returns a bare pointer into storage that this class
    // does not own.
    const std::string defaultFontName = getNativeDefaultFontName();

    // Held: they are ordinary children of the box, which a script may remove while the box still writes to them.
    detail::setRetained(m_label, Label::create());
    // Anchored at the top left, so the positions set in placeInactiveLabels name the label's upper
    // left corner.
    m_label->setAnchorPoint(Vec2(0.0f, 1.0f));
    m_label->setOverflow(Label::Overflow::CLAMP);
    // A new box has no text, so the text label starts hidden and the placeholder stays visible.
    m_label->setVisible(false);
    m_editBox->addChild(m_label, kLabelZOrder);

    detail::setRetained(m_labelPlaceHolder, Label::create());
    m_labelPlaceHolder->setAnchorPoint(Vec2(0.0f, 1.0f));
    m_labelPlaceHolder->setTextColor(kPlaceholderGray);
    m_labelPlaceHolder->enableWrap(false);
    m_editBox->addChild(m_labelPlaceHolder, kLabelZOrder);

    // Two thirds of the height, cut to a whole number: a box 40 high gets 26. Both setters below
    // need the labels to exist already, since they read the world scale from them and write the
    // font to them.
    const int fontSize = static_cast<int>(size.height * 2.0f / 3.0f);
    setFont(defaultFontName.c_str(), fontSize);
    setPlaceholderFont(defaultFontName.c_str(), fontSize);
}

void EditBoxImplCommon::placeInactiveLabels(const Size& size)
{
    if (!m_label || !m_labelPlaceHolder)
        return;
    // The size passed in is already 10 narrower than the box, which leaves room for the margin at
    // both sides.
    m_label->setDimensions(size.width, size.height);
    if (m_editBoxInputMode == EditBox::InputMode::ANY) {
        // Mode ANY wraps its text, so both labels start at the top, one margin below the edge.
        m_label->setPosition(Vec2(kLabelMargin, size.height - kLabelMargin));
        m_label->setVerticalAlignment(TextVAlignment::TOP);
        m_label->enableWrap(true);
        m_labelPlaceHolder->setPosition(Vec2(kLabelMargin, size.height - kLabelMargin));
        m_labelPlaceHolder->setVerticalAlignment(TextVAlignment::TOP);
    } else {
        m_label->enableWrap(false);
        // The text label is as high as the box and hangs from its top edge, so the CENTER
        // alignment alone puts the line in the middle.
        m_label->setPosition(Vec2(kLabelMargin, size.height));
        m_label->setVerticalAlignment(TextVAlignment::CENTER);
        // The placeholder is given no dimensions here and is centred by its own height: 20 high in
        // a box of 40, its top goes to 30 and its bottom to 10.
        m_labelPlaceHolder->setPosition(
            Vec2(kLabelMargin, (size.height + m_labelPlaceHolder->getContentSize().height) / 2.0f));
        m_labelPlaceHolder->setVerticalAlignment(TextVAlignment::CENTER);
    }
}

void EditBoxImplCommon::setInactiveText(const char* text)
{
    if (!m_label)
        return;
    if (m_editBoxInputFlag == EditBox::InputFlag::PASSWORD) {
        // One mark per character, as the engine's own text field masks; counting bytes would give away the length
        // of a text in a script of several bytes per letter.
        std::string mask;
        // A count of zero or less leaves the mask empty. The mark is three bytes long in UTF-8, so
        // two characters give a mask of six bytes.
        const int64_t characters = StringUtils::getCharacterCountInUTF8String(text);
        for (int64_t i = 0; i < characters; ++i)
            mask += kPasswordMark;
        m_label->setString(mask);
    } else {
        m_label->setString(text);
    }
    const Size& boxSize = m_editBox->getContentSize();
    // The limit comes from the box's current size, not from m_contentSize: a box 200 wide allows
    // 190. The label gets fixed dimensions here just when its text has outgrown that, and its
    // CLAMP overflow then cuts off the rest.
    const Size limit(boxSize.width - 10.0f, boxSize.height);
    const Size labelSize = m_label->getContentSize();
    if (labelSize.width > limit.width || labelSize.height > limit.height)
        m_label->setDimensions(limit.width, limit.height);
}

void EditBoxImplCommon::refreshLabelAlignment()
{
    if (m_label)
        m_label->setHorizontalAlignment(m_alignment);
    if (m_labelPlaceHolder)
        m_labelPlaceHolder->setHorizontalAlignment(m_alignment);
}

void EditBoxImplCommon::refreshInactiveText()
{
    // The label's text is brought up to date even during an edit; what waits for the end of the
    // edit is the visibility, or the labels would appear over the open text view.
    setInactiveText(m_text.c_str());
    refreshLabelAlignment();
    if (m_editingMode || !m_label)
        return;
    const bool empty = m_text.empty();
    m_labelPlaceHolder->setVisible(empty);
    m_label->setVisible(!empty);
}

void EditBoxImplCommon::setFont(const char* fontName, int fontSize)
{
    m_fontName = fontName ? fontName : "";
    m_fontSize = fontSize;
    // The native view gets the scaled size because it lies outside the scene, while the label gets
    // the plain size and is scaled by its parents.
    setNativeFont(m_fontName.c_str(), scaledFontSize(m_label, fontSize));
    if (!m_label)
        return;
    // An empty name or a size of zero or less leaves the label's current font or size alone. The
    // getters still return what was passed, with a null name stored as an empty one.
    if (!m_fontName.empty())
        m_label->setSystemFontName(m_fontName);
    if (fontSize > 0)
        m_label->setSystemFontSize(static_cast<float>(fontSize));
}

void EditBoxImplCommon::setPlaceholderFont(const char* fontName, int fontSize)
{
    m_placeholderFontName = fontName ? fontName : "";
    m_placeholderFontSize = fontSize;
    setNativePlaceholderFont(m_placeholderFontName.c_str(), scaledFontSize(m_labelPlaceHolder, fontSize));
    if (!m_labelPlaceHolder)
        return;
    if (!m_placeholderFontName.empty())
        m_labelPlaceHolder->setSystemFontName(m_placeholderFontName);
    if (fontSize > 0)
        m_labelPlaceHolder->setSystemFontSize(static_cast<float>(fontSize));
}

void EditBoxImplCommon::setFontColor(const Color4B& color)
{
    m_colText = color;
    setNativeFontColor(color);
    if (m_label)
        m_label->setTextColor(color);
}

void EditBoxImplCommon::setPlaceholderFontColor(const Color4B& color)
{
    m_colPlaceHolder = color;
    setNativePlaceholderFontColor(color);
    if (m_labelPlaceHolder)
        m_labelPlaceHolder->setTextColor(color);
}

void EditBoxImplCommon::setInputMode(EditBox::InputMode inputMode)
{
    // Stored before the labels are placed, because placeInactiveLabels chooses its layout by this
    // field.
    m_editBoxInputMode = inputMode;
    setNativeInputMode(inputMode);
    const Size& boxSize = m_editBox->getContentSize();
    placeInactiveLabels(Size(boxSize.width - 10.0f, boxSize.height));
}

void EditBoxImplCommon::setInputFlag(EditBox::InputFlag inputFlag)
{
    m_editBoxInputFlag = inputFlag;
    setNativeInputFlag(inputFlag);
}

void EditBoxImplCommon::setReturnType(EditBox::KeyboardReturnType returnType)
{
    m_keyboardReturnType = returnType;
    setNativeReturnType(returnType);
}

void EditBoxImplCommon::setTextHorizontalAlignment(TextHAlignment alignment)
{
    // Stored first, since refreshLabelAlignment reads the field.
    m_alignment = alignment;
    setNativeTextHorizontalAlignment(alignment);
    refreshLabelAlignment();
}

void EditBoxImplCommon::setMaxLength(int maxLength)
{
    m_maxLength = maxLength;
    setNativeMaxLength(maxLength);
}

void EditBoxImplCommon::setText(const char* text)
{
    // Null changes nothing, while an empty string clears the text and, outside an edit, brings the
    // placeholder back.
    if (!text)
        return;
    setNativeText(text);
    m_text = text;
    refreshInactiveText();
}

void EditBoxImplCommon::setPlaceHolder(const char* text)
{
    if (!text)
        return;
    m_placeHolder = text;
    setNativePlaceHolder(text);
    if (m_labelPlaceHolder)
        m_labelPlaceHolder->setString(m_placeHolder);
}

void EditBoxImplCommon::setVisible(bool visible)
{
    // Showing the box restores a label and leaves the text view hidden, as the view appears when
    // openKeyboard is called. Hiding takes away the view and both labels.
    if (visible) {
        refreshInactiveText();
        return;
    }
    setNativeVisible(false);
    if (m_label)
        m_label->setVisible(false);
    if (m_labelPlaceHolder)
        m_labelPlaceHolder->setVisible(false);
}

void EditBoxImplCommon::setContentSize(const Size& size)
{
    m_contentSize = Size(size.width - 10.0f, size.height);
    placeInactiveLabels(m_contentSize);
}

void EditBoxImplCommon::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t flags)
{
    // Zero flags mean nothing has changed since the last draw, so the view keeps its frame and no
    // conversion is done.
    if (flags)
        updateNativeFrame(Helper::convertBoundingBoxToScreen(m_editBox));
}

void EditBoxImplCommon::onEnter()
{
    // getText is virtual, so a platform subclass may supply the view's text here instead of
    // m_text. Neither m_text nor the labels' visibility changes.
    if (const char* text = getText())
        setInactiveText(text);
}

void EditBoxImplCommon::openKeyboard()
{
    m_editBox->setBrightStyle(Widget::BrightStyle::HIGHLIGHT);
    if (m_label)
        m_label->setVisible(false);
    if (m_labelPlaceHolder)
        m_labelPlaceHolder->setVisible(false);
    // Set before the view opens, so that a setText made from a handler during the opening cannot
    // make the labels visible again.
    m_editingMode = true;
    setNativeVisible(true);
    nativeOpenKeyboard();
}

void EditBoxImplCommon::closeKeyboard()
{
    // Cleared first: the end the view reports may reach a script that deletes the box and this with it.
    m_editingMode = false;
    nativeCloseKeyboard();
}

void EditBoxImplCommon::onEndEditing(const std::string& /*text*/)
{
    m_editBox->setBrightStyle(Widget::BrightStyle::NORMAL);
    // Must be false before refreshInactiveText, which otherwise returns without showing a label.
    // The text shown is m_text, not the argument, so callers have to store the final text first.
    m_editingMode = false;
    setNativeVisible(false);
    refreshInactiveText();
}

void EditBoxImplCommon::sendScriptEvent(const char* name)
{
    // A handler of 0 means that the box has none.
    const int handler = m_editBox->getScriptEditBoxHandler();
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!handler || !engine)
        return;
    // The event carries the box only, never the text: a password must not travel further than needed.
    CommonScriptData data(handler, name, m_editBox, "");
    ScriptEvent event{kCommonEvent, &data};
    engine->sendEvent(&event);
}

void EditBoxImplCommon::editBoxEditingDidBegin()
{
    // The text view's reports are platform events: each a turn, so handlers may remove the box.
    const Turn turn;
    EditBox* box = m_editBox;
    if (EditBoxDelegate* delegate = box->getDelegate())
        delegate->editBoxEditingDidBegin(box);
    sendScriptEvent("began");
}

void EditBoxImplCommon::editBoxEditingChanged(const std::string& text)
{
    const Turn turn;
    // Stored before the handlers run, so that a setText made by one of them is not overwritten
    // afterwards.
    m_text = text;
    EditBox* box = m_editBox;
    if (EditBoxDelegate* delegate = box->getDelegate())
        delegate->editBoxTextChanged(box, text);
    sendScriptEvent("changed");
}

void EditBoxImplCommon::editBoxEditingDidEnd(const std::string& text, EditBoxDelegate::EditBoxEndAction action)
{
    const Turn turn;
    m_text = text;
    EditBox* box = m_editBox;
    if (EditBoxDelegate* delegate = box->getDelegate()) {
        // One end of editing makes three delegate calls and then two script events, in this fixed
        // order.
        delegate->editBoxEditingDidEndWithAction(box, action);
        delegate->editBoxEditingDidEnd(box);
        delegate->editBoxReturn(box);
    }
    sendScriptEvent("ended");
    sendScriptEvent("return");
    // Comes last, so the labels show whatever the handlers left in m_text: if one of them called
    // setText, its text appears and not the one the view reported.
    onEndEditing(m_text);
}

} // namespace gx::ui
