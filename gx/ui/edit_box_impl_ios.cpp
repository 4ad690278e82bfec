/*
 * Carries out the native hooks by passing them to a UIEditBoxImplIOS object, converting sizes,
 * fonts and text encoding on the way. createNativeControl makes that object; before it the setters
 * do nothing and getText falls back to the text stored in the base class. Sizes from the scene are
 * multiplied by the GL view's scale, and pixels are divided by the content scale factor to get
 * points. Strings returned as bare pointers live in members, so each pointer holds until the same
 * getter runs again.
 */
#include "gx/ui/edit_box_impl_ios.h"

#include "gx/platform/gl_view.h"
#include "gx/base/log.h"
#include "gx/base/string_utils.h"
#include "gx/director/director.h"
#include "gx/ui/ui_edit_box_impl_ios.h"

#include <algorithm>

namespace gx::ui {

namespace {

constexpr char16_t kObjectReplacement = 0xFFFC;

Vec2 glViewScale()
{
    // Without a GL view the scale is 1 in both directions, which leaves sizes unchanged.
    const GLView* glView = Director::getInstance()->getOpenGLView();
    return glView ? Vec2(glView->getScaleX(), glView->getScaleY()) : Vec2(1.0f, 1.0f);
}

} // namespace

EditBoxImpl* createEditBoxImpl(EditBox* editBox)
{
    // Returned as a bare pointer, so the caller takes ownership.
    return new EditBoxImplIOS(editBox);
}

EditBoxImplIOS::EditBoxImplIOS(EditBox* editBox) : EditBoxImplCommon(editBox) {}

// Defined here because the header just declares UIEditBoxImplIOS, and the unique_ptr needs the
// full type to delete it.
EditBoxImplIOS::~EditBoxImplIOS() = default;

std::string EditBoxImplIOS::fontFaceName(const std::string& fontName)
{
    // The folder is cut off before the dot is looked for, so a dot in a folder name does no harm:
    // "a.b/Arial" gives "Arial". The last dot counts, so "My.Font.ttf" gives "My.Font", and a
    // leading dot is kept as part of the name.
    const std::size_t slash = fontName.find_last_of('/');
    std::string face = slash == std::string::npos ? fontName : fontName.substr(slash + 1);
    const std::size_t dot = face.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        face.erase(dot);
    return face;
}

bool EditBoxImplIOS::isEditing()
{
    return m_systemControl && m_systemControl->isEditState();
}

const char* EditBoxImplIOS::getText() const
{
    if (!m_systemControl)
        return EditBoxImplCommon::getText();
    std::u16string units = m_systemControl->text();
    // U+FFFC is the character Unicode uses in text to mark the place of an embedded object, so it
    // is not part of what the user typed. If the conversion to UTF-8 fails, the result is an empty
    // string.
    units.erase(std::remove(units.begin(), units.end(), kObjectReplacement), units.end());
    if (!StringUtils::UTF16ToUTF8(units, m_nativeText))
        m_nativeText.clear();
    return m_nativeText.c_str();
}

void EditBoxImplIOS::doAnimationWhenKeyboardMove(float duration, float distance)
{
    // A negative distance is passed on even when this box is not being edited; other moves need
    // the view to be in its edit state.
    if (m_systemControl && (m_systemControl->isEditState() || distance < 0.0f))
        m_systemControl->doAnimationWhenKeyboardMove(duration, distance);
}

void EditBoxImplIOS::createNativeControl(const Rect& frame)
{
    const Vec2 scale = glViewScale();
    const float contentScale = Director::getInstance()->getContentScaleFactor();
    // The frame's origin is dropped, since updateNativeFrame sends the real place on a later draw.
    // A width of 200 with a view scale of 0.5 and a content scale of 2 becomes 50.
    const Rect rect(0.0f, 0.0f, frame.size.width * scale.x / contentScale,
                    frame.size.height * scale.y / contentScale);
    m_systemControl = std::make_unique<UIEditBoxImplIOS>(rect, this);
}

NativeFont EditBoxImplIOS::constructFont(const char* fontName, int fontSize) const
{
    const float retinaFactor = NativeHostView::getContentScaleFactor();
    const float scaleFactor = glViewScale().x;
    const std::string face = fontFaceName(fontName ? fontName : "");
    float size = 0.0f;
    // The view must exist here, which the two callers check. Size -1 takes two thirds of the frame
    // height, already in points, so 30 gives 20. Any other size is scaled and cut to a whole
    // number: 15 at scale 1 and factor 2 gives 7.
    if (fontSize == -1)
        size = static_cast<float>(static_cast<int>(m_systemControl->getFrameRect().size.height * 2.0f / 3.0f));
    else
        size = static_cast<float>(static_cast<int>(static_cast<float>(fontSize) * scaleFactor / retinaFactor));
    NativeFont font;
    if (!face.empty())
        font = nativeFontWithName(face, size);
    // If no face was named or the lookup gave a null font, the system font of the same size steps
    // in.
    return font.isNull() ? nativeSystemFont(size) : font;
}

void EditBoxImplIOS::setNativeFont(const char* fontName, int fontSize)
{
    if (m_systemControl)
        m_systemControl->setFont(constructFont(fontName, fontSize));
}

void EditBoxImplIOS::setNativePlaceholderFont(const char* fontName, int fontSize)
{
    if (m_systemControl)
        m_systemControl->setPlaceholderFont(constructFont(fontName, fontSize));
}

void EditBoxImplIOS::setNativeFontColor(const Color4B& color)
{
    if (m_systemControl)
        m_systemControl->setTextColor(color);
}

void EditBoxImplIOS::setNativePlaceholderFontColor(const Color4B& color)
{
    if (m_systemControl)
        m_systemControl->setPlaceholderTextColor(color);
}

void EditBoxImplIOS::setNativeInputMode(EditBox::InputMode inputMode)
{
    if (!m_systemControl)
        return;
    // Modes, flags, return types and alignments cross to the bridge as plain numbers, so both
    // sides must number them alike.
    m_systemControl->setInputMode(static_cast<int>(inputMode));
    // A move there and back marks the box's transform dirty, so its next draw sends the new view a frame.
    const Vec2 position = m_editBox->getPosition();
    m_editBox->setPosition(position + Vec2(10.0f, 10.0f));
    m_editBox->setPosition(position);
}

void EditBoxImplIOS::setNativeInputFlag(EditBox::InputFlag inputFlag)
{
    if (m_systemControl)
        m_systemControl->setInputFlag(static_cast<int>(inputFlag));
}

void EditBoxImplIOS::setNativeReturnType(EditBox::KeyboardReturnType returnType)
{
    if (m_systemControl)
        m_systemControl->setReturnType(static_cast<int>(returnType));
}

void EditBoxImplIOS::setNativeTextHorizontalAlignment(TextHAlignment alignment)
{
    if (m_systemControl)
        m_systemControl->setTextHorizontalAlignment(static_cast<int>(alignment));
}

void EditBoxImplIOS::setNativeText(const char* text)
{
    if (!m_systemControl)
        return;
    std::u16string units;
    if (!StringUtils::UTF8ToUTF16(text, units)) {
        gx::log("EditBox: text that is not UTF-8 leaves the text view as it is");
        return;
    }
    // An unchanged text leaves the view (and its caret) alone.
    if (units != m_systemControl->text())
        m_systemControl->setText(units);
}

void EditBoxImplIOS::setNativePlaceHolder(const char* text)
{
    if (m_systemControl)
        m_systemControl->setPlaceHolder(text);
}

void EditBoxImplIOS::setNativeVisible(bool visible)
{
    if (m_systemControl)
        m_systemControl->setVisible(visible);
}

void EditBoxImplIOS::updateNativeFrame(const Rect& rect)
{
    if (!m_systemControl)
        return;
    const float factor = NativeHostView::getContentScaleFactor();
    // From pixels to points: at a factor of 2, a box 640 pixels wide gets a view 320 points wide.
    m_systemControl->updateFrame(Rect(rect.origin.x / factor, rect.origin.y / factor, rect.size.width / factor,
                                      rect.size.height / factor));
}

const char* EditBoxImplIOS::getNativeDefaultFontName()
{
    // Kept in a member so that the returned pointer outlives this call. The name is empty without
    // a control, and setFont then leaves the label's font as it is.
    m_defaultFontName = m_systemControl ? m_systemControl->getDefaultFontName() : std::string();
    return m_defaultFontName.c_str();
}

void EditBoxImplIOS::nativeOpenKeyboard()
{
    if (!m_systemControl)
        return;
    // Made visible here as well, so the hook does not depend on its caller having done so.
    m_systemControl->setVisible(true);
    m_systemControl->openKeyboard();
}

void EditBoxImplIOS::nativeCloseKeyboard()
{
    if (m_systemControl)
        m_systemControl->closeKeyboard();
}

} // namespace gx::ui
