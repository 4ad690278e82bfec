/*
 * Sets the positions of a layout's children in one of three ways: in a row, in a column, or
 * relative to the layout's edges and to each other. Each doLayout reads the content size, walks a
 * copy of the child list and leaves alone children without a matching layout parameter. The y axis
 * points up, so the top edge is at the content height. The relative manager may need several
 * passes, because a widget can follow a sibling. It works through members: calculateFinalPosition
 * writes m_finalPosition, applyMargin shifts it, and doLayout then hands it to the widget.
 */
#include "gx/ui/layout_manager.h"

#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/ui/widget.h"

namespace gx::ui {

namespace {

template <typename T>
T* createManager()
{
    // The callback does no set-up and reports true, since a new manager needs nothing beyond its
    // default member values.
    return detail::createWith<T>([](T*) { return true; });
}

// Null when the element does not implement the parameter protocol, has no parameter, or has one of
// another kind, so callers need a single check.
LinearLayoutParameter* linearParameterOf(Node* element)
{
    auto* protocol = dynamic_cast<LayoutParameterProtocol*>(element);
    return protocol ? dynamic_cast<LinearLayoutParameter*>(protocol->getLayoutParameter()) : nullptr;
}

// Null for a missing parameter or one of another kind. The loops in doLayout check for that;
// calculateFinalPosition and applyMargin dereference the result and rely on that check.
RelativeLayoutParameter* relativeParameterOf(Widget* widget)
{
    return dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
}

// A private copy of the elements, each retained for the pass.
Vector<Node*> elementsOf(LayoutProtocol* layout)
{
    return layout->getLayoutElements();
}

} // namespace

// ---- Horizontal

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create()
{
    return createManager<LinearHorizontalLayoutManager>();
}

void LinearHorizontalLayoutManager::doLayout(LayoutProtocol* layout)
{
    if (!layout)
        return;
    const Size layoutSize = layout->getLayoutContentSize();
    float leftEdge = 0.0f;
    // leftEdge is where the next element may start. A skipped element does not move it and so
    // leaves no gap in the row.
    for (Node* element : elementsOf(layout)) {
        auto* widget = dynamic_cast<Widget*>(element);
        LinearLayoutParameter* parameter = widget ? linearParameterOf(widget) : nullptr;
        if (!parameter)
            continue;
        const Vec2& anchor = widget->getAnchorPoint();
        const Size size = widget->getBoundingBox().size;
        const Margin& margin = parameter->getMargin();
        float y;
        switch (parameter->getGravity()) {
        case LinearLayoutParameter::LinearGravity::BOTTOM:
            y = anchor.y * size.height;
            break;
        case LinearLayoutParameter::LinearGravity::CENTER_VERTICAL:
            // Puts the middle of the box, not the anchor, at mid-height. With a layout height of
            // 100, an element height of 40 and anchor.y 0, y is 50 - 20 = 30, and the box spans 30
            // to 70.
            y = layoutSize.height * 0.5f - (0.5f - anchor.y) * size.height;
            break;
        // Every other gravity, including those meant for a column, aligns to the top.
        default:
            y = layoutSize.height - (1.0f - anchor.y) * size.height;
            break;
        }
        widget->setPosition(Vec2(leftEdge + anchor.x * size.width + margin.left, y - margin.top));
        // Must follow setPosition, because the boundary read here already includes the left
        // margin. A first element 100 wide with left margin 10 and right margin 5 ends at 110, so
        // the next one starts from 115.
        leftEdge = widget->getRightBoundary() + margin.right;
    }
}

// ---- Vertical

LinearVerticalLayoutManager* LinearVerticalLayoutManager::create()
{
    return createManager<LinearVerticalLayoutManager>();
}

void LinearVerticalLayoutManager::doLayout(LayoutProtocol* layout)
{
    if (!layout)
        return;
    const Size layoutSize = layout->getLayoutContentSize();
    float topEdge = layoutSize.height;
    // Unlike the row, this accepts any node that carries a linear parameter, not just widgets.
    for (Node* element : elementsOf(layout)) {
        LinearLayoutParameter* parameter = linearParameterOf(element);
        if (!parameter)
            continue;
        const Vec2& anchor = element->getAnchorPoint();
        const Size size = element->getBoundingBox().size;
        const Margin& margin = parameter->getMargin();
        float x;
        switch (parameter->getGravity()) {
        case LinearLayoutParameter::LinearGravity::RIGHT:
            x = layoutSize.width - (1.0f - anchor.x) * size.width;
            break;
        case LinearLayoutParameter::LinearGravity::CENTER_HORIZONTAL:
            x = layoutSize.width * 0.5f - (0.5f - anchor.x) * size.width;
            break;
        default:
            x = anchor.x * size.width;
            break;
        }
        // The anchor lies (1 - anchor.y) * height below the element's top. With topEdge 300,
        // height 50, anchor.y 0.5 and top margin 10, y is 300 - 25 - 10 = 265.
        element->setPosition(
            Vec2(x + margin.left, topEdge - (1.0f - anchor.y) * size.height - margin.top));
        // Works from the position just set, so the top margin is already in it. Continuing the
        // example, a bottom margin of 5 gives 265 - 25 - 5 = 235 as the next topEdge.
        topEdge = element->getPosition().y - anchor.y * element->getBoundingBox().size.height - margin.bottom;
    }
}

// ---- Relative

namespace {

using Align = RelativeLayoutParameter::RelativeAlign;

// Must name the alignment with the highest value; a new one added after it would otherwise count
// as unknown.
constexpr int kLastAlign = static_cast<int>(Align::LOCATION_BELOW_RIGHTALIGN);

bool isKnownAlign(Align align)
{
    const int value = static_cast<int>(align);
    return value >= 0 && value <= kLastAlign;
}

} // namespace

RelativeLayoutManager* RelativeLayoutManager::create()
{
    return createManager<RelativeLayoutManager>();
}

void RelativeLayoutManager::doLayout(LayoutProtocol* layout)
{
    if (!layout)
        return;
    const Size layoutSize = layout->getLayoutContentSize();

    Vector<Widget*> widgets;
    m_unlaidOutCount = 0;
    for (Node* element : elementsOf(layout)) {
        auto* widget = dynamic_cast<Widget*>(element);
        if (!widget)
            continue;
        // The flag lives in the parameter, which outlasts this manager. Without the reset, a
        // widget placed in an earlier layout would be skipped here.
        if (RelativeLayoutParameter* parameter = relativeParameterOf(widget))
            parameter->m_placed = false;
        ++m_unlaidOutCount;
        widgets.pushBack(widget);
    }
    m_widgetChildren = std::move(widgets);

    // Names cannot change while the pass runs, so one index serves every lookup.
    m_widgetsByName.clear();
    for (Widget* widget : m_widgetChildren) {
        if (RelativeLayoutParameter* parameter = relativeParameterOf(widget)) {
            // emplace keeps the first entry, so when two widgets share a name, followers attach to
            // the one earlier in child order.
            m_widgetsByName.emplace(parameter->getRelativeName(), widget);
            if (!isKnownAlign(parameter->getAlign()))
                log("RelativeLayoutManager: widget \"%s\" has the unknown alignment %d; it goes to (0, 0)",
                    widget->getName().c_str(), static_cast<int>(parameter->getAlign()));
        }
    }

    // The count bounds the number of passes. For children C, B, A, where C follows B and B follows
    // A, the first pass places A, the second B and the third C. In the order A, B, C one pass
    // places all three, and the second finds nothing to do and ends the loop.
    while (m_unlaidOutCount > 0) {
        bool placedAny = false;
        for (Widget* widget : m_widgetChildren) {
            RelativeLayoutParameter* parameter = relativeParameterOf(widget);
            if (!parameter || parameter->m_placed)
                continue;
            m_widget = widget;
            if (!calculateFinalPosition(widget, layoutSize))
                continue;
            // The margin has to be applied before the widget is marked as placed, because
            // followers read its boundaries from then on.
            applyMargin(widget);
            widget->setPosition(m_finalPosition);
            parameter->m_placed = true;
            placedAny = true;
        }
        --m_unlaidOutCount;
        // A pass that placed nothing changed nothing, so the passes left would place nothing either.
        if (!placedAny)
            break;
    }

    // What remains is in a cycle, which includes a widget following itself, or follows a member of
    // one.
    for (Widget* widget : m_widgetChildren) {
        RelativeLayoutParameter* parameter = relativeParameterOf(widget);
        if (parameter && !parameter->m_placed)
            log("RelativeLayoutManager: widget \"%s\" follows \"%s\", which is never placed (a cycle); it keeps "
                "its position",
                widget->getName().c_str(), parameter->getRelativeToWidgetName().c_str());
    }
    // The index holds plain pointers, so it is emptied together with the list it was built from.
    m_widget = nullptr;
    m_widgetsByName.clear();
    m_widgetChildren.clear();
}

bool RelativeLayoutManager::calculateFinalPosition(Widget* widget, const Size& layoutSize)
{
    RelativeLayoutParameter* parameter = relativeParameterOf(widget);
    const Align align = parameter->getAlign();
    // The result for an unknown alignment or a sibling that was not found.
    m_finalPosition = Vec2::ZERO;
    if (!isKnownAlign(align))
        return true;

    // The sibling this widget is placed next to, when the alignment names one.
    Widget* relative = nullptr;
    const std::string& relativeTo = parameter->getRelativeToWidgetName();
    if (!relativeTo.empty()) {
        const auto found = m_widgetsByName.find(relativeTo);
        // Relies on the enum order: the sibling alignments start at LOCATION_ABOVE_LEFTALIGN. For
        // a parent alignment the name has no effect, so a wrong one is not reported.
        if (found != m_widgetsByName.end())
            relative = found->second;
        else if (align >= Align::LOCATION_ABOVE_LEFTALIGN)
            log("RelativeLayoutManager: widget \"%s\" follows \"%s\", which names no widget",
                widget->getName().c_str(), relativeTo.c_str());
    }

    const Vec2& anchor = widget->getAnchorPoint();
    const Size size = widget->getBoundingBox().size;
    const float w = size.width;
    const float h = size.height;
    const float ax = anchor.x;
    const float ay = anchor.y;
    const float W = layoutSize.width;
    const float H = layoutSize.height;
    // Anchor positions that put the box against an edge or in the middle. With W 200, w 50 and ax
    // 0, left is 0, centreX is 100 - 25 = 75 and right is 200 - 50 = 150.
    const float left = ax * w;
    const float centreX = W * 0.5f - (0.5f - ax) * w;
    const float right = W - (1.0f - ax) * w;
    const float top = H - (1.0f - ay) * h;
    const float centreY = H * 0.5f - (0.5f - ay) * h;
    const float bottom = ay * h;

    switch (align) {
    case Align::NONE:
    case Align::PARENT_TOP_LEFT:
        m_finalPosition = Vec2(left, top);
        return true;
    case Align::PARENT_TOP_CENTER_HORIZONTAL:
        m_finalPosition = Vec2(centreX, top);
        return true;
    case Align::PARENT_TOP_RIGHT:
        m_finalPosition = Vec2(right, top);
        return true;
    case Align::PARENT_LEFT_CENTER_VERTICAL:
        m_finalPosition = Vec2(left, centreY);
        return true;
    case Align::CENTER_IN_PARENT:
        m_finalPosition = Vec2(centreX, centreY);
        return true;
    case Align::PARENT_RIGHT_CENTER_VERTICAL:
        m_finalPosition = Vec2(right, centreY);
        return true;
    case Align::PARENT_LEFT_BOTTOM:
        m_finalPosition = Vec2(left, bottom);
        return true;
    case Align::PARENT_BOTTOM_CENTER_HORIZONTAL:
        m_finalPosition = Vec2(centreX, bottom);
        return true;
    case Align::PARENT_RIGHT_BOTTOM:
        m_finalPosition = Vec2(right, bottom);
        return true;
    default:
        break;
    }

    // Next to a sibling: without one the widget stays at (0, 0); it waits while the sibling is not placed.
    if (!relative)
        return true;
    // The index holds only widgets with a relative parameter, so this is not null. Returning false
    // makes doLayout try again in its next pass.
    if (!relativeParameterOf(relative)->m_placed)
        return false;
    const float L = relative->getLeftBoundary();
    const float B = relative->getBottomBoundary();
    const float Rt = relative->getRightBoundary();
    const float T = relative->getTopBoundary();
    const Size relativeSize = relative->getBoundingBox().size;
    // Each value puts one edge or the middle of the widget on a line of the sibling. For a sibling
    // from x 20 to 80 and a widget 40 wide with ax 0.5, leftAlignX is 40, centreAlignX 50,
    // rightAlignX 60, leftOfX 0 and rightOfX 100.
    const float aboveY = T + ay * h;
    const float belowY = B - (1.0f - ay) * h;
    const float topAlignY = T - (1.0f - ay) * h;
    const float centreAlignY = B + relativeSize.height * 0.5f + ay * h - h * 0.5f;
    const float bottomAlignY = B + ay * h;
    const float leftAlignX = L + ax * w;
    const float centreAlignX = L + relativeSize.width * 0.5f + ax * w - w * 0.5f;
    const float rightAlignX = Rt - (1.0f - ax) * w;
    const float leftOfX = L - (1.0f - ax) * w;
    const float rightOfX = Rt + ax * w;

    switch (align) {
    case Align::LOCATION_ABOVE_LEFTALIGN:
        m_finalPosition = Vec2(leftAlignX, aboveY);
        break;
    case Align::LOCATION_ABOVE_CENTER:
        m_finalPosition = Vec2(centreAlignX, aboveY);
        break;
    case Align::LOCATION_ABOVE_RIGHTALIGN:
        m_finalPosition = Vec2(rightAlignX, aboveY);
        break;
    case Align::LOCATION_LEFT_OF_TOPALIGN:
        m_finalPosition = Vec2(leftOfX, topAlignY);
        break;
    case Align::LOCATION_LEFT_OF_CENTER:
        m_finalPosition = Vec2(leftOfX, centreAlignY);
        break;
    case Align::LOCATION_LEFT_OF_BOTTOMALIGN:
        m_finalPosition = Vec2(leftOfX, bottomAlignY);
        break;
    case Align::LOCATION_RIGHT_OF_TOPALIGN:
        m_finalPosition = Vec2(rightOfX, topAlignY);
        break;
    case Align::LOCATION_RIGHT_OF_CENTER:
        m_finalPosition = Vec2(rightOfX, centreAlignY);
        break;
    case Align::LOCATION_RIGHT_OF_BOTTOMALIGN:
        m_finalPosition = Vec2(rightOfX, bottomAlignY);
        break;
    case Align::LOCATION_BELOW_LEFTALIGN:
        m_finalPosition = Vec2(leftAlignX, belowY);
        break;
    case Align::LOCATION_BELOW_CENTER:
        m_finalPosition = Vec2(centreAlignX, belowY);
        break;
    case Align::LOCATION_BELOW_RIGHTALIGN:
        m_finalPosition = Vec2(rightAlignX, belowY);
        break;
    default:
        break;
    }
    return true;
}

// Moves the widget away from the edges it is aligned to; a centred axis gets no margin. To the
// right of a sibling, the left margin becomes the gap. With left 10 and top 5, a top-left position
// of (25, 175) becomes (35, 170). An unknown alignment matches no case and stays unshifted.
void RelativeLayoutManager::applyMargin(Widget* widget)
{
    const Margin& margin = relativeParameterOf(widget)->getMargin();
    Vec2& p = m_finalPosition;
    switch (relativeParameterOf(widget)->getAlign()) {
    case Align::NONE:
    case Align::PARENT_TOP_LEFT:
    case Align::LOCATION_RIGHT_OF_TOPALIGN:
    case Align::LOCATION_BELOW_LEFTALIGN:
        p.x += margin.left;
        p.y -= margin.top;
        break;
    case Align::PARENT_TOP_CENTER_HORIZONTAL:
    case Align::LOCATION_BELOW_CENTER:
        p.y -= margin.top;
        break;
    case Align::PARENT_TOP_RIGHT:
    case Align::LOCATION_LEFT_OF_TOPALIGN:
    case Align::LOCATION_BELOW_RIGHTALIGN:
        p.x -= margin.right;
        p.y -= margin.top;
        break;
    case Align::PARENT_LEFT_CENTER_VERTICAL:
    case Align::LOCATION_RIGHT_OF_CENTER:
        p.x += margin.left;
        break;
    case Align::CENTER_IN_PARENT:
        break;
    case Align::PARENT_RIGHT_CENTER_VERTICAL:
    case Align::LOCATION_LEFT_OF_CENTER:
        p.x -= margin.right;
        break;
    case Align::PARENT_LEFT_BOTTOM:
    case Align::LOCATION_ABOVE_LEFTALIGN:
    case Align::LOCATION_RIGHT_OF_BOTTOMALIGN:
        p.x += margin.left;
        p.y += margin.bottom;
        break;
    case Align::PARENT_BOTTOM_CENTER_HORIZONTAL:
    case Align::LOCATION_ABOVE_CENTER:
        p.y += margin.bottom;
        break;
    case Align::PARENT_RIGHT_BOTTOM:
    case Align::LOCATION_ABOVE_RIGHTALIGN:
    case Align::LOCATION_LEFT_OF_BOTTOMALIGN:
        p.x -= margin.right;
        p.y += margin.bottom;
        break;
    }
}

} // namespace gx::ui
