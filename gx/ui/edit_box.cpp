#include "gx/ui/edit_box.h"

#include "gx/base/create_ref.h"
#include "gx/base/math/affine_transform.h"
#include "gx/base/scheduler.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/script_engine_protocol.h"
#include "gx/base/script_event.h"
#include "gx/scene/font_definition.h"
#include "gx/scene/label.h"
#include "gx/ui/edit_box_impl_common.h"
#include "gx/ui/scale9_sprite.h"
#include "gx/ui/ui_helper.h"

#include <utility>

namespace gx::ui {

namespace {

constexpr int kRendererZOrder = -2;
constexpr int kRendererTag = -1;
constexpr float kPositionInterval = 0.1f;
// The box's rectangle reaches this far below it when tested against the keyboard.
constexpr float kKeyboardMargin = 4.0f;
// Bit 0 of the visit flags: the transform changed.
constexpr uint32_t kTransformDirty = 1;
const Color4B kWhite{255, 255, 255, 255};
const Color4B kGray{166, 166, 166, 255};

Widget::TextureResType resourceTypeOf(const Scale9Sprite* sprite)
{
    return sprite->getResourceType() != 0 ? Widget::TextureResType::PLIST : Widget::TextureResType::LOCAL;
}

const char* orEmpty(const char* text)
{
    return text ? text : "";
}

} // namespace

EditBox* EditBox::create(const Size& size, const std::string& normalImage, TextureResType texType)
{
    return create(size, normalImage, "", "", texType);
}

EditBox* EditBox::create(const Size& size, const std::string& normalImage, const std::string& pressedImage,
                         const std::string& disabledImage, TextureResType texType)
{
    return detail::createWith<EditBox>([&](EditBox* box) {
        return box->initWithSizeAndTexture(size, normalImage, pressedImage, disabledImage, texType);
    });
}

EditBox* EditBox::create(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite* pressedSprite,
                         Scale9Sprite* disabledSprite)
{
    return detail::createWith<EditBox>([&](EditBox* box) {
        return box->initWithSizeAndBackgroundSprite(size, normalSprite, pressedSprite, disabledSprite);
    });
}

EditBox::EditBox() = default;

EditBox::~EditBox()
{
    // Let go of first: a text view ending its edit as it goes lowers the keyboard, whose notices reach this box.
    delete std::exchange(m_editBoxImpl, nullptr);
    unregisterScriptEditBoxHandler();
}

std::string EditBox::getDescription() const
{
    return "EditBox";
}

bool EditBox::initImpl(const Size& size)
{
    // A box initialised again drops its earlier text view, which would stay among the GL view's subviews, and the
    // labels that showed its text.
    if (auto* common = dynamic_cast<EditBoxImplCommon*>(m_editBoxImpl)) {
        for (Label* label : {common->getTextLabel(), common->getPlaceholderLabel()}) {
            if (label)
                label->removeFromParent();
        }
    }
    delete std::exchange(m_editBoxImpl, nullptr);
    m_editBoxImpl = createEditBoxImpl(this);
    if (!m_editBoxImpl)
        return false;
    m_editBoxImpl->initWithSize(size);
    m_editBoxImpl->setInputMode(InputMode::ANY);
    return true;
}

bool EditBox::initWithSizeAndTexture(const Size& size, const std::string& normalImage,
                                     const std::string& pressedImage, const std::string& disabledImage,
                                     TextureResType texType)
{
    if (!Widget::init() || !initImpl(size))
        return false;
    loadTextures(normalImage, pressedImage, disabledImage, texType);
    setContentSize(size);
    setTouchEnabled(true);
    return true;
}

bool EditBox::initWithSizeAndTexture(const Size& size, const std::string& normalImage, TextureResType texType)
{
    return initWithSizeAndTexture(size, normalImage, "", "", texType);
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite,
                                              Scale9Sprite* pressedSprite, Scale9Sprite* disabledSprite)
{
    if (!normalSprite)
        return false;
    if (!Widget::init() || !initImpl(size))
        return false;
    loadTextureNormal(normalSprite->getResourceName(), resourceTypeOf(normalSprite));
    if (pressedSprite)
        loadTexturePressed(pressedSprite->getResourceName(), resourceTypeOf(pressedSprite));
    if (disabledSprite)
        loadTextureDisabled(disabledSprite->getResourceName(), resourceTypeOf(disabledSprite));
    setContentSize(size);
    setTouchEnabled(true);
    return true;
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite)
{
    return initWithSizeAndBackgroundSprite(size, normalSprite, nullptr, nullptr);
}

void EditBox::initRenderer()
{
    for (Scale9Sprite* old : {m_normalRenderer, m_pressedRenderer, m_disabledRenderer}) {
        if (old)
            removeProtectedChild(old);
    }
    m_normalRenderer = Scale9Sprite::create();
    m_pressedRenderer = Scale9Sprite::create();
    m_disabledRenderer = Scale9Sprite::create();
    for (Scale9Sprite* renderer : {m_normalRenderer, m_pressedRenderer, m_disabledRenderer}) {
        if (renderer) {
            renderer->setRenderingType(Scale9Sprite::RenderingType::SLICE);
            addProtectedChild(renderer, kRendererZOrder, kRendererTag);
        }
    }
}

// ---- Background images

void EditBox::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                           TextureResType texType)
{
    loadTextureNormal(normal, texType);
    loadTexturePressed(pressed, texType);
    loadTextureDisabled(disabled, texType);
}

void EditBox::finishTextureLoad(Scale9Sprite* renderer, Size& textureSize, bool& loaded, bool& adaptDirty,
                                bool textureLoaded)
{
    textureSize = renderer->getContentSize();
    reapplyColorAndOpacity();
    loaded = textureLoaded;
    adaptDirty = true;
}

void EditBox::loadTextureNormal(const std::string& normal, TextureResType texType)
{
    if (!m_normalRenderer)
        return;
    m_normalFileName = normal;
    m_normalTexType = texType;
    const bool loaded = loadNineSliceTexture(m_normalRenderer, normal, texType);
    if (!m_ignoreSize && m_customSize.equals(Size::ZERO))
        m_customSize = m_normalRenderer->getContentSize();
    finishTextureLoad(m_normalRenderer, m_normalTextureSize, m_normalTextureLoaded, m_normalTextureAdaptDirty,
                      loaded);
}

void EditBox::loadTexturePressed(const std::string& pressed, TextureResType texType)
{
    if (!m_pressedRenderer)
        return;
    m_pressedFileName = pressed;
    m_pressedTexType = texType;
    finishTextureLoad(m_pressedRenderer, m_pressedTextureSize, m_pressedTextureLoaded, m_pressedTextureAdaptDirty,
                      loadNineSliceTexture(m_pressedRenderer, pressed, texType));
}

void EditBox::loadTextureDisabled(const std::string& disabled, TextureResType texType)
{
    if (!m_disabledRenderer)
        return;
    m_disabledFileName = disabled;
    m_disabledTexType = texType;
    finishTextureLoad(m_disabledRenderer, m_disabledTextureSize, m_disabledTextureLoaded,
                      m_disabledTextureAdaptDirty, loadNineSliceTexture(m_disabledRenderer, disabled, texType));
}

ResourceData EditBox::getNormalFile() const
{
    return {static_cast<int>(m_normalTexType), m_normalFileName, std::string()};
}

ResourceData EditBox::getPressedFile() const
{
    return {static_cast<int>(m_pressedTexType), m_pressedFileName, std::string()};
}

ResourceData EditBox::getDisabledFile() const
{
    return {static_cast<int>(m_disabledTexType), m_disabledFileName, std::string()};
}

void EditBox::setCapInsets(const Rect& capInsets)
{
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

void EditBox::setCapInsetsNormalRenderer(const Rect& capInsets)
{
    m_capInsetsNormal = Helper::restrictCapInsetRect(capInsets, m_normalTextureSize);
    if (m_normalRenderer)
        m_normalRenderer->setCapInsets(m_capInsetsNormal);
}

void EditBox::setCapInsetsPressedRenderer(const Rect& capInsets)
{
    m_capInsetsPressed = Helper::restrictCapInsetRect(capInsets, m_pressedTextureSize);
    if (m_pressedRenderer)
        m_pressedRenderer->setCapInsets(m_capInsetsPressed);
}

void EditBox::setCapInsetsDisabledRenderer(const Rect& capInsets)
{
    m_capInsetsDisabled = Helper::restrictCapInsetRect(capInsets, m_disabledTextureSize);
    if (m_disabledRenderer)
        m_disabledRenderer->setCapInsets(m_capInsetsDisabled);
}

// ---- Press states

void EditBox::onPressStateChangedToNormal()
{
    if (!m_normalRenderer || !m_pressedRenderer || !m_disabledRenderer)
        return;
    m_normalRenderer->setVisible(true);
    m_pressedRenderer->setVisible(false);
    m_disabledRenderer->setVisible(false);
    m_normalRenderer->setState(Scale9Sprite::State::NORMAL);
}

void EditBox::onPressStateChangedToPressed()
{
    if (!m_normalRenderer || !m_pressedRenderer || !m_disabledRenderer)
        return;
    m_normalRenderer->setState(Scale9Sprite::State::NORMAL);
    m_pressedRenderer->setVisible(true);
    m_disabledRenderer->setVisible(false);
    m_normalRenderer->setVisible(!m_pressedTextureLoaded);
}

void EditBox::onPressStateChangedToDisabled()
{
    if (!m_normalRenderer || !m_pressedRenderer || !m_disabledRenderer)
        return;
    if (m_disabledTextureLoaded) {
        m_normalRenderer->setVisible(false);
        m_disabledRenderer->setVisible(true);
    } else if (m_normalTextureLoaded) {
        m_normalRenderer->setState(Scale9Sprite::State::GRAY);
    }
    m_pressedRenderer->setVisible(false);
}

void EditBox::onSizeChanged()
{
    Widget::onSizeChanged();
    m_normalTextureAdaptDirty = true;
    m_pressedTextureAdaptDirty = true;
    m_disabledTextureAdaptDirty = true;
}

void EditBox::adaptRenderers()
{
    const Vec2 centre(m_contentSize.width / 2.0f, m_contentSize.height / 2.0f);
    bool adapted = false;
    const struct
    {
        Scale9Sprite* renderer;
        bool* dirty;
    } renderers[] = {
        {m_normalRenderer, &m_normalTextureAdaptDirty},
        {m_pressedRenderer, &m_pressedTextureAdaptDirty},
        {m_disabledRenderer, &m_disabledTextureAdaptDirty},
    };
    for (const auto& r : renderers) {
        if (!*r.dirty || !r.renderer)
            continue;
        r.renderer->setPreferredSize(m_contentSize);
        r.renderer->setPosition(centre);
        *r.dirty = false;
        adapted = true;
    }
    if (adapted)
        markFrameDirty();
}

// ---- Text and appearance

void EditBox::setText(const char* text)
{
    if (text && m_editBoxImpl)
        m_editBoxImpl->setText(text);
}

const char* EditBox::getText() const
{
    return m_editBoxImpl ? orEmpty(m_editBoxImpl->getText()) : "";
}

void EditBox::setPlaceHolder(const char* text)
{
    if (text && m_editBoxImpl)
        m_editBoxImpl->setPlaceHolder(text);
}

const char* EditBox::getPlaceHolder() const
{
    return m_editBoxImpl ? orEmpty(m_editBoxImpl->getPlaceHolder()) : "";
}

void EditBox::setFont(const char* fontName, int fontSize)
{
    if (fontName && m_editBoxImpl)
        m_editBoxImpl->setFont(fontName, fontSize);
}

void EditBox::setFontName(const char* fontName)
{
    if (fontName && m_editBoxImpl)
        m_editBoxImpl->setFont(fontName, m_editBoxImpl->getFontSize());
}

void EditBox::setFontSize(int fontSize)
{
    if (m_editBoxImpl)
        m_editBoxImpl->setFont(m_editBoxImpl->getFontName(), fontSize);
}

const char* EditBox::getFontName() const
{
    return m_editBoxImpl ? orEmpty(m_editBoxImpl->getFontName()) : "";
}

int EditBox::getFontSize() const
{
    return m_editBoxImpl ? m_editBoxImpl->getFontSize() : -1;
}

void EditBox::setFontColor(const Color3B& color)
{
    setFontColor(Color4B(color.r, color.g, color.b, 255));
}

void EditBox::setFontColor(const Color4B& color)
{
    if (m_editBoxImpl)
        m_editBoxImpl->setFontColor(color);
}

const Color4B& EditBox::getFontColor() const
{
    return m_editBoxImpl ? m_editBoxImpl->getFontColor() : kWhite;
}

void EditBox::setPlaceholderFont(const char* fontName, int fontSize)
{
    if (fontName && m_editBoxImpl)
        m_editBoxImpl->setPlaceholderFont(fontName, fontSize);
}

void EditBox::setPlaceholderFontName(const char* fontName)
{
    if (fontName && m_editBoxImpl)
        m_editBoxImpl->setPlaceholderFont(fontName, m_editBoxImpl->getPlaceholderFontSize());
}

void EditBox::setPlaceholderFontSize(int fontSize)
{
    if (m_editBoxImpl)
        m_editBoxImpl->setPlaceholderFont(m_editBoxImpl->getPlaceholderFontName(), fontSize);
}

const char* EditBox::getPlaceholderFontName() const
{
    return m_editBoxImpl ? orEmpty(m_editBoxImpl->getPlaceholderFontName()) : "";
}

int EditBox::getPlaceholderFontSize() const
{
    return m_editBoxImpl ? m_editBoxImpl->getPlaceholderFontSize() : -1;
}

void EditBox::setPlaceholderFontColor(const Color3B& color)
{
    setPlaceholderFontColor(Color4B(color.r, color.g, color.b, 255));
}

void EditBox::setPlaceholderFontColor(const Color4B& color)
{
    if (m_editBoxImpl)
        m_editBoxImpl->setPlaceholderFontColor(color);
}

const Color4B& EditBox::getPlaceholderFontColor() const
{
    return m_editBoxImpl ? m_editBoxImpl->getPlaceholderFontColor() : kGray;
}

void EditBox::setInputMode(InputMode inputMode)
{
    if (m_editBoxImpl)
        m_editBoxImpl->setInputMode(inputMode);
}

EditBox::InputMode EditBox::getInputMode() const
{
    return m_editBoxImpl ? m_editBoxImpl->getInputMode() : InputMode::SINGLE_LINE;
}

void EditBox::setInputFlag(InputFlag inputFlag)
{
    if (m_editBoxImpl)
        m_editBoxImpl->setInputFlag(inputFlag);
}

EditBox::InputFlag EditBox::getInputFlag() const
{
    return m_editBoxImpl ? m_editBoxImpl->getInputFlag() : InputFlag::LOWERCASE_ALL_CHARACTERS;
}

void EditBox::setReturnType(KeyboardReturnType returnType)
{
    if (m_editBoxImpl)
        m_editBoxImpl->setReturnType(returnType);
}

EditBox::KeyboardReturnType EditBox::getReturnType() const
{
    return m_editBoxImpl ? m_editBoxImpl->getReturnType() : KeyboardReturnType::DEFAULT;
}

void EditBox::setTextHorizontalAlignment(TextHAlignment alignment)
{
    if (m_editBoxImpl)
        m_editBoxImpl->setTextHorizontalAlignment(alignment);
}

TextHAlignment EditBox::getTextHorizontalAlignment() const
{
    return m_editBoxImpl ? m_editBoxImpl->getTextHorizontalAlignment() : TextHAlignment::LEFT;
}

void EditBox::setMaxLength(int maxLength)
{
    if (m_editBoxImpl)
        m_editBoxImpl->setMaxLength(maxLength);
}

int EditBox::getMaxLength() const
{
    return m_editBoxImpl ? m_editBoxImpl->getMaxLength() : -1;
}

// ---- Keyboard and scripts

void EditBox::openKeyboard() const
{
    if (m_editBoxImpl)
        m_editBoxImpl->openKeyboard();
}

void EditBox::releaseUpEvent()
{
    Widget::releaseUpEvent();
    if (m_editBoxImpl)
        m_editBoxImpl->openKeyboard();
}

void EditBox::registerScriptEditBoxHandler(int handler)
{
    unregisterScriptEditBoxHandler();
    m_scriptEditBoxHandler = handler;
}

void EditBox::unregisterScriptEditBoxHandler()
{
    if (!m_scriptEditBoxHandler)
        return;
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
        engine->removeScriptHandler(m_scriptEditBoxHandler);
    m_scriptEditBoxHandler = 0;
}

// ---- Node and widget

void EditBox::setPosition(const Vec2& position)
{
    Widget::setPosition(position);
    if (m_editBoxImpl)
        m_editBoxImpl->setPosition(position);
}

void EditBox::setAnchorPoint(const Vec2& anchorPoint)
{
    Widget::setAnchorPoint(anchorPoint);
    if (m_editBoxImpl)
        m_editBoxImpl->setAnchorPoint(anchorPoint);
}

void EditBox::setContentSize(const Size& size)
{
    Widget::setContentSize(size);
    if (m_editBoxImpl)
        m_editBoxImpl->setContentSize(size);
}

void EditBox::setVisible(bool visible)
{
    Widget::setVisible(visible);
    if (m_editBoxImpl)
        m_editBoxImpl->setVisible(visible);
}

void EditBox::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Widget::draw(renderer, transform, flags);
    if (m_editBoxImpl)
        m_editBoxImpl->draw(renderer, transform, flags & kTransformDirty);
}

void EditBox::onEnter()
{
    Widget::onEnter();
    // A script that handled the enter leaves the box not running; nothing more then.
    if (!isRunning())
        return;
    if (m_editBoxImpl)
        m_editBoxImpl->onEnter();
    schedule(GX_SCHEDULE_SELECTOR(EditBox::updatePosition), kPositionInterval);
}

void EditBox::onExit()
{
    Widget::onExit();
    if (isRunning())
        return;
    if (m_editBoxImpl)
        m_editBoxImpl->closeKeyboard();
}

void EditBox::onExitTransitionDidStart()
{
    // Called in the frame's turn: the end's handlers may remove the box, which stays until the turn ends.
    Widget::onExitTransitionDidStart();
    if (m_editBoxImpl && m_editBoxImpl->isEditing())
        m_editBoxImpl->closeKeyboard();
}

void EditBox::updatePosition(float dt)
{
    if (m_editBoxImpl)
        m_editBoxImpl->updatePosition(dt);
}

// ---- Keyboard notifications

void EditBox::keyboardWillShow(const IMEKeyboardNotificationInfo& info)
{
    Rect rect = RectApplyTransform(Rect(0.0f, 0.0f, m_contentSize.width, m_contentSize.height),
                                   getNodeToWorldTransform());
    rect.origin.y -= kKeyboardMargin;
    if (!rect.intersectsRect(info.end))
        return;
    m_adjustHeight = info.end.getMaxY() - rect.getMinY();
    if (m_editBoxImpl)
        m_editBoxImpl->doAnimationWhenKeyboardMove(info.duration, m_adjustHeight);
}

void EditBox::keyboardDidShow(const IMEKeyboardNotificationInfo& /*info*/) {}

void EditBox::keyboardWillHide(const IMEKeyboardNotificationInfo& info)
{
    if (m_editBoxImpl)
        m_editBoxImpl->doAnimationWhenKeyboardMove(info.duration, -m_adjustHeight);
}

void EditBox::keyboardDidHide(const IMEKeyboardNotificationInfo& /*info*/) {}

} // namespace gx::ui
