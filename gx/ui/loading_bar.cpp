#include "gx/ui/loading_bar.h"

#include "gx/actions/action_progress_timer.h"
#include "gx/base/create_ref.h"
#include "gx/ui/scale9_sprite.h"
#include "gx/ui/ui_helper.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace gx::ui {

namespace {

constexpr int kRendererZOrder = -1;
constexpr int kRendererTag = -1;

const detail::PercentBarAccess kBarAccess{
    [](Node* node) { return dynamic_cast<LoadingBar*>(node) != nullptr; },
    [](Node* node) { return static_cast<LoadingBar*>(node)->getPercent(); },
    [](Node* node, float percent) { static_cast<LoadingBar*>(node)->setPercent(percent); },
};

} // namespace

ObjectFactory::TInfo LoadingBar::__Type("LoadingBar", &LoadingBar::createInstance);

LoadingBar* LoadingBar::create()
{
    return detail::finishCreate(new (std::nothrow) LoadingBar(), &LoadingBar::init);
}

LoadingBar* LoadingBar::create(const std::string& textureName, float percentage)
{
    return create(textureName, TextureResType::LOCAL, percentage);
}

LoadingBar* LoadingBar::create(const std::string& textureName, TextureResType texType, float percentage)
{
    LoadingBar* bar = create();
    if (!bar)
        return nullptr;
    bar->loadTexture(textureName, texType);
    bar->setPercent(percentage);
    return bar;
}

Ref* LoadingBar::createInstance()
{
    return create();
}

LoadingBar::LoadingBar()
{
    // Here, not in a static initialiser: the action library may start first.
    detail::setPercentBarAccess(&kBarAccess);
}

LoadingBar::~LoadingBar() = default;

std::string LoadingBar::getDescription() const
{
    return "LoadingBar";
}

void LoadingBar::initRenderer()
{
    m_barRenderer = Scale9Sprite::create();
    if (!m_barRenderer)
        return;
    m_barRenderer->setScale9Enabled(false);
    addProtectedChild(m_barRenderer, kRendererZOrder, kRendererTag);
    m_barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
}

void LoadingBar::loadTexture(const std::string& texture, TextureResType texType)
{
    if (texture.empty() || !m_barRenderer)
        return;
    m_textureFile = texture;
    m_renderBarTexType = texType;
    loadSpriteTexture(m_barRenderer, texture, texType);
    if (!m_ignoreSize && m_customSize.equals(Size::ZERO))
        m_customSize = m_barRenderer->getContentSize();
    setupTexture();
}

void LoadingBar::setupTexture()
{
    m_barRendererTextureSize = m_barRenderer->getContentSize();
    m_originalRect = m_barRenderer->getTextureRect();
    applyDirectionToRenderer();
    m_barRenderer->setCapInsets(m_capInsets);
    reapplyColorAndOpacity();
    barRendererScaleChangedWithSize();
    fitContentSizeToRenderer(m_barRendererTextureSize);
    updateProgressBar();
    m_barRendererAdaptDirty = true;
}

void LoadingBar::applyDirectionToRenderer()
{
    if (!m_barRenderer)
        return;
    switch (m_direction) {
    case Direction::LEFT:
        m_barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
        break;
    case Direction::RIGHT:
        m_barRenderer->setAnchorPoint(Vec2(1.0f, 0.5f));
        break;
    default:
        break;
    }
    if (!m_scale9Enabled)
        m_barRenderer->setFlippedX(m_direction != Direction::LEFT);
}

void LoadingBar::positionRenderer()
{
    switch (m_direction) {
    case Direction::LEFT:
        m_barRenderer->setPosition(Vec2(0.0f, m_contentSize.height / 2.0f));
        break;
    case Direction::RIGHT:
        m_barRenderer->setPosition(Vec2(m_totalLength, m_contentSize.height / 2.0f));
        break;
    default:
        break;
    }
}

void LoadingBar::setPercent(float percent)
{
    // NaN fails every comparison, so it would pass a plain clamp.
    const float clamped = std::isnan(percent) ? 0.0f : std::clamp(percent, 0.0f, 100.0f);
    if (clamped == m_percent)
        return;
    m_percent = clamped;
    if (m_totalLength > 0.0f)
        updateProgressBar();
}

void LoadingBar::setDirection(Direction direction)
{
    if (m_direction == direction)
        return;
    m_direction = direction;
    if (!m_barRenderer)
        return;
    applyDirectionToRenderer();
    positionRenderer();
}

void LoadingBar::setScale9Enabled(bool enabled)
{
    if (m_scale9Enabled == enabled)
        return;
    m_scale9Enabled = enabled;
    if (m_barRenderer)
        m_barRenderer->setScale9Enabled(enabled);
    applySlicingToContentAdapt(enabled, m_prevIgnoreSize);
    setCapInsets(m_capInsets);
    updateProgressBar();
    m_barRendererAdaptDirty = true;
}

void LoadingBar::ignoreContentAdaptWithSize(bool ignore)
{
    ignoreContentAdaptUnlessSlicing(ignore, m_scale9Enabled, m_prevIgnoreSize);
}

void LoadingBar::setCapInsets(const Rect& capInsets)
{
    m_capInsets = Helper::restrictCapInsetRect(capInsets, m_barRendererTextureSize);
    if (!m_scale9Enabled || !m_barRenderer)
        return;
    // The slices are cut from the whole image, not from the part the percent left showing.
    m_barRenderer->setTextureRect(m_originalRect, m_barRenderer->isTextureRectRotated(), m_barRendererTextureSize);
    m_barRenderer->setCapInsets(m_capInsets);
}

ResourceData LoadingBar::getRenderFile() const
{
    return {static_cast<int>(m_renderBarTexType), m_textureFile, std::string()};
}

Node* LoadingBar::getVirtualRenderer()
{
    return m_barRenderer;
}

void LoadingBar::updateProgressBar()
{
    if (!m_barRenderer)
        return;
    const float share = m_percent / 100.0f;
    if (m_scale9Enabled) {
        m_barRenderer->setPreferredSize(Size(m_totalLength * share, m_contentSize.height));
        return;
    }
    Rect rect = m_barRenderer->getTextureRect();
    rect.size.width = m_barRendererTextureSize.width * share;
    m_barRenderer->setTextureRect(rect, m_barRenderer->isTextureRectRotated(), rect.size);
}

void LoadingBar::barRendererScaleChangedWithSize()
{
    if (!m_barRenderer)
        return;
    if (m_unifySize) {
        m_totalLength = m_contentSize.width;
    } else if (m_ignoreSize) {
        if (!m_scale9Enabled) {
            m_totalLength = m_barRendererTextureSize.width;
            m_barRenderer->setScale(1.0f);
        }
    } else {
        m_totalLength = m_contentSize.width;
        if (m_scale9Enabled) {
            updateProgressBar();
            m_barRenderer->setScale(1.0f);
        } else {
            const Size& texture = m_barRendererTextureSize;
            if (texture.width <= 0.0f || texture.height <= 0.0f) {
                m_barRenderer->setScale(1.0f);
                return;
            }
            m_barRenderer->setScaleX(m_contentSize.width / texture.width);
            m_barRenderer->setScaleY(m_contentSize.height / texture.height);
        }
    }
    positionRenderer();
}

void LoadingBar::onSizeChanged()
{
    Widget::onSizeChanged();
    m_barRendererAdaptDirty = true;
}

void LoadingBar::adaptRenderers()
{
    if (!m_barRendererAdaptDirty)
        return;
    barRendererScaleChangedWithSize();
    m_barRendererAdaptDirty = false;
    markFrameDirty();
}

Widget* LoadingBar::createCloneInstance()
{
    return create();
}

void LoadingBar::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<LoadingBar*>(widget);
    if (!model)
        return;
    m_prevIgnoreSize = model->m_prevIgnoreSize;
    setScale9Enabled(model->m_scale9Enabled);
    if (m_barRenderer && model->m_barRenderer) {
        model->m_barRenderer->copyTo(m_barRenderer);
        setupTexture();
    }
    setCapInsets(model->m_capInsets);
    setPercent(model->m_percent);
    setDirection(model->m_direction);
    m_textureFile = model->m_textureFile;
    m_totalLength = model->m_totalLength;
    m_barRendererTextureSize = model->m_barRendererTextureSize;
}

} // namespace gx::ui
