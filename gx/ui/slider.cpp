#include "gx/ui/slider.h"

#include "gx/events/touch.h"
#include "gx/base/create_ref.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/sprite.h"
#include "gx/ui/scale9_sprite.h"
#include "gx/ui/ui_helper.h"

#include <cmath>
#include <new>
#include <utility>

namespace gx::ui {

namespace {

constexpr int kBarZOrder = -2;
constexpr int kBallZOrder = -1;
constexpr int kRendererTag = -1;

// Scales the renderer so that its texture covers the size; a texture of no width or height keeps scale 1.
// Whether it could be scaled.
bool scaleToCover(Node* renderer, const Size& size, const Size& textureSize)
{
    if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
        renderer->setScale(1.0f);
        return false;
    }
    renderer->setScaleX(size.width / textureSize.width);
    renderer->setScaleY(size.height / textureSize.height);
    return true;
}

} // namespace

ObjectFactory::TInfo Slider::__Type("Slider", &Slider::createInstance);

Slider* Slider::create()
{
    return detail::finishCreate(new (std::nothrow) Slider(), &Slider::init);
}

Slider* Slider::create(const std::string& barTextureName, const std::string& normalBallTextureName,
                       TextureResType texType)
{
    return detail::createWith<Slider>([&](Slider* slider) {
        if (!slider->init())
            return false;
        slider->loadBarTexture(barTextureName, texType);
        slider->loadSlidBallTextureNormal(normalBallTextureName, texType);
        return true;
    });
}

Ref* Slider::createInstance()
{
    return create();
}

Slider::Slider()
{
    setTouchEnabled(true);
}

Slider::~Slider()
{
    for (Sprite** ball : {&m_slidBallNormalRenderer, &m_slidBallPressedRenderer, &m_slidBallDisabledRenderer})
        detail::releaseAndClear(*ball);
}

std::string Slider::getDescription() const
{
    return "Slider";
}

void Slider::initRenderer()
{
    m_barRenderer = Scale9Sprite::create();
    m_progressBarRenderer = Scale9Sprite::create();
    // The balls are held: they are ordinary children of the ball node, which a script may empty.
    detail::setRetained(m_slidBallNormalRenderer, Sprite::create());
    detail::setRetained(m_slidBallPressedRenderer, Sprite::create());
    detail::setRetained(m_slidBallDisabledRenderer, Sprite::create());
    m_slidBallRenderer = Node::create();
    if (!m_barRenderer || !m_progressBarRenderer || !m_slidBallNormalRenderer || !m_slidBallPressedRenderer ||
        !m_slidBallDisabledRenderer || !m_slidBallRenderer) {
        m_barRenderer = m_progressBarRenderer = nullptr;
        for (Sprite** ball : {&m_slidBallNormalRenderer, &m_slidBallPressedRenderer, &m_slidBallDisabledRenderer})
            detail::releaseAndClear(*ball);
        m_slidBallRenderer = nullptr;
        return;
    }
    m_barRenderer->setScale9Enabled(false);
    m_progressBarRenderer->setScale9Enabled(false);
    m_progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    addProtectedChild(m_barRenderer, kBarZOrder, kRendererTag);
    addProtectedChild(m_progressBarRenderer, kBarZOrder, kRendererTag);
    m_slidBallPressedRenderer->setVisible(false);
    m_slidBallDisabledRenderer->setVisible(false);
    m_slidBallRenderer->addChild(m_slidBallNormalRenderer);
    m_slidBallRenderer->addChild(m_slidBallPressedRenderer);
    m_slidBallRenderer->addChild(m_slidBallDisabledRenderer);
    m_slidBallRenderer->setCascadeColorEnabled(true);
    m_slidBallRenderer->setCascadeOpacityEnabled(true);
    addProtectedChild(m_slidBallRenderer, kBallZOrder, kRendererTag);
}

// ---- Images

void Slider::loadBarTexture(const std::string& fileName, TextureResType texType)
{
    m_textureFile = fileName;
    m_barTexType = texType;
    if (!m_barRenderer)
        return;
    if (fileName.empty())
        m_barRenderer->resetRender();
    else
        loadSpriteTexture(m_barRenderer, fileName, texType);
    if (!m_ignoreSize && m_customSize.equals(Size::ZERO))
        m_customSize = m_barRenderer->getContentSize();
    setupBarTexture();
}

void Slider::setupBarTexture()
{
    reapplyColorAndOpacity();
    m_barRendererAdaptDirty = true;
    m_progressBarRendererDirty = true;
    fitContentSizeToRenderer(m_barRenderer->getContentSize());
    m_barTextureSize = m_barRenderer->getContentSize();
    m_originalBarRect = m_barRenderer->getTextureRect();
}

void Slider::loadProgressBarTexture(const std::string& fileName, TextureResType texType)
{
    m_progressBarTextureFile = fileName;
    m_progressBarTexType = texType;
    if (!m_progressBarRenderer)
        return;
    if (fileName.empty())
        m_progressBarRenderer->resetRender();
    else
        loadSpriteTexture(m_progressBarRenderer, fileName, texType);
    setupProgressBarTexture();
}

void Slider::setupProgressBarTexture()
{
    reapplyColorAndOpacity();
    m_progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    m_progressBarTextureSize = m_progressBarRenderer->getContentSize();
    m_originalProgressBarRect = m_progressBarRenderer->getTextureRect();
    m_progressBarRendererDirty = true;
}

void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed,
                                  const std::string& disabled, TextureResType texType)
{
    loadSlidBallTextureNormal(normal, texType);
    loadSlidBallTexturePressed(pressed, texType);
    loadSlidBallTextureDisabled(disabled, texType);
}

void Slider::loadBallImage(Sprite* ball, std::string& fileName, TextureResType& storedType, const std::string& name,
                           TextureResType texType)
{
    fileName = name;
    storedType = texType;
    if (!ball)
        return;
    if (name.empty())
        ball->init();
    else
        loadSpriteTexture(ball, name, texType);
    reapplyColorAndOpacity();
}

void Slider::loadSlidBallTextureNormal(const std::string& normal, TextureResType texType)
{
    loadBallImage(m_slidBallNormalRenderer, m_slidBallNormalTextureFile, m_ballNTexType, normal, texType);
}

void Slider::loadSlidBallTexturePressed(const std::string& pressed, TextureResType texType)
{
    loadBallImage(m_slidBallPressedRenderer, m_slidBallPressedTextureFile, m_ballPTexType, pressed, texType);
    m_isSliderBallPressedTextureLoaded = !pressed.empty();
}

void Slider::loadSlidBallTextureDisabled(const std::string& disabled, TextureResType texType)
{
    loadBallImage(m_slidBallDisabledRenderer, m_slidBallDisabledTextureFile, m_ballDTexType, disabled, texType);
    m_isSliderBallDisabledTexturedLoaded = !disabled.empty();
}

ResourceData Slider::getBackFile() const
{
    return {static_cast<int>(m_barTexType), m_textureFile, std::string()};
}

ResourceData Slider::getProgressBarFile() const
{
    return {static_cast<int>(m_progressBarTexType), m_progressBarTextureFile, std::string()};
}

ResourceData Slider::getBallNormalFile() const
{
    return {static_cast<int>(m_ballNTexType), m_slidBallNormalTextureFile, std::string()};
}

ResourceData Slider::getBallPressedFile() const
{
    return {static_cast<int>(m_ballPTexType), m_slidBallPressedTextureFile, std::string()};
}

ResourceData Slider::getBallDisabledFile() const
{
    return {static_cast<int>(m_ballDTexType), m_slidBallDisabledTextureFile, std::string()};
}

// ---- Nine-slice

void Slider::setScale9Enabled(bool enabled)
{
    if (m_scale9Enabled == enabled)
        return;
    m_scale9Enabled = enabled;
    if (m_barRenderer) {
        m_barRenderer->setScale9Enabled(enabled);
        m_progressBarRenderer->setScale9Enabled(enabled);
    }
    applySlicingToContentAdapt(enabled, m_prevIgnoreSize);
    setCapInsetsBarRenderer(m_capInsetsBarRenderer);
    setCapInsetProgressBarRenderer(m_capInsetsProgressBarRenderer);
    m_barRendererAdaptDirty = true;
    m_progressBarRendererDirty = true;
}

void Slider::ignoreContentAdaptWithSize(bool ignore)
{
    ignoreContentAdaptUnlessSlicing(ignore, m_scale9Enabled, m_prevIgnoreSize);
}

void Slider::setCapInsets(const Rect& capInsets)
{
    setCapInsetsBarRenderer(capInsets);
    setCapInsetProgressBarRenderer(capInsets);
}

void Slider::applyCapInsets(Scale9Sprite* renderer, Rect& stored, const Rect& capInsets, const Rect& textureRect,
                            const Size& textureSize)
{
    if (!renderer) {
        stored = capInsets;
        return;
    }
    stored = Helper::restrictCapInsetRect(capInsets, renderer->getContentSize());
    if (!m_scale9Enabled)
        return;
    // The slices are cut from the whole image, not from the part the percent left showing.
    renderer->setTextureRect(textureRect, renderer->isTextureRectRotated(), textureSize);
    renderer->setCapInsets(stored);
}

void Slider::setCapInsetsBarRenderer(const Rect& capInsets)
{
    applyCapInsets(m_barRenderer, m_capInsetsBarRenderer, capInsets, m_originalBarRect, m_barTextureSize);
}

void Slider::setCapInsetProgressBarRenderer(const Rect& capInsets)
{
    applyCapInsets(m_progressBarRenderer, m_capInsetsProgressBarRenderer, capInsets, m_originalProgressBarRect,
                   m_progressBarTextureSize);
}

// ---- Percent

void Slider::setPercent(int percent)
{
    if (percent > m_maxPercent)
        percent = m_maxPercent;
    if (percent < 0)
        percent = 0;
    m_percent = percent;
    if (!m_slidBallRenderer)
        return;
    // A maximum of 0 or less has no fraction: the ball stays at the start.
    const float fraction =
        m_maxPercent > 0 ? static_cast<float>(static_cast<double>(percent) / static_cast<double>(m_maxPercent)) : 0.0f;
    const float distance = m_barLength * fraction;
    m_slidBallRenderer->setPosition(Vec2(distance, m_contentSize.height / 2.0f));
    if (m_scale9Enabled) {
        m_progressBarRenderer->setPreferredSize(Size(distance, m_contentSize.height));
        return;
    }
    // Cut, not squeezed: the image keeps its scale and shows its left part only.
    Rect rect = m_progressBarRenderer->getTextureRect();
    rect.size.width = m_progressBarTextureSize.width * fraction;
    m_progressBarRenderer->setTextureRect(rect, m_progressBarRenderer->isTextureRectRotated(), rect.size);
}

int Slider::getPercentWithBallPos(const Vec2& point) const
{
    if (!(m_barLength > 0.0f) || m_maxPercent <= 0)
        return 0;
    Vec3 local;
    // Any rectangle on the slider's plane gives the local point; its size does not matter here.
    isScreenPointInRect(point, m_touchBeganCamera, getWorldToNodeTransform(), Rect(0.0f, 0.0f, 1.0f, 1.0f), &local);
    const float value = local.x / m_barLength * static_cast<float>(m_maxPercent);
    // Clamped before the int conversion, which is undefined for values an int cannot hold.
    if (!(value > 0.0f))
        return 0;
    if (value >= static_cast<float>(m_maxPercent))
        return m_maxPercent;
    return static_cast<int>(value);
}

void Slider::percentChangedEvent(EventType event)
{
    // Copies: a callback may replace itself.
    if (SliderCallback callback = m_eventCallback)
        callback(this, event);
    if (EventCallback callback = m_studioEventCallback)
        callback(this, static_cast<int>(EventType::ON_PERCENTAGE_CHANGED));
}

// ---- Touches

bool Slider::hitTest(const Vec2& point, const Camera* camera, Vec3* outHit) const
{
    if (!m_slidBallNormalRenderer || !m_barRenderer)
        return false;
    const Size& ball = m_slidBallNormalRenderer->getContentSize();
    if (isScreenPointInRect(point, camera, m_slidBallNormalRenderer->getWorldToNodeTransform(),
                            Rect(0.0f, 0.0f, ball.width, ball.height), outHit))
        return true;
    const Size& bar = m_barRenderer->getContentSize();
    return isScreenPointInRect(point, camera, m_barRenderer->getWorldToNodeTransform(),
                               Rect(0.0f, 0.0f, bar.width, bar.height), outHit);
}

bool Slider::onTouchBegan(Touch* touch, Event* event)
{
    const bool claimed = Widget::onTouchBegan(touch, event);
    if (m_hit) {
        setPercent(getPercentWithBallPos(m_touchBeganPosition));
        percentChangedEvent(EventType::ON_SLIDEBALL_DOWN);
    }
    return claimed;
}

void Slider::onTouchMoved(Touch* touch, Event* /*event*/)
{
    if (!touch)
        return;
    m_touchMovePosition = touch->getLocation();
    setPercent(getPercentWithBallPos(m_touchMovePosition));
    percentChangedEvent(EventType::ON_PERCENTAGE_CHANGED);
}

void Slider::onTouchEnded(Touch* touch, Event* event)
{
    Widget::onTouchEnded(touch, event);
    percentChangedEvent(EventType::ON_PERCENTAGE_CHANGED);
    percentChangedEvent(EventType::ON_SLIDEBALL_UP);
}

void Slider::onTouchCancelled(Touch* touch, Event* event)
{
    Widget::onTouchCancelled(touch, event);
    percentChangedEvent(EventType::ON_SLIDEBALL_CANCEL);
}

// ---- Size and look

Node* Slider::getVirtualRenderer()
{
    return m_barRenderer;
}

Size Slider::getVirtualRendererSize() const
{
    return m_barRenderer ? m_barRenderer->getContentSize() : Size::ZERO;
}

void Slider::onSizeChanged()
{
    Widget::onSizeChanged();
    m_barRendererAdaptDirty = true;
    m_progressBarRendererDirty = true;
}

void Slider::adaptRenderers()
{
    if (!m_barRendererAdaptDirty && !m_progressBarRendererDirty)
        return;
    markFrameDirty();
    if (m_barRendererAdaptDirty) {
        barRendererScaleChangedWithSize();
        m_barRendererAdaptDirty = false;
    }
    if (m_progressBarRendererDirty) {
        progressBarRendererScaleChangedWithSize();
        m_progressBarRendererDirty = false;
    }
}

void Slider::barRendererScaleChangedWithSize()
{
    if (!m_barRenderer)
        return;
    m_barLength = m_contentSize.width;
    if (m_unifySize) {
        m_barRenderer->setPreferredSize(m_contentSize);
    } else if (m_ignoreSize) {
        m_barRenderer->setScale(1.0f);
    } else if (m_scale9Enabled) {
        m_barRenderer->setPreferredSize(m_contentSize);
        m_barRenderer->setScale(1.0f);
    } else {
        scaleToCover(m_barRenderer, m_contentSize, m_barTextureSize);
    }
    m_barRenderer->setPosition(Vec2(m_contentSize.width / 2.0f, m_contentSize.height / 2.0f));
    setPercent(m_percent);
}

void Slider::progressBarRendererScaleChangedWithSize()
{
    if (!m_progressBarRenderer)
        return;
    if (m_unifySize) {
        m_progressBarRenderer->setPreferredSize(m_contentSize);
    } else if (m_scale9Enabled) {
        // A sliced bar that ignores the size keeps its size and scale.
        if (!m_ignoreSize) {
            m_progressBarRenderer->setPreferredSize(m_contentSize);
            m_progressBarRenderer->setScale(1.0f);
        }
    } else if (!scaleToCover(m_progressBarRenderer, m_contentSize, m_progressBarTextureSize)) {
        return;
    }
    m_progressBarRenderer->setPosition(Vec2(0.0f, m_contentSize.height / 2.0f));
    setPercent(m_percent);
}

void Slider::onPressStateChangedToNormal()
{
    if (!m_slidBallRenderer)
        return;
    m_slidBallNormalRenderer->setVisible(true);
    m_slidBallPressedRenderer->setVisible(false);
    m_slidBallDisabledRenderer->setVisible(false);
    m_slidBallNormalRenderer->setGLProgramState(getNormalProgramState(m_slidBallNormalRenderer->getTexture()));
    m_slidBallNormalRenderer->setScale(m_sliderBallNormalTextureScaleX, m_sliderBallNormalTextureScaleY);
}

void Slider::onPressStateChangedToPressed()
{
    if (!m_slidBallRenderer)
        return;
    m_slidBallNormalRenderer->setGLProgramState(getNormalProgramState(m_slidBallNormalRenderer->getTexture()));
    if (!m_isSliderBallPressedTextureLoaded) {
        m_slidBallNormalRenderer->setScale(m_sliderBallNormalTextureScaleX + m_zoomScale,
                                           m_sliderBallNormalTextureScaleY + m_zoomScale);
        return;
    }
    m_slidBallNormalRenderer->setVisible(false);
    m_slidBallPressedRenderer->setVisible(true);
    m_slidBallDisabledRenderer->setVisible(false);
}

void Slider::onPressStateChangedToDisabled()
{
    if (!m_slidBallRenderer)
        return;
    if (m_isSliderBallDisabledTexturedLoaded) {
        m_slidBallNormalRenderer->setVisible(false);
        m_slidBallDisabledRenderer->setVisible(true);
    } else {
        m_slidBallNormalRenderer->setGLProgramState(getGrayProgramState(m_slidBallNormalRenderer->getTexture()));
        m_slidBallNormalRenderer->setVisible(true);
    }
    m_slidBallNormalRenderer->setScale(m_sliderBallNormalTextureScaleX, m_sliderBallNormalTextureScaleY);
    m_slidBallPressedRenderer->setVisible(false);
}

// ---- Cloning

Widget* Slider::createCloneInstance()
{
    return create();
}

void Slider::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<Slider*>(widget);
    if (!model)
        return;
    m_prevIgnoreSize = model->m_prevIgnoreSize;
    setScale9Enabled(model->m_scale9Enabled);
    if (m_barRenderer && model->m_barRenderer) {
        model->m_barRenderer->copyTo(m_barRenderer);
        setupBarTexture();
        model->m_progressBarRenderer->copyTo(m_progressBarRenderer);
        setupProgressBarTexture();
        const std::pair<Sprite*, Sprite*> balls[] = {
            {m_slidBallNormalRenderer, model->m_slidBallNormalRenderer},
            {m_slidBallPressedRenderer, model->m_slidBallPressedRenderer},
            {m_slidBallDisabledRenderer, model->m_slidBallDisabledRenderer},
        };
        for (const auto& ball : balls) {
            ball.first->setSpriteFrame(ball.second->getSpriteFrame());
            reapplyColorAndOpacity();
        }
    }
    setMaxPercent(model->m_maxPercent);
    setPercent(model->m_percent);
    m_isSliderBallPressedTextureLoaded = model->m_isSliderBallPressedTextureLoaded;
    m_isSliderBallDisabledTexturedLoaded = model->m_isSliderBallDisabledTexturedLoaded;
    m_eventCallback = model->m_eventCallback;
    m_studioEventCallback = model->m_studioEventCallback;
}

} // namespace gx::ui
