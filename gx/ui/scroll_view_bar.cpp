/*
 * Draws a scroll indicator as one strip stretched between two half-disc caps, built upright and
 * turned on its side for a horizontal view. Its length and place are worked out afresh from the
 * view's size and the inner container's size and position each time a refresh is asked for. With
 * auto-hide on, a refresh also restarts a countdown that the per-frame update turns into a fade,
 * and a touch holds that fade off. The configured opacity is kept apart from the displayed one, so
 * fading never loses it.
 */
#include "gx/ui/scroll_view_bar.h"

#include "gx/base/create_ref.h"
#include "gx/director/scene_utils.h"
#include "gx/scene/sprite.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace gx::ui {

const Color3B SCROLL_BAR_DEFAULT_COLOR(52, 65, 87);

namespace {

// White 12 x 6 half disc, flat edge at the bottom, and a white 12 x 1 strip (palette PNGs made by
// tools/scroll_bar_images.py). The bar's colour tints them.
constexpr const char kHalfCircleImage[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAwAAAAGCAMAAADAMI+zAAAAMFBMVEX//////////////////////////////////////////////////////"
    "/////////9Or7hAAAAAEHRSTlMAESIzRFVmd4iZqrvM3e7/dpUBFQAAACxJREFUeNpjYGBgYOfh5+dhZwABRiATBHgYgRwoG8gDquGHA3aEBE"
    "iKHwkAAG4LA0/63DlYAAAAAElFTkSuQmCC";
constexpr const char kBodyImage[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAwAAAABCAMAAADdNb8LAAAAMFBMVEX//////////////////////////////////////////////////////"
    "/////////9Or7hAAAAAEHRSTlMAESIzRFVmd4iZqrvM3e7/dpUBFQAAAAtJREFUeNpj4EcCAASfALWIh88RAAAAAElFTkSuQmCC";
// The two keys must differ, as each names its own image in the cache that bars share.
constexpr const char kHalfCircleKey[] = "/__halfCircleImage";
constexpr const char kBodyKey[] = "/__bodyImage";

// Over-pulling shrinks the bar this many times faster than the pull grows the content.
constexpr float kOverPullShrink = 20.0f;

} // namespace

ScrollViewBar* ScrollViewBar::create(ScrollView* parent, ScrollView::Direction direction)
{
    return detail::finishCreate(new (std::nothrow) ScrollViewBar(parent, direction), &ScrollViewBar::init);
}

// Colour and opacity are set on the bar node itself; cascading is what carries them to the three
// sprites.
ScrollViewBar::ScrollViewBar(ScrollView* parent, ScrollView::Direction direction)
    : m_parent(parent), m_direction(direction)
{
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
}

ScrollViewBar::~ScrollViewBar() = default;

// Runs refreshForScroll, so a non-null parent must already have its inner container. A sprite that
// cannot be made ends init with false.
bool ScrollViewBar::init()
{
    if (!ProtectedNode::init())
        return false;

    m_upperHalfCircle = utils::createSpriteFromBase64Cached(kHalfCircleImage, kHalfCircleKey);
    m_body = utils::createSpriteFromBase64Cached(kBodyImage, kBodyKey);
    if (!m_upperHalfCircle || !m_body)
        return false;
    m_upperHalfCircle->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(m_upperHalfCircle);

    // Shares the upper cap's texture and rectangle, and is flipped below to hang under the strip's
    // lower end.
    m_lowerHalfCircle = Sprite::createWithTexture(m_upperHalfCircle->getTexture(),
                                                  m_upperHalfCircle->getTextureRect(),
                                                  m_upperHalfCircle->isTextureRectRotated());
    if (!m_lowerHalfCircle)
        return false;
    m_lowerHalfCircle->setScaleY(-1.0f);
    m_lowerHalfCircle->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(m_lowerHalfCircle);

    m_body->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(m_body);

    setColor(SCROLL_BAR_DEFAULT_COLOR);
    refreshForScroll(Vec2::ZERO);
    // Hidden until the view first scrolls or resizes.
    setDisplayOpacity(0);
    // With auto-hide on, the refresh above has started the countdown; left running, it would make
    // update show the hidden bar.
    m_autoHideRemainingTime = 0.0f;

    if (m_direction == ScrollView::Direction::HORIZONTAL)
        setRotation(90.0f);
    return true;
}

// The fade advances only through update, so it needs this scheduling.
void ScrollViewBar::onEnter()
{
    ProtectedNode::onEnter();
    scheduleUpdate();
}

void ScrollViewBar::update(float deltaTime)
{
    fadeForAutoHide(deltaTime);
}

// For a vertical bar, x is the distance from the right edge and y the gap kept at both ends; a
// horizontal bar swaps the roles and measures from the bottom. The bar moves at the next
// refreshForScroll.
void ScrollViewBar::setCornerMargins(const Vec2& positionFromCorner)
{
    if (m_direction == ScrollView::Direction::HORIZONTAL) {
        m_marginFromBoundary = positionFromCorner.y;
        m_marginForLength = positionFromCorner.x;
    } else {
        m_marginFromBoundary = positionFromCorner.x;
        m_marginForLength = positionFromCorner.y;
    }
}

Vec2 ScrollViewBar::getCornerMargins() const
{
    if (m_direction == ScrollView::Direction::HORIZONTAL)
        return Vec2(m_marginForLength, m_marginFromBoundary);
    return Vec2(m_marginFromBoundary, m_marginForLength);
}

// Scales the strip across only, since updateLength owns its other axis, while the caps scale
// evenly to stay round. With a strip 12 wide, a width of 6 gives a scale of 0.5.
void ScrollViewBar::setBarWidth(float width)
{
    const float bodyWidth = m_body->getContentSize().width;
    if (!(bodyWidth > 0.0f) || !std::isfinite(width))
        return;
    const float scale = width / bodyWidth;
    m_body->setScaleX(scale);
    m_upperHalfCircle->setScale(scale);
    // The lower cap stays mirrored.
    m_lowerHalfCircle->setScale(-scale);
}

float ScrollViewBar::getBarWidth() const
{
    return m_body->getBoundingBox().size.width;
}

void ScrollViewBar::setAutoHide(bool autoHide)
{
    m_autoHideEnabled = autoHide;
    // A bar that auto-hides shows only while touched or fading; one that does not always shows.
    const bool showing = !m_autoHideEnabled || m_touching || m_autoHideRemainingTime > 0.0f;
    setDisplayOpacity(showing ? m_opacity : 0);
}

// Only holds the fade off; a bar already hidden stays hidden until a refresh.
void ScrollViewBar::beginTouch()
{
    if (m_autoHideEnabled)
        m_touching = true;
}

void ScrollViewBar::endTouch()
{
    if (!m_autoHideEnabled)
        return;
    m_touching = false;
    // A visible bar gets the full time again after the finger lifts; one that has run out is not
    // brought back.
    if (m_autoHideRemainingTime > 0.0f)
        m_autoHideRemainingTime = m_autoHideTime;
}

void ScrollViewBar::refreshForScroll(const Vec2& outOfBoundary)
{
    if (m_autoHideEnabled) {
        m_autoHideRemainingTime = m_autoHideTime;
        setDisplayOpacity(m_opacity);
    }
    if (!m_parent)
        return;

    Layout* container = m_parent->getInnerContainer();
    float containerMeasure = 0.0f;
    float viewMeasure = 0.0f;
    float outValue = 0.0f;
    float containerPosition = 0.0f;
    if (m_direction == ScrollView::Direction::HORIZONTAL) {
        containerMeasure = container->getContentSize().width;
        viewMeasure = m_parent->getContentSize().width;
        outValue = outOfBoundary.x;
        containerPosition = -container->getPositionX();
    } else if (m_direction == ScrollView::Direction::VERTICAL) {
        containerMeasure = container->getContentSize().height;
        viewMeasure = m_parent->getContentSize().height;
        outValue = outOfBoundary.y;
        containerPosition = -container->getPositionY();
    }

    // The strip takes the share of the track that the view takes of the container: view 200,
    // container 400 and margin 20 give 160 * 200 / 400 = 80. An over-pull of 10 adds 200 to the
    // divisor, leaving about 53.
    float lengthDenominator = containerMeasure;
    if (outValue != 0.0f)
        lengthDenominator += std::fabs(outValue) * kOverPullShrink;
    const float length = lengthDenominator != 0.0f
                             ? std::fabs(viewMeasure - 2.0f * m_marginForLength) * viewMeasure / lengthDenominator
                             : 0.0f;
    updateLength(length);

    // Adding the over-pull keeps the ratio at exactly 1 past the far end: 210 / (200 + 10). It
    // also gives a container as large as the view a non-zero divisor while pulled; at rest the
    // ratio stays 0.
    float positionDenominator = containerMeasure - viewMeasure;
    if (outValue != 0.0f)
        positionDenominator += std::fabs(outValue);
    float ratio = 0.0f;
    if (positionDenominator != 0.0f)
        ratio = std::clamp(containerPosition / positionDenominator, 0.0f, 1.0f);
    // Position of the strip's lower or left end. In the example above, ratio 1 gives 20 + (120 -
    // 40) = 100, so the strip ends at 180, one margin short of the edge.
    const float along = m_marginForLength + ratio * ((viewMeasure - length) - 2.0f * m_marginForLength);

    if (m_direction == ScrollView::Direction::HORIZONTAL)
        setPosition(Vec2(along, m_marginFromBoundary));
    else
        setPosition(Vec2(m_parent->getContentSize().width - m_marginFromBoundary, along));
}

void ScrollViewBar::updateLength(float length)
{
    const float bodyHeight = m_body->getTextureRect().size.height;
    if (bodyHeight > 0.0f)
        m_body->setScaleY(length / bodyHeight);
    // The strip grows from its fixed lower end, so only this cap has to follow; both caps lie
    // outside the given length.
    m_upperHalfCircle->setPositionY(m_body->getPositionY() + length);
}

void ScrollViewBar::fadeForAutoHide(float deltaTime)
{
    if (!m_autoHideEnabled || m_autoHideRemainingTime <= 0.0f || m_touching || !std::isfinite(deltaTime))
        return;
    m_autoHideRemainingTime -= deltaTime;
    // The remaining time can exceed the full time if that was shortened during a countdown. The
    // opacity then holds until the two meet, which keeps the fraction below within 0 to 1 and the
    // cast in range.
    if (m_autoHideRemainingTime > m_autoHideTime)
        return;
    m_autoHideRemainingTime = std::max(m_autoHideRemainingTime, 0.0f);
    // Linear fade: 0.1 s left of 0.4 s at opacity 200 shows 50.
    const float fraction = m_autoHideTime > 0.0f ? m_autoHideRemainingTime / m_autoHideTime : 0.0f;
    setDisplayOpacity(static_cast<uint8_t>(fraction * static_cast<float>(m_opacity)));
}

} // namespace gx::ui
