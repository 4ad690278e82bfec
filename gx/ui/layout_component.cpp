/*
 * Turns a parent's size into its child's position and size, one axis at a time, and writes the
 * result to the owner node. The setters work the other way: they move or resize the owner at once,
 * then measure its fractions and margins again, so the stored rules match where it now stands.
 * After a parent resize, refreshLayout feeds those rules through layOut and refreshAxis, applies
 * the result and passes the refresh down to the children. sizeIn runs the same arithmetic without
 * touching the owner. An owner without a parent has nothing to be measured against, so its rules
 * stay as stored.
 */
#include "gx/ui/layout_component.h"

#include "gx/base/create_ref.h"
#include "gx/scene/node.h"
#include "gx/ui/page_view.h"
#include "gx/ui/ui_helper.h"

#include <algorithm>
#include <new>
#include <typeinfo>

namespace gx::ui {

namespace {

// The getters return references, so without an owner they need objects that outlive the call; a
// local would dangle.
const Vec2 kNoPoint;
const Size kNoSize;

// One axis of refreshLayout: the position and the extent along it, with the parent's extent.
struct Axis
{
    int edge;
    float parentExtent;
    float anchor;
    // Margins run from the parent's side to the node's side, not to its anchor point; anchor *
    // extent bridges the two.
    float nearMargin;
    float farMargin;
    bool usingPercentPosition;
    // A fraction, not a 0–100 value: 0.5 in a parent 300 wide gives 150. An unstretched centre
    // edge uses it too, even with the switch above off.
    float percentPosition;
    bool usingPercentExtent;
    float percentExtent;
    bool stretch;
};

// Edge values shared by both axes: 0 none, 1 near (left or bottom), 2 far (right or top), 3 centre.
void refreshAxis(const Axis& a, bool percentOnly, float& position, float& extent)
{
    // Position and extent arrive holding the node's present values, so a branch that writes
    // nothing keeps them. Where the position depends on the extent, the extent is settled first;
    // otherwise the node would be placed by its old size.
    switch (a.edge) {
    case 0:
        // Stretching without an edge takes the fraction for the extent and pins the near margin:
        // parent 400, fraction 0.5, margin 10 and anchor 0.5 give extent 200 and position 110.
        if (a.stretch && !percentOnly) {
            extent = a.parentExtent * a.percentExtent;
            position = a.nearMargin + a.anchor * extent;
        } else {
            if (a.usingPercentPosition)
                position = a.parentExtent * a.percentPosition;
            if (a.usingPercentExtent)
                extent = a.parentExtent * a.percentExtent;
        }
        break;
    case 1:
    case 2:
        // Percent-only mode leaves a pinned axis untouched, its percent extent included.
        if (percentOnly)
            break;
        if (a.usingPercentExtent || a.stretch)
            extent = a.parentExtent * a.percentExtent;
        // Far edge with parent 200, extent 50, anchor 0.5 and margin 10: 200 - (10 + 25) = 165, so
        // the node ends at 190, 10 short of the far side.
        position = a.edge == 1 ? a.nearMargin + a.anchor * extent
                               : a.parentExtent - (a.farMargin + (1.0f - a.anchor) * extent);
        break;
    case 3:
        if (percentOnly)
            break;
        if (a.stretch) {
            // Centre with stretch keeps both margins and ignores the fraction: parent 200 with
            // margins 20 and 30 leaves 150. Margins wider than the parent give 0, not a negative
            // extent.
            extent = std::max(0.0f, a.parentExtent - a.nearMargin - a.farMargin);
            position = a.nearMargin + a.anchor * extent;
        } else {
            if (a.usingPercentExtent)
                extent = a.parentExtent * a.percentExtent;
            // Centre places the anchor point at the stored fraction, not at a fixed half. The
            // fraction starts at 0, so the true middle needs 0.5 stored first.
            position = a.parentExtent * a.percentPosition;
        }
        break;
    default:
        break;
    }
}

} // namespace

LayoutComponent* LayoutComponent::create()
{
    return detail::finishCreate(new (std::nothrow) LayoutComponent(), &LayoutComponent::init);
}

LayoutComponent* LayoutComponent::bindLayoutComponent(Node* node)
{
    if (!node)
        return nullptr;
    // The constructor gives the component this name, so a second call for the same node finds the
    // first one's component.
    if (auto* existing = dynamic_cast<LayoutComponent*>(node->getComponent(kName)))
        return existing;
    LayoutComponent* component = create();
    if (component && node->addComponent(component))
        return component;
    return nullptr;
}

LayoutComponent::LayoutComponent()
{
    m_name = kName;
}

Node* LayoutComponent::ownerParent() const
{
    return m_owner ? m_owner->getParent() : nullptr;
}

// ---- Edges and switches

void LayoutComponent::setHorizontalEdge(HorizontalEdge edge)
{
    // An edge and a percent position would both decide x, so choosing one drops the other. Going
    // back to None does not turn the percent on again.
    m_horizontalEdge = edge;
    if (edge != HorizontalEdge::None)
        m_usingPositionPercentX = false;
}

void LayoutComponent::setVerticalEdge(VerticalEdge edge)
{
    m_verticalEdge = edge;
    if (edge != VerticalEdge::None)
        m_usingPositionPercentY = false;
}

void LayoutComponent::setPositionPercentXEnabled(bool enable)
{
    m_usingPositionPercentX = enable;
    if (enable)
        m_horizontalEdge = HorizontalEdge::None;
}

void LayoutComponent::setPositionPercentYEnabled(bool enable)
{
    m_usingPositionPercentY = enable;
    if (enable)
        m_verticalEdge = VerticalEdge::None;
}

void LayoutComponent::setPercentWidthEnabled(bool enable)
{
    // Stretching is cleared because refreshAxis tests it first for the no-edge and centre cases,
    // where it would override the percent rule.
    m_usingPercentWidth = enable;
    if (enable)
        m_stretchWidthEnabled = false;
}

void LayoutComponent::setPercentHeightEnabled(bool enable)
{
    m_usingPercentHeight = enable;
    if (enable)
        m_stretchHeightEnabled = false;
}

void LayoutComponent::setStretchWidthEnabled(bool enable)
{
    m_stretchWidthEnabled = enable;
    if (enable)
        m_usingPercentWidth = false;
}

void LayoutComponent::setStretchHeightEnabled(bool enable)
{
    m_stretchHeightEnabled = enable;
    if (enable)
        m_usingPercentHeight = false;
}

void LayoutComponent::setUsingPercentContentSize(bool enable)
{
    // The stretch switches stay as they are, so percent and stretch can both be on here, unlike
    // after the single-axis setters.
    m_usingPercentWidth = enable;
    m_usingPercentHeight = enable;
}

void LayoutComponent::setPercentContentSize(const Vec2& percent)
{
    setPercentWidth(percent.x);
    setPercentHeight(percent.y);
}

// ---- Margins from the owner's frame

void LayoutComponent::refreshHorizontalMargin()
{
    Node* parent = ownerParent();
    if (!parent)
        return;
    const float x = m_owner->getPosition().x;
    const float ax = m_owner->getAnchorPoint().x;
    const float w = m_owner->getContentSize().width;
    // With x 50, anchor 0.5, width 40 and a parent 200 wide, the left margin is 50 - 20 = 30 and
    // the right one 200 - 70 = 130.
    m_leftMargin = x - ax * w;
    m_rightMargin = parent->getContentSize().width - (x + (1.0f - ax) * w);
}

void LayoutComponent::refreshVerticalMargin()
{
    Node* parent = ownerParent();
    if (!parent)
        return;
    const float y = m_owner->getPosition().y;
    const float ay = m_owner->getAnchorPoint().y;
    const float h = m_owner->getContentSize().height;
    m_bottomMargin = y - ay * h;
    m_topMargin = parent->getContentSize().height - (y + (1.0f - ay) * h);
}

// ---- Percent setters

void LayoutComponent::setPercentWidth(float percent)
{
    // Stored before the checks, so a value given while the switch is off or the owner has no
    // parent still counts at a later refresh.
    m_percentWidth = percent;
    Node* parent = ownerParent();
    if (!m_usingPercentWidth || !parent)
        return;
    // The anchor point stays put while the width changes, so either side may shift and the margins
    // need measuring again.
    m_owner->setContentSize(Size(parent->getContentSize().width * percent, m_owner->getContentSize().height));
    refreshHorizontalMargin();
}

void LayoutComponent::setPercentHeight(float percent)
{
    m_percentHeight = percent;
    Node* parent = ownerParent();
    if (!m_usingPercentHeight || !parent)
        return;
    m_owner->setContentSize(Size(m_owner->getContentSize().width, parent->getContentSize().height * percent));
    refreshVerticalMargin();
}

void LayoutComponent::setPositionPercentX(float percent)
{
    m_positionPercentX = percent;
    Node* parent = ownerParent();
    // A centred owner passes without the switch, since refreshAxis places it by this same
    // fraction.
    if (!parent || (!m_usingPositionPercentX && m_horizontalEdge != HorizontalEdge::Center))
        return;
    m_owner->setPositionX(parent->getContentSize().width * percent);
    refreshHorizontalMargin();
}

void LayoutComponent::setPositionPercentY(float percent)
{
    m_positionPercentY = percent;
    Node* parent = ownerParent();
    if (!parent || (!m_usingPositionPercentY && m_verticalEdge != VerticalEdge::Center))
        return;
    m_owner->setPositionY(parent->getContentSize().height * percent);
    refreshVerticalMargin();
}

// ---- Absolute position and size

const Vec2& LayoutComponent::getPosition() const
{
    return m_owner ? m_owner->getPosition() : kNoPoint;
}

void LayoutComponent::setPosition(const Vec2& position)
{
    if (!m_owner)
        return;
    Node* parent = ownerParent();
    if (!parent) {
        m_owner->setPosition(position);
        return;
    }
    Vec2 point = position;
    const Size& parentSize = parent->getContentSize();
    // An empty parent would mean dividing by zero, so the fraction becomes 0. An owner placed by
    // that fraction then goes to 0 as well, keeping position and rule in agreement; any other
    // keeps the point asked for.
    if (parentSize.width != 0.0f) {
        m_positionPercentX = point.x / parentSize.width;
    } else {
        m_positionPercentX = 0.0f;
        if (m_usingPositionPercentX || m_horizontalEdge == HorizontalEdge::Center)
            point.x = 0.0f;
    }
    if (parentSize.height != 0.0f) {
        m_positionPercentY = point.y / parentSize.height;
    } else {
        m_positionPercentY = 0.0f;
        if (m_usingPositionPercentY || m_verticalEdge == VerticalEdge::Center)
            point.y = 0.0f;
    }
    m_owner->setPosition(point);
    refreshHorizontalMargin();
    refreshVerticalMargin();
}

const Vec2& LayoutComponent::getAnchorPosition() const
{
    return m_owner ? m_owner->getAnchorPoint() : kNoPoint;
}

void LayoutComponent::setAnchorPosition(const Vec2& point)
{
    if (!m_owner)
        return;
    // A new anchor shifts the box while the position stays, so the shift is added back. An
    // unscaled node 100 wide at x 50, going from anchor 0 to 0.5, has its box move from 50 to 0,
    // and x becomes 100. Going through setPosition keeps fractions and margins in step.
    const Rect oldBox = m_owner->getBoundingBox();
    m_owner->setAnchorPoint(point);
    const Rect newBox = m_owner->getBoundingBox();
    setPosition(m_owner->getPosition() + (oldBox.origin - newBox.origin));
}

const Size& LayoutComponent::getSize() const
{
    return m_owner ? m_owner->getContentSize() : kNoSize;
}

float LayoutComponent::getSizeWidth() const
{
    return getSize().width;
}

float LayoutComponent::getSizeHeight() const
{
    return getSize().height;
}

void LayoutComponent::setSize(const Size& size)
{
    if (!m_owner)
        return;
    Node* parent = ownerParent();
    if (!parent) {
        m_owner->setContentSize(size);
        return;
    }
    Size used = size;
    const Size& parentSize = parent->getContentSize();
    if (parentSize.width != 0.0f) {
        m_percentWidth = used.width / parentSize.width;
    } else {
        m_percentWidth = 0.0f;
        // A stretched width follows the fraction too, except under the centre edge, where it comes
        // from the margins.
        if (m_usingPercentWidth || (m_horizontalEdge != HorizontalEdge::Center && m_stretchWidthEnabled))
            used.width = 0.0f;
    }
    if (parentSize.height != 0.0f) {
        m_percentHeight = used.height / parentSize.height;
    } else {
        m_percentHeight = 0.0f;
        if (m_usingPercentHeight || (m_verticalEdge != VerticalEdge::Center && m_stretchHeightEnabled))
            used.height = 0.0f;
    }
    m_owner->setContentSize(used);
    refreshHorizontalMargin();
    refreshVerticalMargin();
}

void LayoutComponent::setSizeWidth(float width)
{
    if (!m_owner)
        return;
    Node* parent = ownerParent();
    if (!parent) {
        m_owner->setContentSize(Size(width, m_owner->getContentSize().height));
        return;
    }
    // Only the horizontal fraction and margins change, so the vertical rules keep their stored
    // values.
    const float parentWidth = parent->getContentSize().width;
    if (parentWidth != 0.0f) {
        m_percentWidth = width / parentWidth;
    } else {
        m_percentWidth = 0.0f;
        if (m_usingPercentWidth)
            width = 0.0f;
    }
    m_owner->setContentSize(Size(width, m_owner->getContentSize().height));
    refreshHorizontalMargin();
}

void LayoutComponent::setSizeHeight(float height)
{
    if (!m_owner)
        return;
    Node* parent = ownerParent();
    if (!parent) {
        m_owner->setContentSize(Size(m_owner->getContentSize().width, height));
        return;
    }
    const float parentHeight = parent->getContentSize().height;
    if (parentHeight != 0.0f) {
        m_percentHeight = height / parentHeight;
    } else {
        m_percentHeight = 0.0f;
        if (m_usingPercentHeight)
            height = 0.0f;
    }
    m_owner->setContentSize(Size(m_owner->getContentSize().width, height));
    refreshVerticalMargin();
}

// ---- Refreshing

void LayoutComponent::layOut(const Size& parentSize, Vec2& position, Size& size) const
{
    // Needs an owner; both callers check for one first. The results start from the owner's present
    // frame because refreshAxis may leave either value alone.
    const Vec2& anchor = m_owner->getAnchorPoint();
    position = m_owner->getPosition();
    size = m_owner->getContentSize();
    // The values fill Axis by position, so their order must match its fields; two swapped floats
    // would still compile. The casts work because Left and Bottom share 1, and Right and Top share
    // 2.
    refreshAxis({static_cast<int>(m_horizontalEdge), parentSize.width, anchor.x, m_leftMargin, m_rightMargin,
                 m_usingPositionPercentX, m_positionPercentX, m_usingPercentWidth, m_percentWidth,
                 m_stretchWidthEnabled},
                m_isPercentOnly, position.x, size.width);
    refreshAxis({static_cast<int>(m_verticalEdge), parentSize.height, anchor.y, m_bottomMargin, m_topMargin,
                 m_usingPositionPercentY, m_positionPercentY, m_usingPercentHeight, m_percentHeight,
                 m_stretchHeightEnabled},
                m_isPercentOnly, position.y, size.height);
}

Size LayoutComponent::sizeIn(const Size& parentSize) const
{
    if (!m_owner)
        return Size::ZERO;
    if (!m_actived)
        return m_owner->getContentSize();
    Vec2 position;
    Size size;
    layOut(parentSize, position, size);
    return size;
}

void LayoutComponent::refreshLayout()
{
    if (!m_actived)
        return;
    Node* parent = ownerParent();
    if (!parent)
        return;
    Vec2 position;
    Size size;
    layOut(parent->getContentSize(), position, size);

    // The owner's setters may take it (and this component) off its parent: the turn keeps both.
    Node* owner = m_owner;
    // Applied with the node's own setters: this component's setPosition and setSize would
    // overwrite the fractions and margins the result was computed from.
    owner->setPosition(position);
    owner->setContentSize(size);
    // A page view's pages sit in its inner container, out of reach of the owner's walk: it sizes them first, then
    // each page refreshes its own children. Only the exact class: a subclass lays out its own way.
    if (typeid(*owner) == typeid(PageView)) {
        auto* pageView = static_cast<PageView*>(owner);
        pageView->forceDoLayout();
        // A retained copy: a page's refresh may change the page list.
        const Vector<Widget*> pages = pageView->getItems();
        for (Widget* page : pages)
            Helper::doLayout(page);
    } else {
        Helper::doLayout(owner);
    }
}

} // namespace gx::ui
